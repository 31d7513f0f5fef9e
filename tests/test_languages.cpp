// Languages: the language-file parser and reader, the Languages menu with its flags, translation
// of open and later windows, a language change that keeps unsaved edits, the type list following
// the variant, and the stored choice.
#include "about_box.h"
#include "activity_editor_window.h"
#include "captions.h"
#include "grid_view.h"
#include "languages.h"
#include "main_window.h"
#include "session.h"
#include "paths.h"
#include "question_box.h"
#include "texts.h"
#include "workspace.h"

#include <QActionGroup>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTimer>
#include <QAbstractButton>
#include <QtTest>
#include <sys/stat.h>

using namespace mixora;

// Each test gets its own temporary folder as program folder and settings location. Cleanup
// restores the design texts.
class TestLanguages : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void parser_data();
    void parser();
    void unreadable_files_data();
    void unreadable_files();
    void problems_logged_with_file_and_line();
    void name_never_leaves_the_folder();
    void menu_order_and_flags();
    void change_translates_every_window_and_keeps_edits();
    void variant_change_keeps_type_numbers();
    void choice_stored_and_applied_at_next_start();

private:
    // A failed open is recorded as a test failure and leaves the file unwritten.
    void write(const QString& name, const QByteArray& bytes) {
        QFile f(dir->filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Reads logfile.txt in the program folder, or gives empty bytes if it cannot be opened.
    QByteArray log() {
        QFile f(dir->filePath("logfile.txt"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Finds the Languages menu entry by its shown text, or nullptr if there is none.
    QAction* language_item(TForm1& form, const QString& name) {
        for (QAction* a : form.Language1->actions())
            if (a->text() == name) return a;
        return nullptr;
    }
    std::unique_ptr<QTemporaryDir> dir;
};

// A small English file: a few design texts, resource texts and the list entries the tests look at.
const QByteArray kEnglish = "locale = en\n"
                            "Form1.Page1 = ACTIVITIES\n"
                            "Form1.btRead = Read\n"
                            "Form1.SG1.1 = Description\n"
                            "Form1.Panel7 = Dosing End Mode\n"
                            "Fbox.btSI = YES\n"
                            "FAbout.BitBtn1 = &Close\n"
                            "FActivity.bt_salva = SAVE\n"
                            "65026 = YES\n"
                            "65027 = NO\n"
                            "65085 = AUTO DOS.\n"
                            "65086 = MAN. DOS.\n"
                            "65057 = WAIT CONF\n"
                            "65062 = N.OPEN\n"
                            "65063 = N.CLOSED\n"
                            "65091 = Normal\n"
                            "65092 = Confirm\n";

void TestLanguages::init() {
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    set_program_folder(dir->path());
    // Settings written by the program land in the test's folder, not the user's.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir->filePath("config"));
}

// An empty name applies the design texts, so a language chosen in one test does not reach the
// next.
void TestLanguages::cleanup() { apply_language(QString()); }

void TestLanguages::parser_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text"); // expected text of `key`; empty: the key is not taken
    QTest::addColumn<QString>("problem"); // start of the one problem reported; empty: none

    QTest::newRow("resource text") << QByteArray("65028 = Database not loaded!\n") << "65028" << "Database not loaded!" << "";
    QTest::newRow("design text, CRLF") << QByteArray("Form1.btRead=Read\r\n") << "Form1.btRead" << "Read" << "";
    QTest::newRow("quotes keep spaces") << QByteArray("65053 = \"you changed \"\n") << "65053" << "you changed " << "";
    QTest::newRow("escapes") << QByteArray("66020 = a\\nb \\\"c\\\" \\\\ d\n") << "66020" << "a\nb \"c\" \\ d" << "";
    QTest::newRow("equals in text") << QByteArray("65024 = a = b\n") << "65024" << "a = b" << "";
    QTest::newRow("UTF-8 and BOM") << QByteArray("\xEF\xBB\xBF" "65049 = Aktivit\xC3\xA4t\n") << "65049" << "Aktivität" << "";
    QTest::newRow("comment and blank") << QByteArray("# 65024 = x\n\n   \n") << "65024" << "" << "";
    QTest::newRow("no equals") << QByteArray("65024 recipes\n") << "65024" << "" << "line 1: no '='";
    QTest::newRow("empty key") << QByteArray("= recipes\n") << "" << "" << "line 1: '' is not a key";
    QTest::newRow("bad key") << QByteArray("\n65 024 = recipes\n") << "65 024" << "" << "line 2: '65 024' is not a key";
    QTest::newRow("empty text") << QByteArray("65024 =\n") << "65024" << "" << "line 1: 65024 has no text";
    QTest::newRow("open quote") << QByteArray("65024 = \"recipes\n") << "65024" << "" << "line 1: the closing quote";
    QTest::newRow("after quote") << QByteArray("65024 = \"a\" b\n") << "65024" << "" << "line 1: text after the closing quote";
    QTest::newRow("unknown escape") << QByteArray("65024 = a\\qb\n") << "65024" << "" << "line 1: unknown escape";
    QTest::newRow("lone backslash") << QByteArray("65024 = ab\\\n") << "65024" << "" << "line 1: the line ends";
    QTest::newRow("duplicate keeps first") << QByteArray("65024 = a\n65024 = b\n") << "65024" << "a" << "line 2: 65024 was given on line 1";
    // The explicit length 12 keeps the NUL inside: "65024 = a" is 9 bytes, and the NUL, "b" and
    // the newline make 12.
    QTest::newRow("NUL bytes") << QByteArray("65024 = a\0b\n", 12) << "65024" << "" << "not a text file";
    QTest::newRow("not UTF-8") << QByteArray("65024 = \xFF\xFE\n") << "65024" << "" << "not UTF-8 text";
}

void TestLanguages::parser() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, key);
    QFETCH(QString, text);
    QFETCH(QString, problem);
    const LanguageFile f = parse_language_file(bytes);
    QCOMPARE(f.texts.value(key), text);
    // Taken keys and non-empty texts must agree, so a rejected line adds no key at all.
    QCOMPARE(f.texts.contains(key), !text.isEmpty());
    if (problem.isEmpty()) {
        QVERIFY2(f.problems.isEmpty(), qPrintable(f.problems.join(" | ")));
    } else {
        // Each faulty row reports exactly one problem, matched on its start only.
        QCOMPARE(f.problems.size(), 1);
        QVERIFY2(f.problems[0].startsWith(problem), qPrintable(f.problems[0]));
    }
}

void TestLanguages::unreadable_files_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("folder") << "folder";
    QTest::newRow("fifo") << "fifo";
    QTest::newRow("huge") << "huge";
    QTest::newRow("binary") << "binary";
    QTest::newRow("unreadable") << "unreadable";
}

