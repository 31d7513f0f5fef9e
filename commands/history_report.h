#pragma once
// The change history as people look at it: chosen by item, field, user and date, and given as
// lines of text, JSON or CSV. The window and mixora-cli show the same entries the same way.

#include "history.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QVector>

namespace mixora {

struct HistoryFilter {
    QString item;    // "activity:N", "recipe:N", "parameters"; empty for every item
    QString field;   // empty for every field
    QString user;    // empty for every user
    QDateTime since; // invalid: no bound
    QDateTime until;
};

// Why `item` is no item a filter understands; empty when it is one.
QString history_item_problem(const QString& item);
// The filter text of an entry's item ("activity:3", "recipe:12", "parameters").
QString history_item_key(const HistoryEntry& e);
bool history_matches(const HistoryEntry& e, const HistoryFilter& f);
QVector<HistoryEntry> history_filtered(const QVector<HistoryEntry>& entries, const HistoryFilter& f);

// The entry's time as it was on the clock of the one who made it: "2026-12-13 06:10:00 +01:00".
QString history_local_time(const HistoryEntry& e);
// A change: `"9.99" → "3.79"`; a write: where it went and how it ended.
QString history_what(const HistoryEntry& e);
// One line of text per entry.
QString history_line(const HistoryEntry& e);
QString chain_text(const ChainCheck& check, int entries);

QJsonObject history_json(const QVector<HistoryEntry>& entries, const ChainCheck& check);
QByteArray history_csv(const QVector<HistoryEntry>& entries);

} // namespace mixora
