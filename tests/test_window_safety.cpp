// What the window does to keep the user's data right and to say plainly what happened: numbers
// read as people type them in every numeric field and cell, text the instrument cannot carry
// refused where it is typed, one message for a transfer that fails, the link's state, and the
// keys, hints and notes that help find one's way.
#include "activity_editor_window.h"
#include "main_window.h"
#include "session.h"
#include "short_timing.h"
#include "sim_process.h"
#include "status_line.h"
#include "grid_view.h"
#include "input_rules.h"
#include "recipe_list_view.h"
#include "transfers.h"
#include "activity_store.h"
#include "parameter_page_view.h"
#include "parameter_pages.h"
#include "recipe_editor_window.h"
#include "recipe_store.h"
#include "file_commands.h"
#include "parameter_store.h"
#include "schema.h"
#include "formats.h"
#include "store_support.h"
#include "texts.h"

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QToolButton>
#include <QVBoxLayout>
#include <QTableWidget>
#include <QToolTip>
#include <QHeaderView>
#include <QListView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStatusBar>
#include <QMenu>
#include <QtTest>

#include <csignal>

using namespace mixora;
using namespace mixora::testing;

class TestWindowSafety : public QObject, private StoreFixture {
    Q_OBJECT
private slots:
    void init();
    void typing_numbers_data();
    void typing_numbers();
    void typing_instrument_text_data();
    void typing_instrument_text();
    void unsaved_work_asked_about_data();
    void unsaved_work_asked_about();
    void unsaved_mark_after_file_commands();
    void silent_instrument_during_a_recipe_read();
    void port_without_instrument();
    void keys_menu_and_hints_data();
    void keys_menu_and_hints();
    void cancelled_insert_taken_back();

private:
    // Types `typed` into the field of `kind`, leaves or saves it; the field's text after typing,
    // the value kept and the message shown (empty when none).
    struct Typed {
        QString shown, stored, message, hint;
    };
    Typed type_into(const QString& kind, const QString& typed);
};

void TestWindowSafety::init() {
    QVERIFY(reset_fixture());
    ws_->ident.apply_decimals(1); // weights with one decimal
    carica_database(*db_, *ws_);
    ws_->SG1.set_row_count(2);
    ws_->SG1.set_row(1, {"1", "FARINA", "DOS.AUTO", "10.0", "1.0", "0.0", "1.0", "30.0", "1", "2", "N.APERTA",
                         "N.APERTA", "0", "0.0", "0.0", "0.0", "NO", "0"});
    ws_->activity_names[0] = "FARINA";
    QVERIFY(save_activity(*db_, *ws_, 1));
    ws_->List_Formula.set_captions({"PANE"});
    ws_->recipes.clear_recipe(1);
    ws_->recipes.recipe_names[0] = "PANE";
    ws_->recipes.recipe_step_count[0] = 1;
    ws_->recipes.recipe_step_activity[0][0] = 1;
    ws_->recipes.recipe_step_setpoint[0][0] = 10;
    QVERIFY(save_recipe(*db_, *ws_, 1));
    ws_->parameters.set_text(3, "1.0");
    ws_->parameters.set_text(1, "2.0");
}

