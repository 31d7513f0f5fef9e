// mixora-cli "read all" over a line of instruments: four paced qzr-sim instruments (50
// activities, 100 recipes of 20 steps, parameters and texts each) read at once, against one of
// them read alone. Prints the wall times and their ratio; not a test.

#include "sim_process.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

using namespace mixora;

namespace {

// memory(recipes) builds the simulator's memory as indented JSON: 50 activities with a 19-value
// register list each, and `recipes` recipes of 20 steps. Step k of recipe r names activity 1 + (r
// + k) % 50, which keeps it in 1..50. For example, r = 1 and k = 1 give activity 3 with setpoint
// 100 * 1 + 1 = 101.
QByteArray memory(int recipes) {
    QJsonArray activities;
    for (int n = 1; n <= 50; ++n)
        activities.append(QJsonObject{{"number", n},
                                      {"name", QStringLiteral("ATTIVITA %1").arg(n)},
                                      {"registers", QJsonArray{n % 9, 0, 1000 * n, 0, 25, 0, 5, 10, 300, 1, 2, 0, 1, 3, 15, 20, 5, 1, 4}}});
    QJsonArray list;
    for (int r = 1; r <= recipes; ++r) {
        QJsonArray steps;
        for (int k = 1; k <= 20; ++k) steps.append(QJsonObject{{"activity", 1 + (r + k) % 50}, {"setpoint", 100 * k + r}});
        list.append(QJsonObject{{"number", r}, {"name", QStringLiteral("RICETTA %1").arg(r)}, {"steps", steps}});
    }
    return QJsonDocument(QJsonObject{{"activity_count", 50},
                                     {"activities", activities},
                                     {"recipe_count", recipes},
                                     {"recipes", list},
                                     {"headers", QJsonArray{"DITTA ROSSI", "VIA ROMA 1", "MILANO"}}})
        .toJson();
}

// Runs mixora-cli to its end; the exit code, and the wall time in `ms`.
int run(const QStringList& args, double* ms) {
    // All three standard streams go to the null device, so the printed figures are only the
    // bench's own lines.
    QProcess p;
    p.setProgram(QStringLiteral(MIXORA_CLI_PATH));
    p.setArguments(args);
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    p.start();
    // waitForFinished(-1) has no timeout, so a mixora-cli that never ends stalls the bench. The
    // wall time also includes starting the process.
    p.waitForFinished(-1);
    *ms = double(clock.nsecsElapsed()) / 1e6;
    // A crash gives -1 instead of the exit code.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    constexpr int kInstruments = 4;
    QTemporaryDir dir;
    const QString mem = dir.filePath(QStringLiteral("memory.json"));
    QFile f(mem);
    if (!f.open(QIODevice::WriteOnly)) return 1;
    f.write(memory(100));
    f.close();
    // All four SimProcess instances load the same memory file, so every instrument holds identical
    // data. start returns the port, or an empty string when the simulator did not start, which the
    // next check finds.
    SimProcess sims[kInstruments];
    QStringList ports;
    for (SimProcess& sim : sims) ports << sim.start({QStringLiteral("--load"), mem});
    if (ports.contains(QString())) {
        std::fprintf(stderr, "line_bench: qzr-sim did not start\n");
        return 1;
    }
    const QString log = dir.filePath(QStringLiteral("log.txt"));

    // The lone run uses only ports[0] and its own alone.db. The line run below passes every port,
    // each after its own "--port", with "line" as --db. Both runs write to the same log.txt.
    double alone = 0;
    const int code_alone =
        run({"read", "all", "--port", ports[0], "--db", dir.filePath("alone.db"), "--quiet", "--log", log}, &alone);
    std::printf("read all, 50 activities and 100 recipes x 20 steps, paced serial\n");
    std::printf("one instrument alone:        exit %d, wall %7.1f s\n", code_alone, alone / 1000);
    std::fflush(stdout);

    QStringList args{"read", "all", "--db", dir.filePath("line"), "--quiet", "--log", log};
    for (const QString& p : ports) args << "--port" << p;
    double line = 0;
    const int code_line = run(args, &line);
    // The ratio is line / alone. For example, 48 s for four instruments against 40 s alone prints
    // 1.20, right at the target.
    std::printf("%d instruments at once:      exit %d, wall %7.1f s, ratio %.2f (target <= 1.2)\n", kInstruments, code_line,
                line / 1000, line / alone);
    // Returns 0 whatever the two exit codes were; they are only printed.
    return 0;
}
