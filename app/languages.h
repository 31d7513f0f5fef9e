#pragma once
// Language files beside the executable: "<Language>.lng", with a flag "<Language>.bmp".
//
// A language file is UTF-8 text, one entry per line:
//     # a comment
//     65028 = Database not loaded!              resource text by its number
//     Form1.btRead = Read                       design text by window and control
//     65053 = "you changed "                    quotes keep spaces at either end
//     locale = en                               Qt's own texts (standard buttons, file dialog)
// In a text, \n is a line feed, \t a tab, \\ a backslash and \" a quote. Blank lines and
// comments are skipped; a malformed line is reported and skipped, never fatal; a key the file
// does not name keeps its design text.

#include "bounded_file.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QTranslator>
#include <memory>

namespace mixora {

// The largest language file read; a complete translation is a few kilobytes.
inline constexpr qint64 kMaxLanguageFileBytes = kLanguageFileLimit;
// The key that names the locale of Qt's own translations.
inline constexpr const char* kLocaleKey = "locale";

// Language names (file names up to ".lng") in `folder`, sorted without regard to letter case.
QStringList language_names(const QString& folder, const QString& pattern = QStringLiteral("*.lng"));

struct LanguageFile {
    QHash<QString, QString> texts; // key -> text
    QHash<QString, int> lines;     // key -> line it was read from
    QStringList problems;          // "line n: why", in file order
    bool usable = false;           // false: nothing of the file is used
    bool read_failed = false;      // the file itself could not be read (problems[0] says why)
};

// Parses the bytes of a language file. Never fails: what cannot be used is named in `problems`.
LanguageFile parse_language_file(const QByteArray& bytes);

// Reads a language file: only a regular file of at most kMaxLanguageFileBytes, never waiting on a
// pipe or device. A file that cannot be used gives usable = false and the reason in `problems`.
LanguageFile read_language_file(const QString& path);

// True for a key the program knows: a resource number, a design-text key or kLocaleKey.
bool is_known_key(const QString& key);

// A language name that can only name a file in the program's folder.
bool is_plain_language_name(const QString& name);

// Answers the program's texts by key (see texts.h) from a language file.
class LanguageTranslator : public QTranslator {
public:
    explicit LanguageTranslator(QHash<QString, QString> texts, QObject* parent = nullptr)
        : QTranslator(parent), texts_(std::move(texts)) {}
    QString translate(const char* context, const char* source_text, const char* disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return texts_.isEmpty(); }

private:
    QHash<QString, QString> texts_;
};

// Puts language `name` in force: its file beside the executable and Qt's own translations for its
// locale. Problems in the file go to the event log once, with file and line; an unusable file, or
// none, leaves the design texts in force. Every window gets a LanguageChange event. Returns
// whether the file was applied.
bool apply_language(const QString& name);

} // namespace mixora
