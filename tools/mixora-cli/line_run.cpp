/*
 * Runs one command over a line of instruments by starting this same program once per port as a
 * child process. Each child gets its own data-set file in the --db folder and a JSON report in a
 * temporary folder. A local event loop runs until every child has finished or failed to start.
 * Meanwhile each child's standard error lines are passed on as they arrive, prefixed with the
 * port, and its standard output is gathered. Afterwards each report is read and the largest exit
 * code becomes the command's. The outputs and a summary table, or for a JSON diff one combined
 * document, go to standard output. member_pids is shared with the signal handler so a SIGTERM
 * reaches the children.
 */
#include "line_run.h"

#include "event_log.h"
#include "network_port.h"
#include "output_file.h"
#include "run_report.h"
#include "terminal_front.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <csignal>
#include <memory>
#include <vector>

namespace mixora::cli {
namespace {

// One instrument's run.
struct Member {
    QString port;
    QString file;
    // The child's --report file, read once every child has ended.
    QString report_path;
    std::unique_ptr<QProcess> process;
    QElapsedTimer clock;
    // Time from start to finished; stays 0 for a child that never finished.
    qint64 ms = 0;
    // All of the child's standard output, kept until the end and printed after every run is over.
    QByteArray out;
    QByteArray err; // what has come of a line not yet ended
    // Filled from the child's report, or built here when no report could be read.
    RunReport report;
};

// The runs' process ids, for a SIGTERM to reach them.
std::vector<pid_t> member_pids;

// Returning without action on SIGINT keeps this process alive, so it can gather the children's
// reports and print the summary.
void on_signal(int sig) {
    // A Ctrl-C reaches every run from the terminal itself; a SIGTERM is passed on.
    if (sig != SIGTERM) return;
    for (pid_t pid : member_pids)
        if (pid > 0) ::kill(pid, SIGTERM);
}

// Any code not listed, negative ones included, reads "ended abnormally".
QString result_word(int code) {
    switch (code) {
    case kExitDone: return QStringLiteral("done");
    case kExitDifferences: return QStringLiteral("differences");
    case kExitUsage: return QStringLiteral("usage error");
    case kExitInstrument: return QStringLiteral("instrument or port failure");
    case kExitDataSet: return QStringLiteral("data-set failure");
    case kExitCancelled: return QStringLiteral("cancelled");
    case kExitInterrupted: return QStringLiteral("interrupted");
    }
    return QStringLiteral("ended abnormally");
}

// For example, 1234 ms gives "1.2 s".
QString seconds(qint64 ms) { return QStringLiteral("%1 s").arg(double(ms) / 1000.0, 0, 'f', 1); }

// Passes on the whole lines a run wrote to standard error, each after its port.
void forward_lines(Member& m, bool all) {
    for (;;) {
        qsizetype end = m.err.indexOf('\n');
        // With `all` false, a tail without a newline waits in m.err for the next read. With `all`
        // true, once the child has finished, the tail is sent as a last line.
        if (end < 0 && all && !m.err.isEmpty()) end = m.err.size();
        if (end < 0) return;
        const QByteArray line = m.err.left(end);
        // The newline is dropped along with the line.
        m.err.remove(0, end + 1);
        std::fprintf(stderr, "[%s] %s\n", qPrintable(m.port), line.constData());
    }
}

QString summary_table(const std::vector<Member>& members) {
    const QStringList head = {QStringLiteral("port"), QStringLiteral("instrument"), QStringLiteral("items"),
                              QStringLiteral("result"), QStringLiteral("time")};
    QList<QStringList> rows{head};
    for (const Member& m : members)
        rows << QStringList{m.port, m.report.instrument.isEmpty() ? QStringLiteral("-") : m.report.instrument,
                            QString::number(m.report.items), result_word(m.report.code), seconds(m.ms)};
    // Each column is as wide as its longest cell, header included.
    QList<int> width(head.size(), 0);
    for (const QStringList& r : rows)
        for (int c = 0; c < r.size(); ++c) width[c] = std::max(width[c], int(r[c].size()));
    QString text;
    for (const QStringList& r : rows) {
        QString line;
        for (int c = 0; c < r.size(); ++c) {
            // Counts and times to the right, words to the left.
            const bool number = c == 2 || c == 4;
            line += (number ? r[c].rightJustified(width[c]) : r[c].leftJustified(width[c]));
            if (c + 1 < r.size()) line += QStringLiteral("  ");
        }
        while (line.endsWith(u' ')) line.chop(1);
        text += line + u'\n';
    }
    // Why each failed run failed, under the table.
    for (const Member& m : members)
        if (!m.report.message.isEmpty()) text += QStringLiteral("%1: %2\n").arg(m.port, m.report.message);
    return text;
}

} // namespace

QString file_name_for_port(const QString& port) {
    QString name = port;
    if (is_network_port(name)) name = name.section(QStringLiteral("://"), 1);
    else name = QFileInfo(name).fileName();
    name.replace(u':', u'-').replace(u'/', u'-');
    return name + QStringLiteral(".db");
}

int run_line(const Options& o, TerminalFront& front) {
    const auto fail = [&](int code, const QString& why) {
        front.message(why);
        Log(QStringLiteral("mixora-cli: ") + why);
        return code;
    };
    // A write to many instruments is refused unless --yes was given.
    if (o.command == QLatin1String("write") && !o.yes)
        return fail(kExitUsage, QStringLiteral("write to a line of instruments needs --yes"));
    // Only read creates the folder; the other commands need it to exist already.
    if (o.command == QLatin1String("read") && !QDir().mkpath(o.db))
        return fail(kExitDataSet, QStringLiteral("the folder %1 could not be made").arg(QDir::toNativeSeparators(o.db)));
    if (!QFileInfo(o.db).isDir())
        return fail(kExitDataSet, QStringLiteral("%1 is not a folder").arg(QDir::toNativeSeparators(o.db)));
    // The folder and its reports are removed when run_line returns, after the reports have been
    // read.
    QTemporaryDir reports;
    if (!reports.isValid()) return fail(kExitDataSet, QStringLiteral("no room for the runs' reports: %1").arg(reports.errorString()));

    std::vector<Member> members(size_t(o.ports.size()));
    QHash<QString, QString> taken; // file name -> port
    for (int i = 0; i < o.ports.size(); ++i) {
        Member& m = members[size_t(i)];
        m.port = o.ports[i];
        const QString name = file_name_for_port(m.port);
        // Two ports that map to the same file name are refused before any child starts. Reports
        // are named by index, so they cannot clash.
        if (taken.contains(name))
            return fail(kExitUsage, QStringLiteral("%1 and %2 would share the file %3").arg(taken.value(name), m.port, name));
        taken.insert(name, m.port);
        m.file = QDir(o.db).filePath(name);
        m.report_path = reports.filePath(QStringLiteral("%1.json").arg(i));
        m.report.port = m.port;
    }

    // Both signals go to on_signal: Ctrl-C reaches the children from the terminal while this
    // process keeps waiting, and SIGTERM is forwarded.
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);

