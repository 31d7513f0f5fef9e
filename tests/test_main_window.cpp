// The main window under the offscreen platform: start-up and close, the settings it keeps, its
// pages and grids, the question box and the About box.
#include "about_box.h"
#include "activity_editor_window.h"
#include "recipe_editor_window.h"
#include "database.h"
#include "parameter_store.h"
#include "schema.h"
#include "sim_process.h"
#include "parameter_page_view.h"
#include "event_log.h"
#include "frame_trace_window.h"
#include "status_line.h"
#include "file_commands.h"
#include "grid_view.h"
#include "main_window.h"
#include "recording_front.h"
#include "session.h"
#include "mark_colours.h"
#include "paths.h"
#include "store_support.h"
#include "parameter_pages.h"
#include "port_path_dialog.h"
#include "ports.h"
#include "question_box.h"
#include "recipe_list_view.h"
#include "texts.h"
#include "workspace.h"

#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTableWidget>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace mixora;

// Answers every modal box that appears and remembers its text.
class ModalWatcher : public QObject {
public:
    // Polls every 10 ms for the active modal widget. Only a QMessageBox is recorded and answered
    // with Ok, so other modal dialogs such as TFbox or TFPortPath are left to the tests' own
    // single-shot timers. Polling works because a modal box runs its own event loop, and this
    // timer keeps firing inside that loop while the code that opened the box is blocked.
    ModalWatcher() {
        timer.setInterval(10);
        connect(&timer, &QTimer::timeout, this, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                texts << box->text();
                box->done(QMessageBox::Ok);
            }
        });
        timer.start();
    }
    // Box texts in the order they appeared. Tests compare this list with exact lists, so a box
    // nobody expected makes the test fail.
    QStringList texts;
    QTimer timer;
};

// Each slot runs against a fresh temporary folder made by init. That folder holds Mixora.dat,
// Mixora.db, logfile.txt and the settings, so no test sees files left by another.
class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void first_start_and_close();
    void broken_settings_data();
    void broken_settings();
    void missing_data_folder_and_port();
    void mark_colours();
    void grid_mouse_rules();
    void question_box_layout_data();
    void question_box_layout();
    void question_box_answers();
    void about_box_once();
    void column_widths_kept();
    void readable_grids();
    void sigterm_is_a_close_request();
    void odd_start_up_files_data();
    void odd_start_up_files();
    void parameter_edit_marks_the_control();
    void parameter_text_the_instrument_cannot_keep();
    void instrument_in_the_window();
    void transfers_in_the_window();
    void window_and_terminal_on_one_session();
    void command_line();
    void close_with_changes_data();
    void close_with_changes();
    void port_chosen_after_broken_settings();
    void ports_by_stable_name_and_typed_path();
    void updater_started_when_present();
    void activity_editor_by_double_click();
    void recipe_editor_by_double_click();

