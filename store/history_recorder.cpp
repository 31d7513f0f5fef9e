/*
 * Records, field by field, what a save changes in the Activity, Recipes and Parameters tables. The
 * constructor registers a SQL function on the save's connection and creates temporary triggers
 * that call it, so touched() receives each row's earlier state the first time a statement reaches
 * it. record() then stops the watch, reads the touched rows as they now stand, compares them with
 * changed_fields and appends the entries through append_history. Rows are held as packed byte
 * arrays keyed by their id text. The table number t is the index into kRecordedTables, which
 * before_ and touched_ share. The destructor removes the triggers and the function when record()
 * was never called.
 */
#include "history_recorder.h"

#include "sqlite_handle.h"

#include <QRegularExpression>
#include <algorithm>
#include <cstring>

namespace mixora {
namespace {

// The data-set tables whose changes are recorded.
constexpr const char* kRecordedTables[] = {"Activity", "Recipes", "Parameters"};

// Stores each value as its byte count in sizeof(int) native bytes, followed by the bytes
// themselves, so values holding commas or null bytes survive; for example, "ab" becomes a size of
// 2, then 'a' and 'b'.
void pack(QByteArray& row, const char* text, int size) {
    row.append(reinterpret_cast<const char*>(&size), sizeof size);
    row.append(text, size);
}

// Reverses pack by reading a size and then that many bytes as UTF-8, until fewer than sizeof(int)
// bytes remain; an empty array gives an empty list, which later lookups read as empty strings.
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

// Reads a whole table, used when the table did not exist as the save began, so every row counts as
// new. A table that cannot be selected yields present false and no rows. The key is the first
// column named id in any letter case, or column 0 when there is none; rows sharing a key leave
// only the last one in the hash.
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
            // A NULL column is packed as empty text, so NULL and '' compare equal.
            pack(row, text ? text : "", text ? sqlite3_column_bytes(s.get(), i) : 0);
        }
        const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), id));
        snap.rows.insert(QByteArray(key ? key : ""), row);
    }
    return snap;
}

// The SQL name under which touched_row is registered, and the prefix of every trigger name.
constexpr const char* kWatchFunction = "mixora_history";

// Double-quotes an identifier and doubles any quote inside it, so a"b becomes "a""b" and column
// names with spaces or quotes still work in SQL.
QString quoted_name(const QString& name) {
    QString n = name;
    n.replace(u'"', QStringLiteral("\"\""));
    return u'"' + n + u'"';
}

// Column names from table_info of the main schema; an absent table gives an empty list, which
// callers treat as not present.
QStringList columns_of(Connection& c, const char* table) {
    QStringList names;
    Statement s;
    if (!c.prepare(QStringLiteral("PRAGMA main.table_info(%1);").arg(QLatin1String(table)), s)) return names;
    while (sqlite3_step(s.get()) == SQLITE_ROW)
        names << s.column_text(1);
    return names;
}

