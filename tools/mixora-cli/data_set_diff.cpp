/*
 * Compares the rows of two data-set files table by table and lists each difference with per-kind
 * counts, then renders that list as text lines or as a JSON object. diff_data_sets reads both
 * files' kept raw values first, then reads each chosen table from both sides and hands it to
 * compare_table, which appends to one shared DiffResult. Which columns of a row are compared
 * depends on the instrument's generation. A value the file keeps as a raw register value is
 * compared by that number instead of by its text.
 */
#include "data_set_diff.h"

#include "formats.h"
#include "identification.h"
#include "workspace.h"

#include <QJsonArray>

namespace mixora::cli {
namespace {

// Numbers are equal by value (the file keeps 12.5 for a 12.50 read), texts by their characters.
bool same(const Value& a, const Value& b) {
    // An absent value and an empty text both become an empty string here, so they count as equal.
    const QString x = a.value_or(QString()), y = b.value_or(QString());
    if (x == y) return true;
    // Only when both texts are plain decimals are they compared as numbers: each is scaled to 6
    // and to 12 decimal places, truncated toward zero, and both scalings must agree. So "12.5"
    // against "12.50" is equal, while a word against a number is different.
    if (is_plain_decimal(x) && is_plain_decimal(y)) {
        try {
            return scale_decimal(x, 6, Rounding::TowardZero) == scale_decimal(y, 6, Rounding::TowardZero) &&
                   scale_decimal(x, 12, Rounding::TowardZero) == scale_decimal(y, 12, Rounding::TowardZero);
        } catch (const ConversionError&) {
        }
    }
    // A text that scale_decimal cannot convert, caught as ConversionError above, also ends here as
    // different.
    return false;
}

// The activity columns the generation carries: 1 to 14 for the short layout, to 16 for the
// medium one, to 17 for the long one.
int last_activity_column(const Identification& ident) {
    // With 27 or more read registers the last compared column is COL_out_slow_2, with 26 it is
    // COL_Riaggancio, and below that COL_Spill_Off.
    const int registers = ident.generation().activity_read_registers;
    return registers >= 27 ? COL_out_slow_2 : registers >= 26 ? COL_Riaggancio : COL_Spill_Off;
}

// Column c of the parameter table is parameter c, since column 0 is id and the parameters follow
// in order; parameter 17 depends on timer_stop_shown and 26 onward on codes_shown.
bool parameter_carried(const Identification& ident, int p) {
    const Generation g = ident.generation();
    if (p == 17) return g.timer_stop_shown;
    if (p >= 26) return g.codes_shown;
    return true;
}

// Reads column 2, the step count. A text that is not a whole number gives 0, and any number is
// clamped to 0..kMaxSteps, so a bad count never widens the compared range past the table.
int step_count(const Row& row) {
    bool ok = false;
    const int n = row.value(2).value_or(QString()).toInt(&ok);
    return ok ? qBound(0, n, kMaxSteps) : 0;
}

using RawTable = QMap<QString, KeptRaw>;

// The raw value of a column when its column still holds what it held at the save.
std::optional<int> raw_of(const RawTable& raws, Table t, qint64 id, const QString& field,
                          const Value& column) {
    // The key has raw_key's "table/item/field" form, the same one read_raw_values builds from the
    // RawValues rows.
    const auto it = raws.constFind(raw_key(t, id, field));
    // If the kept shown text no longer matches the column, the column was edited after the save,
    // so the raw value no longer applies.
    if (it == raws.cend() || it->shown != column.value_or(QString())) return std::nullopt;
    return it->value;
}

// Visits each id found on either side once, in ascending order. A missing item yields one
// difference with an empty field; otherwise each compared column that differs yields one. Every
// difference adds one to the count of this table's kind.
void compare_table(Table t, const TableRows& file, const TableRows& instrument, const RawTable& file_raws,
                   const RawTable& instrument_raws, const Identification& ident, DiffResult& result) {
    const QString kind = t == Table::Activity ? QStringLiteral("activity")
                         : t == Table::Recipes ? QStringLiteral("recipe")
                                               : QStringLiteral("parameters");
    const QStringList& columns = table_columns(t);
    int& count = t == Table::Activity ? result.activities : t == Table::Recipes ? result.recipes : result.parameters;
    // File ids first, then instrument-only ids, sorted below so the output follows id order
    // whichever side holds the item.
    QList<qint64> ids = file.rows.keys();
    for (qint64 id : instrument.rows.keys())
        if (!file.rows.contains(id)) ids << id;
    std::sort(ids.begin(), ids.end());
    for (qint64 id : ids) {
        const bool in_file = file.rows.contains(id), in_instrument = instrument.rows.contains(id);
        if (!in_file || !in_instrument) {
            // The side holding the item gets the text "present" and the other side nullopt;
            // diff_text relies on this to say which side.
            result.differences.append({kind, id, QString(), in_file ? Value(QStringLiteral("present")) : Value(),
                                       in_instrument ? Value(QStringLiteral("present")) : Value()});
            ++count;
            continue;
        }
        const Row& a = file.rows[id];
        const Row& b = instrument.rows[id];
        int last = int(columns.size()) - 1;
        if (t == Table::Activity) last = last_activity_column(ident);
        // Steps after the step count are not part of the recipe.
        if (t == Table::Recipes) last = 2 + 2 * qMax(step_count(a), step_count(b));
        // For recipes, a larger step count of 3 gives last = 2 + 2*3 = 8, Setpoint_3, and the
        // larger of the two counts lets an extra step on either side show up. Column 0, the id, is
        // skipped because both rows share it.
        for (int c = 1; c <= last; ++c) {
            if (t == Table::Parameters && !parameter_carried(ident, c)) continue;
            // Values as the instrument holds them: a value without a name equals only itself.
            const std::optional<int> ra = raw_of(file_raws, t, id, columns[c], a.value(c));
            const std::optional<int> rb = raw_of(instrument_raws, t, id, columns[c], b.value(c));
            // When either side has a raw value, only the raw values are compared, so a raw value
            // against none differs even if the texts agree; otherwise same() decides.
            if (ra || rb ? ra == rb : same(a.value(c), b.value(c))) continue;
            // The raw values travel with the difference so both renderers can show them in place
            // of the text.
            result.differences.append({kind, id, columns[c], a.value(c), b.value(c), ra, rb});
            ++count;
        }
    }
}

QString shown(const Value& v, const std::optional<int>& raw) {
    // A raw value shows as its number, e.g. 7 becomes "7 (no name)"; otherwise a present text is
    // quoted and an absent one shows as "(none)".
    if (raw) return QStringLiteral("%1 (no name)").arg(*raw);
    return v ? QStringLiteral("\"%1\"").arg(*v) : QStringLiteral("(none)");
}

QJsonValue json_value(const Value& v, const std::optional<int>& raw) {
    // In JSON a raw value becomes an object with the number under "value" and a null "name"; a
    // plain value becomes a string or null.
    if (raw) return QJsonObject{{QStringLiteral("value"), *raw}, {QStringLiteral("name"), QJsonValue::Null}};
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}

} // namespace

std::optional<DiffResult> diff_data_sets(const QString& file, const QString& instrument, const Kinds& kinds,
                                         const Identification& ident, QString* error) {
    DiffResult result;
    // Both raw-value maps are read before any table, so an unreadable file fails before anything
    // is compared; the reader fills error and it is passed up unchanged.
    const std::optional<RawTable> file_raws = read_raw_values(file, error);
    if (!file_raws) return std::nullopt;
    const std::optional<RawTable> instrument_raws = read_raw_values(instrument, error);
    if (!instrument_raws) return std::nullopt;
    // Tables go in kTables order, so differences come as activities, then recipes, then
    // parameters.
    for (Table t : kTables) {
        if ((t == Table::Activity && !kinds.activities) || (t == Table::Recipes && !kinds.recipes) ||
            (t == Table::Parameters && !kinds.parameters))
            continue;
        const std::optional<TableRows> a = read_table(file, t, error);
        if (!a) return std::nullopt;
        const std::optional<TableRows> b = read_table(instrument, t, error);
        if (!b) return std::nullopt;
        compare_table(t, *a, *b, *file_raws, *instrument_raws, ident, result);
    }
    return result;
}

QString diff_text(const DiffResult& result) {
    QString out;
    for (const Difference& d : result.differences) {
        // The parameter table has a single row, so its lines carry only the kind and no item
        // number.
        const QString item = d.kind == QLatin1String("parameters") ? d.kind : QStringLiteral("%1 %2").arg(d.kind).arg(d.item);
        // An empty field marks a whole item that is on one side only; d.file is set exactly when
        // the file side held it.
        if (d.field.isEmpty())
            out += QStringLiteral("%1: only in the %2\n").arg(item, d.file ? QStringLiteral("file") : QStringLiteral("instrument"));
        else
            out += QStringLiteral("%1, %2: file %3, instrument %4\n")
                       .arg(item, d.field, shown(d.file, d.file_raw), shown(d.instrument, d.instrument_raw));
    }
    const int total = int(result.differences.size());
    // total equals the sum of the three kind counts, since each appended difference adds to
    // exactly one of them.
    if (total == 0) return out + QStringLiteral("no differences\n");
    return out + QStringLiteral("%1 difference%2: activities %3, recipes %4, parameters %5\n")
                     .arg(total)
                     .arg(total == 1 ? "" : "s")
                     .arg(result.activities)
                     .arg(result.recipes)
                     .arg(result.parameters);
}

QJsonObject diff_json(const DiffResult& result) {
    QJsonArray list;
    for (const Difference& d : result.differences) {
        // field is null for a whole-item difference, so a reader can tell it apart from a named
        // column.
        QJsonObject o{
            {QStringLiteral("kind"), d.kind},
            {QStringLiteral("item"), d.item},
            {QStringLiteral("field"), d.field.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(d.field)},
            {QStringLiteral("file"), json_value(d.file, d.file_raw)},
            {QStringLiteral("instrument"), json_value(d.instrument, d.instrument_raw)}};
        list.append(o);
    }
    const QJsonObject summary{{QStringLiteral("activities"), result.activities},
                              {QStringLiteral("recipes"), result.recipes},
                              {QStringLiteral("parameters"), result.parameters},
                              {QStringLiteral("total"), int(result.differences.size())}};
    return {{QStringLiteral("differences"), list}, {QStringLiteral("summary"), summary}};
}

} // namespace mixora::cli