private:
    // Creates or replaces the named file in the test folder. A file that cannot be opened fails
    // the current test.
    void write_file(const QString& name, const QByteArray& bytes) {
        QFile f(dir->filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Gives an empty array when the file is missing or unreadable. Checks such as startsWith,
    // endsWith or count('\n') then fail or give 0 instead of stopping the run.
    QByteArray read_file(const QString& name) {
        QFile f(dir->filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    std::unique_ptr<QTemporaryDir> dir;
};

// QtTest calls this before every slot. Replacing dir destroys the previous QTemporaryDir, which
// removes its folder. The program folder and the native user settings are pointed into the new
// folder so that nothing outside it is read or written.
void TestMainWindow::init() {
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    set_program_folder(dir->path());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir->filePath("config"));
}

// Checks a first start with no files: the window, its tabs, buttons, grid and menus. On close it
// checks the settings file and the log, then starts a second window that must restore the saved
// size.
void TestMainWindow::first_start_and_close() {
    // Made before the window so that any box shown during construction is answered; at the end the
    // test requires that none appeared.
    ModalWatcher watcher;
    Workspace ws;
    {
        Session form_session(ws);
        TForm1 form(form_session);
        QCOMPARE(form.windowTitle(), QString("Mixora Ver.") + MIXORA_VERSION);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // QTRY because the data set name is set after the window is shown, not in the constructor.
        // The default data set is Mixora.db in the program folder, as the settings file written
        // below shows.
        QTRY_COMPARE(form.lb_name->text(), QString("Mixora.db"));
        QCOMPARE(form.Pager->count(), 4);
        const QStringList tabs = {"ATTIVITA", "RICETTE", "PARAMETRI", "CODICI"};
        for (int i = 0; i < 4; ++i) QCOMPARE(form.Pager->tabText(i), tabs[i]);
        QVERIFY(!form.Pager->isTabVisible(3)); // no instrument of that generation yet
        QVERIFY(!form.btRead->isEnabled());
        QVERIFY(!form.BtWrite->isEnabled());
        QVERIFY(form.bt_dbread->isEnabled());
        QVERIFY(!form.PB1->isVisible());
        QCOMPARE(form.SG1->model()->columnCount(), 15);
        QCOMPARE(form.SG1->model()->headerData(1, Qt::Horizontal).toString(), QString("Descrizione"));
        // With no port in the settings, the entry checked in the port menu is "NO".
        QCOMPARE(form.checked_port(), QString("NO"));
        QCOMPARE(form.minimumSize(), QSize(TForm1::kMinWidth, TForm1::kMinHeight));
        // Qt clamps a resize below minimumSize, so asking for 300x200 still leaves at least
        // kMinWidth by kMinHeight.
        form.resize(300, 200);
        QVERIFY(form.width() >= TForm1::kMinWidth && form.height() >= TForm1::kMinHeight);
        QStringList menus;
        // The '&' that marks a menu's Alt key is removed so the captions compare as plain words.
        for (QAction* a : form.menuBar()->actions()) menus << QString(a->text()).remove(u'&');
        // Each menu of the bar has its own key (Alt+letter).
        QSet<QChar> keys;
        // For each menu, the character after its first '&' is its Alt key. It is lower-cased so
        // that 'F' and 'f' count as one key. A caption without '&' fails with its text shown, and
        // a key already used fails the check below.
        for (QAction* a : form.menuBar()->actions()) {
            const int amp = int(a->text().indexOf(u'&'));
            QVERIFY2(amp >= 0, qPrintable(a->text()));
            QVERIFY(!keys.contains(a->text().at(amp + 1).toLower()));
            keys.insert(a->text().at(amp + 1).toLower());
        }
        // Only the first four menus are fixed; any menus after them are not checked.
        QCOMPARE(menus.mid(0, 4), (QStringList{"Languages", "File", "Porta", "Exit"}));
        // The editor's entry and a separator, the eleven commands, a separator and the history.
        QCOMPARE(form.PopMenu->actions().size(), 15);
        // The editor's entry comes first in the grid's popup menu.
        QCOMPARE(form.PopMenu->actions().first(), form.Modifica);
        // Size and position are set just before closing so that close writes exactly these values
        // to the settings file.
        form.resize(820, 560);
        form.move(40, 30);
        QVERIFY(form.close());
        // The settings file is seven CRLF-terminated lines, so splitting on '\n' gives eight
        // parts, the last one empty. Index 1 is the full data set path, index 4 and 5 are the
        // width and height (820 and 560 here), and index 6 is the language. chopped(1) drops the
        // '\r'.
        const QList<QByteArray> lines = read_file("Mixora.dat").split('\n');
        QCOMPARE(lines.size(), 8);
        for (int i = 0; i < 7; ++i) QVERIFY(lines[i].endsWith('\r'));
        QCOMPARE(lines[1].chopped(1), QDir(dir->path()).filePath("Mixora.db").toLocal8Bit());
        QCOMPARE(lines[4], QByteArray("820\r"));
        QCOMPARE(lines[5], QByteArray("560\r"));
        QCOMPARE(lines[6], QByteArray("Italiano\r"));
    }
    // Log entries end with CRLF. The start entry may be anywhere in the log, but the close entry
    // must be the last one.
    const QByteArray log = read_file("logfile.txt");
    QVERIFY(log.contains("- Applicazione: Avvio\r\n"));
    QVERIFY(log.endsWith("- Applicazione: Chiusura\r\n"));
    QVERIFY(watcher.texts.isEmpty());

    // The next start restores position and size.
    Workspace ws2;
    Session again_session(ws2);
    TForm1 again(again_session);
    again.show();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    QCOMPARE(again.size(), QSize(820, 560));
}

// Each row gives the settings bytes, with "@DB" later replaced by a path in the test folder, and
// the exact text of the one box expected. The bad value appears between doubled single quotes. A
// three-line file leaves the width empty, so the text shows '''' around nothing.
void TestMainWindow::broken_settings_data() {
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("shown");
    QTest::newRow("width not a number") << QByteArray("0\r\n@DB\r\n10\r\n20\r\nabc\r\n400\r\nItaliano\r\n")
                                        << "''abc'' is not a valid integer value";
    QTest::newRow("fewer than seven lines") << QByteArray("0\r\n@DB\r\n10\r\n") << "'''' is not a valid integer value";
}

void TestMainWindow::broken_settings() {
    QFETCH(QByteArray, settings);
    QFETCH(QString, shown);
    // QByteArray::replace changes settings in place and returns it, so write_file gets the bytes
    // with the real path.
    write_file("Mixora.dat", settings.replace("@DB", dir->filePath("a.db").toLocal8Bit()));
    ModalWatcher watcher;
    Workspace ws;
    Session form_session(ws);
    TForm1 form(form_session);
    form.show();
    // Exactly one box, and with this text.
    QTRY_COMPARE(watcher.texts, QStringList{shown});
    // The data set is not loaded in this run, and the window still works and closes.
    QTest::qWait(50);
    QCOMPARE(form.lb_name->text(), QString("nomedb"));
    QVERIFY(form.close());
    QVERIFY(read_file("logfile.txt").endsWith("- Applicazione: Chiusura\r\n"));
}

// The settings name port "5" and a data set in a folder that does not exist. The window must still
// open and close, and it writes back a corrected port.
void TestMainWindow::missing_data_folder_and_port() {
    write_file("Mixora.dat", "5\r\n/no/such/folder/x.db\r\n10\r\n20\r\n700\r\n500\r\nNessuna\r\n");
    ModalWatcher watcher;
    Workspace ws;
    Session form_session(ws);
    TForm1 form(form_session);
    // QCOMPARE rather than QTRY: the box is shown during construction, and the watcher answers it
    // inside the box's own loop before the constructor returns.
    QCOMPARE(watcher.texts, QStringList{"Database non caricato!"}); // shown while the window is created
    QCOMPARE(form.checked_port(), QString("NO"));
    // The stored port 5 becomes "0" in fdati.porta, and the menu checks "NO".
    QCOMPARE(form.fdati.porta, QString("0"));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(form.close());
    // On close, "0" is written as the port. The unreachable data set path and the last line are
    // written back as they were read.
    QVERIFY(read_file("Mixora.dat").startsWith("0\r\n/no/such/folder/x.db\r\n"));
    QVERIFY(read_file("Mixora.dat").endsWith("Nessuna\r\n"));
}

// Works on the Workspace's grid models alone, with no window. It checks which cells carry marks,
// when views are told of changes, and the colours each mark maps to.
void TestMainWindow::mark_colours() {
    Workspace ws;
    // Grid row 0 is the caption row and is not part of the item model: grid row 1 is model row 0.
    // So activity 1's marks are read from model row 0 below.
    ws.SG1.set_row_count(3);
    ws.SG1.set_row(1, {"1", "FARINA", "DOS.AUTO", "10.0"});
    QSignalSpy changed(&ws.SG1, &QAbstractItemModel::dataChanged);
    // Activity 1, column 3, mark 1. A single dataChanged is emitted for it.
    ws.set_activity_mark(1, 3, 1);
    QCOMPARE(changed.count(), 1); // setting a mark is enough for the views to follow
    ws.set_activity_mark(1, 1, 2);
    const QAbstractItemModel& m = ws.SG1;
    // Reads a cell's mark through MarkRole; a cell with no mark reads as 0.
    const auto mark = [](const QAbstractItemModel& model, int r, int c) {
        return model.data(model.index(r, c), StringGridModel::MarkRole).toInt();
    };
    QCOMPARE(mark(m, 0, 3), 1);
    QCOMPARE(mark(m, 0, 1), 2);
    QCOMPARE(mark(m, 0, 2), 0);
    QCOMPARE(mark(m, 0, 0), 0); // number column never marked
    ws.set_activity_mark(1, 1, 0);
    QCOMPARE(mark(m, 0, 1), 0);

    // The colours ui/ gives the marks.
    QCOMPARE(mark_background(1), QColor(0xFF, 0xFF, 0xC4));
    QCOMPARE(mark_background(2), QColor(0xFF, 0xE0, 0xC1));
    QVERIFY(!mark_background(0).isValid());
    QCOMPARE(mark_foreground(), QColor(0, 0, 0xFF));
    QCOMPARE(control_background(0), QColor(Qt::white));

    // SG2 takes its marks from the recipe it shows, and hears of changes to that recipe only.
    ws.SG2.set_row_count(3);
    // current_recipe selects the recipe whose step marks SG2 shows.
    ws.current_recipe = 4;
    QSignalSpy steps(&ws.SG2, &QAbstractItemModel::dataChanged);
    // Each call gives a step of recipe 4 its marks for columns 1 and 2. Step 2 gets (1, 0), read
    // at model row 1. Step 1 gets (0, 2), read at model row 0. The two calls emit four dataChanged
    // signals in all.
    ws.set_recipe_step_marks(4, 2, 1, 0);
    ws.set_recipe_step_marks(4, 1, 0, 2);
    QCOMPARE(steps.count(), 4);
    // Recipe 7 is not the one shown, so SG2 emits nothing.
    ws.set_recipe_step_marks(7, 1, 1, 1);
    QCOMPARE(steps.count(), 4);
    const QAbstractItemModel& s = ws.SG2;
    QCOMPARE(mark(s, 1, 1), 1);
    QCOMPARE(mark(s, 0, 2), 2);
    QCOMPARE(mark(s, 0, 1), 0);
    // Once recipe 5 is the current recipe, recipe 4's marks no longer show in SG2.
    ws.current_recipe = 5;
    QCOMPARE(mark(s, 1, 1), 0);
}

// Mouse handling of the activity grid in a shown window: a right click, a press on the header, a
// page change and a double click, each checked through the model's selection.
void TestMainWindow::grid_mouse_rules() {
    ModalWatcher watcher;
    Workspace ws;
    Session form_session(ws);
    TForm1 form(form_session);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Four grid rows: the caption and activities 1 to 3, numbered in column 0.
    ws.SG1.set_row_count(4);
    for (int r = 1; r < 4; ++r) ws.SG1.set_cell(r, 0, QString::number(r));
    QApplication::processEvents();

    // A right click selects the row under the pointer.
    const QRect row2 = form.SG1->visualRect(ws.SG1.index(1, 2));
    QTest::mouseClick(form.SG1->viewport(), Qt::RightButton, {}, row2.center());
    QTRY_COMPARE(ws.SG1.selection_top(), 2);
    QApplication::processEvents();
    // The right click may also open the popup menu. It is closed so that the clicks that follow
    // reach the grid.
    if (form.PopMenu->isVisible()) form.PopMenu->close();

    // Pressing the header row leaves no row selected.
    QHeaderView* header = form.SG1->horizontalHeader();
    // Press and release are sent one at a time, 5 pixels inside column 2's header section.
    // selection_top of -1 means that no row is selected.
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(2) + 5, 5));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(2) + 5, 5));
    QCOMPARE(ws.SG1.selection_top(), -1);
    QVERIFY(form.SG1->selectionModel()->selectedRows().isEmpty());

    // A page change clears the selections of both grids.
    ws.SG1.select_rows(1, 2);
    QCOMPARE(form.SG1->selectionModel()->selectedRows().size(), 2);
    ws.SG2.set_row_count(3);
    ws.SG2.select_rows(2, 2);
    // Moving to the recipes page and back must clear both selections, whichever page change does
    // it.
    form.Pager->setCurrentIndex(1);
    form.Pager->setCurrentIndex(0);
    QCOMPARE(ws.SG1.selection_top(), -1);
    QCOMPARE(ws.SG2.selection_top(), -1);
    QVERIFY(form.SG1->selectionModel()->selectedRows().isEmpty());

    // A double click names the activity the editor opens on.
    QTest::mouseDClick(form.SG1->viewport(), Qt::LeftButton, {}, form.SG1->visualRect(ws.SG1.index(2, 1)).center());
    QCOMPARE(int(ws.current_activity), 3);
    form.close();
}

// Each row gives the message, its kind and the title expected. Kind 0 is a question, 1 an error,
// and 5 stands for any kind from 2 up, which shows the third image.
void TestMainWindow::question_box_layout_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("title");
    QTest::newRow("short question") << "Salvare?" << 0 << "Attenzione!";
    QTest::newRow("long line widens") << QString("Sei sicuro di voler salvare il file: ") + QString(60, 'W') + "\nok"
                                      << 0 << "Attenzione!";
    QTest::newRow("error") << "Errore Lettura!" << 1 << "Errore!!";
    QTest::newRow("information, kind 5") << "Fatto" << 5 << "Informazione";
}

