// mixora-cli "read all" and "write all" of a full instrument (50 activities, 1000 recipes of 20
// steps, parameters and texts) against a paced qzr-sim: wall time next to the line time of the
// bytes that crossed the line (86.8 µs a byte at 115200 baud 8N1), and the tool's peak resident
// memory, for a full instrument and for one of 100 recipes. Prints figures; not a test.

#include "sim_process.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

using namespace mixora;

namespace {

constexpr double kByteMs = 10.0 / 115200 * 1000;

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
    return QJsonDocument(QJsonObject{{"variant", 7},
                                     {"release", 20},
                                     {"decimals", 2},
                                     {"recipe_capacity", 1000},
                                     {"activity_count", 50},
                                     {"activities", activities},
                                     {"recipe_count", recipes},
                                     {"recipes", list},
                                     {"headers", QJsonArray{"DITTA ROSSI", "VIA ROMA 1", "MILANO"}},
                                     {"code_names", QJsonArray{"A", "B", "C", "D", "E"}},
                                     {"codes", QJsonArray{"1", "2", "3", "4", "5"}}})
        .toJson();
}

struct Result {
    int code;
    double wall_ms;
    long peak_kb;
};

// Runs mixora-cli and waits for it alone, so that its own peak resident memory is known; the
// simulator's frame log is drained meanwhile, or its full pipe would stop it answering.
Result run(const QStringList& args, SimProcess& sim, QString& log) {
    QList<QByteArray> bytes{QByteArray(MIXORA_CLI_PATH)};
    for (const QString& a : args) bytes << a.toLocal8Bit();
    std::vector<char*> argv;
    for (QByteArray& b : bytes) argv.push_back(b.data());
    argv.push_back(nullptr);
    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    if (posix_spawn(&pid, MIXORA_CLI_PATH, nullptr, nullptr, argv.data(), environ) != 0) return {-1, 0, 0};
    int status = 0;
    rusage usage{};
    std::atomic<bool> done{false};
    std::thread waiter([&] {
        wait4(pid, &status, 0, &usage);
        done = true;
    });
    // The log is copied whole by each look at it: a look every 200 ms keeps up with the line.
    // The peak is sampled from the tool's own VmHWM: the rusage figure of a spawned child also
    // counts this program's memory from before the exec.
    long peak_kb = 0;
    const QString status_file = QStringLiteral("/proc/%1/status").arg(pid);
    for (int tick = 0; !done; ++tick) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
        if (tick % 40 == 0) sim.log();
        QFile f(status_file);
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray& line : f.readAll().split('\n'))
                if (line.startsWith("VmHWM:")) peak_kb = qMax(peak_kb, line.mid(6).trimmed().split(' ').first().toLong());
    }
    waiter.join();
    log = sim.log();
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, double(clock.nsecsElapsed()) / 1e6, peak_kb};
}

// Bytes the simulator received and sent, from its --verbose frame lines ("rx 01 03 ..." / "tx ...").
long line_bytes(const QString& log, long* frames) {
    static const QRegularExpression hex(QStringLiteral("\\b[0-9A-F]{2}\\b"));
    long bytes = 0;
    *frames = 0;
    for (const QString& line : log.split(u'\n')) {
        if (!line.contains(QLatin1String("rx")) && !line.contains(QLatin1String("tx"))) continue;
        const QString frame = line.section(QRegularExpression(QStringLiteral("\\b[rt]x\\b:?")), 1);
        long n = 0;
        for (auto it = hex.globalMatch(frame); it.hasNext(); it.next()) ++n;
        bytes += n;
        ++*frames;
    }
    return bytes;
}

void measure(const QTemporaryDir& dir, int recipes) {
    const QString mem = dir.filePath(QStringLiteral("memory-%1.json").arg(recipes));
    QFile f(mem);
    f.open(QIODevice::WriteOnly);
    f.write(memory(recipes));
    f.close();
    const QString db = dir.filePath(QStringLiteral("backup-%1.db").arg(recipes));

    SimProcess sim;
    const QString port = sim.start({QStringLiteral("--load"), mem, QStringLiteral("--verbose")});
    QString log;
    sim.log();
    long frames = 0;
    const Result read = run({"read", "all", "--port", port, "--db", db, "--quiet", "--log", dir.filePath("log.txt")}, sim, log);
    const long read_bytes = line_bytes(log, &frames);
    std::printf("read all   %4d recipes: exit %d, wall %8.1f s, line %8.1f s (%ld bytes, %ld frames), ratio %.2f (target <= 1.2), peak RSS %ld kB\n",
                recipes, read.code, read.wall_ms / 1000, read_bytes * kByteMs / 1000, read_bytes, frames,
                read.wall_ms / (read_bytes * kByteMs), read.peak_kb);
    std::fflush(stdout);

    SimProcess fresh;
    const QString target = fresh.start({QStringLiteral("--verbose")});
    fresh.log();
    log.clear();
    const Result write = run({"write", "all", "--port", target, "--db", db, "--yes", "--quiet", "--log", dir.filePath("log.txt")}, fresh, log);
    const long write_bytes = line_bytes(log, &frames);
    std::printf("write all  %4d recipes: exit %d, wall %8.1f s, line %8.1f s (%ld bytes, %ld frames), ratio %.2f (target <= 1.2), peak RSS %ld kB"
                " (write, read back and compare)\n",
                recipes, write.code, write.wall_ms / 1000, write_bytes * kByteMs / 1000, write_bytes, frames,
                write.wall_ms / (write_bytes * kByteMs), write.peak_kb);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // A small instrument first: peak memory should not grow with the number of recipes.
    measure(dir, 100);
    measure(dir, 1000);
    return 0;
}
