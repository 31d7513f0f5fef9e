/*
 * Turns change-history entries into what people read: a filter by item, field, user and time
 * range, and text lines, JSON and CSV. Filtering maps each entry's item to the same text a filter
 * holds, so "activity 3 …" matches "activity:3" and parameter, header and code entries match
 * "parameters". Times are stored as UTC ISO text and compared or shifted through QDateTime; the
 * stored offset changes only what is shown. JSON and CSV both take their columns from
 * history_columns and their values from history_values.
 */
#include "history_report.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QStringList>

namespace mixora {
namespace {

const QRegularExpression& item_pattern() {
    // Activity or recipe takes 1 to 4 digits with no leading zero, so 1 to 9999; "recipe:0" and
    // "recipe:01" fail, as does any other word but parameters.
    static const QRegularExpression re(QStringLiteral("^(activity|recipe):([1-9][0-9]{0,3})$|^parameters$"));
    return re;
}

QString csv_field(const QString& value) {
    // isEmpty is tested first, so front and back are never called on an empty value. Inner quotes
    // are doubled: a"b becomes "a""b".
    const bool quote = value.isEmpty() || value.contains(u',') || value.contains(u'"') ||
                       value.contains(u'\n') || value.contains(u'\r') || value.front().isSpace() ||
                       value.back().isSpace();
    if (!quote) return value;
    QString v = value;
    v.replace(u'"', QStringLiteral("\"\""));
    return u'"' + v + u'"';
}

QDateTime utc_time(const HistoryEntry& e) {
    // A time text that does not parse gives an invalid QDateTime.
    return QDateTime::fromString(e.time_utc, Qt::ISODateWithMs);
}

} // namespace

QString history_item_problem(const QString& item) {
    // An empty item means no item filter and is accepted.
    if (item.isEmpty() || item_pattern().match(item).hasMatch()) return {};
    return QStringLiteral("unknown item '%1': use activity:N, recipe:N or parameters").arg(item);
}

QString history_item_key(const HistoryEntry& e) {
    // The first word picks the key; for activity and recipe the second word is kept as is, so
    // "recipe 12 name" gives "recipe:12". Any other item is returned unchanged.
    const QStringList words = e.item.split(u' ');
    const QString& first = words.value(0);
    if (first == QLatin1String("parameter") || first == QLatin1String("header") ||
        first == QLatin1String("code") || first == QLatin1String("parameters"))
        return QStringLiteral("parameters");
    if ((first == QLatin1String("activity") || first == QLatin1String("recipe")) && words.size() >= 2)
        return first + u':' + words[1];
    return e.item;
}

bool history_matches(const HistoryEntry& e, const HistoryFilter& f) {
    if (!f.item.isEmpty()) {
        const QString key = history_item_key(e);
        // A write of a whole page wrote every item of it.
        const bool page =
            (e.item == QLatin1String("activities") && f.item.startsWith(QLatin1String("activity:"))) ||
            (e.item == QLatin1String("recipes") && f.item.startsWith(QLatin1String("recipe:")));
        if (key != f.item && !page) return false;
    }
    if (!f.field.isEmpty() && e.field != f.field) return false;
    if (!f.user.isEmpty() && e.user != f.user) return false;
    if (f.since.isValid() || f.until.isValid()) {
        const QDateTime t = utc_time(e);
        if (f.since.isValid() && t < f.since) return false;
        if (f.until.isValid() && t > f.until) return false;
    }
    return true;
}

QVector<HistoryEntry> history_filtered(const QVector<HistoryEntry>& entries, const HistoryFilter& f) {
    QVector<HistoryEntry> chosen;
    for (const HistoryEntry& e : entries)
        if (history_matches(e, f)) chosen << e;
    return chosen;
}

QString history_local_time(const HistoryEntry& e) {
    const QDateTime utc = utc_time(e);
    if (!utc.isValid()) return e.time_utc;
    static const QRegularExpression offset(QStringLiteral("^([+-])(\\d\\d):(\\d\\d)$"));
    const auto m = offset.match(e.utc_offset);
    // "+01:00" gives 3600 seconds and "-05:30" gives -19800; an offset not matching the pattern
    // counts as 0 and the time is shown as UTC.
    const int seconds = m.hasMatch() ? (m.captured(1) == QLatin1String("-") ? -1 : 1) *
                                           (m.captured(2).toInt() * 3600 + m.captured(3).toInt() * 60)
                                     : 0;
    return utc.addSecs(seconds).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + u' ' +
           (m.hasMatch() ? e.utc_offset : QStringLiteral("UTC"));
}

QString history_what(const HistoryEntry& e) {
    if (e.kind == QLatin1String(kKindWrite)) return QStringLiteral("to %1: %2").arg(e.instrument, e.result);
    // Any kind other than a write is shown as a field change from its old to its new value.
    return QStringLiteral("%1: \"%2\" → \"%3\"").arg(e.field, e.old_value, e.new_value);
}

QString history_line(const HistoryEntry& e) {
    return QStringLiteral("#%1  %2  %3  %4 %5  %6  %7  %8")
        .arg(e.seq)
        .arg(history_local_time(e), e.user, e.program, e.version, e.source, e.item, history_what(e));
}

QString chain_text(const ChainCheck& check, int entries) {
    if (check.whole) return QStringLiteral("%1 entries, the chain is whole").arg(entries);
    return QStringLiteral("entry %1 does not match: %2").arg(check.first_bad).arg(check.why);
}

QJsonObject history_json(const QVector<HistoryEntry>& entries, const ChainCheck& check) {
    QJsonArray list;
    for (const HistoryEntry& e : entries) {
        QJsonObject o;
        const QStringList values = history_values(e);
        // Column 0 gets the numeric seq, so JSON keeps it a number; the other columns take
        // history_values text.
        for (int i = 0; i < history_columns().size(); ++i)
            if (i == 0)
                o.insert(history_columns()[i], e.seq);
            else
                o.insert(history_columns()[i], values[i]);
        list.append(o);
    }
    // first_bad and why are added only for a broken chain.
    QJsonObject chain{{QStringLiteral("whole"), check.whole}};
    if (!check.whole) {
        chain.insert(QStringLiteral("first_bad"), check.first_bad);
        chain.insert(QStringLiteral("why"), check.why);
    }
    return {{QStringLiteral("entries"), list}, {QStringLiteral("chain"), chain}};
}

QByteArray history_csv(const QVector<HistoryEntry>& entries) {
    QString text = history_columns().join(u',') + u'\n';
    for (const HistoryEntry& e : entries) {
        QStringList fields;
        for (const QString& v : history_values(e))
            fields << csv_field(v);
        text += fields.join(u',') + u'\n';
    }
    return text.toUtf8();
}

} // namespace mixora