    front.note(QStringLiteral("%1 %2 on %3 instruments into %4")
                   .arg(o.command, o.what)
                   .arg(members.size())
                   .arg(QDir::toNativeSeparators(o.db)));
    QEventLoop loop;
    int running = 0;
    for (Member& m : members) {
        // Each child repeats the command for one port and one file. The shared options are passed
        // on, and --format only for diff.
        QStringList args{o.command, o.what, QStringLiteral("--port"), m.port, QStringLiteral("--db"), m.file,
                         QStringLiteral("--report"), m.report_path};
        if (o.quiet) args << QStringLiteral("--quiet");
        if (!o.log.isEmpty()) args << QStringLiteral("--log") << o.log;
        if (o.yes) args << QStringLiteral("--yes");
        if (o.allow_empty) args << QStringLiteral("--allow-empty");
        if (o.command == QLatin1String("diff")) args << QStringLiteral("--format") << o.format;
        m.process = std::make_unique<QProcess>();
        QProcess* p = m.process.get();
        p->setProgram(QCoreApplication::applicationFilePath());
        p->setArguments(args);
        // Standard input is the null device, so no child reads from the terminal.
        p->setStandardInputFile(QProcess::nullDevice());
        // The lambdas keep references to m; members is never resized after this, so those
        // references stay valid.
        QObject::connect(p, &QProcess::readyReadStandardOutput, p, [&m] { m.out += m.process->readAllStandardOutput(); });
        QObject::connect(p, &QProcess::readyReadStandardError, p, [&m] {
            m.err += m.process->readAllStandardError();
            forward_lines(m, false);
        });
        // Output still buffered at exit is read and the partial line flushed; the last child to
        // end stops the loop.
        QObject::connect(p, &QProcess::finished, p, [&m, &running, &loop] {
            m.ms = m.clock.elapsed();
            m.out += m.process->readAllStandardOutput();
            m.err += m.process->readAllStandardError();
            forward_lines(m, true);
            if (--running == 0) loop.quit();
        });
        // Only FailedToStart is handled, since a failed start brings no finished signal. Other
        // errors, such as a crash, are followed by finished, which counts the child down.
        QObject::connect(p, &QProcess::errorOccurred, p, [&m, &running, &loop](QProcess::ProcessError e) {
            if (e != QProcess::FailedToStart) return;
            m.report.message = QStringLiteral("could not be started: %1").arg(m.process->errorString());
            if (--running == 0) loop.quit();
        });
        m.clock.start();
        // running is raised before start(), so a start failure reported during start() cannot take
        // it below zero.
        ++running;
        p->start();
        // A child that did not start has process id 0, which the handler skips.
        member_pids.push_back(pid_t(p->processId()));
    }
    // When every child has already ended or failed to start, running is 0 and the loop is not
    // entered.
    if (running > 0) loop.exec();
    // Cleared so a later SIGTERM is not sent to these ids.
    member_pids.clear();