// Works out the box width the same way the box should. Each line is measured in the box's font,
// every line but the last with its '\n'. The widest is raised to kStartWidth, then 1 is taken off
// and kLabelMargin added. The label is one pixel narrower than the box.
void TestMainWindow::question_box_layout() {
    QFETCH(QString, message);
    QFETCH(int, kind);
    QFETCH(QString, title);
    // Made without a parent, so it is deleted at the end of the test.
    auto* box = new TFbox(nullptr);
    box->prepare(message, kind);
    const QFontMetrics fm(box->font());
    int widest = 0;
    const QStringList lines = message.split('\n');
    for (int i = 0; i < lines.size(); ++i)
        widest = qMax(widest, fm.horizontalAdvance(i + 1 < lines.size() ? lines[i] + '\n' : lines[i]));
    // For a short message the widest line is below kStartWidth, so W is kStartWidth - 1 +
    // kLabelMargin.
    const int W = qMax(widest, TFbox::kStartWidth) - 1 + TFbox::kLabelMargin;
    QCOMPARE(box->width(), W);
    QCOMPARE(box->lbquery->width(), W - 1);
    QCOMPARE(box->windowTitle(), title);
    QCOMPARE(box->btSI->isVisibleTo(box), kind == 0);
    QCOMPARE(box->BtNO->isVisibleTo(box), kind == 0);
    QCOMPARE(box->btOK->isVisibleTo(box), kind != 0);
    QCOMPARE(box->Image1->isVisibleTo(box), kind == 0);
    QCOMPARE(box->Image2->isVisibleTo(box), kind == 1);
    QCOMPARE(box->Image3->isVisibleTo(box), kind >= 2);
    // Example with W = 329: W - 97 is 232. btSI is at 232/4 = 58, BtNO at 3 * 58 = 174 and btOK at
    // 232/2 = 116. Image1 is at (329 - 51)/2 = 139. All divisions are integer divisions.
    QCOMPARE(box->btSI->x(), (W - 97) / 4);
    QCOMPARE(box->BtNO->x(), 3 * ((W - 97) / 4));
    QCOMPARE(box->btOK->x(), (W - 97) / 2);
    QCOMPARE(box->Image1->x(), (W - 51) / 2);
    if (kind == 0 && message.size() < 20) QCOMPARE(W, 329); // 80 wider than its label in a 250-pixel box
    delete box;
}

// domanda returns true only when YES is pressed, and builds a new box on every call.
void TestMainWindow::question_box_answers() {
    QWidget owner;
    // Twenty ms after being called, the timer fires inside domanda's modal loop. It clicks YES,
    // clicks NO, or for "frame" closes the box without a button.
    auto press_when_shown = [](const char* button) {
        QTimer::singleShot(20, [button] {
            auto* box = qobject_cast<TFbox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            QPushButton* b = QByteArray(button) == "YES" ? box->btSI : box->BtNO;
            if (QByteArray(button) == "frame")
                box->close();
            else
                b->click();
        });
    };
    press_when_shown("YES");
    QVERIFY(domanda(&owner, "Vuoi?", 0));
    press_when_shown("NO");
    QVERIFY(!domanda(&owner, "Vuoi?", 0));
    press_when_shown("YES");
    QVERIFY(domanda(&owner, "Vuoi?", 0));
    press_when_shown("frame"); // closed by its frame after a YES: no
    QVERIFY(!domanda(&owner, "Vuoi?", 0));
    // Every box built by the four calls must have left the owner's children.
    QTRY_VERIFY(owner.findChildren<TFbox*>().isEmpty()); // each call builds the box anew
}

// The About box is modeless and exists only once. Asking again while it is open gives the same
// box, and once it is closed a new one can be made.
void TestMainWindow::about_box_once() {
    ModalWatcher watcher;
    Workspace ws;
    Session form_session(ws);
    TForm1 form(form_session);
    form.show();
    // open_about shows the box, and about_box() gives the one the window holds.
    form.open_about();
    TFAbout* first = form.about_box();
    QVERIFY(first && first->isVisible());
    QVERIFY(!first->isModal());
    QCOMPARE(first->windowTitle(), QString("About.."));
    QCOMPARE(first->Label2->toolTip(), QString(kMakerSite));
    // Only the host part of the tooltip's address is checked.
    QVERIFY(QUrl(first->Label2->toolTip()).host().endsWith(".example"));
    form.open_about();
    QCOMPARE(form.about_box(), first);
    QCOMPARE(form.findChildren<TFAbout*>().size(), 1);
    first->close();
    QTRY_VERIFY(form.about_box() == nullptr); // destroyed on close
    form.open_about();
    QVERIFY(form.about_box() && form.about_box() != nullptr);
    form.close();
}

// Column widths changed in one window are saved on close and read back when the next window is
// built, before it is shown.
void TestMainWindow::column_widths_kept() {
    ModalWatcher watcher;
    {
        Workspace ws;
        Session form_session(ws);
        TForm1 form(form_session);
        form.show();
        form.SG1->setColumnWidth(1, 133);
        form.SG2->setColumnWidth(2, 199);
        // A kept width that is too narrow for its caption is widened when it is read back.
        form.SG1->setColumnWidth(14, 20); // narrower than its caption
        form.close();
    }
    Workspace ws;
    Session form_session(ws);
    TForm1 form(form_session);
    QCOMPARE(form.SG1->columnWidth(1), 133);
    // Unsaved: the design width, or wider where an entry of the column's list would be cut.
    int widest = 0;
    // Columns without a saved width use their design width, or the widest entry of the list plus
    // 12 if that is wider. Example: a widest entry of 80 pixels gives 92, while one of 50 gives
    // 70.
    for (const QString& t : ws.lists.activity_type.display) widest = qMax(widest, form.SG1->fontMetrics().horizontalAdvance(t));
    QCOMPARE(form.SG1->columnWidth(2), qMax(70, widest + 12));
    // SG2's column 1 was not changed, so it keeps its design width of 192.
    QCOMPARE(form.SG2->columnWidth(1), 192);
    QCOMPARE(form.SG2->columnWidth(2), 199);
    // A kept width that would cut the caption is widened.
    QVERIFY(form.SG1->columnWidth(14) > form.SG1->horizontalHeader()->fontMetrics().horizontalAdvance(ws.SG1.cell(0, 14)));
    form.close();
}

// Checks, in a shown window, that every caption and list entry fits its column and that the first
// two columns stay visible when the grid scrolls. It also checks that the size chosen for a first
// start fits the grids and that the progress bar never moves the tabs.
void TestMainWindow::readable_grids() {
    Workspace ws;
    Session form_session(ws);
    TForm1 form(form_session);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    ws.SG1.set_row_count(4);
    for (int r = 1; r <= 3; ++r) ws.SG1.set_row(r, {QString::number(r), QStringLiteral("NAME%1").arg(r), "DOS.AUTO"});
    // Every column's caption and list entries whole.
    for (int c = 0; c < ws.SG1.visible_columns(); ++c)
        QVERIFY2(form.SG1->columnWidth(c) > form.SG1->horizontalHeader()->fontMetrics().horizontalAdvance(ws.SG1.cell(0, c)),
                 qPrintable(ws.SG1.cell(0, c)));
    // Activity types must fit COL_Activity and output logic entries must fit COL_out_h_state, with
    // a pixel to spare.
    for (const QStringList& list : {ws.lists.activity_type.display, ws.lists.output_logic.display})
        for (const QString& entry : list)
            QVERIFY2(form.SG1->columnWidth(list == ws.lists.activity_type.display ? COL_Activity : COL_out_h_state) >
                         form.SG1->fontMetrics().horizontalAdvance(entry),
                     qPrintable(entry));
    // Number and description stay in view when the grid is scrolled to its right end, and a
    // click there selects the row under it.
    form.resize(TForm1::kMinWidth, TForm1::kMinHeight);
    QApplication::processEvents();
    form.SG1->horizontalScrollBar()->setValue(form.SG1->horizontalScrollBar()->maximum());
    QVERIFY(form.SG1->horizontalScrollBar()->value() > 0);
    // The frozen view lies over columns 0 and 1. Its width is their sum plus one pixel, and every
    // column from 2 on is hidden in it.
    auto* frozen = form.SG1->findChild<QTableView*>("SG1_frozen");
    QVERIFY(frozen && frozen->isVisible());
    QCOMPARE(frozen->width(), form.SG1->columnWidth(0) + form.SG1->columnWidth(1) + 1);
    QVERIFY(!frozen->isColumnHidden(1) && frozen->isColumnHidden(2));
    const QRect description = frozen->visualRect(ws.SG1.index(1, 1));
    // In the frozen view, the description cell starts right where column 0 ends.
    QCOMPARE(description.left(), form.SG1->columnWidth(0));
    QTest::mouseClick(frozen->viewport(), Qt::LeftButton, {}, description.center());
    // The click on model row 1 in the frozen view selects grid row 2 in the shared model.
    QCOMPARE(ws.SG1.selection_top(), 2);
    // A first start's size shows every column and all the steps of a recipe, where the screen
    // allows; a small screen bounds it.
    const QSize fit = form.fitting_size(QSize(4000, 3000));
    form.resize(fit);
    form.Pager->setCurrentIndex(kPageRecipes);
    QApplication::processEvents();
    QCOMPARE(form.SG1->horizontalScrollBar()->maximum(), 0);
    QVERIFY2(form.SG2->viewport()->height() >= 20 * form.SG2->verticalHeader()->defaultSectionSize(),
             qPrintable(QString::number(form.SG2->viewport()->height())));
    QCOMPARE(form.fitting_size(QSize(500, 400)), QSize(TForm1::kMinWidth, TForm1::kMinHeight));
    // The progress bar has its room in the tab row before it shows: the tabs never move under it.
    QWidget* corner = form.Pager->cornerWidget(Qt::TopRightCorner);
    // The corner widget keeps the same geometry when progress(50, true) shows the bar, and it
    // never overlaps the tab bar.
    const QRect before = corner->geometry();
    form.progress(50, true);
    QApplication::processEvents();
    QCOMPARE(corner->geometry(), before);
    const QTabBar* tabs = form.Pager->tabBar();
    QVERIFY(!QRect(tabs->mapTo(form.Pager, QPoint(0, 0)), tabs->size()).intersects(before));
    // Hides the bar again before closing.
    form.progress(0, false);
    form.close();
}