// Returns -1 when no column is named id in any letter case.
int id_column(const QStringList& columns) {
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].compare(QLatin1String("id"), Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// Temporary triggers that hand every row a statement of the save is about to delete, update or
// replace to the watch function, and name the ids of the rows it inserts.
QString watch_statement(const char* table, int t, const QStringList& columns, int id) {
    const QString name = QLatin1String(table);
    const auto values = [&](const QString& prefix) {
        QStringList v;
        for (const QString& c : columns)
            v << prefix + quoted_name(c);
        return v.join(u',');
    };
    const QString fn = QLatin1String(kWatchFunction);
    const QString key = quoted_name(columns[id]);
    // Passes the table number, the old id and every old column value, so touched() can keep the
    // row as it was.
    const QString old_row =
        QStringLiteral("SELECT %1(%2, OLD.%3, %4);").arg(fn).arg(t).arg(key, values(QStringLiteral("OLD.")));
    // Passes only an id, which marks a row that has no earlier state to keep: the id an insert
    // adds, or the id an update moves a row to.
    const QString new_id = QStringLiteral("SELECT %1(%2, NEW.%3);").arg(fn).arg(t).arg(key);
    // Before an insert, passes the row already standing under the same id, which a REPLACE is
    // about to remove; a plain insert finds no such row and passes nothing.
    const QString standing = QStringLiteral("SELECT %1(%2, %3, %4) FROM main.%5 WHERE %3 = NEW.%3;")
                                 .arg(fn)
                                 .arg(t)
                                 .arg(key, values(QString()), name);
    // Each trigger name joins the function name, d, u or i, and the table, for example
    // mixora_history_u_Recipes; stop_watching drops the same names.
    const QString head = QStringLiteral("CREATE TEMP TRIGGER %1_%2_%3 BEFORE %4 ON main.%3 BEGIN ");
    return head.arg(fn, QStringLiteral("d"), name, QStringLiteral("DELETE")) + old_row +
           QStringLiteral(" END;") + head.arg(fn, QStringLiteral("u"), name, QStringLiteral("UPDATE")) +
           old_row + new_id + QStringLiteral(" END;") +
           head.arg(fn, QStringLiteral("i"), name, QStringLiteral("INSERT")) + standing + new_id +
           QStringLiteral(" END;");
}

// Hands the SQL call to the recorder given as user data. Argument 0 is the table number, 1 is the
// id, and any further arguments are the row values, packed like the snapshots so the two compare
// byte for byte.
void touched_row(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    auto* recorder = static_cast<HistoryRecorder*>(sqlite3_user_data(ctx));
    if (argc >= 2) {
        const auto text = [&](int i) {
            const auto* t = reinterpret_cast<const char*>(sqlite3_value_text(argv[i]));
            return QByteArray(t ? t : "", t ? sqlite3_value_bytes(argv[i]) : 0);
        };
        const QByteArray id = text(1);
        if (argc > 2) {
            QByteArray row;
            for (int i = 2; i < argc; ++i) {
                const QByteArray v = text(i);
                pack(row, v.constData(), int(v.size()));
            }
            recorder->touched(sqlite3_value_int(argv[0]), id, &row);
        } else {
            recorder->touched(sqlite3_value_int(argv[0]), id, nullptr);
        }
    }
    // Returns NULL so the trigger's SELECT has a value and the statement goes on.
    sqlite3_result_null(ctx);
}

// The rows of `ids` as they stand now.
HistoryRecorder::Snapshot rows_of(Connection& c, const char* table, const QSet<QByteArray>& ids) {
    // After the save's statements, reads back only the ids touched during the save, one lookup per
    // id. An id whose row is gone gets no entry, which changed_fields turns into a deletion.
    HistoryRecorder::Snapshot snap;
    snap.columns = columns_of(c, table);
    snap.present = !snap.columns.isEmpty();
    const int id = id_column(snap.columns);
    Statement s;
    if (id < 0 || !c.prepare(QStringLiteral("SELECT * FROM main.%1 WHERE %2 = ?;")
                                 .arg(QLatin1String(table), quoted_name(snap.columns[id])),
                             s))
        return snap;
    for (const QByteArray& key : ids) {
        sqlite3_reset(s.get());
        sqlite3_bind_text(s.get(), 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(s.get()) == SQLITE_ROW) {
            QByteArray row;
            for (int i = 0; i < s.column_count(); ++i) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), i));
                pack(row, text ? text : "", text ? sqlite3_column_bytes(s.get(), i) : 0);
            }
            snap.rows.insert(key, row);
        }
    }
    return snap;
}

// The item and field a column of a row of `table` stands for.
std::pair<QString, QString> item_and_field(const char* table, const QString& id, const QString& column,
                                           int position) {
    const QLatin1String name(table);
    if (name == QLatin1String("Activity")) return {QStringLiteral("activity %1").arg(id), column};
    if (name == QLatin1String("Recipes")) {
        // A column such as Setpoint_12 in recipe 4 becomes item "recipe 4 step 12" with field
        // "Setpoint"; other recipe columns keep their own name.
        static const QRegularExpression step(QStringLiteral("^(Activity|Setpoint)_(\\d+)$"));
        const auto m = step.match(column);
        if (m.hasMatch()) return {QStringLiteral("recipe %1 step %2").arg(id, m.captured(2)), m.captured(1)};
        return {QStringLiteral("recipe %1").arg(id), column};
    }
    if (name == QLatin1String("Parameters")) {
        // By position: older layouts name some columns otherwise.
        if (position >= 27 && position <= 29)
            return {QStringLiteral("header %1").arg(position - 26), QStringLiteral("Header")};
        // Positions 28, 31 and 36 give "header 2", "code 2" with field CodName, and "code 2" with
        // field Code; a position past 40 falls through to the generic "Parameters <id>" item.
        if (position >= 30 && position <= 34)
            return {QStringLiteral("code %1").arg(position - 29), QStringLiteral("CodName")};
        if (position >= 35 && position <= 39)
            return {QStringLiteral("code %1").arg(position - 34), QStringLiteral("Code")};
        if (position >= 1 && position <= 40) return {QStringLiteral("parameter %1").arg(position), column};
    }
    return {QStringLiteral("%1 %2").arg(name, id), column};
}

// Compares two ids numerically when both parse as integers, puts numeric ids before all others,
// and compares the rest by bytes, giving the order 2, 10, abc.
bool id_less(const QByteArray& a, const QByteArray& b) {
    bool ok_a, ok_b;
    const qlonglong x = a.toLongLong(&ok_a), y = b.toLongLong(&ok_b);
    if (ok_a && ok_b) return x < y;
    if (ok_a != ok_b) return ok_a;
    return a < b;
}

} // namespace

