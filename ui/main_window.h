#pragma once
// TForm1: the program's one permanent window. Four pages over the working copy, the instrument
// and data-set buttons, the context menu PopMenu and the main menu. It is also the Front through
// which the program's procedures show messages, ask questions and report progress.

#include "front.h"
#include "settings.h"
#include "unsaved_work.h"

#include <QMainWindow>
#include <QPointer>
#include <memory>

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QProgressBar;
class QTabWidget;
class QToolButton;

namespace mixora {

class BatchedRepaints;
class Database;
class InstrumentLink;
class Session;
class ParameterPageView;
class RecipeListBox;
class StringGridView;
class TFAbout;
class TFTrace;
class TFHistory;
class StatusLine;
class TFActivity;
class TFRecipe;
class Transfers;
class Workspace;

class TForm1 : public QMainWindow, public Front {
    Q_OBJECT
public:
    // Runs the window creation steps; shows what `session` does, as its Front.
    explicit TForm1(Session& session, QWidget* parent = nullptr);
    ~TForm1() override;

    // Front
    void message(const QString& text) override;
    bool ask(const QString& text, int kind) override;
    bool confirm(const QString& caption, const QString& text, BoxIcon icon) override;
    void progress(int percent, bool visible) override;
    void busy(bool on) override;
    void processEvents() override;
    QString choose_open_file(const QString& folder) override;
    QString choose_save_file(const QString& folder) override;
    QString choose_new_file(const QString& folder) override;

    Session& session;
    Workspace& ws;
    Fdati& fdati;
    Database* const db;              // the data-set file in use
    InstrumentLink* const link;      // the instrument on its serial port
    Transfers* const transfers;      // activities, recipes and parameters with the instrument

    // Controls, by their names in the data model.
    QTabWidget* Pager = nullptr;
    QWidget* Page1 = nullptr;
    QWidget* Page2 = nullptr;
    QWidget* Page3 = nullptr;
    QWidget* Page4 = nullptr;
    QLabel* lb_name = nullptr;
    QProgressBar* PB1 = nullptr;
    QToolButton* btStop = nullptr; // stops a page transfer after the transaction in flight
    QToolButton* btRead = nullptr;
    QToolButton* BtWrite = nullptr;
    QToolButton* bt_dbread = nullptr;
    QToolButton* bt_Alldbsave = nullptr;
    StringGridView* SG1 = nullptr;
    StringGridView* SG2 = nullptr;
    RecipeListBox* List_Formula = nullptr;
    ParameterPageView* parameter_pages = nullptr;
    QMenu* PopMenu = nullptr;
    QAction* Modifica = nullptr; // opens the selected activity's or recipe's editor (F2, Enter)
    QAction* CaricaDB = nullptr;
    QAction* SalvaDB = nullptr;
    QAction* Leggi = nullptr;
    QAction* Scrivi = nullptr;
    QAction* Inserisci = nullptr;
    QAction* Cancella = nullptr;
    QAction* SpostaSu = nullptr;
    QAction* SpostaGiu = nullptr;
    QMenu* Language1 = nullptr;
    QMenu* File1 = nullptr;
    QAction* NEW1 = nullptr;
    QAction* OPEN1 = nullptr;
    QAction* SAVEAS1 = nullptr;
    QMenu* Porta1 = nullptr;
    QAction* Percorso1 = nullptr; // a device path typed by hand; none on Windows
    QAction* Exit1 = nullptr;
    QAction* About1 = nullptr; // "About.." where the platform has no system menu
    StatusLine* status_line = nullptr;
    QAction* SalvaDB1 = nullptr;      // "Salva DB" in the File menu, Ctrl+S
    QAction* Esci1 = nullptr;         // Ctrl+Q
    QMenu* Servizio1 = nullptr;
    QAction* LeggiPagina1 = nullptr;  // F5: "Leggi" of the page
    QAction* ScriviPagina1 = nullptr; // F6: "Scrivi" of the page
    QAction* Traccia1 = nullptr; // the frame trace, for service staff
    QAction* Storia1 = nullptr;  // File: the change history of the data set
    QAction* Storia = nullptr;   // PopMenu: the change history of the selected activity or recipe
    // The pages drawn a few times a second while a transfer fills them.
    BatchedRepaints* batched_repaints = nullptr;