void TestMainWindow::sigterm_is_a_close_request() {
#ifdef Q_OS_UNIX
    // The real program, copied beside its own settings and log.
    const QString exe = QDir(dir->path()).filePath("mixora");
    // The built program is expected one folder above the test binary. XDG_CONFIG_HOME keeps the
    // program's settings in the test folder.
    QVERIFY(QFile::copy(QCoreApplication::applicationDirPath() + "/../mixora", exe));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", dir->filePath("config"));
    p.setProcessEnvironment(env);
    p.start(exe, {});
    QVERIFY(p.waitForStarted());
    // Waits for the start entry in the log, then 300 ms more so the window is up before the signal
    // arrives.
    QTRY_VERIFY_WITH_TIMEOUT(read_file("logfile.txt").contains("Applicazione: Avvio"), 10000);
    QTest::qWait(300);
    // On Unix, terminate sends SIGTERM. The program must end normally, log its close and write the
    // seven-line settings file.
    p.terminate();
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QVERIFY(read_file("logfile.txt").endsWith("- Applicazione: Chiusura\r\n"));
    QCOMPARE(read_file("Mixora.dat").count('\n'), 7);
#endif
}

// Each row gives the file that is made odd, how it is made odd, and the single log line expected.
// The size limits in the expected lines are 1048576 bytes for the language file and 65536 for the
// settings.
void TestMainWindow::odd_start_up_files_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("logged"); // the one line that reports it; empty: nothing to report
    QTest::newRow("language file a pipe") << "Italiano.lng" << "fifo" << "Lingua: Italiano.lng non letto - not a regular file";
    QTest::newRow("language file a folder") << "Italiano.lng" << "folder" << "Lingua: Italiano.lng non letto - not a regular file";
    QTest::newRow("language file huge") << "Italiano.lng" << "huge" << "Lingua: Italiano.lng non letto - larger than 1048576 bytes";
    QTest::newRow("settings a pipe") << "Mixora.dat" << "fifo" << "Impostazioni: Mixora.dat non letto - not a regular file";
    QTest::newRow("settings a folder") << "Mixora.dat" << "folder" << "Impostazioni: Mixora.dat non letto - not a regular file";
    QTest::newRow("settings huge") << "Mixora.dat" << "huge" << "Impostazioni: Mixora.dat non letto - larger than 65536 bytes";
    // A data folder that is missing shows "Database non caricato!" while the window is made.
    QTest::newRow("SIGTERM during the first box") << "Mixora.dat" << "missing data folder" << "";
}

// Starts the real program with one unusual file in its folder and checks that it keeps running,
// closes on SIGTERM, logs the refusal once and leaves the odd settings file as it was.
void TestMainWindow::odd_start_up_files() {
#ifdef Q_OS_UNIX
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, logged);
    const QString exe = QDir(dir->path()).filePath("mixora");
    QVERIFY(QFile::copy(QCoreApplication::applicationDirPath() + "/../mixora", exe));
    const QString target = dir->filePath(name);
    if (kind == "fifo") {
        // A named pipe with owner read and write permissions.
        QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
    } else if (kind == "folder") {
        QVERIFY(QDir(dir->path()).mkdir(name));
    } else if (kind == "huge") {
        // One window line of 2 MB.
        write_file(name, "0\r\n" + dir->filePath("a.db").toLocal8Bit() + "\r\n10\r\n" + QByteArray(2 << 20, '7') +
                             "\r\n700\r\n400\r\nItaliano\r\n");
    } else {
        // The "missing data folder" row: valid settings that name a folder that does not exist.
        write_file(name, "0\r\n/no/such/folder/x.db\r\n10\r\n20\r\n700\r\n500\r\nItaliano\r\n");
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", dir->filePath("config"));
    p.setProcessEnvironment(env);
    p.start(exe, {});
    QVERIFY(p.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(read_file("logfile.txt").contains("Applicazione: Avvio"), 10000);
    // Half a second after the start entry, the program must still be running.
    QTest::qWait(500);
    QCOMPARE(p.state(), QProcess::Running);
    p.terminate();
    const bool ended = p.waitForFinished(10000);
    // Killed if it did not end, so that it does not outlive the test; the check that follows still
    // fails.
    if (!ended) p.kill();
    QVERIFY(ended);
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    const QString log = QString::fromLocal8Bit(read_file("logfile.txt"));
    QVERIFY(log.endsWith("- Applicazione: Chiusura\r\n"));
    // The reported line must appear exactly once.
    if (!logged.isEmpty()) QCOMPARE(log.count(logged), 1);
    // A settings file that could not be read is not written back: the pipe and the folder stay
    // non-regular, and the huge file stays a file. In the other rows the settings file is written
    // with seven lines.
    if (name == "Mixora.dat" && kind != "missing data folder") {
        // The odd file is left as it was.
        QCOMPARE(QFileInfo(target).isFile(), kind == "huge");
    } else {
        QCOMPARE(read_file("Mixora.dat").count('\n'), 7);
    }
#endif
}

// Editing a parameter marks it as changed and colours its field. Typing back the stored value
// clears the mark and the colour.
void TestMainWindow::parameter_edit_marks_the_control() {
    {
        // A data-set file whose stored level limit is 50.
        Workspace prepared;
        // Written to Mixora.db in the program folder, the data set the window loads by default.
        prepared.filename = dir->filePath("Mixora.db");
        Database db;
        create_parameter_table(db, prepared);
        prepared.parameters.set_text(10, "50");
        QVERIFY(save_parameters(db, prepared));
    }
    ModalWatcher watcher;
    Workspace ws;
    Session form_session(ws);
    TForm1 form(form_session);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTRY_COMPARE(form.lb_name->text(), QString("Mixora.db")); // the new file is loaded
    form.Pager->setCurrentIndex(2);
    // control_widget(10) is the line edit of parameter 10.
    auto* edit = qobject_cast<QLineEdit*>(form.parameter_pages->control_widget(10)); // ed_livmax
    QVERIFY(edit);
    const QString stored = ws.parameters.text(10);
    QCOMPARE(stored, QString("50"));
    edit->setFocus();
    // "123" is typed after "50", giving "50123", which differs from the stored value. The result
    // is mark 2, the same background as mark_background(2), and a modified flag.
    QTest::keyClicks(edit, "123");
    form.parameter_pages->control_widget(9)->setFocus(); // leaving it runs the value handler
    QTRY_COMPARE(ws.parameters.control(10).mark, 2);
    QCOMPARE(edit->palette().color(QPalette::Base), QColor(0xFF, 0xE0, 0xC1));
    QVERIFY(ws.parameters_modified);
    // Typing the stored "50" back brings mark 0 and a white background.
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, stored);
    form.parameter_pages->control_widget(9)->setFocus();
    QTRY_COMPARE(ws.parameters.control(10).mark, 0);
    QCOMPARE(edit->palette().color(QPalette::Base), QColor(Qt::white));

    form.close();
}

