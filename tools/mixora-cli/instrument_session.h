#pragma once
// One instrument on one port for the length of a command: the program's Session (data set, link,
// transfers) shown on a terminal, with the supervision thread but no link check and no
// reconnection timer: a command either finishes or fails. Ctrl-C lets the transaction on the line
// end, then stops.

#include "session.h"
#include "workspace.h"

#include <QString>
#include <memory>

namespace mixora::cli {

class TerminalFront;

class InstrumentSession {
public:
    InstrumentSession(Workspace& ws, TerminalFront& front);
    ~InstrumentSession();

    // Opens `port` and identifies the instrument; false with `error` set (one line).
    bool connect(const QString& port, QString* error);

    Transfers& transfers() { return session_.transfers; }
    InstrumentLink& link() { return session_.link; }
    Database& db() { return session_.db; }
    // "QZR4850 Pr.07 Rel.2.0 on /dev/pts/3"
    QString description() const;
    // "QZR4850 Pr.07 Rel.2.0"
    QString instrument() const;

    // Installs the Ctrl-C handler; once it fired, interrupted() is true and every later
    // transaction ends at once.
    void catch_interrupt();
    static bool interrupted();

private:
    void stop_after_transaction();

    Workspace& ws_;
    Session session_;
    QString port_;
};

// Generation in words: "long activities (26 registers), parameters of 23 registers, codes".
QString generation_text(const Identification& ident);

} // namespace mixora::cli