TestWindowSafety::Typed TestWindowSafety::type_into(const QString& kind, const QString& typed) {
    Typed out;
    QToolTip::hideText();
    const auto tooltip = [&out] {
        if (QToolTip::isVisible()) out.hint = QToolTip::text();
    };
    if (kind.startsWith("activity")) {
        const int col = kind == "activity weight" ? COL_Preset : kind == "activity time" ? COL_Waittime : COL_out_high;
        TFActivity editor(*ws_, *db_, front_, 1, false, nullptr);
        editor.setAttribute(Qt::WA_DeleteOnClose, false);
        editor.show();
        auto* edit = qobject_cast<QLineEdit*>(editor.field(col));
        edit->setFocus();
        edit->clear();
        QTest::keyClicks(edit, typed);
        tooltip();
        out.shown = edit->text();
        editor.bt_salvaClick();
        out.stored = ws_->SG1.cell(1, col);
    } else if (kind == "recipe setpoint") {
        TFRecipe editor(*ws_, *db_, front_, 1, nullptr);
        editor.setAttribute(Qt::WA_DeleteOnClose, false);
        editor.show();
        editor.SG1->setFocus();
        editor.SG1->setCurrentCell(0, TFRecipe::kSetpointColumn);
        auto* edit = editor.SG1->findChild<QLineEdit*>("ed_setpoint");
        if (!edit) return out;
        edit->selectAll();
        QTest::keyClicks(edit, typed);
        tooltip();
        out.shown = edit->text();
        editor.bt_salvaClick();
        out.stored = QString::number(ws_->recipes.recipe_step_setpoint[0][0]);
    } else {
        const int n = kind == "parameter weight" ? 1 : 3; // Cont_Zero, T_Prolunga
        QWidget page;
        ParameterPageView view(&ws_->parameters);
        view.set_identification(&ws_->ident);
        connect(&view, &ParameterPageView::text_refused, this, [this](const QString& why) { front_.message(why); });
        connect(&view, &ParameterPageView::value_committed, this, [this](int p) { ed_CzeroExit(*db_, *ws_, p); });
        auto* layout = new QVBoxLayout(&page);
        layout->addWidget(view.build_parameters_page(&page));
        page.show();
        page.activateWindow();
        if (!QTest::qWaitForWindowActive(&page)) return out;
        auto* edit = qobject_cast<QLineEdit*>(view.control_widget(n));
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, typed);
        tooltip();
        out.shown = edit->text();
        view.control_widget(4)->setFocus(); // leaving the field runs its value handler
        QApplication::processEvents();
        out.stored = ws_->parameters.text(n);
    }
    out.message = front_.messages.join("\n");
    return out;
}

void TestWindowSafety::typing_numbers_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");   // the field's text after typing
    QTest::addColumn<QString>("stored");  // the value kept after the save or leaving the field
    QTest::addColumn<QString>("message"); // part of the one message shown; empty: none
    QTest::addColumn<QString>("hint");    // part of the hint at the field; empty: none

    const QString many = text(T_TroppiDecimali);
    const QString range = text(T_ValoreFuoriLimiti);
    const QString letter = text(T_CarattereNonNumerico).arg("x");
    for (const char* kind : {"activity weight", "activity time", "recipe setpoint", "parameter weight", "parameter tenths"}) {
        const QString k = kind;
        // What the field held before: the value kept when the typed one is refused.
        const QString before = k == "activity weight" ? "10.0" : k == "activity time" ? "1.0" : k == "recipe setpoint" ? "10" : k == "parameter weight" ? "2.0" : "1.0";
        QTest::addRow("%s: comma", kind) << k << "12,5" << "12.5" << "12.5" << "" << "";
        QTest::addRow("%s: dot", kind) << k << "12.5" << "12.5" << "12.5" << "" << "";
        QTest::addRow("%s: both, as a thousands separator", kind)
            << k << "1.250,5" << "1.250.5" << before << float_error("1.250.5") << "";
        QTest::addRow("%s: a letter is refused with a hint", kind) << k << "12x" << "12" << "12" << "" << letter;
        QTest::addRow("%s: too many decimals", kind) << k << "12,55" << "12.55" << before << many << "";
    }
    // Signs: a weight may be negative, a time may not; the sign is never dropped.
    QTest::newRow("activity weight: sign") << "activity weight" << "-3,5" << "-3.5" << "-3.5" << "" << "";
    QTest::newRow("recipe setpoint: sign") << "recipe setpoint" << "-3,5" << "-3.5" << "-3.5" << "" << "";
    QTest::newRow("activity time: sign") << "activity time" << "-1,5" << "-1.5" << "1.0" << range << "";
    QTest::newRow("parameter tenths: sign") << "parameter tenths" << "-1" << "-1" << "1.0" << range << "";
    // A whole number: a separator is kept (dropped, 1,5 would be 15) and refused at the save.
    QTest::newRow("activity output: comma") << "activity output" << "1,5" << "1." << "1" << integer_error("1.")
                                            << text(T_CaratteriMassimi).arg(2);
    QTest::newRow("activity output: digits") << "activity output" << "12" << "12" << "12" << "" << "";
    QTest::newRow("activity output: a third digit") << "activity output" << "123" << "12" << "12" << ""
                                                   << text(T_CaratteriMassimi).arg(2);
}

