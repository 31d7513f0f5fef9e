#include "instrument_session.h"

#include "parameter_pages.h"
#include "terminal_front.h"

#include <QFileInfo>
#include <QSocketNotifier>
#include <atomic>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace mixora::cli {
namespace {

int signal_pipe[2] = {-1, -1};
std::atomic<bool> interrupt_seen{false};

void on_interrupt(int) {
    interrupt_seen = true;
    // A second Ctrl-C ends the program at once.
    std::signal(SIGINT, SIG_DFL);
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signal_pipe[1], &byte, 1);
}

} // namespace

InstrumentSession::InstrumentSession(Workspace& ws, Database& db, TerminalFront& front)
    : ws_(ws), db_(db), front_(front), link_(ws, front) {
    // As the window does at a first identification: the input lists of this instrument, and the
    // parameters loaded again with them.
    link_.set_refill_input_lists([this] { refill_input_lists(db_, ws_); });
}

InstrumentSession::~InstrumentSession() { link_.shutdown(); }

bool InstrumentSession::connect(const QString& port, QString* error) {
    port_ = port;
    link_.set_porta(port);
    // The link's own message ("... non disponibile") says less than the port's reason.
    front_.hold_messages(true);
    const bool opened = link_.impostacom();
    front_.hold_messages(false);
    if (!opened) {
        *error = QStringLiteral("cannot open port %1: %2")
                     .arg(port, link_.modbus().port_error().isEmpty() ? QStringLiteral("not available")
                                                                      : link_.modbus().port_error());
        return false;
    }
    link_.modbus().start_thread();
    const ProbeResult probed = link_.probe();
    if (!probed.ok()) {
        *error = interrupted() ? QStringLiteral("interrupted")
                               : QStringLiteral("no instrument answers on %1 (%2)").arg(port, describe(probed));
        return false;
    }
    ws_.lists.rebuild_input_functions();
    refill_input_lists(db_, ws_);
    ws_.lists.rebuild_activity_types(ws_.ident.variant);
    ws_.apply_generation();
    transfers_ = std::make_unique<Transfers>(db_, ws_, link_, front_);
    return true;
}

QString InstrumentSession::description() const {
    return QStringLiteral("QZR4850%1 on %2").arg(ws_.ident.title_suffix().mid(QStringLiteral(" - QZR4850").size()), port_);
}

void InstrumentSession::catch_interrupt() {
    if (signal_pipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM, 0, signal_pipe) != 0) return;
    auto* notifier = new QSocketNotifier(signal_pipe[0], QSocketNotifier::Read, &link_);
    QObject::connect(notifier, &QSocketNotifier::activated, &link_, [this] {
        char byte;
        [[maybe_unused]] const auto got = ::read(signal_pipe[0], &byte, 1);
        stop_after_transaction();
    });
    std::signal(SIGINT, on_interrupt);
    std::signal(SIGTERM, on_interrupt);
}

bool InstrumentSession::interrupted() { return interrupt_seen; }

void InstrumentSession::stop_after_transaction() {
    ModbusLink& m = link_.modbus();
    if (!m.in_transaction()) {
        m.shutdown();
        return;
    }
    // The request on the line gets its answer; everything after it ends at once.
    QObject::connect(&m, &ModbusLink::transaction_ended, &m, [&m] { m.shutdown(); }, Qt::SingleShotConnection);
}

QString generation_text(const Identification& ident) {
    const Generation g = ident.generation();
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
