#pragma once
// What differs between a data-set file and what the instrument holds (read into a second file),
// item by item and field by field. Fields the instrument's generation does not carry are not
// compared: the instrument cannot hold them.

#include "data_set_file.h"
#include "options.h"

#include <QJsonObject>
#include <QString>
#include <QVector>

namespace mixora {
struct Identification;
}

namespace mixora::cli {

struct Difference {
    QString kind;       // "activity", "recipe", "parameters"
    qint64 item = 0;
    QString field;      // empty: the whole item is on one side only
    Value file;         // nullopt: absent
    Value instrument;
    // The value as the instrument holds it, where its list has no name for it.
    std::optional<int> file_raw, instrument_raw;
};

struct DiffResult {
    QVector<Difference> differences;
    int activities = 0, recipes = 0, parameters = 0;
};

// Compares the chosen kinds of `file` with `instrument`; nullopt with `error` set when a file
// cannot be read.
std::optional<DiffResult> diff_data_sets(const QString& file, const QString& instrument, const Kinds& kinds,
                                         const Identification& ident, QString* error);

// One line per difference and a summary.
QString diff_text(const DiffResult& result);
QJsonObject diff_json(const DiffResult& result);

} // namespace mixora::cli