void TestWindowSafety::typing_numbers() {
    QFETCH(QString, kind);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, stored);
    QFETCH(QString, message);
    QFETCH(QString, hint);
    const Typed got = type_into(kind, typed);
    QCOMPARE(got.shown, shown);
    QCOMPARE(got.stored, stored);
    if (message.isEmpty()) {
        QCOMPARE(front_.messages, QStringList());
    } else {
        QCOMPARE(front_.messages.size(), 1);
        QVERIFY2(got.message.contains(message), qPrintable(got.message));
    }
    if (hint.isEmpty())
        QCOMPARE(got.hint, QString());
    else
        QVERIFY2(got.hint.contains(hint), qPrintable(got.hint));
}

void TestWindowSafety::typing_instrument_text_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("activity description") << "activity" << QString::fromUtf8("ŁÓDŹ 1") << QString::fromUtf8("ÓD 1");
    QTest::newRow("recipe name") << "recipe" << QString::fromUtf8("ZUPA Ź") << QString::fromUtf8("ZUPA ");
}

void TestWindowSafety::typing_instrument_text() {
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QToolTip::hideText();
    QString hint;
    QLineEdit* edit = nullptr;
    std::unique_ptr<QWidget> editor;
    if (field == "activity") {
        auto* e = new TFActivity(*ws_, *db_, front_, 1, false, nullptr);
        editor.reset(e);
        edit = e->ed_Descrizione;
    } else {
        auto* e = new TFRecipe(*ws_, *db_, front_, 1, nullptr);
        editor.reset(e);
        edit = e->ed_Descrizione;
    }
    editor->setAttribute(Qt::WA_DeleteOnClose, false);
    editor->show();
    edit->setFocus();
    edit->clear();
    for (const QChar c : typed) { // keyClicks takes only Latin-1 keys
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
    }
    QCOMPARE(edit->text(), shown);
    // The refusal named the character the instrument cannot carry.
    QVERIFY(QToolTip::isVisible());
    QVERIFY2(QToolTip::text().contains(QString::fromUtf8("Ź")), qPrintable(QToolTip::text()));
}

namespace {

// A window on `db`, shown and loaded; its settings file and column widths in `folder`.
void start_window(const QString& folder, const QString& db, const QString& port = "0") {
    set_program_folder(folder);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder + "/config");
    QFile f(folder + "/Mixora.dat");
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write((port + "\r\n" + db + "\r\n10\r\n20\r\n900\r\n600\r\nItaliano\r\n").toLocal8Bit());
}

// Answers every box that appears: the unsaved-work question with `answer`, file dialogs by
// cancelling them, anything else with OK. Remembers what it saw.
struct Answerer : QObject {
    QStringList questions, messages;
    int dialogs = 0;
    QMessageBox::StandardButton answer = QMessageBox::Cancel;
    QTimer timer;
    Answerer() {
        timer.setInterval(10);
        connect(&timer, &QTimer::timeout, this, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                if (box->objectName() == "unsaved_question") {
                    questions << box->text();
                    box->button(answer)->click();
                } else {
                    messages << box->text();
                    box->done(QMessageBox::Ok);
                }
            } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
                ++dialogs;
                dialog->reject();
            }
        });
        timer.start();
    }
};

} // namespace

void TestWindowSafety::unsaved_work_asked_about_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("edited");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("ran");    // the command went on
    QTest::addColumn<QString>("file"); // T_Prolunga in the file afterwards
    for (const char* command : {"Leggi DB", "Open", "New", "F5"}) {
        QTest::addRow("%s, nothing unsaved", command) << command << false << int(QMessageBox::Cancel) << true << "1.0";
        QTest::addRow("%s, save", command) << command << true << int(QMessageBox::Save) << true << "7.5";
        QTest::addRow("%s, discard", command) << command << true << int(QMessageBox::Discard) << true << "1.0";
        QTest::addRow("%s, cancel", command) << command << true << int(QMessageBox::Cancel) << false << "1.0";
    }
}

