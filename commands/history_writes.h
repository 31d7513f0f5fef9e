#pragma once
// Writes to the instrument in the history of the data set they came from: one entry per write
// of a page or an item, with the instrument and how the write ended.

#include <QString>

namespace mixora {

class Database;
class Front;
class Transfers;
struct Identification;

// "port /dev/ttyUSB0, variant 07, release 2.0, generation: activity block 25, parameter block 23, codes"
QString instrument_description(const QString& port, const Identification& ident);

// Appends the entry to `filename`'s history; false when the history could not take it (kept in
// db.history for the caller to tell once).
bool record_instrument_write(Database& db, const QString& filename, const QString& instrument,
                             const QString& what, const QString& result);

// The window's write of `what` ("activities", "recipe 4") through `t` has ended: recorded in the
// current data set's history; damage found there is told once.
void note_instrument_write(Transfers& t, const QString& what, bool ok);

// The damage a save or write found in a history, told once per file through `front` and the log.
void tell_history_problem(Database& db, Front& front);

} // namespace mixora
