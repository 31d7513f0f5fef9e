/*
 * Holds one instrument connection for a command. The constructor builds a Session over the
 * workspace and attaches the terminal front. connect opens the port, starts the Modbus thread,
 * probes the instrument and then rebuilds the workspace lists and generation from what was
 * identified, and the destructor shuts the link down. Interrupts use a socket pair: the signal
 * handler only sets a flag and writes one byte. A notifier owned by the link reads that byte and
 * shuts the Modbus link down, after the transaction in progress if there is one. generation_text
 * puts the identified generation into words.
 */
#include "instrument_session.h"

#include "parameter_pages.h"
#include "run_report.h"
#include "terminal_front.h"

#include <QFileInfo>
#include <QSocketNotifier>
#include <atomic>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace mixora::cli {
namespace {

// Both ends stay -1 until catch_interrupt makes the pair; the test on the read end keeps a later
// call from making another pair.
int signal_pipe[2] = {-1, -1};
// Atomic so that the store made in the handler is seen by interrupted() in normal code.
std::atomic<bool> interrupt_seen{false};

// Only a flag store, a signal reset and a write() happen here, all usable inside a signal handler;
// the Qt work waits for the notifier's slot.
void on_interrupt(int) {
    interrupt_seen = true;
    // A second Ctrl-C ends the program at once.
    std::signal(SIGINT, SIG_DFL);
    const char byte = 1;
    // The result is ignored; the flag set above already records the interrupt.
    [[maybe_unused]] const auto written = ::write(signal_pipe[1], &byte, 1);
}

} // namespace

InstrumentSession::InstrumentSession(Workspace& ws, TerminalFront& front) : ws_(ws), session_(ws) {
    session_.attach(front);
}

// The link is shut down when the session goes, whether or not connect succeeded.
InstrumentSession::~InstrumentSession() { session_.link.shutdown(); }

bool InstrumentSession::connect(const QString& port, QString* error) {
    port_ = port;
    InstrumentLink& link = session_.link;
    link.set_porta(port);
    // On failure the message carries the Modbus port error, or "not available" when that error is
    // empty.
    if (!link.impostacom()) {
        *error = QStringLiteral("cannot open port %1: %2")
                     .arg(port, link.modbus().port_error().isEmpty() ? QStringLiteral("not available")
                                                                     : link.modbus().port_error());
        return false;
    }
    // The thread is started only once the port is open, and before the probe.
    link.modbus().start_thread();
    const ProbeResult probed = link.probe();
    if (!probed.ok()) {
        *error = interrupted() ? QStringLiteral("interrupted")
                               : QStringLiteral("no instrument answers on %1 (%2)").arg(port, describe(probed));
        return false;
    }
    // These steps run only after a good probe and in this order: input functions, input lists from
    // the session's database, activity types for the identified variant, then the generation. The
    // instrument name is then stored for the run report.
    ws_.lists.rebuild_input_functions();
    refill_input_lists(session_.db, ws_);
    ws_.lists.rebuild_activity_types(ws_.ident.variant);
    ws_.apply_generation();
    run_report().instrument = instrument();
    return true;
}

QString InstrumentSession::instrument() const {
    // Cuts as many characters as " - QZR4850" has (10) from the front of the title suffix and puts
    // "QZR4850" before the rest. For example, " - QZR4850 Pr.07 Rel.2.0" becomes "QZR4850 Pr.07
    // Rel.2.0".
    return QStringLiteral("QZR4850") + ws_.ident.title_suffix().mid(QStringLiteral(" - QZR4850").size());
}

QString InstrumentSession::description() const { return QStringLiteral("%1 on %2").arg(instrument(), port_); }

void InstrumentSession::catch_interrupt() {
    // If the pair cannot be made, no handler is installed and Ctrl-C keeps its default effect of
    // ending the program at once.
    if (signal_pipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM, 0, signal_pipe) != 0) return;
    // The notifier is a child of the link, so it is deleted with the link and its slot runs in the
    // link's event loop.
    auto* notifier = new QSocketNotifier(signal_pipe[0], QSocketNotifier::Read, &session_.link);
    QObject::connect(notifier, &QSocketNotifier::activated, &session_.link, [this] {
        char byte;
        // One byte is drained for each signal the handler reported.
        [[maybe_unused]] const auto got = ::read(signal_pipe[0], &byte, 1);
        stop_after_transaction();
    });
    std::signal(SIGINT, on_interrupt);
    std::signal(SIGTERM, on_interrupt);
}

bool InstrumentSession::interrupted() { return interrupt_seen; }

// With nothing on the line the link shuts at once; otherwise a single-shot connection shuts it
// when transaction_ended fires.
void InstrumentSession::stop_after_transaction() {
    ModbusLink& m = session_.link.modbus();
    if (!m.in_transaction()) {
        m.shutdown();
        return;
    }
    // The request on the line gets its answer; everything after it ends at once.
    QObject::connect(&m, &ModbusLink::transaction_ended, &m, [&m] { m.shutdown(); }, Qt::SingleShotConnection);
}

QString generation_text(const Identification& ident) {
    const Generation g = ident.generation();
    // Thresholds on the read register count: 27 or more is "long", 26 is "medium", fewer is
    // "short".
    const QString layout = g.activity_read_registers >= 27   ? QStringLiteral("long")
                           : g.activity_read_registers >= 26 ? QStringLiteral("medium")
                                                             : QStringLiteral("short");
    return QStringLiteral("%1 activity layout (%2 registers), parameter block of %3 registers, %4")
        .arg(layout)
        .arg(g.activity_write_registers)
        .arg(g.parameter_registers)
        .arg(g.codes_shown ? QStringLiteral("headers and codes") : QStringLiteral("no headers or codes"));
}

} // namespace mixora::cli
