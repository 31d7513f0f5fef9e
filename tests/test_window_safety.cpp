// What the window does to keep the user's data right: numbers read as people type them in every
// numeric field and cell, text the instrument cannot carry refused where it is typed.
#include "activity_editor_window.h"
#include "activity_store.h"
#include "parameter_page_view.h"
#include "parameter_pages.h"
#include "recipe_editor_window.h"
#include "recipe_store.h"
#include "file_commands.h"
#include "formats.h"
#include "store_support.h"
#include "texts.h"

#include <QLineEdit>
#include <QVBoxLayout>
#include <QTableWidget>
#include <QToolTip>
#include <QtTest>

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

QTEST_MAIN(TestWindowSafety)
#include "test_window_safety.moc"