// A character the instrument cannot keep is refused as it is typed. A box gives the reason, and
// the stored text and the field keep their earlier value.
void TestMainWindow::parameter_text_the_instrument_cannot_keep() {
    ModalWatcher watcher;
    Workspace ws;
    Session form_session(ws);
    TForm1 form(form_session);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTRY_COMPARE(form.lb_name->text(), QString("Mixora.db"));
    form.Pager->setCurrentIndex(3);
    // Parameter 27's control is on the page at index 3.
    auto* edit = qobject_cast<QLineEdit*>(form.parameter_pages->control_widget(27)); // a print header
    QVERIFY(edit);
    edit->setFocus();
    // Typed as a keyboard of another language would send it.
    const auto type = [edit](const QString& typed) {
        for (const QChar c : typed) {
            // Key_unknown with only the event text, so the character reaches the field without a
            // matching key code.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &press);
        }
    };
    // "è" is accepted, and the parameter text follows every key.
    type(QString::fromUtf8("Caffè"));
    QCOMPARE(ws.parameters.text(27), QString::fromUtf8("Caffè"));
    type(QString::fromUtf8("Ω"));
    // Refused where it is typed, with the reason; the value stays as it was.
    QTRY_COMPARE(watcher.texts, QStringList{text(T_CarattereNonAmmesso).arg(QString::fromUtf8("Ω (U+03A9)"))});
    QCOMPARE(ws.parameters.text(27), QString::fromUtf8("Caffè"));
    QCOMPARE(edit->text(), QString::fromUtf8("Caffè"));
    form.close();
}

// A simulated instrument on the port named in the settings: the window names it, changes the grid
// and pages to match it, enables the transfer buttons, and disables them again when "NO" is
// chosen.
void TestMainWindow::instrument_in_the_window() {
    SimProcess sim;
    // start returns the device path, empty if the simulator did not start. Release 12 shows as
    // "Rel.1.2" in the title below.
    const QString device = sim.start({"--variant", "7", "--release", "12", "--recipe-capacity", "100"});
    QVERIFY(!device.isEmpty());
    // MIXORA_PORTS makes the simulated device appear in the port menu.
    qputenv("MIXORA_PORTS", device.toLocal8Bit());
    // The settings' first line names the device, so it is already checked before the window is
    // shown.
    write_file("Mixora.dat", (device + "\r\n" + dir->filePath("Mixora.db") + "\r\n10\r\n20\r\n700\r\n500\r\nItaliano\r\n")
                                 .toLocal8Bit());
    ModalWatcher watcher;
    {
        Workspace ws;
        Session form_session(ws);
        TForm1 form(form_session);
        QCOMPARE(form.checked_port(), device);
        QStringList ports;
        for (QAction* a : form.Porta1->actions()) ports << a->text();
        QVERIFY(ports.contains(device));
        QCOMPARE(ports.last(), QString("NO"));
        form.show();
        QTRY_COMPARE_WITH_TIMEOUT(form.windowTitle(), QString("Mixora Ver.%1 - QZR4850 Pr.07 Rel.1.2").arg(MIXORA_VERSION),
                                  10000);
        // With this instrument the grid has 17 columns instead of 15.
        QCOMPARE(form.SG1->model()->columnCount(), 17);
        QVERIFY(!form.Pager->isTabVisible(3));
        // Parameter 17 is shown on its page and parameter 40 is hidden.
        QVERIFY(form.parameter_pages->cell(17)->isVisibleTo(form.Page3));
        QVERIFY(!form.parameter_pages->cell(40)->isVisibleTo(form.Page3));
        QCOMPARE(ws.ident.recipe_capacity, 100);
        // The next link check makes the instrument ready and enables the buttons.
        QTRY_VERIFY_WITH_TIMEOUT(form.btRead->isEnabled() && form.BtWrite->isEnabled(), 6000);
        // Choosing "NO" closes the port and disables them at once.
        for (QAction* a : form.Porta1->actions())
            if (a->text() == "NO") a->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!form.btRead->isEnabled() && !form.BtWrite->isEnabled(), 3000);
        QVERIFY(form.close());
    }
    qunsetenv("MIXORA_PORTS");
    // "NO" does not change the setting: the last port set up is kept.
    QVERIFY(read_file("Mixora.dat").startsWith((device + "\r\n").toLocal8Bit()));
    QVERIFY(watcher.texts.isEmpty());
}

void TestMainWindow::transfers_in_the_window() {
    // "Leggi" on a page reads it from the instrument; closing the window during a read ends it
    // quietly.
    QJsonArray recipes;
    // 400 recipes of two steps each give the recipe read enough work that closing during it stops
    // it partway.
    for (int n = 1; n <= 400; ++n)
        recipes.append(QJsonObject{{"number", n}, {"name", QString("PANE %1").arg(n)},
                                   {"steps", QJsonArray{QJsonObject{{"activity", 1}, {"setpoint", 150}},
                                                        QJsonObject{{"activity", 2}, {"setpoint", 250}}}}});
    const QJsonObject memory{{"activity_count", 3},
                             {"activities", QJsonArray{QJsonObject{{"number", 1}, {"name", "FARINA"}, {"registers", QJsonArray{1, 0, 1500}}},
                                                       QJsonObject{{"number", 2}, {"name", "ACQUA"}},
                                                       QJsonObject{{"number", 3}, {"name", "SALE"}}}},
                             {"recipe_count", 400},
                             {"recipes", recipes}};
    write_file("memory.json", QJsonDocument(memory).toJson());
    SimProcess sim;
    const QString device = sim.start({"--load", dir->filePath("memory.json")});
    QVERIFY(!device.isEmpty());
    qputenv("MIXORA_PORTS", device.toLocal8Bit());
    write_file("Mixora.dat", (device + "\r\n" + dir->filePath("Mixora.db") + "\r\n10\r\n20\r\n700\r\n500\r\nItaliano\r\n")
                                 .toLocal8Bit());
    ModalWatcher watcher;
    {
        Workspace ws;
        Session form_session(ws);
        TForm1 form(form_session);
        form.show();
        // The buttons are enabled once the link check has found the instrument.
        QTRY_VERIFY_WITH_TIMEOUT(form.btRead->isEnabled(), 8000);
        // While the trace window is open, the link records the frames it sends and receives.
        form.Traccia1->trigger();
        QVERIFY(form.trace_window());
        QTest::mouseClick(form.btRead, Qt::LeftButton);
        // Four rows: the caption and the three activities read.
        QTRY_COMPARE_WITH_TIMEOUT(ws.SG1.row_count(), 4, 5000);
        // The trace shows the read: selects, replies of the activity block, and their CRC state.
        form.trace_window()->show_new();
        const QString traced = form.trace_window()->lines->toPlainText();
        QVERIFY(traced.contains("TX  01 10 01 F4 00 03 06 00 00 00 01 00 14"));
        QVERIFY(traced.contains("fn 3 read 250 x27, CRC ok"));
        // Each of the three activity replies is 54 bytes with a good CRC.
        QCOMPARE(int(traced.count("fn 3 reply 54 bytes, CRC ok")), 3);
        form.trace_window()->close();
        QTRY_VERIFY(!form.trace_window()); // and the link no longer records
        QTRY_VERIFY_WITH_TIMEOUT(form.btRead->isEnabled(), 3000);
        QCOMPARE(ws.SG1.cell(1, COL_Name), QString("FARINA"));
        // Activity 1's registers include 1500, and its preset reads 15.00.
        QCOMPARE(ws.SG1.cell(1, COL_Preset), QString("15.00"));
        // activity_names counts from 0, so index 2 is activity 3.
        QCOMPARE(ws.activity_names[2], QString("SALE"));
        // Differs from the file, which has no activities: marked as read.
        QCOMPARE(ws.activity_mark(1, 1), uint8_t(1));
        // The status bar: port, instrument, link, the unsaved data set, the last transfer.
        form.status_line->refresh();
        QCOMPARE(form.status_line->lb_porta->text(), "Porta: " + device);
        // The simulator's defaults give release 2.0 here.
        QCOMPARE(form.status_line->lb_strumento->text(), QString("QZR4850 Pr.07 Rel.2.0"));
        QCOMPARE(form.status_line->lb_linea->text(), QString("collegato"));
        QCOMPARE(form.status_line->lb_dati->text(), QString("Dati: Mixora.db *"));
        // A page read says how many items it found.
        QVERIFY2(form.status_line->lb_trasferimento->text().startsWith(
                     "Lettura activities: riuscita, 3 elementi ("),
                 qPrintable(form.status_line->lb_trasferimento->text()));
        // A silent instrument: the repetitions show, then the answers again.
        sim.signal(SIGUSR2);
        QTRY_VERIFY_WITH_TIMEOUT(form.status_line->lb_linea->text().startsWith("ripetizione "), 10000);
        sim.signal(SIGUSR2);
        QTRY_COMPARE_WITH_TIMEOUT(form.status_line->lb_linea->text(), QString("collegato"), 10000);

        // The click returns when the read has ended: look at the window while it runs, and close it.
        form.Pager->setCurrentIndex(kPageRecipes);
        // The click below returns only when the read has ended, so the window is inspected and
        // closed from a timer one second into the read. Closing must succeed and stop the read
        // with fewer than 400 recipes read.
        bool running = false, greyed = false, progress = false, closed = false;
        int read_when_closed = 0;
        QTimer::singleShot(1000, &form, [&] {
            running = ws.transfer_running();
            progress = form.PB1->isVisible();
            greyed = !form.Leggi->isEnabled() && !form.Inserisci->isEnabled() && !form.OPEN1->isEnabled();
            read_when_closed = ws.List_Formula.count();
            closed = form.close();
        });
        QTest::mouseClick(form.btRead, Qt::LeftButton);
        QVERIFY(running && progress && greyed && closed);
        QVERIFY(read_when_closed > 0 && read_when_closed < 400);
        QVERIFY(ws.List_Formula.count() < 400);
    }
    qunsetenv("MIXORA_PORTS");
    QVERIFY2(watcher.texts.isEmpty(), qPrintable(watcher.texts.join(" | ")));
    QVERIFY(read_file("logfile.txt").endsWith("- Applicazione: Chiusura\r\n"));
}