// The program starts in its design texts at once, and the log says why.
void TestLanguages::unreadable_files() {
    // Each kind makes Bad.lng unusable in a different way. A fifo opened for reading can wait for
    // a writer, which the 2-second limit below catches.
    QFETCH(QString, kind);
    const QString path = dir->filePath("Bad.lng");
    if (kind == "folder") QVERIFY(QDir(dir->path()).mkdir("Bad.lng"));
    if (kind == "fifo") QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    // One byte over kMaxLanguageFileBytes.
    if (kind == "huge") write("Bad.lng", QByteArray(kMaxLanguageFileBytes + 1, 'x'));
    if (kind == "binary") write("Bad.lng", QByteArray("\x7F" "ELF\0\0\0", 7));
    if (kind == "unreadable") {
        write("Bad.lng", "65024 = x\n");
        // The file loses every permission. A user who can still open it, such as root, cannot test
        // this case.
        QFile(path).setPermissions({});
        if (QFile(path).open(QIODevice::ReadOnly)) QSKIP("running as a user that reads every file");
    }
    QElapsedTimer clock;
    clock.start();
    // Failure leaves the design text, "recipes", and the log names both the "Lingua: " prefix and
    // the file.
    QVERIFY(!apply_language("Bad"));
    QVERIFY(clock.elapsed() < 2000);
    QCOMPARE(text(T_recipes), QString("recipes"));
    QVERIFY2(log().contains("Lingua: ") && log().contains("Bad.lng"), log().constData());
}