void TestWindowSafety::unsaved_work_asked_about() {
    QFETCH(QString, command);
    QFETCH(bool, edited);
    QFETCH(int, answer);
    QFETCH(bool, ran);
    QFETCH(QString, file);
    SimProcess sim;
    QString port = "0";
    if (command == "F5") {
        port = sim.start({});
        QVERIFY(!port.isEmpty());
        qputenv("MIXORA_PORTS", port.toLocal8Bit());
    }
    const auto restore = qScopeGuard([] { qunsetenv("MIXORA_PORTS"); });
    const QString db = dir_->filePath("Mixora.db");
    start_window(dir_->path(), db, port);
    Workspace ws;
    Session form_session(ws);
    TForm1 form(form_session);
    form.show();
    QTRY_COMPARE(form.lb_name->text(), QString("Mixora.db"));
    if (command == "F5") QTRY_VERIFY_WITH_TIMEOUT(form.btRead->isEnabled(), 10000);
    ws.parameters.set_text(3, "1.0");
    ws.parameters_modified = true;
    QVERIFY(save_data_set(*form.db, ws, form)); // the file holds 1.0
    for (int p = 1; p <= kParameterCount; ++p) ws.parameters.set_mark(p, 0);
    form.Pager->setCurrentIndex(kPageParameters);
    if (edited) {
        ws.parameters.set_text(3, "7.5");
        ed_CzeroExit(*form.db, ws, 3);
        QVERIFY(has_unsaved_changes(ws));
    }
    Answerer answerer;
    answerer.answer = QMessageBox::StandardButton(answer);
    if (command == "Leggi DB") form.bt_dbread->click();
    if (command == "Open") form.OPEN1->trigger();
    if (command == "New") form.NEW1->trigger();
    if (command == "F5") {
        QTest::keyClick(&form, Qt::Key_F5);
        if (ran) QTRY_VERIFY_WITH_TIMEOUT(form.transfers->last_transfer.page == kPageParameters, 10000);
    }
    QApplication::processEvents();
    QCOMPARE(answerer.questions.size(), edited ? 1 : 0);
    if (edited) {
        QVERIFY2(answerer.questions[0].contains(text(T_Parameters)), qPrintable(answerer.questions[0]));
        QVERIFY2(answerer.questions[0].contains(command == "F5" ? "Leggi" : command == "Leggi DB" ? "Leggi DB" : command == "Open" ? "Open" : "New"), qPrintable(answerer.questions[0]));
    }
    QCOMPARE(testing::sql_value(db, "SELECT T_Prolunga FROM Parameters"), file);
    if (command == "Leggi DB") QCOMPARE(ws.parameters.text(3), ran ? file : QString("7.5"));
    if (command == "Open" || command == "New") QCOMPARE(answerer.dialogs, ran ? 1 : 0);
    if (command == "F5") QCOMPARE(form.transfers->last_transfer.page, ran ? int(kPageParameters) : -1);
    if (!ran) QCOMPARE(ws.parameters.text(3), QString("7.5")); // nothing lost
    answerer.answer = QMessageBox::Discard;
    ws.activities_modified = ws.recipes_modified = ws.parameters_modified = false;
    for (int p = 1; p <= kParameterCount; ++p) ws.parameters.set_mark(p, 0);
    QVERIFY(form.close());
}