    static constexpr int kAboutCommand = 1025;
    static constexpr int kMinWidth = 512;
    static constexpr int kMinHeight = 490;

    // A data-set file named on the command line: used in place of the stored one.
    static inline QString start_file;

    // Start-up and shutdown
    // A close that cannot ask (logout, SIGTERM): it closes as always and logs what was unsaved.
    void close_by_signal();
    void loadfile();
    void savefile();
    bool first_show_done() const { return first_show_done_; }

    // Languages
    void LngSearch(const QString& folder, const QString& pattern);
    void Loadlngimg(const QString& name, QAction* item);
    void langClick(QAction* item);

    // Ports: the captions of the "Porta" menu, "NO" last, and the checked one. An item shows its
    // port's stable name beside the caption and carries the caption as its data.
    void set_port_menu(const QStringList& captions);
    QString checked_port() const;
    void check_port(const QString& caption);

    void open_about();
    void open_trace();
    TFTrace* trace_window() const;
    // The change history of the current data-set file; `item` ("activity:3", "recipe:12") chooses one.
    void open_history(const QString& item = {});
    TFHistory* history_window() const;
    void update_buttons();
    // A first start's size: every column of SG1 and the 20 steps of SG2, where the screen allows.
    QSize fitting_size(const QSize& available) const;
    TFAbout* about_box() const;
    TFActivity* activity_editor() const;
    TFRecipe* recipe_editor() const;
    // Before a command that replaces working data (`command` names it): Save / Discard / Cancel
    // when what it replaces holds unsaved changes. True when the command may go on.
    bool may_replace(const QString& command, Replaces what, int page = 0);

    // Opens the activity editor on SG1 row `row` (only an existing activity), or brings the open
    // one to the front.
    void open_activity_editor(int row, bool inserted);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
#ifdef Q_OS_WIN
    bool nativeEvent(const QByteArray& type, void* message, qintptr* result) override;
#endif

private:
    void build_controls();
    void build_menus();
    void creation_steps();
    void first_show_steps();
    void first_show_remaining_steps();
    void connect_commands();
    void PagerChange(int index);
    void value_committed(int n);
    void list_command(QAction* item);
    // While a transfer runs, every command that changes the data, the file or the port is refused.
    bool refuse_during_transfer();
    void transfer_running_changed(bool running);
    void open_recipe_editor(int recipe);
    void SG1DblClickCell(int row, int col);
    // The editor of the selected activity ("ATTIVITA") or recipe (any other page).
    void edit_selected(int page);
    void show_title(const QString& title);
    void apply_layout();
    // Columns at least as wide as their captions and list entries in the language in force.
    void fit_columns();
    void apply_language_file(const QString& name);
    void report_log_failure(const QString& what);
    // Save / Discard / Cancel before a close that would lose changes; the QMessageBox button.
    int ask_save_before_close();
    QString unsaved_kinds() const;

    // Steps that belong to the instrument link and the data-set file.
    void cercacom();
    void impostacom();
    void start_supervision_thread();
    void stop_link();
    void probe();
    void refill_input_lists();
    void open_data_set();
    void start_updater();

    QActionGroup* language_group_ = nullptr;
    QSize flag_size_; // ImageList1 takes the size of its first picture
    QActionGroup* port_group_ = nullptr;
    QPointer<TFAbout> FAbout;
    QPointer<TFTrace> FTrace;
    QPointer<TFHistory> FHistory;
    QPointer<TFActivity> FActivity;
    QPointer<TFRecipe> FRecipe;
    bool first_show_done_ = false;
    bool settings_file_refused_ = false; // Mixora.dat was no regular file: left alone at close
    bool closing_ = false;
    bool closing_by_signal_ = false;
    bool log_failure_shown_ = false;
    QList<int> pending_undo_rows_; // inserted rows whose editor was cancelled during a transfer
    bool size_to_fit_ = false;     // no settings file: the first start's size fits the grids
    QString awaiting_answer_;      // a port chosen in the menu whose instrument has not answered yet
};

} // namespace mixora
