/*
 * Turns the arguments after the program name into an Options value in two passes. The first walks
 * the arguments, sorting bare words from long options (--name VALUE or --name=VALUE) and recording
 * each option seen. The second checks the command and its WHAT, that every option given belongs to
 * that command, that required values are present, and each command's --format. The first problem
 * found ends parsing with nullopt and a one-line message in error. since_time and over_a_line work
 * on the parsed values, and usage_text describes the same commands and codes.
 */
#include "options.h"

#include "history_report.h"

#include <QFileInfo>
#include <QSet>

namespace mixora::cli {
namespace {

// Only looked up with contains, so the order of the names has no effect.
const QStringList kCommands = {QStringLiteral("ports"), QStringLiteral("identify"), QStringLiteral("read"),
                               QStringLiteral("write"), QStringLiteral("diff"),     QStringLiteral("export"),
                               QStringLiteral("import"), QStringLiteral("history")};

// The three commands that need a WHAT word, and the only ones that may take several --port.
bool takes_what(const QString& command) {
    return command == QLatin1String("read") || command == QLatin1String("write") || command == QLatin1String("diff");
}

// Maps the WHAT word to the kinds it covers: all sets the three, and any other word, an empty one
// or one in another case gives nullopt.
std::optional<Kinds> kinds_for(const QString& what) {
    Kinds k;
    if (what == QLatin1String("activities")) k.activities = true;
    else if (what == QLatin1String("recipes")) k.recipes = true;
    else if (what == QLatin1String("parameters")) k.parameters = true;
    else if (what == QLatin1String("all")) k.activities = k.recipes = k.parameters = true;
    else return std::nullopt;
    return k;
}

// Options each command accepts besides --quiet, --log, --help and --version.
QSet<QString> accepted(const QString& command) {
    if (command == QLatin1String("identify")) return {QStringLiteral("--port")};
    if (command == QLatin1String("read")) return {QStringLiteral("--port"), QStringLiteral("--db"), QStringLiteral("--report")};
    if (command == QLatin1String("diff"))
        return {QStringLiteral("--port"), QStringLiteral("--db"), QStringLiteral("--format"), QStringLiteral("--report")};
    if (command == QLatin1String("write"))
        return {QStringLiteral("--port"), QStringLiteral("--db"), QStringLiteral("--yes"), QStringLiteral("--allow-empty"),
                QStringLiteral("--report")};
    if (command == QLatin1String("export"))
        return {QStringLiteral("--db"), QStringLiteral("--format"), QStringLiteral("--out")};
    if (command == QLatin1String("import")) return {QStringLiteral("--db"), QStringLiteral("--from")};
    if (command == QLatin1String("history"))
        return {QStringLiteral("--db"), QStringLiteral("--item"), QStringLiteral("--since"), QStringLiteral("--format"),
                QStringLiteral("--verify")};
    // ports, and any name not listed, accepts nothing besides --quiet and --log.
    return {};
}

} // namespace

// Options may stand before, between or after the command and WHAT, since bare words are only
// collected in the loop and read afterwards.
std::optional<Options> parse_options(const QStringList& args, QString* error) {
    Options o;
    QStringList positional;
    // The bare option names in the order seen, once per occurrence; they are checked against the
    // command only after the command is known.
    QStringList given;
    for (int i = 0; i < args.size(); ++i) {
        QString arg = args[i];
        // A lone -- is kept as a bare word, not taken as the end of options, so it later fails as
        // an unknown command or an unexpected argument.
        if (!arg.startsWith(QLatin1String("--")) || arg == QLatin1String("--")) {
            if (arg == QLatin1String("-h")) {
                o.help = true;
                continue;
            }
            // Any other word starting with - and longer than one character is an unknown short
            // option; a lone - is kept as a bare word.
            if (arg.startsWith(u'-') && arg.size() > 1) {
                *error = QStringLiteral("unknown option '%1'").arg(arg);
                return std::nullopt;
            }
            positional << arg;
            continue;
        }
        QString value;
        bool has_value = false;
        if (const int eq = int(arg.indexOf(u'=')); eq > 0) {
            value = arg.mid(eq + 1);
            arg = arg.left(eq);
            has_value = true;
        }
        // A flag refuses an attached value, so --yes=1 is an error; a flag given twice simply
        // stays true.
        const auto flag = [&](bool& target) {
            if (has_value) {
                *error = QStringLiteral("option '%1' takes no value").arg(arg);
                return false;
            }
            target = true;
            return true;
        };
        // Takes the text after = or else the next argument, whatever it looks like: --db --yes
        // sets db to --yes. An empty value, as in --db= or --db "", is refused, so a stored value
        // is never empty.
        const auto valued = [&](QString& target) {
            if (!has_value) {
                if (i + 1 >= args.size()) {
                    *error = QStringLiteral("option '%1' needs a value").arg(arg);
                    return false;
                }
                // Consumes the next argument, so the loop does not see it again as an option or a
                // bare word.
                value = args[++i];
            }
            if (value.isEmpty()) {
                *error = QStringLiteral("option '%1' needs a value").arg(arg);
                return false;
            }
            target = value;
            return true;
        };
        bool ok;
        if (arg == QLatin1String("--help")) ok = flag(o.help);
        else if (arg == QLatin1String("--version")) ok = flag(o.version);
        else if (arg == QLatin1String("--quiet")) ok = flag(o.quiet);
        else if (arg == QLatin1String("--yes")) ok = flag(o.yes);
        else if (arg == QLatin1String("--allow-empty")) ok = flag(o.allow_empty);
        else if (arg == QLatin1String("--verify")) ok = flag(o.verify);
        else if (arg == QLatin1String("--item")) ok = valued(o.item);
        else if (arg == QLatin1String("--since")) ok = valued(o.since);
        else if (arg == QLatin1String("--port")) {
            // ports grows only when the value was accepted; a failed --port ends parsing before
            // anything is recorded.
            ok = valued(o.port);
            if (ok) o.ports << o.port;
        }
        else if (arg == QLatin1String("--report")) ok = valued(o.report);
        else if (arg == QLatin1String("--db")) ok = valued(o.db);
        else if (arg == QLatin1String("--format")) ok = valued(o.format);
        else if (arg == QLatin1String("--out")) ok = valued(o.out);
        else if (arg == QLatin1String("--from")) ok = valued(o.from);
        else if (arg == QLatin1String("--log")) ok = valued(o.log);
        else {
            *error = QStringLiteral("unknown option '%1'").arg(arg);
            return std::nullopt;
        }
        if (!ok) return std::nullopt;
        given << arg;
    }
    // Help and version skip every later check, so mixora-cli --help bogus still prints the help;
    // an unknown option before that still fails in the loop.
    if (o.help || o.version) return o;

    if (positional.isEmpty()) {
        *error = QStringLiteral("no command given");
        return std::nullopt;
    }
    // The first bare word is the command, the second is WHAT for read, write and diff, and any
    // word left after that is an error.
    o.command = positional.takeFirst();
    if (!kCommands.contains(o.command)) {
        *error = QStringLiteral("unknown command '%1'").arg(o.command);
        return std::nullopt;
    }
    if (takes_what(o.command)) {
        if (positional.isEmpty()) {
            *error = QStringLiteral("%1 needs WHAT: activities, recipes, parameters or all").arg(o.command);
            return std::nullopt;
        }
        o.what = positional.takeFirst();
        const std::optional<Kinds> k = kinds_for(o.what);
        if (!k) {
            *error = QStringLiteral("unknown WHAT '%1': use activities, recipes, parameters or all").arg(o.what);
            return std::nullopt;
        }
        o.kinds = *k;
    }
    if (!positional.isEmpty()) {
        *error = QStringLiteral("unexpected argument '%1'").arg(positional.first());
        return std::nullopt;
    }
    const QSet<QString> allowed = accepted(o.command);
    for (const QString& g : given) {
        // --help and --version never reach here because of the early return, so only these two are
        // allowed for every command.
        if (g == QLatin1String("--quiet") || g == QLatin1String("--log")) continue;
        if (!allowed.contains(g)) {
            *error = QStringLiteral("%1 does not take %2").arg(o.command, g);
            return std::nullopt;
        }
    }
    // Because valued options never store an empty text, an empty value here means the option was
    // not given.
    const auto require = [&](const QString& value, const char* option) {
        if (!value.isEmpty()) return true;
        *error = QStringLiteral("%1 needs %2").arg(o.command, QLatin1String(option));
        return false;
    };
    // Every command that accepts --port or --db also requires it, so identify needs --port and
    // export, import and history need --db.
    if (allowed.contains(QStringLiteral("--port")) && !require(o.port, "--port")) return std::nullopt;
    if (allowed.contains(QStringLiteral("--db")) && !require(o.db, "--db")) return std::nullopt;
    if (o.command == QLatin1String("import") && !require(o.from, "--from")) return std::nullopt;
    // Only read, write and diff may take several --port; identify with two is refused here.
    if (o.ports.size() > 1 && !takes_what(o.command)) {
        *error = QStringLiteral("%1 takes one --port").arg(o.command);
        return std::nullopt;
    }
    // Ports are compared as exact text, so ttyUSB0 and /dev/ttyUSB0 count as two different ports.
    if (o.ports.size() != QSet<QString>(o.ports.begin(), o.ports.end()).size()) {
        *error = QStringLiteral("a port is given twice");
        return std::nullopt;
    }
    // Each command that takes --format gets its own default and its own allowed set: json for
    // export, text for diff and history.
    if (o.command == QLatin1String("export")) {
        if (o.format.isEmpty()) o.format = QStringLiteral("json");
        if (o.format != QLatin1String("json") && o.format != QLatin1String("csv")) {
            *error = QStringLiteral("export --format must be json or csv");
            return std::nullopt;
        }
        // CSV is one file per table and so needs a folder; JSON without --out goes to standard
        // output.
        if (o.format == QLatin1String("csv") && o.out.isEmpty()) {
            *error = QStringLiteral("export --format csv needs --out FOLDER");
            return std::nullopt;
        }
    }
    if (o.command == QLatin1String("diff")) {
        if (o.format.isEmpty()) o.format = QStringLiteral("text");
        if (o.format != QLatin1String("text") && o.format != QLatin1String("json")) {
            *error = QStringLiteral("diff --format must be text or json");
            return std::nullopt;
        }
    }
    if (o.command == QLatin1String("history")) {
        if (o.format.isEmpty()) o.format = QStringLiteral("text");
        if (o.format != QLatin1String("text") && o.format != QLatin1String("json") && o.format != QLatin1String("csv")) {
            *error = QStringLiteral("history --format must be text, json or csv");
            return std::nullopt;
        }
        // Called even when --item is absent, with an empty text; whatever it returns becomes the
        // error message as it stands.
        if (const QString problem = history_item_problem(o.item); !problem.isEmpty()) {
            *error = problem;
            return std::nullopt;
        }
        // An absent --since is not checked; a given one must parse as a date-time or a date.
        if (!o.since.isEmpty() && !since_time(o.since).isValid()) {
            *error = QStringLiteral("unknown date '%1': use YYYY-MM-DD or YYYY-MM-DDTHH:MM").arg(o.since);
            return std::nullopt;
        }
    }
    return o;
}

// A full ISO date-time such as YYYY-MM-DDTHH:MM is tried first; a bare YYYY-MM-DD fails that and
// becomes the start of its day in local time.
QDateTime since_time(const QString& text) {
    QDateTime t = QDateTime::fromString(text, Qt::ISODate);
    if (!t.isValid()) {
        const QDate d = QDate::fromString(text, Qt::ISODate);
        if (d.isValid()) t = d.startOfDay();
    }
    return t;
}

// A single --port with --db naming an existing folder also counts as a line of one instrument,
// while a --db that does not exist yet is taken as a file.
bool over_a_line(const Options& o) {
    return takes_what(o.command) && (o.ports.size() > 1 || QFileInfo(o.db).isDir());
}

// MIXORA_VERSION must be a string literal macro, since it is joined to the text at compile time.
QString version_text() { return QStringLiteral("mixora-cli " MIXORA_VERSION); }

// Lists the same commands, options and exit codes that parse_options, accepted and ExitCode use,
// so a change to one needs the same change here.
QString usage_text() {
    return QStringLiteral(
        "Usage: mixora-cli COMMAND [WHAT] [OPTIONS]\n"
        "Back up, restore and compare QZR4850 instruments and Mixora data-set files.\n"
        "\n"
        "Commands:\n"
        "  ports                                   list serial ports (and MIXORA_PORTS)\n"
        "  identify --port P                       variant, release, generation, capacity, decimals\n"
        "  read  WHAT --port P --db FILE           instrument -> data-set file (backup)\n"
        "  write WHAT --port P --db FILE [--yes] [--allow-empty]\n"
        "                                          data-set file -> instrument (restore)\n"
        "  diff  WHAT --port P --db FILE [--format text|json]\n"
        "                                          what differs, item by item and field by field\n"
        "  read|write|diff WHAT --port P1 --port P2 ... --db DIR\n"
        "                                          every instrument at once, one file each in DIR named\n"
        "                                          after its port (ttyUSB0.db, 127.0.0.1-15020.db), and\n"
        "                                          a summary; write needs --yes\n"
        "  export --db FILE [--format json|csv] [--out PATH]\n"
        "                                          data-set file -> JSON (standard output without --out)\n"
        "                                          or CSV (one file per table in the folder PATH)\n"
        "  import --db FILE --from PATH            JSON file or CSV folder -> data-set file\n"
        "  history --db FILE [--item activity:N|recipe:N|parameters] [--since DATE]\n"
        "          [--format text|json|csv] [--verify]\n"
        "                                          who changed what in the file, and writes to instruments;\n"
        "                                          --verify checks the chain of entries (exit 1 when broken)\n"
        "  WHAT: activities | recipes | parameters | all\n"
        "\n"
        "Options:\n"
        "  --port P      serial port: a device name (ttyUSB0) or a path (/dev/pts/3); or a gateway:\n"
        "                tcp://HOST:PORT (RTU frames over TCP) or mbtcp://HOST:PORT[/UNIT] (Modbus TCP)\n"
        "  --db FILE     data-set file (*.db); read and import create it when it does not exist\n"
        "  --yes         write without asking (needed when standard input is not a terminal)\n"
        "  --allow-empty write an empty data set: the instrument is emptied of what WHAT names\n"
        "  --report FILE what the run came to, as one line of JSON (port, instrument, items, code,\n"
        "                message, ms)\n"
        "  --quiet       no progress, only errors\n"
        "  --log FILE    event log lines to FILE instead of logfile.txt beside the program\n"
        "  --help        this text\n"
        "  --version     the program's version\n"
        "\n"
        "Exit codes:\n"
        "  0  done (or no differences)\n"
        "  1  differences found (diff, and the read-back after write); a broken history chain\n"
        "  2  usage error\n"
        "  3  instrument or port failure\n"
        "  4  data-set file failure, or data that may not go into one or be sent\n"
        "     (a write that would be refused sends nothing)\n"
        "  5  the write question was answered no: nothing was sent\n"
        "  130  interrupted by Ctrl-C: the file is left as it was\n"
        "  Over several instruments: the highest code of them.\n");
}

} // namespace mixora::cli
