/*
 * Builds the SQL text that keeps the RawValues table in step with one row of Activity or
 * Parameters, and reads those values back. Statements are returned as text for the caller to run.
 * The table is created only together with the first values written. load_raw_values and
 * applying_raw then decide whether a stored value still applies to its column.
 */
#include "raw_value_store.h"

#include "database.h"

namespace mixora {

// The primary key on (kind, item, field) lets each column of a row keep at most one raw value.
QString raw_values_table_statement() {
    return QStringLiteral(
        "CREATE TABLE IF NOT EXISTS RawValues (kind TEXT, item INTEGER, field TEXT, value INTEGER, "
        "shown TEXT, PRIMARY KEY (kind, item, field));");
}

// Preparing any query on the table fails when the table is missing, so success alone is the
// answer; LIMIT 0 means no row is read.
bool has_raw_values_table(Connection& c) {
    Statement stmt;
    return c.prepare(QStringLiteral("SELECT 1 FROM RawValues LIMIT 0;"), stmt);
}

// Opened read-only; a file that cannot be opened counts as having no table.
bool has_raw_values_table(const QString& filename) {
    Connection c;
    return c.open(filename, SQLITE_OPEN_READONLY) && has_raw_values_table(c);
}

QString delete_raw_values_statement(const char* kind, int first, int last, bool table_exists) {
    if (!table_exists) return {};
    return QStringLiteral("DELETE FROM RawValues WHERE kind = '%1' AND item >= %2 AND item <= %3;")
        .arg(QLatin1String(kind))
        .arg(first)
        .arg(last);
}

// The delete of the row's old values comes first, so the inserts after it leave exactly `values`.
// With no table the delete is empty, and the create statement takes its place when there is
// something to insert; no table and no values give an empty string.
QString replace_raw_values_statement(const char* kind, int item, const RawValues& values, bool table_exists) {
    QString s = delete_raw_values_statement(kind, item, item, table_exists);
    if (!values.isEmpty() && !table_exists) s = raw_values_table_statement();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        s += QStringLiteral("INSERT INTO RawValues VALUES ('%1', %2, %3, %4, %5);")
                 .arg(QLatin1String(kind))
                 .arg(item)
                 .arg(quoted(it.key()))
                 .arg(it->value)
                 .arg(quoted(it->shown));
    return s;
}

RawValues load_raw_values(Database& db, const char* kind, int item) {
    RawValues values;
    Statement stmt;
    // A file without the table keeps no raw values: nothing to read, nothing to report.
    if (!db.FDatabase().prepare(
            QStringLiteral("SELECT field, value, shown FROM RawValues WHERE kind = '%1' AND item = %2;")
                .arg(QLatin1String(kind))
                .arg(item),
            stmt))
        return values;
    while (db.FDatabase().step(stmt) == SQLITE_ROW)
        values.insert(stmt.column_text(0), RawValue{stmt.column_text(1).toInt(), stmt.column_text(2)});
    return values;
}

std::optional<int> applying_raw(const RawValues& values, const QString& field, const QString& column) {
    const auto it = values.constFind(field);
    // A value applies only while its column still reads as saved: saved with shown "A", a column
    // now holding "B" gives nothing.
    if (it == values.cend() || it->shown != column) return std::nullopt;
    return it->value;
}

} // namespace mixora
