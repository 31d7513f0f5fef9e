#pragma once
// One instrument on one port: the port menu, opening the port, identifying the instrument, the
// link check, the recovery after a loss and the look at the port list, over a ModbusLink. It tells
// nobody anything itself: it reports what happened as signals (opened, open failed, identified,
// not identified, state changed, retrying) and returns results; commands/ decides what the user
// sees and what the window shows.
//
// Wiring (commands/InstrumentController does it for the window and the command line):
//   ports_changed -> rebuild the "Porta" menu from ports(); checked_port_changed -> check that item;
//   identified -> lists, generation and title; not_identified -> the plain title;
//   state_changed -> the read and write buttons; open_failed -> the one message of a port that
//   cannot be opened; repeating -> the busy pointer.
// Transfers hold an InstrumentLink::Operation while they run and stop the link check around a page.

#include "link_timing.h"
#include "modbus.h"
#include "ports.h"
#include "register_map.h"

#include <QObject>
#include <QSet>
#include <QTimer>
#include <functional>

namespace mixora {

struct Identification;

// Why a probe found no instrument.
struct ProbeResult {
    enum class Failure {
        None,      // identified: variant, release and decimals are known
        NoPort,    // no port chosen, or the port is not open
        Busy,      // another transaction or operation was in progress
        Stopped,   // the program is closing
        NoAnswer,  // `transaction` says how the identification or the decimals read ended
    };
    Failure failure = Failure::None;
    TransactionResult transaction;
    bool ok() const { return failure == Failure::None; }
};
// For the event log and the command line: "no reply after 4 attempts at register 9500", ...
QString describe(const ProbeResult& result);

class InstrumentLink : public QObject {
    Q_OBJECT
public:
    explicit InstrumentLink(Identification& ident, const LinkTiming& timing = {}, QObject* parent = nullptr);
    ~InstrumentLink() override;

    // The "Porta" menu.
    void cercacom();                        // rebuild from the ports present; nothing checked
    QStringList ports() const { return menu_; } // captions in menu order, "NO" last
    QString checked_port() const { return checked_; }
    // loadfile: checks the item of the saved setting; "0" when that port is not present. A stable
    // link finds its adapter under the name it has now; a device path not listed joins the menu.
    QString check_saved_port(const QString& porta);
    void choose_port(const QString& caption); // the menu click
    // A device path or a gateway (tcp://, mbtcp://) the user typed: checked, added to the menu
    // while it exists, and chosen. False with `why` set when it names no usable port.
    bool choose_device_path(const QString& path, QString* why = nullptr);
    // What the menu shows for `caption`: beside it the port's stable name, when it has one.
    QString port_label(const QString& caption) const;

    QString porta() const { return porta_; }
    void set_porta(const QString& porta) { porta_ = porta; }
    // (Re)opens the chosen port and, while the window is visible, probes the instrument.
    bool impostacom();
    // What the settings file keeps: the last port set up (not changed by "NO"), by its stable
    // name when it has one; "0" if none.
    QString port_setting() const;
    bool port_open() const { return modbus_.port_open(); }

    void set_window_visible(bool visible) { window_visible_ = visible; }
    // Identifies the instrument on the open port, saying why when it could not.
    ProbeResult probe();
    // Reopens the port and probes, now or, while a transaction runs, as soon as it has ended
    // (false then). What a "connect?" question answered Yes does.
    bool reconnect();
    // Runs `command` now, or as soon as the transaction or operation in progress has ended (a
    // click that arrives while a link check waits for its reply).
    void when_idle(std::function<void()> command);
    // The port is open and the instrument answers: the read and write buttons may be used.
    bool instrument_ready() const;
    // TCon: transfers stop it while they run.
    void start_link_check() { TCon.start(); }
    void stop_link_check() { TCon.stop(); }
    // Timer steps, public so that tests can drive them.
    void link_check();   // TCon tick
    void recover();      // Trecover tick
    void messaggiousb(); // port arrival and removal, from the port list

    void start_thread();
    // Ends every wait and the supervision thread; safe during a transaction.
    void shutdown();

    TransactionResult transact(uint8_t function, uint16_t start, int count) {
        return modbus_.transact(function, start, count);
    }
    ModbusLink& modbus() { return modbus_; }
    // A transaction or a probe in progress: link checks are skipped, reconnections wait.
    bool busy() const { return modbus_.in_transaction() || operations_ > 0; }

    // Held by a command that runs many transactions, so that no reconnection starts in between.
    class Operation {
    public:
        explicit Operation(InstrumentLink& link) : link_(link) { ++link_.operations_; }
        ~Operation() { link_.operation_ended(); }
        Operation(const Operation&) = delete;
        Operation& operator=(const Operation&) = delete;

    private:
        InstrumentLink& link_;
    };

signals:
    void ports_changed();
    void checked_port_changed(const QString& caption);
    // The port could not be opened: `caption`, and the system's reason; `in_use` when another
    // program holds it (the reason names that program).
    void open_failed(const QString& caption, const QString& reason, bool in_use);
    // A probe identified the instrument; `first` when it was not ready before, `variant_changed`
    // when its variant differs from the one known before.
    void identified(bool first, bool variant_changed);
    // No instrument is known on the link any more (failed probe, no port chosen).
    void not_identified();
    // The port opened or closed, or the instrument became ready or not ready.
    void state_changed();
    // The request on the line went unanswered and goes again; the link is lost for good when the
    // link check runs out (state_changed, then a reconnection).
    void retrying(int repetition, int repetitions);
    void repeating(bool on);

private:
    void on_identification(const Registers& data);
    void set_ready(bool ready);
    void check_port(const QString& caption);
    void port_gone();
    void defer_impostacom();
    void run_deferred();
    void operation_ended();
    QString location_for(const QString& caption) const;
    PortEntry present_entry(const QString& caption) const;

    Identification& ident_;
    ModbusLink modbus_;
    QTimer TCon;
    QTimer Trecover;
    QTimer port_watch_;

    QStringList menu_;
    QList<PortEntry> present_;
    QSet<QString> known_ports_; // captions seen by the last look at the port list
    QString checked_;
    QString porta_ = QStringLiteral("0");
    QString configured_; // caption of the last port set up
    QString configured_by_id_; // its stable name, kept while it is unplugged
    QStringList typed_ports_;  // device paths the user typed or the settings named
    bool window_visible_ = false;
    bool impostacom_pending_ = false;
    bool quiet_open_failure_ = false; // a gateway's failure to connect has been reported
    QList<std::function<void()>> idle_commands_;
    int operations_ = 0;
};

} // namespace mixora