void TestLanguages::problems_logged_with_file_and_line() {
    write("Prova.lng", "65024 = ricette\nForm1.nothing = x\nbroken line\n65025 = Parametri\n");
    QVERIFY(apply_language("Prova"));
    QCOMPARE(text(T_recipes), QString("ricette"));
    QCOMPARE(text(T_Parameters), QString("Parametri"));
    QCOMPARE(text(T_NO), QString("NO")); // missing: the design text
    const QByteArray lines = log();
    QVERIFY(lines.contains("Prova.lng: line 2: unknown key Form1.nothing"));
    QVERIFY(lines.contains("Prova.lng: line 3: no '='"));
    // The file name appears exactly twice in the log, once per problem, so nothing else is logged
    // with it.
    QCOMPARE(lines.count("Prova.lng"), 2); // each problem once
}

void TestLanguages::name_never_leaves_the_folder() {
    QTemporaryDir outside;
    QFile f(outside.filePath("Evil.lng"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("65024 = evil\n");
    f.close();
    // A path relative to the program folder, an absolute path and ".." are all refused, and the
    // texts stay in the design language.
    const QString relative = QDir(dir->path()).relativeFilePath(outside.filePath("Evil"));
    for (const QString& name : {relative, outside.filePath("Evil"), QString("..")}) {
        QVERIFY(!is_plain_language_name(name));
        QVERIFY(!apply_language(name));
        QCOMPARE(text(T_recipes), QString("recipes"));
    }
    QVERIFY(is_plain_language_name("English"));
}

// deutsch, English, Francais. deutsch and Francais have their own pictures, English none: without
// noflag.bmp English shows no picture and Francais still its own; with noflag.bmp English shows it.
void TestLanguages::menu_order_and_flags() {
    // Empty .lng files are enough to be listed. The order deutsch, English, Francais ignores case,
    // since a case-sensitive order would put deutsch last.
    for (const char* name : {"English.lng", "deutsch.lng", "Francais.lng"}) write(name, "");
    const auto picture = [this](const char* name, QColor colour, QSize size) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        QVERIFY(image.save(dir->filePath(name)));
    };
    picture("deutsch.bmp", Qt::green, QSize(16, 11));
    picture("Francais.bmp", Qt::blue, QSize(20, 14)); // fitted to the first picture's size
    // Samples pixel (5, 5) of the icon drawn at 16 × 11.
    const auto colour = [](QAction* a) { return a->icon().pixmap(16, 11).toImage().pixelColor(5, 5); };
    {
        Workspace ws;
        Session form_session(ws);
        TForm1 form(form_session);
        QStringList names;
        for (QAction* a : form.Language1->actions()) names << a->text();
        QCOMPARE(names, (QStringList{"deutsch", "English", "Francais"}));
        QCOMPARE(colour(language_item(form, "deutsch")), QColor(Qt::green));
        QVERIFY(language_item(form, "English")->icon().isNull());
        QCOMPARE(colour(language_item(form, "Francais")), QColor(Qt::blue));
        // Francais's 20 × 14 picture is fitted to deutsch's 16 × 11.
        QCOMPARE(language_item(form, "Francais")->icon().availableSizes().value(0), QSize(16, 11));
        for (QAction* a : form.Language1->actions()) QVERIFY(a->isCheckable() && a->actionGroup()->isExclusive());
    }
    // noflag.bmp is added only for the second form, which must pick it up for English while
    // Francais keeps its own picture.
    picture("noflag.bmp", Qt::red, QSize(16, 11));
    Workspace ws;
    Session form_session(ws);
    TForm1 form(form_session);
    QCOMPARE(colour(language_item(form, "English")), QColor(Qt::red));
    QCOMPARE(colour(language_item(form, "Francais")), QColor(Qt::blue));
}

void TestLanguages::change_translates_every_window_and_keeps_edits() {
    write("English.lng", kEnglish);
    // Italiano holds only a locale, so choosing it brings back the design texts.
    write("Italiano.lng", "locale = it\n");
    Workspace ws;
    Session form_session(ws);
    TForm1 form(form_session);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTRY_COMPARE(form.lb_name->text(), QString("Mixora.db"));
    // Unsaved work: an activity row, a parameter choice, an open About box and activity editor.
    ws.SG1.set_row_count(2);
    // The row uses design texts: DOS.MAN, N.CHIUSA, N.APERTA and SI.
    ws.SG1.set_row(1, {"1", "FARINA", "DOS.MAN", "10", "1", "0", "1.0", "30.0", "1", "2", "N.CHIUSA", "N.APERTA",
                       "0", "0.0", "0.0", "0.0", "SI", "0"});
    ws.set_activity_mark(1, COL_Preset, 2);
    ws.parameters.set_item_index(7, 1);
    form.open_about();
    form.open_activity_editor(1, false);
    TFActivity* editor = form.activity_editor();
    QVERIFY(editor);
    auto* type = qobject_cast<QComboBox*>(editor->field(COL_Activity));
    auto* rehook = qobject_cast<QComboBox*>(editor->field(COL_Riaggancio));
    QCOMPARE(type->currentText(), QString("DOS.MAN"));

    form.langClick(language_item(form, "English"));
    // Open windows, at once.
    QCOMPARE(form.Pager->tabText(0), QString("ACTIVITIES"));
    QCOMPARE(form.btRead->text(), QString("Read"));
    QCOMPARE(form.Pager->tabText(1), QString("RICETTE")); // not in the file: the design text
    QCOMPARE(form.SG1->model()->headerData(1, Qt::Horizontal).toString(), QString("Description"));
    QCOMPARE(form.findChild<QLabel*>("lb_Panel7")->text(), QString("Dosing End Mode"));
    QCOMPARE(form.about_box()->findChild<QPushButton*>("BitBtn1")->text(), QString("&Close"));
    QCOMPARE(editor->bt_salva->text(), QString("SAVE"));
    QCOMPARE(form.lb_name->text(), QString("Mixora.db"));
    // The working copy kept: the same entries in the new texts, the marks untouched.
    QCOMPARE(ws.SG1.cell(1, COL_Activity), QString("MAN. DOS."));
    QCOMPARE(ws.SG1.cell(1, COL_out_h_state), QString("N.CLOSED"));
    QCOMPARE(ws.SG1.cell(1, COL_Preset), QString("10"));
    QCOMPARE(ws.activity_mark(1, COL_Preset), 2);
    QCOMPARE(ws.parameters.item_index(7), 1);
    QCOMPARE(ws.parameters.text(7), QString("Confirm"));
    QCOMPARE(type->currentText(), QString("MAN. DOS."));
    QCOMPARE(type->itemText(0), QString("AUTO DOS."));
    QVERIFY(!editor->changed()); // a translation alone is nothing to save
    // The re-hook list keeps "NO" and "SI", whatever 65026 and 65027 say.
    QCOMPARE(rehook->itemText(0), QString("NO"));
    QCOMPARE(rehook->itemText(1), QString("SI"));
    QCOMPARE(ws.SG1.cell(1, COL_Riaggancio), QString("SI"));
    // The editor saves an entry of the list, and the row keeps its type.
    QVERIFY(editor->bt_salvaClick());
    QCOMPARE(ws.SG1.cell(1, COL_Activity), QString("MAN. DOS."));
    QCOMPARE(ws.lists.activity_type.position(ws.SG1.cell(1, COL_Activity)), 1);

    // Windows opened later, and the question box with the whole sentence in the language.
    form.open_activity_editor(1, false);
    QCOMPARE(form.activity_editor()->bt_salva->text(), QString("SAVE"));
    form.activity_editor()->close();
    // Preparing the box with text(T_SI) shows "YES" both on the button and in the question.
    TFbox box(&form);
    box.prepare(text(T_SI), Question);
    QCOMPARE(box.btSI->text(), QString("YES"));
    QCOMPARE(box.lbquery->text(), QString("YES"));

    // Back to the design language.
    form.langClick(language_item(form, "Italiano"));
    QCOMPARE(form.Pager->tabText(0), QString("ATTIVITA"));
    QCOMPARE(form.about_box()->findChild<QPushButton*>("BitBtn1")->text(), QString("&Chiudi"));
    QCOMPARE(ws.SG1.cell(1, COL_Activity), QString("DOS.MAN"));
    QCOMPARE(ws.parameters.text(7), QString("Conferma"));
    // The edits are still unsaved: closing asks, and "Discard" closes.
    QString asked;
    // Every 10 ms the timer looks for a modal message box, records its text and clicks Discard, so
    // close() can return true.
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            asked = box->text();
            box->button(QMessageBox::Discard)->click();
        }
    });
    answer.start();
    QVERIFY(form.close());
    // Only the part of T_SalvareModificheUscita before '(' is compared.
    QVERIFY(asked.startsWith(text(T_SalvareModificheUscita).section(u'(', 0, 0)));
}

