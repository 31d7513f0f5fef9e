// mixora-cli history: the change history kept in a data-set file, chosen by item and date, as
// text, JSON or CSV; --verify checks the chain of hashes.
#include "data_set_file.h"
#include "event_log.h"
#include "history.h"
#include "history_report.h"
#include "output_file.h"
#include "subcommands.h"
#include "terminal_front.h"

#include <QDir>
#include <QJsonDocument>

namespace mixora::cli {

// Each failure is shown on the terminal and also logged with the "mixora-cli: " prefix, and its
// exit code is handed back unchanged.
int run_history(const Options& o, TerminalFront& front) {
    const auto fail = [&](int code, const QString& why) {
        front.message(why);
        Log(QStringLiteral("mixora-cli: ") + why);
        return code;
    };
    // Any problem reported for reading the file ends the command with kExitDataSet before the
    // history is opened.
    if (const auto problem = data_set_problem(o.db, Use::Read, false)) return fail(kExitDataSet, *problem);
    const QString file = QDir::toNativeSeparators(o.db);
    QString error;
    const auto read = read_history(o.db, &error);
    if (!read) return fail(kExitDataSet, error);
    // Reading can fail in two ways: no result at all, with `error` set, or a result whose
    // `problem` describes damage. Both end with kExitDataSet.
    if (!read->problem.isEmpty())
        return fail(kExitDataSet, QStringLiteral("%1: the history is damaged: %2").arg(file, read->problem));
    // The chain is checked over every entry, not only the chosen ones, so the JSON and the text
    // note describe the whole file's chain even when --item or --since narrow the output.
    const ChainCheck check = verify_history(read->entries);

    // With --verify only one verdict line per file is printed. The exit code is kExitDifferences
    // whenever check.whole is false, and only then is the verdict logged.
    if (o.verify) {
        const QString verdict =
            read->present ? chain_text(check, int(read->entries.size()))
                          : QStringLiteral("no history yet (it starts at the first save by Mixora)");
        if (!write_stdout(printable(QStringLiteral("%1: %2\n").arg(file, verdict)).toLocal8Bit()))
            return fail(kExitDataSet, QStringLiteral("standard output could not be written whole"));
        if (!check.whole) Log(QStringLiteral("mixora-cli: history of %1: %2").arg(o.db, verdict));
        return check.whole ? kExitDone : kExitDifferences;
    }

    HistoryFilter filter;
    filter.item = o.item;
    // An empty --since leaves filter.since at its default; otherwise the parsed time is converted
    // to UTC first.
    if (!o.since.isEmpty()) filter.since = since_time(o.since).toUTC();
    const QVector<HistoryEntry> chosen = history_filtered(read->entries, filter);
    QByteArray bytes;
    // Only "json" and "csv" are recognised; any other format, including an empty one, gives one
    // text line per entry.
    if (o.format == QLatin1String("json")) {
        bytes = QJsonDocument(history_json(chosen, check)).toJson(QJsonDocument::Indented);
    } else if (o.format == QLatin1String("csv")) {
        bytes = history_csv(chosen);
    } else {
        QString text;
        for (const HistoryEntry& e : chosen)
            text += history_line(e) + u'\n';
        // The count and chain note goes to the front, not standard output, so the text written
        // there holds only entry lines. For example, it reads "3 of 10 entries; " followed by the
        // chain text.
        if (!read->present)
            front.note(
                QStringLiteral("%1 has no history yet (it starts at the first save by Mixora)").arg(file));
        else
            front.note(QStringLiteral("%1 of %2 entries; %3")
                           .arg(chosen.size())
                           .arg(read->entries.size())
                           .arg(chain_text(check, int(read->entries.size()))));
        bytes = printable(text).toLocal8Bit();
    }
    // Every format is written with one write_stdout call, and a short write counts as a data-set
    // failure.
    if (!write_stdout(bytes))
        return fail(kExitDataSet, QStringLiteral("standard output could not be written whole"));
    return kExitDone;
}

} // namespace mixora::cli
