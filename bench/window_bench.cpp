// The window's page transfers against the same transfers without a window: two paced qzr-sim
// instruments holding the same memory, one served by a Session as mixora-cli serves it, one by the
// main window (shown, offscreen) through the commands its buttons run. Prints both wall times and
// their ratio for every page, reads and writes. Prints figures; not a test.
//
//   window_bench                     50 activities, 100 recipes x 20 steps, parameters
//   window_bench --recipes N         another number of recipes
//   window_bench --rounds N          every transfer N times on each side; the median is printed
//   window_bench --only WORD         only the transfers whose name holds WORD ("activities", "read")
//   window_bench --unbatched         the window drawing its pages after every item, for comparison
//   window_bench --reply-delay MS    qzr-sim starts every reply MS ms late, as a USB adapter's
//                                    latency timer delays it; 0 and MS are both measured

#include "batched_repaints.h"
#include "file_commands.h"
#include "instrument_commands.h"
#include "main_window.h"
#include "parameter_pages.h"
#include "session.h"
#include "sim_process.h"
#include "store_support.h"
#include "transfers.h"
#include "write_checks.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sys/resource.h>

using namespace mixora;
using namespace mixora::testing;

namespace {

QByteArray memory(int recipes) {
    QJsonArray activities;
    for (int n = 1; n <= kMaxActivities; ++n)
        activities.append(QJsonObject{{"number", n},
                                      {"name", QStringLiteral("ATTIVITA %1").arg(n)},
                                      {"registers", QJsonArray{n % 9, 0, 1000 * n, 0, 25, 0, 5, 10, 300, 1, 2,
                                                               0, 1, 3, 15, 20, 5, 1, 4}}});
    QJsonArray list;
    for (int r = 1; r <= recipes; ++r) {
        QJsonArray steps;
        for (int k = 1; k <= kMaxSteps; ++k)
            steps.append(QJsonObject{{"activity", 1 + (r + k) % 50}, {"setpoint", 100 * k + r}});
        list.append(
            QJsonObject{{"number", r}, {"name", QStringLiteral("RICETTA %1").arg(r)}, {"steps", steps}});
    }
    return QJsonDocument(QJsonObject{{"variant", 7},
                                     {"release", 20},
                                     {"decimals", 2},
                                     {"recipe_capacity", 1000},
                                     {"activity_count", kMaxActivities},
                                     {"activities", activities},
                                     {"recipe_count", recipes},
                                     {"recipes", list},
                                     {"headers", QJsonArray{"DITTA ROSSI", "VIA ROMA 1", "MILANO"}},
                                     {"code_names", QJsonArray{"A", "B", "C", "D", "E"}},
                                     {"codes", QJsonArray{"1", "2", "3", "4", "5"}}})
        .toJson(QJsonDocument::Compact);
}

// The window, except that its Yes/No boxes answer yes and its messages are kept, not shown.
class ConfirmingFront : public Front {
public:
    explicit ConfirmingFront(TForm1& form) : form_(form) {}
    QStringList messages;
    void message(const QString& text) override { messages << text; }
    bool ask(const QString&, int kind) override { return kind == Question; }
    bool confirm(const QString&, const QString&, BoxIcon) override { return true; }
    void progress(int percent, bool visible) override { form_.progress(percent, visible); }
    void busy(bool on) override { form_.busy(on); }
    void processEvents() override { form_.processEvents(); }
    QString choose_open_file(const QString&) override { return {}; }
    QString choose_save_file(const QString&) override { return {}; }

private:
    TForm1& form_;
};

bool wait_for(const std::function<bool()>& done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Processor time of this process (both threads), in ms.
double cpu_ms() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// One paced instrument and the Session that serves it without a window, as mixora-cli does.
struct Windowless {
    SimProcess sim;
    Workspace ws;
    RecordingFront front;
    Session session{ws};

    bool start(const QStringList& args, const QString& file) {
        session.attach(front);
        const QString device = sim.start(args);
        if (device.isEmpty()) return false;
        ws.filename = file;
        open_data_set_at_first_show(session.db, ws);
        InstrumentLink& link = session.link;
        link.set_porta(device);
        if (!link.impostacom()) return false;
        link.modbus().start_thread();
        if (!link.probe().ok()) return false;
        link.stop_link_check();
        ws.lists.rebuild_input_functions();
        refill_input_lists(session.db, ws);
        ws.lists.rebuild_activity_types(ws.ident.variant);
        ws.apply_generation();
        return true;
    }
    // As mixora-cli's read and write commands run a page: a write checked first, the link held,
    // the transfer flag set.
    bool run(bool write, int page) {
        Transfers& t = session.transfers;
        if (write) {
            WriteParts parts;
            parts.activities = page == kPageActivities;
            parts.recipes = page == kPageRecipes;
            parts.parameters = !parts.activities && !parts.recipes;
            if (!check_write(t, parts).problems.isEmpty()) return false;
        }
        InstrumentLink::Operation op(session.link);
        ws.set_transfer_running(true);
        t.clear_failure();
        bool ok = false;
        switch (page) {
        case kPageActivities:
            ok = write ? t.write_all_activities() : t.read_all_activities();
            break;
        case kPageRecipes:
            ok = write ? t.write_all_recipes() : t.read_all_recipes();
            break;
        default:
            ok = write ? t.write_parameters() && t.read_parameters() : t.read_parameters();
            break;
        }
        ws.set_transfer_running(false);
        return ok && !t.failure() && front.messages.isEmpty();
    }
};

// The same with the main window: the commands of its "Leggi" and "Scrivi" buttons, on the page
// they move, with everything drawn as an operator would see it.
struct Windowed {
    SimProcess sim;
    Workspace ws;
    Session session{ws};
    std::unique_ptr<TForm1> form;
    std::unique_ptr<ConfirmingFront> front;

    bool start(const QStringList& args, const QString& folder, bool unbatched) {
        const QString device = sim.start(args);
        if (device.isEmpty()) return false;
        QFile settings(QDir(folder).filePath(QStringLiteral("Mixora.dat")));
        if (!settings.open(QIODevice::WriteOnly)) return false;
        settings.write((device + "\r\n" + QDir(folder).filePath("window.db") +
                        "\r\n10\r\n20\r\n900\r\n600\r\nItaliano\r\n")
                           .toLocal8Bit());
        settings.close();
        form = std::make_unique<TForm1>(session);
        if (unbatched) {
            // The pages drawn after every item, as they were before their draws were batched.
            delete form->batched_repaints;
            form->batched_repaints = nullptr;
        }
        form->show();
        if (!wait_for([&] { return form->btRead->isEnabled(); }, 15000)) return false;
        front = std::make_unique<ConfirmingFront>(*form);
        session.attach(*front);
        return true;
    }
    bool run(bool write, int page) {
        form->Pager->setCurrentIndex(page);
        QApplication::processEvents();
        session.transfers.clear_failure();
        if (write)
            BtWriteClick(session.transfers, page);
        else
            btReadClick(session.transfers, page);
        return session.transfers.last_transfer.ok && front->messages.isEmpty();
    }
};

struct Step {
    const char* what;
    bool write;
    int page;
};

void measure(const QTemporaryDir& dir, int recipes, int rounds, int reply_delay, const QString& only,
             bool unbatched) {
    const QString mem = dir.filePath(QStringLiteral("memory.json"));
    QFile f(mem);
    if (!f.open(QIODevice::WriteOnly)) return;
    f.write(memory(recipes));
    f.close();
    QStringList args{QStringLiteral("--load"), mem};
    if (reply_delay > 0) args << QStringLiteral("--reply-delay") << QString::number(reply_delay);

    Windowless plain;
    Windowed window;
    if (!plain.start(args, dir.filePath(QStringLiteral("plain-%1.db").arg(reply_delay))) ||
        !window.start(args, dir.path(), unbatched)) {
        std::fprintf(stderr, "window_bench: no instrument\n");
        return;
    }
    window.session.link.stop_link_check();
    // What the write steps send: the same working copy on both sides.
    fill_sample(plain.ws, kMaxActivities, recipes, kMaxSteps);
    fill_sample(window.ws, kMaxActivities, recipes, kMaxSteps);

    std::printf(
        "\n%d recipes x %d steps, qzr-sim paced at 115200 baud%s, median of %d%s\n", recipes, kMaxSteps,
        reply_delay > 0 ? qPrintable(QStringLiteral(", every reply %1 ms late").arg(reply_delay)) : "",
        rounds, unbatched ? ", window drawing after every item" : "");
    std::printf("%-22s %12s %12s %8s %28s\n", "transfer", "windowless", "window", "ratio",
                "processor time: windowless  window");
    const Step steps[] = {
        {"write activities", true, kPageActivities}, {"read activities", false, kPageActivities},
        {"write recipes", true, kPageRecipes},       {"read recipes", false, kPageRecipes},
        {"write parameters", true, kPageParameters}, {"read parameters", false, kPageParameters}};
    for (const Step& s : steps) {
        std::vector<double> without, with, cpu_without, cpu_with;
        bool ok = true;
        if (!only.isEmpty() && !QString::fromLatin1(s.what).contains(only)) continue;
        for (int round = 0; round < rounds; ++round) {
            const auto timed = [&](std::vector<double>& wall, std::vector<double>& cpu,
                                   const std::function<bool()>& transfer) {
                // Neither link checks the line while the other side is timed.
                window.session.link.stop_link_check();
                QElapsedTimer clock;
                clock.start();
                const double cpu_before = cpu_ms();
                ok = transfer() && ok;
                wall.push_back(double(clock.nsecsElapsed()) / 1e6);
                cpu.push_back(cpu_ms() - cpu_before);
            };
            // Each side goes first in every other round, so that neither has the quieter machine.
            const auto side_a = [&] {
                timed(without, cpu_without, [&] { return plain.run(s.write, s.page); });
            };
            const auto side_b = [&] { timed(with, cpu_with, [&] { return window.run(s.write, s.page); }); };
            if (round % 2 == 0) {
                side_a();
                side_b();
            } else {
                side_b();
                side_a();
            }
        }
        const double a = median(without), b = median(with);
        std::printf("%-22s %9.0f ms %9.0f ms %8.3f (target <= 1.1) %9.0f ms %9.0f ms%s\n", s.what, a, b,
                    b / a, median(cpu_without), median(cpu_with), ok ? "" : "  FAILED");
        std::fflush(stdout);
    }
    window.form->close_by_signal(); // nothing of the bench is worth a question about saving
    plain.session.link.shutdown();
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList a = app.arguments();
    const auto option = [&](const char* name, int fallback) {
        const int i = a.indexOf(QLatin1String(name));
        return i >= 0 && i + 1 < a.size() ? a[i + 1].toInt() : fallback;
    };
    const int recipes = qBound(1, option("--recipes", 100), kMaxRecipes);
    const int rounds = qMax(1, option("--rounds", 1));
    const int delay = qMax(0, option("--reply-delay", 0));
    QTemporaryDir dir;
    set_program_folder(dir.path());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath(QStringLiteral("config")));
    const int i = a.indexOf(QLatin1String("--only"));
    const QString only = i >= 0 && i + 1 < a.size() ? a[i + 1] : QString();
    const bool unbatched = a.contains(QStringLiteral("--unbatched"));
    measure(dir, recipes, rounds, 0, only, unbatched);
    if (delay > 0) measure(dir, recipes, rounds, delay, only, unbatched);
    return 0;
}