// Identified as variant 15 after start-up: the cells keep their type numbers under the 15 texts.
void TestLanguages::variant_change_keeps_type_numbers() {
    Workspace ws;
    ws.SG1.set_row_count(3);
    ws.SG1.set_cell(1, COL_Activity, "ATT.CONF"); // type 4 of the general list
    ws.SG1.set_cell(2, COL_Activity, "DOS.AUTO"); // type 0
    ws.ident.variant = "15";
    // Rebuilding the lists maps each cell by its type number. ATT.CONF is type 4 and becomes
    // variant 15's INGRESSO, while type 0, DOS.AUTO, keeps its text.
    ws.rebuild_lists();
    QCOMPARE(ws.SG1.cell(1, COL_Activity), QString("INGRESSO")); // type 4 of variant 15
    QCOMPARE(ws.SG1.cell(2, COL_Activity), QString("DOS.AUTO"));
    QCOMPARE(ws.lists.activity_type.position(ws.SG1.cell(1, COL_Activity)), 4);
}

void TestLanguages::choice_stored_and_applied_at_next_start() {
    write("English.lng", kEnglish);
    {
        Workspace ws;
        Session form_session(ws);
        TForm1 form(form_session);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.langClick(language_item(form, "English"));
        QVERIFY(form.close());
    }
    QFile settings(dir->filePath("Mixora.dat"));
    QVERIFY(settings.open(QIODevice::ReadOnly));
    QCOMPARE(settings.readAll().split('\n').value(6), QByteArray("English\r"));
    // The language is reset before the new form, so "Read" and the checked English entry can only
    // come from the stored choice. N.OPEN (65062) shows the lists follow it too.
    apply_language(QString());
    Workspace ws;
    Session form_session(ws);
    TForm1 form(form_session);
    QCOMPARE(form.btRead->text(), QString("Read"));
    QVERIFY(language_item(form, "English")->isChecked());
    QCOMPARE(ws.lists.output_logic.display.value(0), QString("N.OPEN"));
}

QTEST_MAIN(TestLanguages)
#include "test_languages.moc"