void TestWindowSafety::unsaved_mark_after_file_commands() {
    // The "*" beside the file name in the status bar says whether something is unsaved.
    const QString db = dir_->filePath("Mixora.db");
    start_window(dir_->path(), db);
    Workspace ws;
    Session form_session(ws);
    TForm1 form(form_session);
    form.show();
    QTRY_COMPARE(form.lb_name->text(), QString("Mixora.db"));
    const auto marked = [&form] {
        form.status_line->refresh();
        return form.status_line->lb_dati->text().endsWith(" *");
    };
    Answerer answerer;
    answerer.answer = QMessageBox::Discard;
    const auto edit = [&] {
        ws.parameters.set_text(3, "7.5");
        ed_CzeroExit(*form.db, ws, 3);
    };
    QVERIFY(!marked()); // a fresh start
    ws.parameters_modified = true;
    QVERIFY(save_data_set(*form.db, ws, form)); // the file holds the parameters shown
    QVERIFY(!marked());
    edit();
    QVERIFY(marked()); // a real change
    form.Pager->setCurrentIndex(kPageParameters);
    form.bt_dbread->click();
    QVERIFY(!marked()); // "Leggi DB" of the only unsaved kind
    // Each file command leaves a note where the last transfer's result is shown.
    QCOMPARE(form.status_line->lb_trasferimento->text(),
             text(T_RicaricatoDalDatabase).arg("Leggi DB", "PARAMETRI"));
    edit();
    // "Salva DB", answered YES in the question box.
    QTimer yes;
    connect(&yes, &QTimer::timeout, this, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->objectName() == "Fbox")
                if (auto* b = w->findChild<QPushButton*>("btSI")) b->click();
    });
    yes.start(10);
    form.bt_Alldbsave->click();
    yes.stop();
    QCOMPARE(testing::sql_value(db, "SELECT T_Prolunga FROM Parameters"), QString("7.5"));
    QVERIFY(!marked()); // a successful save
    QCOMPARE(form.status_line->lb_trasferimento->text(), text(T_DatabaseSalvato).arg("Salva DB"));
    form.bt_Alldbsave->click();
    QCOMPARE(form.status_line->lb_trasferimento->text(), text(T_NullaDaSalvare).arg("Salva DB"));
    edit();
    ws.parameters.set_text(3, "8.5");
    ed_CzeroExit(*form.db, ws, 3);
    QVERIFY(marked());
    // Open of another file: what it shows is what that file holds.
    const QString other = dir_->filePath("other.db");
    {
        Workspace prepared;
        prepared.filename = other;
        Database odb;
        create_activity_table(odb, prepared);
        create_recipe_table(odb, prepared);
        create_parameter_table(odb, prepared);
        prepared.parameters.set_text(3, "2.0");
        QVERIFY(save_parameters(odb, prepared));
    }
    RecordingFront chooser;
    chooser.open_file = other;
    chooser.new_file = dir_->filePath("new.db");
    OPEN1Click(*form.db, ws, chooser);
    QCOMPARE(ws.parameters.text(3), QString("2.0"));
    QVERIFY(!marked());
    edit();
    NEW1Click(*form.db, ws, chooser);
    QCOMPARE(form.lb_name->text(), QString("new.db"));
    QVERIFY(!marked());
    QVERIFY(form.close());
}

namespace {

// A main window on its own Session, shown, with the data-set file of its settings loaded.
struct ShownWindow {
    explicit ShownWindow(const LinkTiming& timing = {}) : session(ws, timing), form(session) {
        form.show();
        QTRY_COMPARE(form.lb_name->text(), QString("Mixora.db"));
    }
    Workspace ws;
    Session session;
    TForm1 form;
};

// qzr-sim's memory: `activities` activities, `recipes` recipes of 4 steps.
QString sim_memory(const QString& folder, int activities, int recipes) {
    QJsonArray a, r;
    for (int n = 1; n <= activities; ++n)
        a.append(QJsonObject{{"number", n}, {"name", QStringLiteral("SIM%1").arg(n)}});
    for (int n = 1; n <= recipes; ++n) {
        QJsonArray steps;
        for (int st = 1; st <= 4; ++st)
            steps.append(QJsonObject{{"activity", 1}, {"setpoint", 25 * st}});
        r.append(QJsonObject{{"number", n}, {"name", QStringLiteral("SIMR%1").arg(n)}, {"steps", steps}});
    }
    const QString path = folder + "/memory.json";
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write(QJsonDocument(QJsonObject{{"activity_count", activities},
                                      {"activities", a},
                                      {"recipe_count", recipes},
                                      {"recipes", r}})
                .toJson());
    return path;
}

} // namespace