// Shows one Session first through a terminal and then through the window. Both share the same
// link, data set and transfers, and messages go only to the front attached at the time.
void TestMainWindow::window_and_terminal_on_one_session() {
    // One Session, shown first on a terminal as mixora-cli shows it, then by the window: the
    // same link, data set and transfers, and messages go to whoever shows the session now.
    const QJsonObject memory{{"activity_count", 2},
                             {"activities", QJsonArray{QJsonObject{{"number", 1}, {"name", "FARINA"}},
                                                       QJsonObject{{"number", 2}, {"name", "ACQUA"}}}}};
    write_file("memory.json", QJsonDocument(memory).toJson());
    SimProcess sim;
    const QString device = sim.start({"--load", dir->filePath("memory.json")});
    QVERIFY(!device.isEmpty());
    qputenv("MIXORA_PORTS", device.toLocal8Bit());
    write_file("Mixora.dat", (device + "\r\n" + dir->filePath("Mixora.db") + "\r\n10\r\n20\r\n700\r\n500\r\nItaliano\r\n")
                                 .toLocal8Bit());
    Workspace ws;
    Session session(ws);
    // RecordingFront keeps the messages the session sends it.
    RecordingFront terminal;
    session.attach(terminal);
    // As the command line connects: the controller names the instrument, no window needed.
    session.link.set_porta(device);
    QVERIFY(session.link.impostacom());
    session.link.modbus().start_thread();
    QVERIFY(session.link.probe().ok());
    QCOMPARE(ws.title(), Workspace::base_title() + QString(" - QZR4850 Pr.07 Rel.2.0"));
    // Reads all activities with no window; grid row 2 then holds ACQUA.
    session.transfers.clear_failure();
    QVERIFY(session.transfers.read_all_activities());
    QCOMPARE(ws.SG1.cell(2, COL_Name), QString("ACQUA"));
    // A port that cannot be opened: the command line reads the reason from the link; nobody
    // had to mute a box.
    session.link.set_porta(dir->filePath("absent"));
    QVERIFY(!session.link.impostacom());
    QVERIFY(!session.link.modbus().port_error().isEmpty());
    QVERIFY(terminal.messages.isEmpty());
    // The device is named again so that the window below finds the instrument.
    session.link.set_porta(device);

    ModalWatcher watcher;
    {
        TForm1 form(session);
        // The window uses the session's database, link and transfers, not objects of its own.
        QCOMPARE(form.db, &session.db);
        QCOMPARE(form.link, &session.link);
        QCOMPARE(form.transfers, &session.transfers);
        form.show();
        QTRY_VERIFY_WITH_TIMEOUT(form.btRead->isEnabled(), 8000);
        QCOMPARE(form.windowTitle(), ws.title());
        // The window reads through the session's transfers.
        QTest::mouseClick(form.btRead, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(session.transfers.last_transfer.page == kPageActivities, 5000);
        QVERIFY(session.transfers.last_transfer.ok);
        // What the session says now shows in the window, not on the terminal.
        session.front().message("to the window");
        QTRY_COMPARE(watcher.texts, QStringList{"to the window"});
        QVERIFY(form.close()); // after the question about the unsaved read
    }
    qunsetenv("MIXORA_PORTS");
    // The window has gone: the session shows nothing, and its messages reach the log.
    const QStringList shown = watcher.texts;
    session.front().message("to nobody");
    QTest::qWait(50);
    QVERIFY(terminal.messages.isEmpty());
    QCOMPARE(watcher.texts, shown);
    QVERIFY(read_file("logfile.txt").contains("Messaggio: to nobody"));
}

// --help and --version must answer with no display and make no window. A named data set file that
// does not exist ends with code 2, and a named file that exists is opened and kept in the
// settings.
void TestMainWindow::command_line() {
#ifdef Q_OS_UNIX
    // --help and --version answer without a display; a data-set file named is the one opened.
    const QString exe = QDir(dir->path()).filePath("mixora");
    QVERIFY(QFile::copy(QCoreApplication::applicationDirPath() + "/../mixora", exe));
    QProcessEnvironment bare = QProcessEnvironment::systemEnvironment();
    // Without these variables there is no display to use; the missing log file shows that no
    // window was made.
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) bare.remove(v);
    for (const QString& option : {QString("--help"), QString("--version")}) {
        QProcess p;
        p.setProcessEnvironment(bare);
        p.start(exe, {option});
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 0);
        // "mixora " MIXORA_VERSION joins as adjacent string literals, so MIXORA_VERSION must be a
        // string literal.
        QVERIFY(p.readAllStandardOutput().startsWith(option == "--help" ? "Usage: mixora" : "mixora " MIXORA_VERSION));
        QVERIFY(!QFile::exists(dir->filePath("logfile.txt"))); // no window was made
    }
    QProcessEnvironment env = bare;
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", dir->filePath("config"));
    {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(exe, {dir->filePath("missing.db")});
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 2);
    }
    QTemporaryDir other;
    const QString named = other.filePath("Linea2.db");
    // A file with one table, enough to be opened as a data set.
    QVERIFY(testing::sql_exec(named, "CREATE TABLE t(x);"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(exe, {named});
    QVERIFY(p.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(read_file("logfile.txt").contains("Applicazione: Avvio"), 10000);
    QTest::qWait(500);
    p.terminate();
    QVERIFY(p.waitForFinished(10000));
    // The named file becomes the data set path, the second line of the settings.
    QCOMPARE(read_file("Mixora.dat").split('\n').value(1), named.toLocal8Bit() + "\r");
#endif
}

// Each row gives whether parameter 3 is edited, the button pressed (0 closes by signal), whether
// the window closes, and the T_Prolunga value in the file afterwards. Parameter 3 is stored in
// that column.
void TestMainWindow::close_with_changes_data() {
    QTest::addColumn<bool>("edited");
    QTest::addColumn<int>("answer"); // the button pressed; 0: none, by signal
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QString>("stored"); // T_Prolunga in the file afterwards
    QTest::newRow("no changes") << false << int(QMessageBox::Cancel) << true << "1.0";
    QTest::newRow("save") << true << int(QMessageBox::Save) << true << "7.5";
    QTest::newRow("discard") << true << int(QMessageBox::Discard) << true << "1.0";
    QTest::newRow("cancel") << true << int(QMessageBox::Cancel) << false << "1.0";
    QTest::newRow("by signal") << true << 0 << true << "1.0";
}

void TestMainWindow::close_with_changes() {
    QFETCH(bool, edited);
    QFETCH(int, answer);
    QFETCH(bool, closed);
    QFETCH(QString, stored);
    write_file("Mixora.dat", ("0\r\n" + dir->filePath("Mixora.db") + "\r\n10\r\n20\r\n700\r\n500\r\nItaliano\r\n").toLocal8Bit());
    Workspace ws;
    Session form_session(ws);
    TForm1 form(form_session);
    form.show();
    QTRY_COMPARE(form.lb_name->text(), QString("Mixora.db"));
    // "1.0" is saved first so the file holds a known value. The flag and the marks are then
    // cleared so that only the edit below counts as a change.
    ws.parameters.set_text(3, "1.0");
    ws.parameters_modified = true;
    QVERIFY(save_data_set(*form.db, ws, form)); // the file holds 1.0
    ws.parameters_modified = false;
    for (int p = 1; p <= kParameterCount; ++p) ws.parameters.set_mark(p, 0);
    if (edited) {
        ws.parameters.set_text(3, "7.5");
        // ed_CzeroExit runs as when the field is left, which makes the edited value a pending
        // change.
        ed_CzeroExit(*form.db, ws, 3);
    }
    QStringList asked;
    // A timer of its own rather than ModalWatcher, because the button pressed differs from row to
    // row.
    QTimer press;
    press.setInterval(10);
    connect(&press, &QTimer::timeout, this, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            asked << box->text();
            box->button(QMessageBox::StandardButton(answer))->click();
        }
    });
    press.start();
    if (answer == 0)
        form.close_by_signal();
    else
        form.close();
    press.stop();
    QCOMPARE(form.isVisible(), !closed);
    // One question is asked only when there are changes and the close does not come by signal.
    QCOMPARE(asked.size(), edited && answer != 0 ? 1 : 0);
    if (!asked.isEmpty()) QVERIFY(asked[0].contains(text(T_Parameters)));
    // Only "save" writes 7.5. Discard, cancel and close by signal leave 1.0 in the file.
    QCOMPARE(testing::sql_value(dir->filePath("Mixora.db"), "SELECT T_Prolunga FROM Parameters"), stored);
    // After Cancel the window is still open and the edit is still pending; Discard then lets it
    // close.
    if (!closed) {
        QVERIFY(ws.parameters_modified); // nothing lost: still to be saved
        QCOMPARE(ws.parameters.text(3), QString("7.5"));
        answer = QMessageBox::Discard;
        press.start();
        QVERIFY(form.close());
    }
    // Closing by signal with changes pending logs that they were not saved, naming the Parameters
    // page.
    if (answer == 0)
        QVERIFY(QString::fromLatin1(read_file("logfile.txt")).contains("Applicazione: chiusa senza salvare le modifiche (" + text(T_Parameters) + ")"));
}

