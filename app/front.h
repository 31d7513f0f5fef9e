#pragma once
// What the program's procedures need from whoever shows them: the main window in the program,
// a recorder in tests and command-line tools.

#include <QString>

namespace mixora {

// Kinds of the question box: a question has "YES" and "NO"; an error or information box only "OK",
// which never answers yes.
enum QuestionKind { Question = 0, ErrorKind = 1, Information = 2 };
// Icons of a plain Yes/No message box.
enum class BoxIcon { Information, Warning };

class Front {
public:
    virtual ~Front() = default;
    virtual void message(const QString& text) = 0;          // plain message box
    virtual bool ask(const QString& text, int kind) = 0;    // domanda(): true for "YES"
    // A plain Yes/No message box with a caption and an icon; true for Yes.
    virtual bool confirm(const QString& caption, const QString& text, BoxIcon icon) = 0;
    virtual void progress(int percent, bool visible) = 0;   // PB1
    virtual void busy(bool on) = 0;                         // hourglass pointer
    virtual void processEvents() = 0;                       // keep the window alive
    // File dialogs ("Database|*.db"); an empty result means the user cancelled.
    virtual QString choose_open_file(const QString& folder) = 0;
    virtual QString choose_save_file(const QString& folder) = 0;
    // The dialog of File > New (title "New"): any name, existing or not; the command itself asks
    // before overwriting.
    virtual QString choose_new_file(const QString& folder) { return choose_save_file(folder); }
};

} // namespace mixora
