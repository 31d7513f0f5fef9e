#pragma once
// The instrument link as the main window sees it: the port menu, opening the port, identifying
// the instrument, the link check and the reconnection, and ModbusTransaction for the transfers.
//
// Wiring in the main window:
//   creation:   link = new InstrumentLink(workspace, front, {}, this);
//               link->set_refill_input_lists(<the parameter page's refill_input_lists>);
//               connect ports_changed -> rebuild the "Porta" menu from ports() (radio items) and
//               checked_port_changed -> check that item; a menu click -> link->choose_port(caption);
//               link->cercacom();
//               loadfile: fdati.porta = link->check_saved_port(fdati.porta);
//               link->impostacom(); link->start_thread();
//   first show: link->set_window_visible(true); link->probe();
//   close:      link->shutdown(); fdati.porta = link->port_setting(); then savefile.
// Title, SG1 columns, "CODICI" page and the read and write buttons follow the Workspace signals
// title_changed, layout_changed and buttons_changed. Transfers call ModbusTransaction, install
// their decoders with modbus().set_decoder, stop and restart the link check around their run,
// hold an InstrumentLink::Operation while they run, and call ask_to_connect() when no instrument
// is identified.

#include "link_timing.h"
#include "modbus.h"
#include "ports.h"
#include "register_map.h"

#include <QObject>
#include <QSet>
#include <QTimer>
#include <functional>

namespace mixora {

class Front;
class Workspace;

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
    InstrumentLink(Workspace& workspace, Front& front, const LinkTiming& timing = {}, QObject* parent = nullptr);
    ~InstrumentLink() override;

    // The "Porta" menu.
    void cercacom();                        // rebuild from the ports present; nothing checked
    QStringList ports() const { return menu_; } // captions in menu order, "NO" last
    QString checked_port() const { return checked_; }
    // loadfile: checks the item of the saved setting; "0" when that port is not present. A stable
    // link finds its adapter under the name it has now; a device path not listed joins the menu.
    QString check_saved_port(const QString& porta);
    void choose_port(const QString& caption); // the menu click
    // A device path the user typed: checked, added to the menu while it exists, and chosen.
    bool choose_device_path(const QString& path);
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
    // "Vuoi connetterti allo strumento?" and, on Yes, reopen and probe. Commands ask before they
    // take their Operation; asked while another transaction runs, the reconnection follows it.
    bool ask_to_connect();
    // Runs `command` now, or as soon as the transaction or operation in progress has ended (a
    // click that arrives while a link check waits for its reply).
    void when_idle(std::function<void()> command);
    // The routine of the parameter page that rebuilds the input lists on a first identification.
    void set_refill_input_lists(std::function<void()> refill) { refill_input_lists_ = std::move(refill); }

    // Read and write buttons: enabled when the port is open and the instrument ready.
    void update_buttons();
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

private:
    void on_identification(const Registers& data);
    void check_port(const QString& caption);
    void port_gone();
    void defer_impostacom();
    void run_deferred();
    void operation_ended();
    QString location_for(const QString& caption) const;
    PortEntry present_entry(const QString& caption) const;

    Workspace& ws_;
    Front& front_;
    ModbusLink modbus_;
    QTimer TCon;
    QTimer Trecover;
    QTimer port_watch_;
    std::function<void()> refill_input_lists_;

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
    QList<std::function<void()>> idle_commands_;
    int operations_ = 0;
};

} // namespace mixora