    int worst = kExitDone;
    for (Member& m : members) {
        const RunReport r = read_run_report(m.report_path);
        // A negative code is taken as no report; the port is put back on a report that was read.
        if (r.code >= 0) {
            m.report = r;
            m.report.port = m.port;
        } else {
            // Ended without a word: killed, or it could not start.
            m.report.code = kExitInstrument;
            if (m.report.message.isEmpty())
                m.report.message = m.process->exitStatus() == QProcess::CrashExit
                                       ? QStringLiteral("ended abnormally")
                                       : QStringLiteral("ended with code %1 and no report").arg(m.process->exitCode());
        }
        // The command ends with the largest code among all runs.
        worst = std::max(worst, m.report.code);
    }

    QByteArray output;
    // For a JSON diff, each child's output is parsed as a JSON object; output that is not a JSON
    // object gives an empty object.
    if (o.command == QLatin1String("diff") && o.format == QLatin1String("json")) {
        QJsonArray instruments;
        for (const Member& m : members)
            instruments.append(QJsonObject{{"port", m.port},
                                           {"file", m.file},
                                           {"instrument", m.report.instrument},
                                           {"items", m.report.items},
                                           {"code", m.report.code},
                                           {"result", result_word(m.report.code)},
                                           {"message", m.report.message},
                                           {"ms", double(m.ms)},
                                           {"diff", QJsonDocument::fromJson(m.out).object()}});
        output = QJsonDocument(QJsonObject{{"instruments", instruments}}).toJson(QJsonDocument::Indented);
    } else {
        // Otherwise each non-empty output is printed under a "== port ==" header, followed by the
        // table.
        for (const Member& m : members)
            if (!m.out.isEmpty()) output += "== " + m.port.toLocal8Bit() + " ==\n" + m.out;
        output += summary_table(members).toLocal8Bit();
    }
    // A short write to standard output ends the command as a data-set failure, in place of the
    // runs' worst code.
    if (!write_stdout(output)) return fail(kExitDataSet, QStringLiteral("standard output could not be written whole"));
    return worst;
}

} // namespace mixora::cli
