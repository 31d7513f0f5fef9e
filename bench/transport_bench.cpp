// A full read of 100 recipes of 20 steps from qzr-sim over each way to an instrument: the serial
// pseudo-terminal, a transparent gateway (tcp://) and a Modbus TCP gateway (mbtcp://) on the
// loopback, each with the instrument's replies paced as a 115200-baud line behind the gateway
// would carry them, and unpaced (what the program and the loopback add). Prints the whole read's
// time and the median and 90th percentile of the time between one transaction's end and the
// next's (one transaction and the decoding of its reply); not a test.

#include "file_commands.h"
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
#include <algorithm>
#include <cstdio>

using namespace mixora;
using namespace mixora::testing;

namespace {

QString memory_file(const QTemporaryDir& dir, int recipes) {
    QJsonArray list;
    for (int n = 1; n <= recipes; ++n) {
        QJsonArray steps;
        for (int s = 1; s <= kMaxSteps; ++s) steps.append(QJsonObject{{"activity", 1 + s % 50}, {"setpoint", n * 100 + s}});
        list.append(QJsonObject{{"number", n}, {"name", QStringLiteral("RICETTA %1").arg(n)}, {"steps", steps}});
    }
    const QString path = dir.filePath(QStringLiteral("recipes.json"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write(QJsonDocument(QJsonObject{{"recipe_count", recipes}, {"recipes", list}}).toJson(QJsonDocument::Compact));
    return path;
}

double percentile(QVector<double> v, double p) {
    if (v.isEmpty()) return 0;
    std::sort(v.begin(), v.end());
    return v[qsizetype(p * double(v.size() - 1))];
}

void measure(const QTemporaryDir& dir, const QString& memory, const QString& wire, bool paced) {
    QStringList args{QStringLiteral("--load"), memory};
    if (wire != QLatin1String("serial")) args << "--" + wire << QStringLiteral("0");
    if (!paced) args << QStringLiteral("--no-pacing");
    SimProcess sim;
    const QString port = sim.start(args);
    Workspace ws;
    RecordingFront front;
    Session session(ws); // the program's own time constants
    session.attach(front);
    ws.filename = dir.filePath(QStringLiteral("bench.db"));
    InstrumentLink& link = session.link;
    link.set_porta(port);
    link.modbus().start_thread();
    if (port.isEmpty() || !link.impostacom() || !link.probe().ok()) {
        std::fprintf(stderr, "transport_bench: no instrument on %s\n", qPrintable(wire));
        return;
    }
    identify(ws, ws.ident.variant, ws.ident.release);
    QVector<double> gaps;
    QElapsedTimer clock;
    double last = 0;
    QObject::connect(&link.modbus(), &ModbusLink::transaction_ended, [&] {
        const double now = double(clock.nsecsElapsed()) / 1e3;
        gaps.append(now - last);
        last = now;
    });
    const uint64_t before = link.modbus().counters().transactions;
    clock.start();
    const bool ok = session.transfers.read_all_recipes() && !session.transfers.failure() && ws.recipe_count() == 100;
    const double whole = double(clock.nsecsElapsed()) / 1e6;
    const uint64_t transactions = link.modbus().counters().transactions - before;
    std::printf("%-7s %-8s read 100 recipes x 20 steps: %7.0f ms, %5llu transactions, median %6.0f us, 90%% %6.0f us%s\n",
                qPrintable(wire == QLatin1String("serial") ? wire : wire + "://"), paced ? "paced" : "unpaced", whole,
                (unsigned long long)transactions, percentile(gaps, 0.5), percentile(gaps, 0.9), ok ? "" : "  FAILED");
    std::fflush(stdout);
    link.shutdown();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    set_program_folder(dir.path());
    const QString memory = memory_file(dir, 100);
    for (const bool paced : {true, false})
        for (const char* wire : {"serial", "tcp", "mbtcp"}) measure(dir, memory, QLatin1String(wire), paced);
    return 0;
}
