// Page reads in the main window against qzr-sim: at the end the window holds and shows what the
// same read leaves without a window, and while a read runs its pages are drawn only by the
// batched draws, never after each item; Stop still answers.
#include "batched_repaints.h"
#include "file_commands.h"
#include "grid_view.h"
#include "instrument_commands.h"
#include "instrument_link.h"
#include "main_window.h"
#include "paths.h"
#include "recipe_list_view.h"
#include "recording_front.h"
#include "session.h"
#include "sim_process.h"
#include "transfers.h"
#include "workspace.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListView>
#include <QMessageBox>
#include <QProgressBar>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

using namespace mixora;

namespace {

constexpr int kActivities = 20;
constexpr int kRecipes = 60;

QByteArray memory() {
    QJsonArray activities;
    for (int n = 1; n <= kActivities; ++n)
        activities.append(
            QJsonObject{{"number", n},
                        {"name", QString("ATTIVITA %1").arg(n)},
                        {"registers", QJsonArray{n % 5, 0, 100 * n, 0, 25, 0, 5, 10, 300, 1, 2, 0, 1}}});
    QJsonArray recipes;
    for (int r = 1; r <= kRecipes; ++r)
        recipes.append(QJsonObject{
            {"number", r},
            {"name", QString("RICETTA %1").arg(r)},
            {"steps", QJsonArray{QJsonObject{{"activity", 1 + r % kActivities}, {"setpoint", 10 * r}},
                                 QJsonObject{{"activity", 2}, {"setpoint", 250}}}}});
    return QJsonDocument(QJsonObject{{"activity_count", kActivities},
                                     {"activities", activities},
                                     {"recipe_count", kRecipes},
                                     {"recipes", recipes}})
        .toJson();
}

// Paint events of the watched widgets, apart while a transfer runs and after it, and how often
// their size changed during one (a list that grows a scroll bar): a widget whose size changed
// is drawn anew whatever holds its updates.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(const Workspace& ws) : ws_(ws) {}
    void watch(QWidget* w) {
        w->installEventFilter(this);
        during[w] = after[w] = resized[w] = 0;
    }
    // Paints during the transfer that no change of size explains.
    int unexplained(QWidget* w) const { return during.value(w) - 2 * resized.value(w); }
    QHash<QObject*, int> during, after, resized;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++(ws_.transfer_running() ? during : after)[watched];
        if (event->type() == QEvent::Resize && ws_.transfer_running()) ++resized[watched];
        return false;
    }

private:
    const Workspace& ws_;
};

// Answers every message box and keeps its text.
class ModalWatcher : public QObject {
public:
    ModalWatcher() {
        connect(&timer, &QTimer::timeout, this, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                texts << box->text();
                box->done(QMessageBox::Ok);
            }
        });
        timer.start(10);
    }
    QStringList texts;
    QTimer timer;
};

// What a page read leaves in the working copy: every value and mark the pages show.
QStringList page_state(const Workspace& ws) {
    QStringList s;
    for (int r = 0; r < ws.SG1.row_count(); ++r)
        s << "SG1 " + ws.SG1.row(r).join('|');
    for (int a = 1; a <= kMaxActivities; ++a)
        for (int f = 1; f <= kActivityFields; ++f)
            if (ws.activity_mark(a, f))
                s << QString("mark %1.%2=%3").arg(a).arg(f).arg(ws.activity_mark(a, f));
    for (int i = 0; i < ws.List_Formula.count(); ++i)
        s << "List " + ws.List_Formula.caption(i);
    s << QString("item %1 current %2").arg(ws.List_Formula.item_index()).arg(ws.current_recipe);
    for (int r = 0; r < ws.SG2.row_count(); ++r)
        s << "SG2 " + ws.SG2.row(r).join('|');
    for (int r = 1; r <= kMaxRecipes; ++r) {
        const RecipeMarks& m = ws.recipe_marks[r - 1];
        QString marks = QString::number(m.name);
        for (int k = 0; k < kMaxSteps; ++k)
            marks += QString(" %1/%2").arg(m.activity[k]).arg(m.setpoint[k]);
        if (marks != QString("0") + QString(" 0/0").repeated(kMaxSteps))
            s << QString("rmark %1: ").arg(r) + marks;
    }
    return s;
}

