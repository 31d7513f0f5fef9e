// mixora-cli: back up, restore and compare instruments from a terminal or a script. No window:
// QCoreApplication only.
#include "event_log.h"
#include "languages.h"
#include "line_run.h"
#include "options.h"
#include "output_file.h"
#include "run_report.h"
#include "scratch_folder.h"
#include "subcommands.h"
#include "terminal_front.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>

using namespace mixora::cli;

// Parses the arguments, exits with the usage code on a bad command line, and prints --help or
// --version at once. It then checks and opens the --log file and hands the command to its runner.
// ports, identify, export, import and history return their runner's code directly, and a read,
// write or diff over a line goes to run_line. A single read, write or diff fills this process's
// run report with its port, code and elapsed time, and writes it to --report when one is named.
int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("mixora-cli"));
    QStringList args = app.arguments();
    // The first argument is the program's own path; parse_options expects only what follows it.
    args.removeFirst();

    QString error;
    const std::optional<Options> o = parse_options(args, &error);
    if (!o) {
        std::fprintf(stderr, "mixora-cli: %s\nTry 'mixora-cli --help'.\n", qPrintable(error));
        return kExitUsage;
    }
    if (o->help) {
        std::fputs(usage_text().toLocal8Bit().constData(), stdout);
        return kExitDone;
    }
    if (o->version) {
        std::printf("%s\n", qPrintable(version_text()));
        return kExitDone;
    }
    if (!o->log.isEmpty()) {
        const QString problem = log_file_problem(o->log);
        if (!problem.isEmpty()) {
            std::fprintf(stderr, "mixora-cli: %s\n", qPrintable(printable(problem, false)));
            return kExitUsage;
        }
        // The path is made absolute now, so a later change of the working folder does not move the
        // log.
        mixora::set_log_file(QFileInfo(o->log).absoluteFilePath());
    }
    // The tool speaks English: the transfers' messages too, so that one run uses one language.
    mixora::apply_language(QStringLiteral("English"));
    // Runs before any command, so folders left by runs whose process is gone are cleared while
    // those of live processes stay.
    remove_stale_scratch_folders();

    TerminalFront front(o->quiet);
    if (o->command == QLatin1String("ports")) return run_ports();
    if (o->command == QLatin1String("identify")) return run_identify(*o, front);
    if (o->command == QLatin1String("export")) return run_export(*o, front);
    if (o->command == QLatin1String("import")) return run_import(*o, front);
    if (o->command == QLatin1String("history")) return run_history(*o, front);
    // Reached only by read, write and diff, since every other command has returned above.
    if (over_a_line(*o)) return run_line(*o, front);

    QElapsedTimer clock;
    clock.start();
    RunReport& report = run_report();
    report.port = o->port;
    if (o->command == QLatin1String("read")) report.code = run_read(*o, front);
    else if (o->command == QLatin1String("write")) report.code = run_write(*o, front);
    else report.code = run_diff(*o, front);
    report.ms = clock.elapsed();
    // A report that cannot be written is only told on standard error; the exit code stays the
    // command's.
    if (!o->report.isEmpty() && !write_run_report(o->report, report))
        std::fprintf(stderr, "mixora-cli: %s could not be written\n", qPrintable(o->report));
    return report.code;
}
