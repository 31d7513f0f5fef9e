#pragma once
// JSON and CSV forms of a data-set file, for other tools and for hand edits. Both carry the rows
// of the three tables with the columns of the data-set tables, every value as the text the file
// gives back for it (NULL kept apart from an empty text), so that export then import gives rows
// equal to the original's. An import is checked whole before anything is written: values the
// program or the instrument could not carry are refused with the place they were found.

#include "data_set_file.h"

#include <QString>
#include <QVector>
#include <optional>

namespace mixora {
class Database;
}

namespace mixora::cli {

// Data-set file -> JSON text; to standard output when `out` is empty.
bool export_json(const QString& db, const QString& out, QString* error);
// Data-set file -> Activity.csv, Recipes.csv and Parameters.csv in the folder `out`.
bool export_csv(const QString& db, const QString& out, QString* error);

// A value kept as the instrument holds it (table RawValues), beside row `item` of its table.
struct RawRow {
    qint64 item = 0;
    QString field;
    int value = 0;
    QString shown;
};

struct ImportedTable {
    Table table;
    QVector<Row> rows;
    QVector<RawRow> raw; // the table's raw values ("RawValues" in JSON, RawValues.csv)
};

// A JSON file or a folder of CSV files, read and checked; nullopt with `error` naming the file,
// the line or row, the item and the field.
std::optional<QVector<ImportedTable>> read_import(const QString& from, QString* error);

// Every value of the chosen kinds' rows in the data-set file `path`, checked as an import checks
// it, and every recipe step against the activities the file holds: one line per problem (at most
// `limit`). nullopt with `error` set when the file cannot be read.
std::optional<QStringList> file_value_problems(const QString& path, const Kinds& kinds, QString* error, int limit = 50);

// Replaces each imported table's rows in `db` (created when missing) in one transaction.
bool write_import(Database& database, const QString& db, const QVector<ImportedTable>& tables, QString* error);

} // namespace mixora::cli
