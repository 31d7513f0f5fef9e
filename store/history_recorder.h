#pragma once
// Every save records its changes the same way, whoever saves: inside the save's transaction, a
// row of a data-set table is taken as it stood the first time a statement of the save deletes,
// updates or replaces it (temporary triggers on the save's own connection, which leave the file
// as it is), and before the save commits each such row is compared field by field with what it
// holds then; one history entry is appended for each field that differs. A table the file lacked
// when the save began is new in all its rows. Callers only say where the changes come from
// (HistoryContext::source).

#include "history.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QVector>

namespace mixora {

class Connection;

class HistoryRecorder {
public:
    // Starts watching the tables on `c`, inside the save's transaction.
    HistoryRecorder(HistoryContext& context, Connection& c, const QString& filename);
    ~HistoryRecorder();
    HistoryRecorder(const HistoryRecorder&) = delete;
    HistoryRecorder& operator=(const HistoryRecorder&) = delete;
    // Appends one entry per changed field, in a savepoint of its own. A history that cannot take
    // them (a damaged table) is kept in the context for the caller to tell once; the save goes on.
    void record(Connection& c);
    int recorded() const { return recorded_; }

    // Rows of one table: its columns and, by id, each row's values packed into one array.
    struct Snapshot {
        bool present = false;
        QStringList columns;
        QHash<QByteArray, QByteArray> rows;
    };

    // Called by the triggers: row `id` of table `t` as it stands before a statement changes it.
    void touched(int t, const QByteArray& id, const QByteArray* packed_row);

private:
    void stop_watching();

    HistoryContext& context_;
    Connection& connection_;
    QString filename_;
    bool active_ = false;
    bool watching_ = false;
    QVector<Snapshot> before_;          // the rows touched, as they stood
    QVector<QSet<QByteArray>> touched_; // ids touched, by table
    int recorded_ = 0;
};

// The entries of the changes from `before` to `after` of data-set table `table`, stamped like
// `stamp`, in the order of ids and columns.
QVector<HistoryEntry> changed_fields(const char* table, const HistoryRecorder::Snapshot& before,
                                     const HistoryRecorder::Snapshot& after, const HistoryEntry& stamp);

} // namespace mixora
