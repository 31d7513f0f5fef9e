/*
 * Exports a data-set file's three tables as one JSON document or as one CSV file per table, and
 * imports them back after checking every value against what the instrument can hold. An import
 * parses a folder of CSV files or one JSON file into ImportedTable lists. Each row is checked by a
 * Checker and each id for repeats, and recipe steps must name imported activities. write_import
 * then replaces the imported tables' rows inside one WholeSave. file_value_problems runs the same
 * Checker over an existing file and collects problems instead of stopping at the first. Both
 * formats use table_columns positions and keep NULL distinct from an empty text.
 */
#include "exchange_format.h"

#include "bounded_file.h"
#include "database.h"
#include "identification.h"
#include "output_file.h"
#include "parameters.h"
#include "register_text.h"
#include "schema.h"
#include "value_checks.h"
#include "whole_save.h"
#include "workspace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <cstdio>

namespace mixora::cli {
namespace {

// Every import file is read through read_bounded_file with this ceiling, so an oversized input is
// refused instead of loaded.
constexpr qint64 kImportFileLimit = 64 * 1024 * 1024; // far above a 1000-recipe data set

// Written into every JSON export and required, together with kFormatVersion, in every JSON import.
const char* const kFormatName = "mixora-data-set";
constexpr int kFormatVersion = 1;

// Example: Table::Recipes gives "Recipes.csv", the name export_csv writes and read_import looks
// for.
QString csv_name(Table t) {
    return table_name(t) + QStringLiteral(".csv");
}

// ---- checks ------------------------------------------------------------------------------

// A text the instrument keeps: single bytes of windows-1252, no control characters.
QString text_problem(const QString& text, int max_length, bool required) {
    // Emptiness is checked first, so an empty text that is not required passes every later check.
    if (required && text.isEmpty()) return QStringLiteral("may not be empty");
    // Length is counted in UTF-16 code units of the text, before any conversion.
    if (text.size() > max_length)
        return QStringLiteral("'%1' is longer than %2 characters").arg(text).arg(max_length);
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return QStringLiteral("'%1' holds a control character").arg(text);
    // A character with no single-byte form would come back from the instrument as another.
    if (from_cp1252(to_cp1252(text)) != text)
        return QStringLiteral("'%1' holds characters the instrument cannot carry").arg(text);
    return {};
}

QString integer_problem(const QString& text, int lo, int hi) {
    bool ok = false;
    const int v = text.toInt(&ok);
    // Plainly written: "01" would be taken for 1 and overwrite it.
    static const QRegularExpression plain(QStringLiteral("^(0|-?[1-9][0-9]*)$"));
    // The pattern refuses what toInt accepts but spells differently. "01", "+1", "-0" and padded
    // texts all fail, so each number has one spelling and check_row can spot repeated ids by
    // comparing texts.
    if (!ok || !plain.match(text).hasMatch())
        return QStringLiteral("'%1' is not a plain whole number").arg(text);
    // The range is inclusive at both ends.
    if (v < lo || v > hi) return QStringLiteral("'%1' is out of range (%2 to %3)").arg(text).arg(lo).arg(hi);
    return {};
}

QString listed_problem(const QString& text, const QStringList& stored) {
    // An empty text is never a valid choice, even if the list stores an empty entry.
    if (!text.isEmpty() && stored.contains(text)) return {};
    // The message lists each stored choice once, in list order, leaving out empty entries.
    QStringList shown;
    for (const QString& s : stored)
        if (!s.isEmpty() && !shown.contains(s)) shown << s;
    return QStringLiteral("'%1' is not one of %2").arg(text, shown.join(QStringLiteral(", ")));
}

struct Checker {
    // The choice lists used by the listed checks, built once per Checker in its constructor.
    ValueLists lists;
    Identification unknown; // decimals unknown: a weight may have any

    Checker() { lists.build(QStringLiteral("07")); }