// Visits each id found in either snapshot once, in id_less order. The columns are those of after,
// followed by any that only before had, so a column the save added or dropped still yields
// entries. A missing row or column reads as an empty string: a deleted row gives every field with
// an empty new value. The id column never becomes an entry. For example, Activity row 3 with Name
// A before and B after yields item "activity 3", field Name, old A, new B.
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
        // Skips a row without unpacking it when nothing about it can differ; when the layouts
        // differ, every row is compared column by column.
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
            // The position passed is the column's index in the merged list, which for Parameters
            // is the parameter number when id is column 0.
            std::tie(e.item, e.field) = item_and_field(table, id_text, column, i);
            e.old_value = old_value;
            e.new_value = new_value;
            entries << e;
        }
    }
    return entries;
}

// A paused context leaves the recorder inactive: nothing is registered and record() does nothing.
HistoryRecorder::HistoryRecorder(HistoryContext& context, Connection& c, const QString& filename)
    : context_(context), connection_(c), filename_(filename), active_(!context.paused) {
    if (!active_) return;
    sqlite3* db = c.get();
    // The triggers name the function; it hands each row to this recorder.
    watching_ = sqlite3_create_function_v2(db, kWatchFunction, -1, SQLITE_UTF8, this, &touched_row, nullptr,
                                           nullptr, nullptr) == SQLITE_OK;
    // t numbers the tables in kRecordedTables order; it is built into each table's triggers and
    // indexes before_ and touched_.
    int t = 0;
    for (const char* table : kRecordedTables) {
        Snapshot snap;
        snap.columns = columns_of(c, table);
        snap.present = !snap.columns.isEmpty();
        const int id = id_column(snap.columns);
        // A table without an id column (another program's layout) cannot be followed row by row.
        if (snap.present && id >= 0 && watching_ && !c.exec(watch_statement(table, t, snap.columns, id))) {
            stop_watching();
            active_ = false;
        }
        // Every table gets a slot, even one that is absent or unwatched, so the indexes by t stay
        // aligned; before_ starts with columns but no rows, and touched() fills the rows in.
        before_ << snap;
        touched_ << QSet<QByteArray>();
        ++t;
    }
}

HistoryRecorder::~HistoryRecorder() {
    stop_watching();
}

// A second call returns at once because of the flag. Temporary triggers vanish with a closed
// connection, so nothing is dropped then. Registering the name again with no function removes it
// from the connection.
void HistoryRecorder::stop_watching() {
    if (!watching_) return;
    watching_ = false;
    if (!connection_.is_open()) return;
    for (const char* table : kRecordedTables)
        for (const char* when : {"d", "u", "i"})
            connection_.exec(
                QStringLiteral("DROP TRIGGER IF EXISTS temp.%1_%2_%3;")
                    .arg(QLatin1String(kWatchFunction), QLatin1String(when), QLatin1String(table)));
    sqlite3_create_function_v2(connection_.get(), kWatchFunction, -1, SQLITE_UTF8, nullptr, nullptr, nullptr,
                               nullptr, nullptr);
}

// Keeps only the first state of each id, because later statements in the same save see rows that
// earlier ones already changed; for example, after two UPDATEs of recipe 4, before_ holds the row
// from before the first. Table numbers out of range are ignored.
void HistoryRecorder::touched(int t, const QByteArray& id, const QByteArray* packed_row) {
    if (t < 0 || t >= touched_.size() || touched_[t].contains(id)) return;
    if (packed_row) {
        before_[t].rows.insert(id, *packed_row);
        touched_[t].insert(id);
    } else if (!before_[t].rows.contains(id)) {
        touched_[t].insert(id); // a new row: nothing stood there before
    }
}

// Acts once per recorder. Clearing active_ and stopping the watch first means that later
// statements, including the rows append_history writes, no longer reach touched().
void HistoryRecorder::record(Connection& c) {
    if (!active_) return;
    active_ = false;
    stop_watching();
    const HistoryEntry stamp = history_stamp(context_.source);
    QVector<HistoryEntry> entries;
    int t = 0;
    for (const char* table : kRecordedTables) {
        const Snapshot& before = before_[t];
        // A table made by this save is new in every row.
        const Snapshot after = before.present ? rows_of(c, table, touched_[t]) : take(c, table);
        entries += changed_fields(table, before, after, stamp);
        ++t;
    }
    QString problem;
    // On success, a problem stored earlier for this same file is cleared. On failure the save
    // still goes on, and the problem and its file stay in the context for take_history_problem.
    if (append_history(c, entries, &problem)) {
        recorded_ = int(entries.size());
        if (context_.problem_file == filename_) context_.problem.clear();
        return;
    }
    context_.problem = problem;
    context_.problem_file = filename_;
}

} // namespace mixora