void TestWindowSafety::silent_instrument_during_a_recipe_read() {
    // The instrument falls silent in the middle of a page read: one box, which says what failed,
    // how far the read got and what the page holds; the status bar says the link is lost while
    // it is, and connected again when the instrument answers.
    SimProcess sim;
    const QString device = sim.start({"--load", sim_memory(dir_->path(), 2, 60), "--no-pacing"});
    QVERIFY(!device.isEmpty());
    qputenv("MIXORA_PORTS", device.toLocal8Bit());
    const auto restore = qScopeGuard([] { qunsetenv("MIXORA_PORTS"); });
    start_window(dir_->path(), dir_->filePath("Mixora.db"), device);
    ShownWindow window(short_timing());
    Workspace& ws = window.ws;
    TForm1& form = window.form;
    QTRY_VERIFY_WITH_TIMEOUT(form.btRead->isEnabled(), 10000);
    form.Pager->setCurrentIndex(kPageRecipes);
    Answerer answerer;
    QTimer silence;
    silence.setInterval(1);
    connect(&silence, &QTimer::timeout, this, [&] {
        if (ws.List_Formula.count() < 10) return;
        sim.signal(SIGUSR2);
        silence.stop();
    });
    silence.start();
    QTest::keyClick(&form, Qt::Key_F5);
    QTRY_VERIFY_WITH_TIMEOUT(form.transfers->last_transfer.page == kPageRecipes && !ws.transfer_running(),
                             20000);
    QTRY_COMPARE_WITH_TIMEOUT(answerer.messages.size(), 1, 5000);
    // Silenced when the tenth came into the list: a recipe cut short is not shown.
    const int read = ws.List_Formula.count();
    QVERIFY2(read >= 9 && read < 60, qPrintable(QString::number(read)));
    const QStringList lines = answerer.messages[0].split(u'\n');
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[1], text(T_CompletatiDi).arg(read).arg(60));
    QCOMPARE(lines[2], text(T_PaginaRicetteLette).arg(read));
    QTRY_COMPARE_WITH_TIMEOUT(form.status_line->lb_linea->text(), text(T_StatoPerso), 10000);
    QTest::qWait(3 * short_timing().recovery_ms); // still lost, and still one box
    form.status_line->refresh();
    QCOMPARE(form.status_line->lb_linea->text(), text(T_StatoPerso));
    sim.signal(SIGUSR2);
    QTRY_COMPARE_WITH_TIMEOUT(form.status_line->lb_linea->text(), text(T_StatoCollegato), 10000);
    QCOMPARE(answerer.messages.size(), 1);
    QVERIFY(form.close());
}

void TestWindowSafety::port_without_instrument() {
    // A port chosen in the menu on which nothing answers: one message, and the status bar keeps
    // saying so while the program tries again; the tick stays on the port it tries.
    SimProcess sim;
    const QString device = sim.start({"--silent"});
    QVERIFY(!device.isEmpty());
    qputenv("MIXORA_PORTS", device.toLocal8Bit());
    const auto restore = qScopeGuard([] { qunsetenv("MIXORA_PORTS"); });
    start_window(dir_->path(), dir_->filePath("Mixora.db"));
    ShownWindow window(short_timing());
    TForm1& form = window.form;
    Answerer answerer;
    QAction* port = nullptr;
    for (QAction* a : form.Porta1->actions())
        if (a->data().toString() == device) port = a;
    QVERIFY(port);
    port->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(answerer.messages.size(), 1, 10000);
    QCOMPARE(answerer.messages[0], text(T_NessunaRisposta).arg(form.link->port_label(device)));
    form.status_line->refresh();
    QCOMPARE(form.status_line->lb_linea->text(), text(T_StatoNessunaRisposta));
    QCOMPARE(form.status_line->lb_porta->text(), text(T_StatoPorta).arg(form.link->port_label(device)));
    QCOMPARE(form.checked_port(), device);
    QTest::qWait(3 * short_timing().recovery_ms); // the retries say nothing more
    QCOMPARE(answerer.messages.size(), 1);
    // The instrument is switched on: connected, without a word.
    sim.signal(SIGUSR2);
    QTRY_COMPARE_WITH_TIMEOUT(form.status_line->lb_linea->text(), text(T_StatoCollegato), 10000);
    QCOMPARE(answerer.messages.size(), 1);
    QVERIFY(form.close());
}

void TestWindowSafety::keys_menu_and_hints_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("how"); // Enter, F2, the context menu's edit entry
    for (int page : {int(kPageActivities), int(kPageRecipes)})
        for (const char* how : {"Enter", "F2", "menu"})
            QTest::addRow("%s, %s", page == kPageActivities ? "activity" : "recipe", how)
                << page << QString(how);
}