void TestMainWindow::port_chosen_after_broken_settings() {
    // A settings value that is not a number skips the probe of the first show only.
    SimProcess sim;
    const QString device = sim.start({});
    QVERIFY(!device.isEmpty());
    qputenv("MIXORA_PORTS", device.toLocal8Bit());
    // Width "abc" shows one box, and the first show does not probe the port. Choosing the device
    // in the port menu afterwards still probes and names the instrument.
    write_file("Mixora.dat", ("0\r\n" + dir->filePath("Mixora.db") + "\r\n10\r\n20\r\nabc\r\n500\r\nItaliano\r\n").toLocal8Bit());
    ModalWatcher watcher;
    {
        Workspace ws;
        Session form_session(ws);
        TForm1 form(form_session);
        form.show();
        QTRY_COMPARE(watcher.texts.size(), 1);
        for (QAction* a : form.Porta1->actions())
            if (a->text() == device) a->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(form.windowTitle().contains("QZR4850"), 5000);
        QCOMPARE(form.checked_port(), device);
        QVERIFY(form.close());
    }
    qunsetenv("MIXORA_PORTS");
}

// The settings can name a port by a stable link in a by-id folder. A path or a tcp address typed
// in the path dialog is checked, opened and kept; a refused one changes nothing.
void TestMainWindow::ports_by_stable_name_and_typed_path() {
#ifdef Q_OS_WIN
    QSKIP("Device paths and stable names are a Linux matter");
#else
    SimProcess sim;
    const QString device = sim.start({});
    QVERIFY(!device.isEmpty());
    QVERIFY(QDir(dir->path()).mkpath("by-id"));
    const QString name = "usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0";
    const QString stable = dir->filePath("by-id/" + name);
    // The link in the test's by-id folder points at the device's canonical path, and kByIdVariable
    // makes the program look in that folder.
    QVERIFY(QFile::link(QFileInfo(device).canonicalFilePath(), stable));
    qputenv(kPortsVariable, device.toLocal8Bit());
    qputenv(kByIdVariable, dir->filePath("by-id").toLocal8Bit());
    // Unsets both variables on every way out of the function, including a failed check.
    const auto restore = qScopeGuard([] {
        qunsetenv(kPortsVariable);
        qunsetenv(kByIdVariable);
    });
    // The settings name the stable link, not the device.
    write_file("Mixora.dat", (stable + "\r\n" + dir->filePath("Mixora.db") + "\r\n10\r\n20\r\n700\r\n500\r\nItaliano\r\n").toLocal8Bit());
    ModalWatcher watcher;
    // Looks up a port entry by its data, which holds the device path even when the text also shows
    // the stable name.
    const auto port_item = [](TForm1& form, const QString& caption) -> QAction* {
        for (QAction* a : form.Porta1->actions())
            if (a->isCheckable() && a->data().toString() == caption) return a;
        return nullptr;
    };
    // Answers the path dialog with `typed` once it is open.
    const auto type_path = [](const QString& typed) {
        QTimer::singleShot(20, [typed] {
            auto* dialog = qobject_cast<TFPortPath*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            dialog->ed_percorso->setText(typed);
            dialog->accept();
        });
    };
    {
        // Found by its stable name, shown beside the device name; "NO" stays last.
        Workspace ws;
        Session form_session(ws);
        TForm1 form(form_session);
        // The link is resolved to the device path for the menu, while the settings file below
        // still keeps the link.
        QCOMPARE(form.checked_port(), device);
        QAction* item = port_item(form, device);
        QVERIFY(item && item->isChecked());
        QCOMPARE(item->text(), device + QString::fromUtf8(" — ") + name);
        // The path entry comes first and "NO" comes last.
        QCOMPARE(form.Porta1->actions().first(), form.Percorso1);
        QCOMPARE(form.Porta1->actions().last()->text(), QString("NO"));
        QVERIFY(form.close());
    }
    QVERIFY(read_file("Mixora.dat").startsWith((stable + "\r\n").toLocal8Bit()));

    // A path typed in "Porta" > "Percorso...": a refused one changes nothing, a good one is
    // opened, checked, in the menu and in the settings file.
    SimProcess second;
    // A second simulator whose link is at a full path inside the test folder.
    const QString own = dir->filePath("instrument");
    QVERIFY(!second.start({"--link", own}).isEmpty());
    {
        Workspace ws;
        Session form_session(ws);
        TForm1 form(form_session);
        form.show();
        QTRY_VERIFY_WITH_TIMEOUT(form.windowTitle().contains("QZR4850"), 8000);
        // The relative "instrument" is refused with T_PercorsoNonCompleto. The checked port stays
        // the same and no entry is added.
        type_path("instrument");
        form.Percorso1->trigger();
        QTRY_COMPARE(watcher.texts, QStringList{text(T_PercorsoNonCompleto).arg("instrument")});
        QCOMPARE(form.checked_port(), device);
        QVERIFY(!port_item(form, own));

        // The full path is accepted and checked at once, so no QTRY is needed.
        type_path(own);
        form.Percorso1->trigger();
        QCOMPARE(form.checked_port(), own);
        QVERIFY(port_item(form, own) && port_item(form, own)->isChecked());
        QTRY_VERIFY_WITH_TIMEOUT(form.windowTitle().contains("QZR4850"), 5000);
        QVERIFY(form.close());
    }
    QVERIFY(read_file("Mixora.dat").startsWith((own + "\r\n").toLocal8Bit()));
    // The only box so far is the refusal above.
    QCOMPARE(watcher.texts.size(), 1);

    // A gateway's address typed the same way: a malformed one is refused with the reason, a good
    // one is connected, checked, shown in the status bar and kept in the settings file.
    SimProcess gateway;
    // Port 0 lets the simulator take a free port, and the address it returns names it.
    const QString address = gateway.start({"--tcp", "0"});
    QVERIFY(address.startsWith("tcp://127.0.0.1:"));
    {
        Workspace ws;
        Session form_session(ws);
        TForm1 form(form_session);
        form.show();
        QTRY_VERIFY_WITH_TIMEOUT(form.windowTitle().contains("QZR4850"), 8000);
        // An address without a port number is refused with T_IndirizzoNonValido, and the previous
        // port stays checked.
        type_path("tcp://127.0.0.1");
        form.Percorso1->trigger();
        QTRY_COMPARE(watcher.texts.size(), 2);
        QCOMPARE(watcher.texts.last(), text(T_IndirizzoNonValido).arg("tcp://127.0.0.1"));
        QCOMPARE(form.checked_port(), own);

        type_path(address);
        form.Percorso1->trigger();
        QCOMPARE(form.checked_port(), address);
        QVERIFY(port_item(form, address) && port_item(form, address)->isChecked());
        QTRY_VERIFY_WITH_TIMEOUT(form.windowTitle().contains("QZR4850"), 5000);
        form.status_line->refresh();
        QCOMPARE(form.status_line->lb_porta->text(), "Porta: " + address);
        QTRY_COMPARE_WITH_TIMEOUT(form.status_line->lb_linea->text(), QString("collegato"), 5000);
        QVERIFY(form.close());
    }
    QVERIFY(read_file("Mixora.dat").startsWith((address + "\r\n").toLocal8Bit()));
    // The malformed address added the second and last box.
    QCOMPARE(watcher.texts.size(), 2);
#endif
}