    // Problem with column c of a row of table t; empty when the value is good.
    QString problem(Table t, int c, const Value& value) const {
        const QString& name = table_columns(t)[c];
        if (!value) {
            // Only the columns an older layout may lack can be empty.
            const bool may_lack =
                (t == Table::Activity && c >= COL_Corr_Volo) || (t == Table::Parameters && c >= 17);
            return may_lack ? QString() : QStringLiteral("a value is needed");
        }
        const QString& v = *value;
        switch (t) {
        case Table::Activity:
            switch (c) {
            case COL_id:
                return integer_problem(v, 1, kMaxActivities);
            case COL_Name:
                return text_problem(v, kActivityNameLength, true);
            case COL_Activity:
                return listed_problem(v, lists.activity_type.stored);
            case COL_Preset:
            case COL_Fly:
            case COL_Tolerance:
                return weight_problem(v, unknown, name);
            case COL_out_h_state:
            case COL_out_s_state:
                return listed_problem(v, lists.output_logic.stored);
            case COL_Riaggancio:
                return listed_problem(v, lists.rehook.stored);
            case COL_out_high:
            case COL_out_slow:
            case COL_input:
            case COL_out_slow_2:
                return number_problem(v, name);
            default:
                // Every activity column not named above is checked as a tenths value.
                return tenths_problem(v, name);
            }
        case Table::Recipes:
            if (c == 0) return integer_problem(v, 1, kMaxRecipes);
            if (c == 1) return text_problem(v, kRecipeNameLength, true);
            if (c == 2) return integer_problem(v, 0, kMaxSteps);
            // Odd columns from 3 are Activity_k, step activity numbers from 0 to 255; even columns
            // from 4 are Setpoint_k weights. Steps past the step count are checked too.
            if (c % 2 == 1) return integer_problem(v, 0, 255);
            return weight_problem(v, unknown, name);
        case Table::Parameters: {
            if (c == 0)
                return v == QLatin1String("1") ? QString() : QStringLiteral("the parameter row has id 1");
            // Column c is parameter c, because the columns are id followed by the parameters in
            // order.
            const ParameterDef& def = parameter_def(c);
            switch (def.kind) {
            case ValueKind::Weight:
                return weight_problem(v, unknown, name);
            case ValueKind::Tenths:
                return tenths_problem(v, name);
            case ValueKind::Number:
                return number_problem(v, name);
            case ValueKind::Text:
                // Texts without a max_length of their own are limited to 24 characters and may be
                // empty.
                return text_problem(v, def.max_length > 0 ? def.max_length : 24, false);
            case ValueKind::Choice:
                switch (def.choices) {
                case ChoiceSource::ModoDos:
                    return listed_problem(v, lists.modo_dos.stored);
                case ChoiceSource::ModoCorr:
                    return listed_problem(v, lists.modo_corr.stored);
                case ChoiceSource::ModoTimer:
                    return listed_problem(v, lists.modo_timer.stored);
                case ChoiceSource::OnOff:
                    return listed_problem(v, lists.on_off.stored);
                default:
                    // Choices without a named list are plain numbers from 0 to 255.
                    return integer_problem(v, 0, 255);
                }
            }
            return {};
        }
        }
        return {};
    }
};

QString item_name(Table t, const Row& row) {
    // "?" when the id column is null, so messages still name something.
    const QString id = row.value(0).value_or(QStringLiteral("?"));
    return t == Table::Activity  ? QStringLiteral("activity ") + id
           : t == Table::Recipes ? QStringLiteral("recipe ") + id
                                 : QStringLiteral("parameters");
}

// Checks every value of a row and that no id comes twice; `where` names the file and line.
bool check_row(const Checker& checker, Table t, const Row& row, const QString& where, QSet<QString>& ids,
               QString* error) {
    // Columns are checked in order, and the first problem ends the row, so a row reports one
    // problem at a time.
    for (int c = 0; c < row.size(); ++c) {
        const QString p = checker.problem(t, c, row[c]);
        if (!p.isEmpty()) {
            *error = QStringLiteral("%1: %2, %3: %4").arg(where, item_name(t, row), table_columns(t)[c], p);
            return false;
        }
    }
    // Reached only after every column passed. Ids compare as texts, which integer_problem has
    // reduced to one spelling per number.
    const QString id = *row[0];
    if (ids.contains(id)) {
        *error = QStringLiteral("%1: %2 comes twice").arg(where, item_name(t, row));
        return false;
    }
    // ids is shared by all rows of one table, so a repeat in any later row is caught.
    ids.insert(id);
    return true;
}

// ---- CSV ---------------------------------------------------------------------------------

QString csv_field(const Value& v) {
    // parse_csv reads an empty spot back as NULL.
    if (!v) return {}; // NULL: nothing between the separators
    const QString& s = *v;
    // A value is written bare only when it is non-empty, has no comma, quote or line break, and
    // has no leading or trailing spaces; otherwise it is quoted, with inner quotes doubled. An
    // empty text therefore writes as "", which reads back as empty text rather than NULL, and " a"
    // keeps its space.
    if (!s.isEmpty() && !s.contains(u',') && !s.contains(u'"') && !s.contains(u'\n') && !s.contains(u'\r') &&
        s.trimmed() == s)
        return s;
    QString q = s;
    q.replace(u'"', QLatin1String("\"\""));
    return u'"' + q + u'"';
}

struct CsvRecord {
    int line;
    QVector<Value> fields;
};

// RFC 4180 records; an unquoted empty field is NULL, "" an empty text.
std::optional<QVector<CsvRecord>> parse_csv(const QString& text, const QString& file, QString* error) {
    QVector<CsvRecord> records;
    // The physical line where each record starts, counted through line breaks inside quoted
    // fields, for messages.
    int line = 1;
    int i = 0;
    const int n = int(text.size());
    // An empty text gives no records, and a final line break ends the last record without starting
    // another.
    while (i < n) {
        CsvRecord rec{line, {}};
        for (;;) {
            Value field;
            if (i < n && text[i] == u'"') {
                const int start_line = line;
                QString s;
                ++i;
                for (;;) {
                    if (i >= n) {
                        *error =
                            QStringLiteral("%1:%2: a quoted field is not closed").arg(file).arg(start_line);
                        return std::nullopt;
                    }
                    if (text[i] == u'"') {
                        // Two quotes in a row inside a quoted field stand for one quote character.
                        if (i + 1 < n && text[i + 1] == u'"') {
                            s += u'"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    // A line break inside quotes belongs to the value but still advances the line
                    // count, so later messages name the right line.
                    if (text[i] == u'\n') ++line;
                    s += text[i++];
                }
                // Only a comma, a line break or the end may follow the closing quote, so "ab"c is
                // refused.
                if (i < n && text[i] != u',' && text[i] != u'\n' && text[i] != u'\r') {
                    *error = QStringLiteral("%1:%2: text after a closing quote").arg(file).arg(line);
                    return std::nullopt;
                }
                field = s;
            } else {
                QString s;
                while (i < n && text[i] != u',' && text[i] != u'\n' && text[i] != u'\r') {
                    // A quote inside a bare field is refused rather than kept.
                    if (text[i] == u'"') {
                        *error =
                            QStringLiteral("%1:%2: a quote inside an unquoted field").arg(file).arg(line);
                        return std::nullopt;
                    }
                    s += text[i++];
                }
                // An empty bare field leaves field nullopt, which is how NULL arrives: a,,b reads
                // as "a", NULL, "b".
                if (!s.isEmpty()) field = s;
            }
            rec.fields.append(field);
            // A comma starts another field of the same record, so a trailing comma adds a final
            // NULL field.
            if (i < n && text[i] == u',') {
                ++i;
                continue;
            }
            // A record ends at \r\n, \n or a lone \r, and each ending advances line by one.
            if (i < n && text[i] == u'\r') ++i;
            if (i < n && text[i] == u'\n') ++i;
            ++line;
            break;
        }
        records.append(rec);
    }
    return records;
}

std::optional<ImportedTable> read_csv_table(const Checker& checker, Table t, const QString& path,
                                            QString* error) {
    const QString name = QDir::toNativeSeparators(path);
    QString why;
    // why carries the reader's reason; a general message stands in when it is empty.
    const std::optional<QByteArray> read = read_bounded_file(path, kImportFileLimit, &why);
    if (!read) {
        *error = QStringLiteral("%1: %2").arg(name, why.isEmpty() ? QStringLiteral("cannot be read") : why);
        return std::nullopt;
    }
    const QByteArray& bytes = *read;
    // Strict UTF-8: one invalid sequence refuses the whole file instead of replacing characters.
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        *error = QStringLiteral("%1: not UTF-8 text").arg(name);
        return std::nullopt;
    }
    // A leading byte-order mark is dropped before parsing, so the first header name can match.
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    const auto records = parse_csv(text, name, error);
    if (!records) return std::nullopt;
    const QStringList& columns = table_columns(t);
    if (records->isEmpty()) {
        *error = QStringLiteral("%1: no header row").arg(name);
        return std::nullopt;
    }
    QStringList header;
    for (const Value& v : records->first().fields)
        header << v.value_or(QString());
    // The header must equal the columns exactly, in order and letter case, because rows are taken
    // by position. A null header field becomes empty text and so never matches.
    if (header != columns) {
        *error = QStringLiteral("%1:1: the columns must be those of table %2: %3")
                     .arg(name, table_name(t), columns.join(u','));
        return std::nullopt;
    }
    ImportedTable table{t, {}};
    QSet<QString> ids;
    for (qsizetype r = 1; r < records->size(); ++r) {
        const CsvRecord& rec = (*records)[r];
        const QString where = QStringLiteral("%1:%2").arg(name).arg(rec.line);
        // Every row needs as many fields as the header; a blank line reads as a single NULL field
        // and is refused here.
        if (rec.fields.size() != columns.size()) {
            *error = QStringLiteral("%1: %2 fields where the header has %3")
                         .arg(where)
                         .arg(rec.fields.size())
                         .arg(columns.size());
            return std::nullopt;
        }
        if (!check_row(checker, t, rec.fields, where, ids, error)) return std::nullopt;
        // Rows keep file order; they are not sorted by id.
        table.rows.append(rec.fields);
    }
    return table;
}

// ---- JSON --------------------------------------------------------------------------------

std::optional<ImportedTable> read_json_table(const Checker& checker, Table t, const QJsonValue& value,
                                             const QString& file, QString* error) {
    const QString key = table_name(t);
    if (!value.isArray()) {
        *error = QStringLiteral("%1: \"%2\" must be an array of rows").arg(file, key);
        return std::nullopt;
    }
    const QStringList& columns = table_columns(t);
    ImportedTable table{t, {}};
    QSet<QString> ids;
    const QJsonArray rows = value.toArray();
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const QString where = QStringLiteral("%1: %2[%3]").arg(file, key).arg(r);
        if (!rows[r].isObject()) {
            *error = where + QStringLiteral(": a row must be an object");
            return std::nullopt;
        }
        const QJsonObject o = rows[r].toObject();
        // A key that is not a column is refused, so a misspelled column cannot be silently
        // dropped.
        for (const QString& k : o.keys())
            if (!columns.contains(k)) {
                *error = QStringLiteral("%1: table %2 has no column \"%3\"").arg(where, key, k);
                return std::nullopt;
            }
        Row row(columns.size());
        for (int c = 0; c < columns.size(); ++c) {
            // Every column must be present, and null is allowed there; the Checker then accepts or
            // refuses the NULL.
            if (!o.contains(columns[c])) {
                *error = QStringLiteral("%1: column \"%2\" is missing").arg(where, columns[c]);
                return std::nullopt;
            }
            const QJsonValue v = o.value(columns[c]);
            // Strings are taken as they are, numbers as their shortest text (5 becomes "5"), and
            // null stays NULL; booleans, arrays and objects are refused.
            if (v.isString()) row[c] = v.toString();
            // By its shortest text: 59.3 stays 59.3.
            else if (v.isDouble())
                row[c] = QString::number(v.toDouble(), 'f', QLocale::FloatingPointShortest);
            else if (!v.isNull()) {
                *error = QStringLiteral("%1: column \"%2\" must be a text, a number or null")
                             .arg(where, columns[c]);
                return std::nullopt;
            }
        }
        if (!check_row(checker, t, row, where, ids, error)) return std::nullopt;
        table.rows.append(row);
    }
    return table;
}

// The steps of imported recipes name activity 0 or one the imported activities hold.
bool steps_name_activities(const QVector<ImportedTable>& tables, const QString& name, QString* error) {
    // Finds the imported Activity and Recipes tables, if any; with no recipes there is nothing to
    // check.
    const ImportedTable* activities = nullptr;
    const ImportedTable* recipes = nullptr;
    for (const ImportedTable& t : tables) {
        if (t.table == Table::Activity) activities = &t;
        if (t.table == Table::Recipes) recipes = &t;
    }
    if (!recipes) return true;
    QSet<int> held;
    // held collects the imported activity ids, and a step may name one of these or 0.
    if (activities)
        for (const Row& row : activities->rows)
            held.insert(row.value(0).value_or(QString()).toInt());
    for (const Row& row : recipes->rows) {
        const int steps = row.value(2).value_or(QString()).toInt();
        // Activity_k sits at column 2k+1, so (c - 1) / 2 is k and only steps 1 to the step count
        // are checked; with 2 steps, columns 3 and 5 are looked at.
        for (int c = 3; c < row.size() && (c - 1) / 2 <= steps; c += 2) {
            // A null step activity counts as 0.
            const int activity = row[c] ? row[c]->toInt() : 0;
            // Without an Activity table the file being imported into keeps its own activities.
            if (activity == 0 || !activities || held.contains(activity)) continue;
            *error = QStringLiteral("%1: %2, %3: activity %4 is not among the activities imported")
                         .arg(name, item_name(Table::Recipes, row), table_columns(Table::Recipes)[c])
                         .arg(activity);
            return false;
        }
    }
    return true;
}

int line_of(const QByteArray& bytes, int offset) {
    // Newlines before the byte offset, plus one; an offset in the third line counts 2 newlines and
    // gives 3.
    return int(bytes.left(offset).count('\n')) + 1;
}

} // namespace

bool export_json(const QString& db, const QString& out, QString* error) {
    // The format name and version head the document, and read_import requires both.
    QJsonObject root{{QStringLiteral("format"), QLatin1String(kFormatName)},
                     {QStringLiteral("version"), kFormatVersion}};
    for (Table t : kTables) {
        // All three tables are exported whatever the file holds; a table the file lacks becomes an
        // empty array.
        const std::optional<TableRows> rows = read_table(db, t, error);
        if (!rows) return false;
        QJsonArray list;
        const QStringList& columns = table_columns(t);
        for (const Row& row : rows->rows) {
            QJsonObject o;
            // NULL becomes JSON null, and every other value its stored text as a JSON string.
            for (int c = 0; c < columns.size(); ++c)
                o.insert(columns[c], row[c] ? QJsonValue(*row[c]) : QJsonValue());
            list.append(o);
        }
        // Rows come out in id order, since TableRows keeps them in a map keyed by id.
        root.insert(table_name(t), list);
    }
    const QByteArray json = QJsonDocument(root).toJson(QJsonDocument::Indented);
    if (out.isEmpty()) {
        // An empty out path means standard output, and a short write there fails the export.
        if (write_stdout(json)) return true;
        *error = QStringLiteral("standard output could not be written whole (disk full or pipe closed)");
        return false;
    }
    return write_whole_file(out, json, error);
}

bool export_csv(const QString& db, const QString& out, QString* error) {
    // mkpath also succeeds when the folder already exists; the three CSV files inside it are then
    // written whole.
    if (!QDir().mkpath(out)) {
        *error = QStringLiteral("%1: cannot create the folder").arg(QDir::toNativeSeparators(out));
        return false;
    }
    for (Table t : kTables) {
        const std::optional<TableRows> rows = read_table(db, t, error);
        if (!rows) return false;
        // Each file starts with the header line that read_csv_table requires; a table the file
        // lacks gives a header-only file.
        QString text = table_columns(t).join(u',') + u'\n';
        for (const Row& row : rows->rows) {
            QStringList fields;
            for (const Value& v : row)
                fields << csv_field(v);
            text += fields.join(u',') + u'\n';
        }
        // Tables are written one by one, so a failure on a later table leaves the earlier files
        // written.
        if (!write_whole_file(QDir(out).filePath(csv_name(t)), text.toUtf8(), error)) return false;
    }
    return true;
}

// A folder is read as CSV files; anything else is read as one JSON document.
std::optional<QVector<ImportedTable>> read_import(const QString& from, QString* error) {
    const Checker checker;
    const QFileInfo info(from);
    const QString name = QDir::toNativeSeparators(from);
    QVector<ImportedTable> tables;
    if (info.isDir()) {
        for (Table t : kTables) {
            const QString path = QDir(from).filePath(csv_name(t));
            // Absent CSV files are skipped, so a folder may hold one or two tables, but at least
            // one must be there.
            if (!QFileInfo::exists(path)) continue;
            auto table = read_csv_table(checker, t, path, error);
            if (!table) return std::nullopt;
            tables.append(*table);
        }
        if (tables.isEmpty()) {
            *error =
                QStringLiteral("%1: none of Activity.csv, Recipes.csv, Parameters.csv is there").arg(name);
            return std::nullopt;
        }
        if (!steps_name_activities(tables, name, error)) return std::nullopt;
        return tables;
    }
    // A pipe, a device or a huge file is refused before anything is read from it.
    QString why;
    const std::optional<QByteArray> read = read_bounded_file(from, kImportFileLimit, &why);
    // When the path does not exist, the message says so in place of the reader's reason.
    if (!read) {
        *error = QStringLiteral("%1: %2").arg(name, info.exists() ? why : QStringLiteral("no such file"));
        return std::nullopt;
    }
    const QByteArray& bytes = *read;
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parse);
    // The parse offset counts bytes, and line_of turns it into a line for the message.
    if (parse.error != QJsonParseError::NoError) {
        *error = QStringLiteral("%1:%2: not valid JSON (%3)")
                     .arg(name)
                     .arg(line_of(bytes, parse.offset))
                     .arg(parse.errorString());
        return std::nullopt;
    }
    const QJsonObject root = doc.object();
    // doc.object() of a document that is not an object is empty, so isObject is checked as well.
    if (!doc.isObject() || root.value(QStringLiteral("format")).toString() != QLatin1String(kFormatName)) {
        *error = QStringLiteral("%1: not a Mixora data set (\"format\": \"%2\" is missing)")
                     .arg(name, QLatin1String(kFormatName));
        return std::nullopt;
    }
    // A missing or non-numeric version reads as 0 and is refused like any unknown version.
    if (root.value(QStringLiteral("version")).toInt() != kFormatVersion) {
        *error = QStringLiteral("%1: version %2 of the layout is not known")
                     .arg(name)
                     .arg(root.value(QStringLiteral("version")).toInt());
        return std::nullopt;
    }
    // Every top-level key must be format, version or a table name, so a misspelled table is
    // refused instead of ignored.
    for (const QString& key : root.keys()) {
        const bool known = key == QLatin1String("format") || key == QLatin1String("version") ||
                           std::any_of(std::begin(kTables), std::end(kTables),
                                       [&](Table t) { return table_name(t) == key; });
        if (!known) {
            *error = QStringLiteral("%1: \"%2\" is not a table of a data set").arg(name, key);
            return std::nullopt;
        }
    }
    for (Table t : kTables) {
        // A table absent from the document is left out of the import, so write_import leaves its
        // rows in the target file alone.
        if (!root.contains(table_name(t))) continue;
        auto table = read_json_table(checker, t, root.value(table_name(t)), name, error);
        if (!table) return std::nullopt;
        tables.append(*table);
    }
    if (tables.isEmpty()) {
        *error = QStringLiteral("%1: none of the tables Activity, Recipes, Parameters is there").arg(name);
        return std::nullopt;
    }
    if (!steps_name_activities(tables, name, error)) return std::nullopt;
    return tables;
}