bool connect_windowless(Session& s, Workspace& ws, const QString& device, const QString& file) {
    ws.filename = file;
    open_data_set_at_first_show(s.db, ws);
    s.link.set_porta(device);
    if (!s.link.impostacom()) return false;
    s.link.modbus().start_thread();
    if (!s.link.probe().ok()) return false;
    s.link.stop_link_check();
    ws.lists.rebuild_input_functions();
    ws.lists.rebuild_activity_types(ws.ident.variant);
    ws.apply_generation();
    return true;
}

} // namespace

class TestWindowTransfers : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void page_read_ends_as_without_window_data();
    void page_read_ends_as_without_window();
    void draws_coalesced_while_reading();
    void stop_answers_while_draws_are_held();

private:
    // Reads `page` in the window as its "Leggi" button does, once the link is idle.
    void read_in_window(int page) {
        // The operator clicks the page's tab, sees it, then clicks "Leggi".
        form->Pager->setCurrentIndex(page);
        QTest::qWait(100);
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents();
        QTRY_VERIFY_WITH_TIMEOUT(form->btRead->isEnabled(), 10000);
        bool done = false;
        form->link->when_idle([&] {
            btReadClick(*form->transfers, page);
            done = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(done, 60000);
    }
    // The page as the screen holds it now, and as the page draws itself afresh.
    static QImage on_screen(QWidget* w) {
        const QPoint at = w->mapTo(w->window(), QPoint(0, 0));
        return w->screen()
            ->grabWindow(w->window()->winId(), at.x(), at.y(), w->width(), w->height())
            .toImage();
    }

    QTemporaryDir dir;
    SimProcess window_sim, plain_sim;
    Workspace ws, plain_ws;
    std::unique_ptr<Session> session, plain;
    std::unique_ptr<TForm1> form;
    RecordingFront plain_front;
    std::unique_ptr<ModalWatcher> watcher;
};

void TestWindowTransfers::initTestCase() {
    QVERIFY(dir.isValid());
    set_program_folder(dir.path());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath("config"));
    QFile mem(dir.filePath("memory.json"));
    QVERIFY(mem.open(QIODevice::WriteOnly));
    mem.write(memory());
    mem.close();
    const QString device = window_sim.start({"--load", mem.fileName()});
    const QString plain_device = plain_sim.start({"--load", mem.fileName()});
    QVERIFY(!device.isEmpty() && !plain_device.isEmpty());

    plain = std::make_unique<Session>(plain_ws);
    plain->attach(plain_front);
    QVERIFY(connect_windowless(*plain, plain_ws, plain_device, dir.filePath("plain.db")));

    qputenv("MIXORA_PORTS", device.toLocal8Bit());
    QFile settings(dir.filePath("Mixora.dat"));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    settings.write(
        (device + "\r\n" + dir.filePath("Mixora.db") + "\r\n10\r\n20\r\n800\r\n560\r\nItaliano\r\n")
            .toLocal8Bit());
    settings.close();
    watcher = std::make_unique<ModalWatcher>();
    session = std::make_unique<Session>(ws);
    form = std::make_unique<TForm1>(*session);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QTRY_VERIFY_WITH_TIMEOUT(form->btRead->isEnabled(), 10000);
}

void TestWindowTransfers::cleanupTestCase() {
    if (form) form->close_by_signal();
    form.reset();
    plain->link.shutdown();
    qunsetenv("MIXORA_PORTS");
}

void TestWindowTransfers::page_read_ends_as_without_window_data() {
    QTest::addColumn<int>("page");
    QTest::newRow("activities") << int(kPageActivities);
    QTest::newRow("recipes") << int(kPageRecipes);
}

