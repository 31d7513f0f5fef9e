#pragma once
// One instrument on one port for the length of a command: the link with its supervision thread
// (no link check, no reconnection timer: a command either finishes or fails), identification, and
// the program's transfers over it. Ctrl-C lets the transaction on the line end, then stops.

#include "database.h"
#include "instrument_link.h"
#include "transfers.h"
#include "workspace.h"

#include <QString>
#include <memory>

namespace mixora::cli {

class TerminalFront;

class InstrumentSession {
public:
    InstrumentSession(Workspace& ws, Database& db, TerminalFront& front);
    ~InstrumentSession();

    // Opens `port` and identifies the instrument; false with `error` set (one line).
    bool connect(const QString& port, QString* error);

    Transfers& transfers() { return *transfers_; }
    InstrumentLink& link() { return link_; }
    // "QZR4850 Pr.07 Rel.2.0 on /dev/pts/3"
    QString description() const;

    // Installs the Ctrl-C handler; once it fired, interrupted() is true and every later
    // transaction ends at once.
    void catch_interrupt();
    static bool interrupted();

private:
    void stop_after_transaction();

    Workspace& ws_;
    Database& db_;
    TerminalFront& front_;
    InstrumentLink link_;
    std::unique_ptr<Transfers> transfers_;
    QString port_;
};

// Generation in words: "long activities (26 registers), parameters of 23 registers, codes".
QString generation_text(const Identification& ident);

} // namespace mixora::cli