void TestWindowSafety::keys_menu_and_hints() {
    QFETCH(int, page);
    QFETCH(QString, how);
    start_window(dir_->path(), dir_->filePath("Mixora.db"));
    ShownWindow window;
    Workspace& ws = window.ws;
    TForm1& form = window.form;
    ws.ident.apply_decimals(2);
    ws.SG1.set_row_count(3);
    for (int r = 1; r <= 2; ++r)
        ws.SG1.set_row(r, {QString::number(r), QStringLiteral("A%1").arg(r), "DOS.AUTO"});
    ws.List_Formula.set_captions({"PANE", "PIZZA"});
    form.Pager->setCurrentIndex(page);
    QWidget* target = page == kPageActivities ? static_cast<QWidget*>(form.SG1)
                                              : static_cast<QWidget*>(form.List_Formula->list());
    if (page == kPageActivities)
        ws.SG1.select_rows(2, 2);
    else
        ws.List_Formula.set_item_index(1);
    target->setFocus();
    if (how == "menu")
        form.Modifica->trigger();
    else
        QTest::keyClick(target, how == "Enter" ? Qt::Key_Return : Qt::Key_F2);
    // The selected item's editor opens, as a double-click opens it.
    if (page == kPageActivities) {
        QTRY_VERIFY(form.activity_editor());
        QCOMPARE(form.activity_editor()->row(), 2);
    } else {
        QTRY_VERIFY(form.recipe_editor());
        QCOMPARE(int(ws.current_recipe), 2);
    }
    // The headers say unit and range; the status bar the colours of the marks.
    const auto header_hint = [](StringGridView* grid, int column) {
        QToolTip::hideText();
        QHeaderView* header = grid->horizontalHeader();
        const QPoint at(header->sectionViewportPosition(column) + 5, 5);
        QHelpEvent help(QEvent::ToolTip, at, header->viewport()->mapToGlobal(at));
        QApplication::sendEvent(header->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    if (page == kPageActivities) {
        QCOMPARE(header_hint(form.SG1, COL_Preset), weight_hint(2));
        QCOMPARE(header_hint(form.SG1, COL_Waittime), tenths_hint(6553.5, true));
        QCOMPARE(header_hint(form.SG1, COL_out_high), number_hint(99));
    } else {
        QCOMPARE(header_hint(form.SG2, 2), weight_hint(2));
    }
    QVERIFY(form.statusBar()->toolTip().contains("#FFFFC4") &&
            form.statusBar()->toolTip().contains("#FFE0C1"));
    for (QWidget* w :
         {static_cast<QWidget*>(form.activity_editor()), static_cast<QWidget*>(form.recipe_editor())})
        if (w) w->close();
    QVERIFY(form.close());
}

void TestWindowSafety::cancelled_insert_taken_back() {
    // An activity inserted and then cancelled leaves no nameless row behind, even when the
    // editor is cancelled during a transfer; the recipe editor waits until it is settled.
    start_window(dir_->path(), dir_->filePath("Mixora.db"));
    ShownWindow window;
    Workspace& ws = window.ws;
    TForm1& form = window.form;
    Answerer answerer;
    ws.SG1.set_row_count(3);
    for (int r = 1; r <= 2; ++r)
        ws.SG1.set_row(r, {QString::number(r), QStringLiteral("A%1").arg(r), "DOS.AUTO"});
    ws.activity_names[0] = "A1";
    ws.activity_names[1] = "A2";
    ws.List_Formula.set_captions({"PANE"});
    ws.SG1.select_rows(2, 2);
    form.Inserisci->trigger();
    QTRY_VERIFY(form.activity_editor());
    QCOMPARE(ws.activity_count(), 3);
    ws.List_Formula.set_item_index(0);
    form.Pager->setCurrentIndex(kPageRecipes);
    form.Modifica->trigger();
    QTRY_COMPARE(answerer.messages, QStringList{text(T_ChiudereEditor)});
    QVERIFY(!form.recipe_editor());
    ws.set_transfer_running(true);
    form.activity_editor()->close();
    QTRY_VERIFY(!form.activity_editor());
    QCOMPARE(ws.activity_count(), 3); // taken back when the transfer ends
    ws.set_transfer_running(false);
    QCOMPARE(ws.activity_count(), 2);
    QCOMPARE(ws.SG1.cell(2, COL_Name), QString("A2"));
    QCOMPARE(answerer.messages.size(), 1);
    QVERIFY(form.close());
}

QTEST_MAIN(TestWindowSafety)
#include "test_window_safety.moc"
