// Whole-page transfers against qzr-sim over a paced 115200-baud line: wall time next to the line
// time of the bytes that went over the wire, and the peak memory of a full recipe read at a
// capacity of 1000. Prints figures; not a test.
//
//   transfer_bench            every page, then the full recipe read of 1000 recipes × 20 steps
//   transfer_bench --quick    without the full recipe read (about 75 s of line time)
//   transfer_bench --trace    with the frame trace recording, as while its window is open

#include "file_commands.h"
#include "frame_trace.h"
#include "session.h"
#include "sim_process.h"
#include "store_support.h"
#include "transfers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <sys/resource.h>

using namespace mixora;
using namespace mixora::testing;

namespace {

constexpr double kByteMs = 10.0 / 115200 * 1000; // 8N1: ten bits a byte

// ru_maxrss never falls, so a later reading shows growth only if the peak rose.
long peak_rss_kb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Holds references into the caller's Session and front, so it must not outlive them.
struct Bench {
    ModbusLink& link;
    RecordingFront& front;
    Transfers& transfers;

    void run(const char* what, const std::function<bool()>& transfer) {
        const LinkCounters before = link.counters();
        const int messages = int(front.messages.size());
        QElapsedTimer clock;
        clock.start();
        // Clearing first keeps a failure left by an earlier run from marking this one.
        transfers.clear_failure();
        const bool ok = transfer();
        const double wall = double(clock.nsecsElapsed()) / 1e6;
        const LinkCounters& after = link.counters();
        // Counts bytes in both directions over this run only. For example, 50000 bytes * 0.0868 is
        // about 4340 ms of line time, and a 5000 ms wall gives a ratio of 1.152.
        const uint64_t bytes = after.bytes_sent + after.bytes_received - before.bytes_sent - before.bytes_received;
        const double line = double(bytes) * kByteMs;
        std::printf("%-36s %8.0f ms  %6llu transactions  %7llu bytes  line %8.0f ms  ratio %.3f (target <= 1.2)%s\n",
                    what, wall, (unsigned long long)(after.transactions - before.transactions),
                    (unsigned long long)bytes, line, wall / line,
                    ok && !transfers.failure() && int(front.messages.size()) == messages ? "" : "  FAILED");
        std::fflush(stdout);
    }
};

// A memory file for qzr-sim holding `recipes` recipes of 20 steps.
QString full_instrument(const QTemporaryDir& dir, int recipes) {
    // Writes compact JSON holding recipes only. Step s names activity 1 + s % 50, so s = 20 gives
    // 21. An unopenable file returns an empty path.
    QJsonArray list;
    for (int n = 1; n <= recipes; ++n) {
        QJsonArray steps;
        for (int s = 1; s <= kMaxSteps; ++s) steps.append(QJsonObject{{"activity", 1 + s % 50}, {"setpoint", n * 100 + s}});
        list.append(QJsonObject{{"number", n}, {"name", QStringLiteral("RICETTA %1").arg(n)}, {"steps", steps}});
    }
    const QString path = dir.filePath(QStringLiteral("full.json"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write(QJsonDocument(QJsonObject{{"recipe_count", recipes}, {"recipes", list}}).toJson(QJsonDocument::Compact));
    return path;
}

bool connect(InstrumentLink& link, Workspace& ws, const QString& device) {
    link.set_porta(device);
    link.modbus().start_thread();
    if (!link.impostacom() || !link.probe().ok()) return false;
    identify(ws, ws.ident.variant, ws.ident.release);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bool quick = app.arguments().contains(QStringLiteral("--quick"));
    const bool traced = app.arguments().contains(QStringLiteral("--trace"));
    FrameTrace trace;
    QTemporaryDir dir;
    set_program_folder(dir.path());

    {
        SimProcess sim;
        const QString device = sim.start({});
        Workspace ws;
        RecordingFront front;
        Session session(ws); // the program's own time constants
        session.attach(front);
        ws.filename = dir.filePath(QStringLiteral("bench.db"));
        open_data_set_at_first_show(session.db, ws);
        InstrumentLink& link = session.link;
        if (device.isEmpty() || !connect(link, ws, device)) {
            std::fprintf(stderr, "transfer_bench: no instrument\n");
            return 1;
        }
        Transfers& t = session.transfers;
        if (traced) link.modbus().set_trace(&trace);
        std::printf("qzr-sim on %s, identified %s, paced at %.1f us a byte%s\n", qPrintable(device),
                    qPrintable(ws.ident.code), kByteMs * 1000, traced ? ", frame trace recording" : "");
        // The simulator starts with no memory file. Each page is written from these 50 activities
        // and 100 recipes just before it is read.
        fill_sample(ws, kMaxActivities, 100, kMaxSteps);
        Bench b{link.modbus(), front, t};
        b.run("write 50 activities", [&] { return t.write_all_activities(); });
        b.run("read 50 activities", [&] { return t.read_all_activities(); });
        b.run("write 100 recipes x 20 steps", [&] { return t.write_all_recipes(); });
        b.run("read 100 recipes x 20 steps", [&] { return t.read_all_recipes(); });
        b.run("write parameters, release 2.0", [&] { return t.write_parameters(); });
        b.run("read parameters, release 2.0", [&] { return t.read_parameters(); });
        link.shutdown();
    }
    // --quick stops after the six page transfers.
    if (quick) return 0;

    const long before = peak_rss_kb();
    SimProcess sim;
    const QString device = sim.start({QStringLiteral("--load"), full_instrument(dir, kMaxRecipes)});
    Workspace ws;
    RecordingFront front;
    Session session(ws);
    session.attach(front);
    ws.filename = dir.filePath(QStringLiteral("bench.db"));
    InstrumentLink& link = session.link;
    if (device.isEmpty() || !connect(link, ws, device)) {
        std::fprintf(stderr, "transfer_bench: no instrument\n");
        return 1;
    }
    Transfers& t = session.transfers;
    if (traced) link.modbus().set_trace(&trace);
    Bench b{link.modbus(), front, t};
    // Counts as ok only if List_Formula then holds kMaxRecipes recipes.
    b.run("read 1000 recipes x 20 steps", [&] { return t.read_all_recipes() && ws.List_Formula.count() == kMaxRecipes; });
    std::printf("peak resident memory: %ld kB before the full read, %ld kB after\n", before, peak_rss_kb());
    link.shutdown();
    return 0;
}
