#pragma once
// Every save records its changes the same way, whoever saves: what the data-set tables hold is
// taken when the save's transaction begins and compared field by field with what they hold before
// it commits, and one history entry is appended for each field that differs. Callers only say
// where the changes come from (HistoryContext::source).

#include "history.h"

#include <QByteArray>
#include <QHash>
#include <QStringList>
#include <QVector>

namespace mixora {

class Connection;

class HistoryRecorder {
public:
    // What the tables hold now, read on `c` inside the save's transaction.
    HistoryRecorder(HistoryContext& context, Connection& c, const QString& filename);
    // Appends one entry per changed field, in a savepoint of its own. A history that cannot take
    // them (a damaged table) is kept in the context for the caller to tell once; the save goes on.
    void record(Connection& c);
    int recorded() const { return recorded_; }

    // One table as it stood: its columns and, by id, each row's values packed into one array.
    struct Snapshot {
        bool present = false;
        QStringList columns;
        QHash<QByteArray, QByteArray> rows;
    };

private:
    HistoryContext& context_;
    QString filename_;
    bool active_ = false;
    QVector<Snapshot> before_;
    int recorded_ = 0;
};

// The entries of the changes from `before` to `after` of data-set table `table`, stamped like
// `stamp`, in the order of ids and columns.
QVector<HistoryEntry> changed_fields(const char* table, const HistoryRecorder::Snapshot& before,
                                     const HistoryRecorder::Snapshot& after, const HistoryEntry& stamp);

} // namespace mixora