// A script named Update in the program folder runs once per start, with the argument Mixora.
void TestMainWindow::updater_started_when_present() {
#ifdef Q_OS_UNIX
    // Started once per program start, with the program's name.
    write_file("Update", "#!/bin/sh\necho \"$@\" >> \"$(dirname \"$0\")/update-calls\"\n");
    // Owner-only permissions, including execute, so the program can run it.
    QVERIFY(QFile::setPermissions(dir->filePath("Update"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    {
        ModalWatcher watcher;
        Workspace ws;
        Session form_session(ws);
        TForm1 form(form_session);
        // Started while the window is being built, before any show.
        QTRY_COMPARE(read_file("update-calls"), QByteArray("Mixora\n"));
        form.close();
    }
    // The wait after closing confirms that there is no second call.
    QTest::qWait(100);
    QCOMPARE(read_file("update-calls"), QByteArray("Mixora\n"));
#endif
}



// A double click on an activity opens a modeless editor for it. A second double click gives the
// same editor, and saving writes the values into the grid, the names and the marks.
void TestMainWindow::activity_editor_by_double_click() {
    ModalWatcher watcher;
    Workspace ws;
    Session form_session(ws);
    TForm1 form(form_session);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    ws.SG1.set_row_count(3);
    // Eighteen cells per row, one for each grid column.
    ws.SG1.set_row(1, {"1", "FARINA", "DOS.AUTO", "10", "1", "0", "1.0", "30.0", "1", "2", "N.APERTA", "N.APERTA", "0", "0.0", "0.0", "0.0", "NO", "0"});
    ws.SG1.set_row(2, {"2", "ACQUA", "DOS.AUTO", "5", "1", "0", "1.0", "30.0", "3", "4", "N.APERTA", "N.APERTA", "0", "0.0", "0.0", "0.0", "NO", "0"});
    QApplication::processEvents();

    // Model row 1 is grid row 2, so the editor opens on activity 2.
    QTest::mouseDClick(form.SG1->viewport(), Qt::LeftButton, {}, form.SG1->visualRect(ws.SG1.index(1, 1)).center());
    TFActivity* editor = form.activity_editor();
    QVERIFY(editor);
    QVERIFY(!editor->isModal());
    QCOMPARE(ws.activity_editor_target(), 2);
    QCOMPARE(editor->lb_numero->text(), QString("2"));
    QCOMPARE(editor->ed_Descrizione->text(), QString("ACQUA"));
    // No instrument: the last three fields are hidden.
    QVERIFY(editor->field(COL_Corr_Volo)->isHidden());
    QVERIFY(editor->field(COL_out_slow_2)->isHidden());
    // A second double click brings the same editor to the front.
    QTest::mouseDClick(form.SG1->viewport(), Qt::LeftButton, {}, form.SG1->visualRect(ws.SG1.index(0, 1)).center());
    QCOMPARE(form.activity_editor(), editor);
    QCOMPARE(editor->lb_numero->text(), QString("2"));

    editor->ed_Descrizione->clear();
    QTest::keyClicks(editor->ed_Descrizione, "ACQUA CALDA 123456"); // stops at 14 characters
    QCOMPARE(editor->ed_Descrizione->text(), QString("ACQUA CALDA 12"));
    auto* lento = qobject_cast<QLineEdit*>(editor->field(COL_Preset));
    lento->clear();
    QTest::keyClicks(lento, "7,5"); // the decimal comma is read as the point
    QCOMPARE(lento->text(), QString("7.5"));
    // Saving closes the editor and writes grid row 2 and activity_names[1], which counts from 0.
    // The name gets mark 2 and the editor's target goes back to 0.
    QTest::mouseClick(editor->bt_salva, Qt::LeftButton);
    QTRY_VERIFY(!form.activity_editor());
    QCOMPARE(ws.SG1.cell(2, COL_Name), QString("ACQUA CALDA 12"));
    QCOMPARE(ws.SG1.cell(2, COL_Preset), QString("7.5"));
    QCOMPARE(ws.activity_names[1], QString("ACQUA CALDA 12"));
    QCOMPARE(ws.activity_mark(2, COL_Name), 2);
    QCOMPARE(ws.activity_editor_target(), 0);
    QVERIFY(watcher.texts.isEmpty());
    form.close();
}

// A double click on a recipe opens its editor. The test adds a step by choosing an activity in the
// step's list and typing its setpoint, then checks that saving writes the recipe and refreshes
// SG2.
void TestMainWindow::recipe_editor_by_double_click() {
    ModalWatcher watcher;
    Workspace ws;
    Session form_session(ws);
    TForm1 form(form_session);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    ws.SG1.set_row_count(4);
    // Activities 1 to 3 on grid rows 1 to 3, with their names also at activity_names 0 to 2.
    const QStringList names = {"FARINA", "ACQUA", "SALE"};
    for (int n = 1; n <= 3; ++n) {
        ws.SG1.set_cell(n, COL_id, QString::number(n));
        ws.SG1.set_cell(n, COL_Name, names[n - 1]);
        ws.activity_names[n - 1] = names[n - 1];
    }
    // One recipe, "PANE", with one step: activity 1, setpoint 10.
    ws.List_Formula.set_captions({"PANE"});
    ws.recipes.recipe_names[0] = "PANE";
    ws.recipes.recipe_step_count[0] = 1;
    ws.recipes.recipe_step_activity[0][0] = 1;
    ws.recipes.recipe_step_setpoint[0][0] = 10;
    form.Pager->setCurrentIndex(1);
    QApplication::processEvents();

    QListView* list = form.List_Formula->list();
    QTRY_VERIFY(list->isVisible() && list->visualRect(ws.List_Formula.index(0)).isValid());
    // The list view's own double-click signal: the offscreen platform's synthetic double click does
    // not reach a QListView as one.
    emit list->doubleClicked(ws.List_Formula.index(0));
    TFRecipe* editor = form.recipe_editor();
    QVERIFY(editor);
    // Recipe 1 is the editor's target.
    QCOMPARE(ws.recipe_editor_target(), 1);
    QCOMPARE(editor->width(), 468);
    QCOMPARE(editor->minimumHeight(), 400);
    QCOMPARE(editor->SG1->item(0, 1)->text(), QString("FARINA"));
    QCOMPARE(editor->SG1->item(1, 1)->text(), QString()); // beyond the step count

    editor->ed_Descrizione->setText("PANE SALATO");
    // Step 2: SALE, chosen in the cell's list; its setpoint typed and still being edited at save.
    editor->SG1->setFocus();
    // The activity list's item 0 is "NULL" and items 1 to 3 are the activities, so index 3 is
    // SALE, activity 3. activated is emitted by hand because setCurrentIndex does not emit it.
    editor->SG1->setCurrentCell(1, TFRecipe::kActivityColumn);
    auto* combo = editor->SG1->findChild<QComboBox*>("CB_attivita");
    QVERIFY(combo);
    QCOMPARE(combo->itemText(0), QString("NULL"));
    combo->setCurrentIndex(3);
    emit combo->activated(3);
    QApplication::processEvents();
    QCOMPARE(editor->SG1->item(1, 1)->text(), QString("SALE"));
    editor->SG1->setCurrentCell(1, TFRecipe::kSetpointColumn);
    auto* setpoint = editor->SG1->findChild<QLineEdit*>("ed_setpoint");
    QVERIFY(setpoint);
    // The setpoint editor is still open when save is pressed, and saving must take its 2.5.
    setpoint->setText("2.5");
    QTest::mouseClick(editor->bt_salva, Qt::LeftButton);
    QTRY_VERIFY(!form.recipe_editor());
    QCOMPARE(ws.recipes.recipe_names[0], QString("PANE SALATO"));
    QCOMPARE(ws.List_Formula.caption(0), QString("PANE SALATO"));
    QCOMPARE(int(ws.recipes.recipe_step_count[0]), 2);
    QCOMPARE(int(ws.recipes.recipe_step_activity[0][1]), 3);
    QCOMPARE(ws.recipes.recipe_step_setpoint[0][1], 2.5);
    // Three SG2 rows: the caption and the two steps, the second being SALE.
    QCOMPARE(ws.SG2.row_count(), 3);
    QCOMPARE(ws.SG2.cell(2, 1), QString("SALE"));
    QCOMPARE(ws.recipe_editor_target(), 0);
    QVERIFY(watcher.texts.isEmpty());
    form.close();
}

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