void TestWindowTransfers::page_read_ends_as_without_window() {
    QFETCH(int, page);
    QWidget* view = page == kPageActivities ? form->SG1->viewport() : form->List_Formula->list()->viewport();
    PaintCounter paints(ws);
    paints.watch(view);
    paints.watch(form->SG2->viewport());
    // No timer draw during this read: every paint of the page would be one of its own.
    form->batched_repaints->set_interval(3600 * 1000);
    const int draws = form->batched_repaints->draws();

    read_in_window(page);
    QVERIFY2(watcher->texts.isEmpty(), qPrintable(watcher->texts.join(" | ")));
    QVERIFY(form->transfers->last_transfer.ok);
    QVERIFY(paints.unexplained(view) <= 0);
    QVERIFY(paints.unexplained(form->SG2->viewport()) <= 0);
    // Exactly one draw, at the end, and the page is drawn again as it now is.
    QCOMPARE(form->batched_repaints->draws(), draws + 1);
    for (QWidget* p : {form->Page1, form->Page2, form->Page3, form->Page4})
        QVERIFY(p->updatesEnabled());
    QTRY_VERIFY(paints.after.value(view) >= 1);
    QTest::qWait(50);
    // The activity grid as a whole: its number and description columns are drawn over its viewport.
    QWidget* shown = page == kPageActivities ? static_cast<QWidget*>(form->SG1) : view;
    QCOMPARE(on_screen(shown).convertToFormat(QImage::Format_RGB32), shown->grab().toImage().convertToFormat(QImage::Format_RGB32));

    // The same read without a window leaves the same values and marks.
    btReadClick(plain->transfers, page);
    QVERIFY(plain->transfers.last_transfer.ok);
    QCOMPARE(page_state(ws), page_state(plain_ws));
    QVERIFY(ws.SG1.row_count() == kActivities + 1 || page != kPageActivities);
    QVERIFY(ws.List_Formula.count() == kRecipes || page != kPageRecipes);
}

void TestWindowTransfers::draws_coalesced_while_reading() {
    PaintCounter paints(ws);
    paints.watch(form->PB1);
    constexpr int kInterval = 20;
    form->batched_repaints->set_interval(kInterval);
    int timer_draws = 0;
    const int before = form->batched_repaints->draws();
    auto counted = connect(&ws, &Workspace::transfer_running_changed, this, [&](bool running) {
        if (!running) timer_draws = form->batched_repaints->draws() - before;
    });
    QElapsedTimer clock;
    clock.start();
    read_in_window(kPageRecipes);
    const qint64 elapsed = clock.elapsed();
    disconnect(counted);
    QVERIFY(form->transfers->last_transfer.ok);
    QCOMPARE(ws.List_Formula.count(), kRecipes);
    // The page was drawn while the read ran, by the timer alone (which may fire a little early),
    // not once per item.
    QVERIFY(timer_draws >= 1);
    QVERIFY2(timer_draws <= elapsed / (kInterval * 0.9) + 1,
             qPrintable(QString("%1 draws in %2 ms").arg(timer_draws).arg(elapsed)));
    // The progress bar moves with the draws (and when it appears), not with every item.
    QVERIFY(paints.during.value(form->PB1) >= 1);
    QVERIFY2(paints.during.value(form->PB1) <= timer_draws + 2,
             qPrintable(QString("%1 paints, %2 draws").arg(paints.during.value(form->PB1)).arg(timer_draws)));
    form->batched_repaints->set_interval(BatchedRepaints::kIntervalMs);
}

void TestWindowTransfers::stop_answers_while_draws_are_held() {
    QTimer stopper;
    bool clicked = false, restarted = false;
    connect(&stopper, &QTimer::timeout, this, [&] {
        // The read empties the list at its first recipe, then fills it again.
        restarted = restarted || (ws.transfer_running() && ws.List_Formula.count() < 10);
        if (clicked || !restarted || ws.List_Formula.count() < 10 || !ws.transfer_running()) return;
        QVERIFY(form->btStop->isVisible() && form->PB1->isVisible());
        QTest::mouseClick(form->btStop, Qt::LeftButton);
        clicked = true;
    });
    stopper.start(5);
    read_in_window(kPageRecipes);
    stopper.stop();
    QVERIFY(clicked);
    QVERIFY(form->transfers->last_transfer.cancelled);
    QVERIFY(ws.List_Formula.count() >= 10 && ws.List_Formula.count() < kRecipes);
    QTRY_COMPARE(watcher->texts.size(), 1); // how far it got
    watcher->texts.clear();
    QVERIFY(form->Page2->updatesEnabled());
    QVERIFY(!form->PB1->isVisible());
}

QTEST_MAIN(TestWindowTransfers)
#include "test_window_transfers.moc"
