// Transaction times against qzr-sim over a paced 115200-baud line, next to the line time of the
// bytes each transaction puts on the wire. Prints figures; not a test.

#include "instrument_link.h"
#include "modbus_frame.h"
#include "paths.h"
#include "recording_front.h"
#include "sim_process.h"
#include "workspace.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace mixora;

namespace {

// 10 / 115200 s is about 0.0868 ms a byte.
constexpr double kByteMs = 10.0 / 115200 * 1000; // 8N1: ten bits a byte
constexpr int kRuns = 1000;

struct Figures {
    double median_ms;
    double p90_ms;
    int failures;
};

// Calls transaction kRuns times and keeps every time, including those of failed calls, which are
// only counted. After sorting 1000 times, the median is element 500 and p90 is element 900.
Figures measure(const std::function<bool()>& transaction) {
    std::vector<double> times;
    times.reserve(kRuns);
    int failures = 0;
    QElapsedTimer clock;
    for (int i = 0; i < kRuns; ++i) {
        clock.start();
        if (!transaction()) ++failures;
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times[times.size() * 9 / 10], failures};
}

void report(const char* what, int request_bytes, int reply_bytes, const Figures& f) {
    // For the read, (8 + 59) * 0.0868 gives about 5.82 ms. The printed "median - line" is what the
    // program and simulator add beyond the wire.
    const double line = (request_bytes + reply_bytes) * kByteMs;
    std::printf("%-34s median %6.2f ms  p90 %6.2f ms  line time %5.2f ms (%d+%d bytes)  "
                "median - line %5.2f ms (target <= 5)  failed %d/%d\n",
                what, f.median_ms, f.p90_ms, line, request_bytes, reply_bytes, f.median_ms - line, f.failures,
                kRuns);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    set_program_folder(dir.path());

    SimProcess sim;
    const QString device = sim.start({});
    if (device.isEmpty()) {
        std::fprintf(stderr, "link_bench: qzr-sim did not start\n");
        return 1;
    }
    Workspace ws;
    InstrumentLink link(ws.ident); // the program's own time constants
    link.set_porta(device);
    link.modbus().start_thread();
    // Both impostacom and a successful probe are needed before anything is timed. The banner then
    // prints ws.ident.code.
    if (!link.impostacom() || !link.probe().ok()) {
        std::fprintf(stderr, "link_bench: no instrument on %s\n", qPrintable(device));
        return 1;
    }
    std::printf("qzr-sim on %s, identified %s, paced at %.1f us a byte\n", qPrintable(device),
                qPrintable(ws.ident.code), kByteMs * 1000);

    const Figures reads = measure([&] { return link.modbus().read(250, 27).ok(); });
    // A reply to a read of 27 registers carries 5 bytes around 2 * 27 = 54 data bytes, 59 in all.
    report("read 27 registers at 250", 8, 5 + 54, reads);

    const Figures writes = measure([&] { return link.modbus().write(500, {0, 1, 20}).ok(); });
    // The function-16 request is 9 framing bytes plus 2 bytes for each of the three registers; the
    // reply is 8 bytes.
    report("write 3 registers at 500 (fn 16)", 9 + 6, 8, writes);

    link.shutdown();
    // Any failed transaction, read or write, out of the 2000 makes the exit code 1.
    return reads.failures + writes.failures == 0 ? 0 : 1;
}
