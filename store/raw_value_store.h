#pragma once
// Values the instrument holds that the program has no name for (a type, an output logic, a
// re-hook, an input function, any choice past its list or on an empty entry), kept in the
// data-set file beside the rows of Activity and Parameters, in a table of their own:
//
//   RawValues (kind TEXT, item INTEGER, field TEXT, value INTEGER, shown TEXT)
//
// `kind` is the table the row belongs to, `item` its id, `field` the column, `value` the register
// value and `shown` the text the column held when the value was saved. The columns of Activity and
// Parameters keep the texts they always had, so a program that reads only those tables reads the
// file as before. A raw value applies only while its column still holds `shown`: a value changed
// in the column by another program wins.

#include <QMap>
#include <QString>
#include <optional>

namespace mixora {

class Connection;
class Database;

inline constexpr const char* kRawActivity = "Activity";
inline constexpr const char* kRawParameters = "Parameters";

struct RawValue {
    int value = 0;
    QString shown;
};
using RawValues = QMap<QString, RawValue>; // by column name

// CREATE TABLE IF NOT EXISTS RawValues.
QString raw_values_table_statement();
// Whether the file has the table. A file gets it with its first raw value: a file without any
// stays as the three tables alone.
bool has_raw_values_table(Connection& c);
bool has_raw_values_table(const QString& filename);
// The statements that make the raw values of `kind` row `item` exactly `values`; nothing when
// there are none and the file has no table.
QString replace_raw_values_statement(const char* kind, int item, const RawValues& values, bool table_exists);
// The statements that delete the raw values of `kind` rows first to last; nothing without a table.
QString delete_raw_values_statement(const char* kind, int first, int last, bool table_exists);

// The raw values the file keeps for `kind` row `item`; none when it keeps none (or has no table).
RawValues load_raw_values(Database& db, const char* kind, int item);
// The value of `field` in `values` when its column still holds what it held at the save.
std::optional<int> applying_raw(const RawValues& values, const QString& field, const QString& column);

} // namespace mixora
