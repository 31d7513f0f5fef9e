#pragma once
// The data-set file as the command-line tool meets it: checked before anything starts, its tables
// read raw (the text the engine gives back for every value), and a working copy saved into it in
// one transaction with the program's own statements, all rows or none.

#include "options.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

namespace mixora {
class Database;
class Workspace;
}

namespace mixora::cli {

enum class Table { Activity, Recipes, Parameters };
constexpr Table kTables[] = {Table::Activity, Table::Recipes, Table::Parameters};

QString table_name(Table t);
// The columns of the table as the program creates it, in position order.
const QStringList& table_columns(Table t);

enum class Use { Read, Write };

// Why `path` cannot be used as a data-set file (one line), or nullopt when it can. A file that
// does not exist is fine for Use::Write when `may_create`; an empty file is a new data set.
std::optional<QString> data_set_problem(const QString& path, Use use, bool may_create);

// One value as the file gives it back; nullopt for NULL or a column an older layout lacks.
using Value = std::optional<QString>;
using Row = QVector<Value>; // by position, as many as table_columns()

struct TableRows {
    bool present = false;      // the file has the table
    QMap<qint64, Row> rows;    // by id
};

// The table's rows; nullopt with `error` set when the file cannot be read.
std::optional<TableRows> read_table(const QString& path, Table t, QString* error);

// The values the file keeps as the instrument holds them (table RawValues): register value and
// the text its column held at the save, by raw_key(). Empty when the file has none.
struct KeptRaw {
    int value = 0;
    QString shown;
};
QString raw_key(Table t, qint64 item, const QString& field);
std::optional<QMap<QString, KeptRaw>> read_raw_values(const QString& path, QString* error);

// Saves the chosen kinds of `ws` into `path`: the tables created when missing, each kind's rows
// replaced and the rows beyond the working copy deleted, in one transaction. False with `error`
// set when anything failed; the file is then as it was (and not created).
bool save_data_set(Database& db, const Workspace& ws, const Kinds& kinds, const QString& path, QString* error);

// A copy of `path` in `folder` for a load to work on (older layouts are brought up to date in the
// copy, never in the file itself). The file's pages are checked first: nullopt with `error` set
// when it is damaged or cannot be read.
std::optional<QString> snapshot_data_set(const QString& path, const QString& folder, QString* error);

// Brings an older layout of `path` up to date, as opening it in the program does.
void migrate_data_set(Database& db, const QString& path);

} // namespace mixora::cli