// Lists at most limit problems, as "item, column: problem" lines, over the chosen kinds of an
// existing file, going on after each problem instead of stopping as the import checks do.
std::optional<QStringList> file_value_problems(const QString& path, const Kinds& kinds, QString* error,
                                               int limit) {
    const Checker checker;
    QStringList problems;
    int activities = 0;
    for (Table t : kTables) {
        const bool wanted = (t == Table::Activity && kinds.activities) ||
                            (t == Table::Recipes && kinds.recipes) ||
                            (t == Table::Parameters && kinds.parameters);
        // The activities are counted for the steps even when only the recipes go.
        if (!wanted && !(t == Table::Activity && kinds.recipes)) continue;
        const std::optional<TableRows> rows = read_table(path, t, error);
        if (!rows) return std::nullopt;
        // activities is the highest activity id in the file, the last key of the id-ordered map,
        // or 0 when there are none.
        if (t == Table::Activity) activities = rows->rows.isEmpty() ? 0 : int(rows->rows.lastKey());
        if (!wanted) continue;
        for (const Row& row : rows->rows) {
            // The limit is checked per column, so once it is reached no lines are added, though
            // the remaining rows are still walked.
            for (int c = 0; c < row.size() && problems.size() < limit; ++c) {
                QString p = checker.problem(t, c, row[c]);
                // A step within the step count whose activity passed the 0-255 check must also not
                // exceed the highest activity id; with activities up to 12, a step naming 15 gives
                // "activity 15 does not exist (0 to 12)".
                if (p.isEmpty() && t == Table::Recipes && c >= 3 && c % 2 == 1 && row[c] &&
                    (c - 1) / 2 <= row.value(2).value_or(QString()).toInt() && row[c]->toInt() > activities)
                    p = QStringLiteral("activity %1 does not exist (0 to %2)").arg(*row[c]).arg(activities);
                if (!p.isEmpty())
                    problems << QStringLiteral("%1, %2: %3").arg(item_name(t, row), table_columns(t)[c], p);
            }
        }
    }
    // An empty list means every checked value passed.
    return problems;
}

