#include "history_recorder.h"

#include "sqlite_handle.h"

#include <QRegularExpression>
#include <algorithm>
#include <cstring>

namespace mixora {
namespace {

// The data-set tables whose changes are recorded.
constexpr const char* kRecordedTables[] = {"Activity", "Recipes", "Parameters"};

void pack(QByteArray& row, const char* text, int size) {
    row.append(reinterpret_cast<const char*>(&size), sizeof size);
    row.append(text, size);
}

QStringList unpack(const QByteArray& row) {
    QStringList values;
    const char* p = row.constData();
    const char* end = p + row.size();
    while (p + int(sizeof(int)) <= end) {
        int size;
        std::memcpy(&size, p, sizeof size);
        p += sizeof size;
        values << QString::fromUtf8(p, size);
        p += size;
    }
    return values;
}

HistoryRecorder::Snapshot take(Connection& c, const char* table) {
    HistoryRecorder::Snapshot snap;
    Statement s;
    if (!c.prepare(QStringLiteral("SELECT * FROM %1;").arg(QLatin1String(table)), s)) return snap;
    snap.present = true;
    const int n = s.column_count();
    int id = 0;
    for (int i = 0; i < n; ++i) {
        snap.columns << QString::fromUtf8(sqlite3_column_name(s.get(), i));
        if (snap.columns.last().compare(QLatin1String("id"), Qt::CaseInsensitive) == 0) id = i;
    }
    while (sqlite3_step(s.get()) == SQLITE_ROW) {
        QByteArray row;
        for (int i = 0; i < n; ++i) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), i));
            pack(row, text ? text : "", text ? sqlite3_column_bytes(s.get(), i) : 0);
        }
        const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), id));
        snap.rows.insert(QByteArray(key ? key : ""), row);
    }
    return snap;
}

// The item and field a column of a row of `table` stands for.
std::pair<QString, QString> item_and_field(const char* table, const QString& id, const QString& column,
                                           int position) {
    const QLatin1String name(table);
    if (name == QLatin1String("Activity")) return {QStringLiteral("activity %1").arg(id), column};
    if (name == QLatin1String("Recipes")) {
        static const QRegularExpression step(QStringLiteral("^(Activity|Setpoint)_(\\d+)$"));
        const auto m = step.match(column);
        if (m.hasMatch()) return {QStringLiteral("recipe %1 step %2").arg(id, m.captured(2)), m.captured(1)};
        return {QStringLiteral("recipe %1").arg(id), column};
    }
    if (name == QLatin1String("Parameters")) {
        // By position: older layouts name some columns otherwise.
        if (position >= 27 && position <= 29)
            return {QStringLiteral("header %1").arg(position - 26), QStringLiteral("Header")};
        if (position >= 30 && position <= 34)
            return {QStringLiteral("code %1").arg(position - 29), QStringLiteral("CodName")};
        if (position >= 35 && position <= 39)
            return {QStringLiteral("code %1").arg(position - 34), QStringLiteral("Code")};
        if (position >= 1 && position <= 40) return {QStringLiteral("parameter %1").arg(position), column};
    }
    return {QStringLiteral("%1 %2").arg(name, id), column};
}

bool id_less(const QByteArray& a, const QByteArray& b) {
    bool ok_a, ok_b;
    const qlonglong x = a.toLongLong(&ok_a), y = b.toLongLong(&ok_b);
    if (ok_a && ok_b) return x < y;
    if (ok_a != ok_b) return ok_a;
    return a < b;
}

} // namespace

QVector<HistoryEntry> changed_fields(const char* table, const HistoryRecorder::Snapshot& before,
                                     const HistoryRecorder::Snapshot& after, const HistoryEntry& stamp) {
    QVector<HistoryEntry> entries;
    QList<QByteArray> ids = after.rows.keys();
    for (auto it = before.rows.cbegin(); it != before.rows.cend(); ++it)
        if (!after.rows.contains(it.key())) ids << it.key();
    std::sort(ids.begin(), ids.end(), id_less);
    QStringList columns = after.columns;
    for (const QString& c : before.columns)
        if (!columns.contains(c)) columns << c;
    const bool same_layout = before.columns == after.columns;
    for (const QByteArray& id : ids) {
        const QByteArray old_row = before.rows.value(id), new_row = after.rows.value(id);
        if (same_layout && old_row == new_row && before.rows.contains(id) == after.rows.contains(id))
            continue;
        const QStringList old_values = unpack(old_row), new_values = unpack(new_row);
        const QString id_text = QString::fromUtf8(id);
        for (int i = 0; i < columns.size(); ++i) {
            const QString& column = columns[i];
            if (column.compare(QLatin1String("id"), Qt::CaseInsensitive) == 0) continue;
            const QString old_value = old_values.value(int(before.columns.indexOf(column)));
            const QString new_value = new_values.value(int(after.columns.indexOf(column)));
            if (old_value == new_value) continue;
            HistoryEntry e = stamp;
            e.kind = QString::fromLatin1(kKindChange);
            std::tie(e.item, e.field) = item_and_field(table, id_text, column, i);
            e.old_value = old_value;
            e.new_value = new_value;
            entries << e;
        }
    }
    return entries;
}

HistoryRecorder::HistoryRecorder(HistoryContext& context, Connection& c, const QString& filename)
    : context_(context), filename_(filename), active_(!context.paused) {
    if (!active_) return;
    for (const char* table : kRecordedTables)
        before_ << take(c, table);
}

void HistoryRecorder::record(Connection& c) {
    if (!active_) return;
    active_ = false;
    const HistoryEntry stamp = history_stamp(context_.source);
    QVector<HistoryEntry> entries;
    int t = 0;
    for (const char* table : kRecordedTables)
        entries += changed_fields(table, before_[t++], take(c, table), stamp);
    QString problem;
    if (append_history(c, entries, &problem)) {
        recorded_ = int(entries.size());
        if (context_.problem_file == filename_) context_.problem.clear();
        return;
    }
    context_.problem = problem;
    context_.problem_file = filename_;
}

} // namespace mixora