bool write_import(Database& database, const QString& db, const QVector<ImportedTable>& tables,
                  QString* error) {
    const bool created = !QFileInfo::exists(db);
    if (!created && QFileInfo(db).size() > 0) migrate_data_set(database, db);
    bool ok = false;
    QString failed;
    {
        WholeSave save(database, db);
        // All three tables are created first, so a new file gets every table even when only one is
        // imported.
        ok = save.started() && save.row([](Connection& c) { return c.exec(create_activity_statement()); }) &&
             save.row([](Connection& c) { return c.exec(create_recipe_statement()); }) &&
             save.row([](Connection& c) { return c.exec(create_parameter_statement()); });
        for (const ImportedTable& table : tables) {
            const QString name = table_name(table.table);
            const int width = int(table_columns(table.table).size());
            // Each imported table first loses all its rows and then receives the imported ones, so
            // afterwards it holds exactly those rows; tables not imported keep theirs.
            ok = ok &&
                 save.row([&](Connection& c) { return c.exec(QStringLiteral("DELETE FROM %1;").arg(name)); });
            QStringList marks(width, QStringLiteral("?"));
            // One placeholder per column; values are matched by the column order of table_columns.
            const QString sql = QStringLiteral("REPLACE INTO %1 VALUES (%2);").arg(name, marks.join(u','));
            for (const Row& row : table.rows) {
                // After a failure the remaining rows are skipped, and the following tables' DELETE
                // is skipped too because ok is already false.
                if (!ok) break;
                // Bound, not spliced: every text reaches the file as it is.
                ok = save.row([&](Connection& c) {
                    Statement s;
                    if (!c.prepare(sql, s)) return false;
                    for (int i = 0; i < width; ++i) {
                        // value() past the row's end gives nullopt, which is bound as NULL.
                        const Value& v = row.value(i);
                        if (v) {
                            const QByteArray utf8 = v->toUtf8();
                            // SQLITE_TRANSIENT makes the engine take its own copy of the text,
                            // since utf8 goes out of scope at the end of this iteration.
                            sqlite3_bind_text(s.get(), i + 1, utf8.constData(), int(utf8.size()),
                                              SQLITE_TRANSIENT);
                        } else {
                            sqlite3_bind_null(s.get(), i + 1);
                        }
                    }
                    // The statement is prepared again for each row, and only SQLITE_DONE counts as
                    // written.
                    return sqlite3_step(s.get()) == SQLITE_DONE;
                });
                if (!ok)
                    failed = QStringLiteral("%1 could not be written: %2")
                                 .arg(item_name(table.table, row), save.engine_message());
            }
        }
        if (ok) {
            ok = save.commit();
            if (!ok) failed = QStringLiteral("the changes could not be committed");
        } else if (failed.isEmpty()) {
            // A failure before any row, while starting the save or creating the tables, takes the
            // engine's message.
            failed = save.engine_message();
        }
    }
    if (!ok) {
        // Only a file this call created is removed; an existing file is kept.
        if (created) QFile::remove(db);
        *error = QStringLiteral("%1: nothing written, %2").arg(QDir::toNativeSeparators(db), failed);
    }
    return ok;
}

} // namespace mixora::cli
