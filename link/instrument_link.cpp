#include "instrument_link.h"

#include "event_log.h"
#include "identification.h"
#include "modbus_frame.h"
#include "network_port.h"
#include "texts.h"

namespace mixora {

InstrumentLink::InstrumentLink(Identification& ident, const LinkTiming& timing, QObject* parent)
    : QObject(parent), ident_(ident), modbus_(ident, timing) {
    connect(&modbus_, &ModbusLink::repeating, this, &InstrumentLink::repeating);
    connect(&modbus_, &ModbusLink::retrying, this, &InstrumentLink::retrying);

    TCon.setInterval(timing.link_check_ms);
    connect(&TCon, &QTimer::timeout, this, &InstrumentLink::link_check);
    Trecover.setInterval(timing.recovery_ms);
    connect(&Trecover, &QTimer::timeout, this, &InstrumentLink::recover);
    port_watch_.setInterval(timing.port_poll_ms);
    connect(&port_watch_, &QTimer::timeout, this, &InstrumentLink::messaggiousb);

    connect(&modbus_, &ModbusLink::port_failed, this, [this] {
        set_ready(false);
        if (is_network_port(configured_)) {
            // A gateway that closed the connection is connected to again, without a word, until
            // it accepts: as an adapter pulled out is reopened when it is back.
            quiet_open_failure_ = true;
            Trecover.start();
            return;
        }
        // Looked at again by the next look at the port list: reopened if it is still there.
        known_ports_.remove(configured_);
    });
    connect(&modbus_, &ModbusLink::transaction_ended, this, &InstrumentLink::run_deferred);
}

InstrumentLink::~InstrumentLink() { shutdown(); }

void InstrumentLink::cercacom() {
    present_ = present_ports(typed_ports_);
    known_ports_.clear();
    QStringList captions;
    for (const PortEntry& p : present_) {
        captions.append(p.caption);
        known_ports_.insert(p.caption);
    }
    // The port in use stays in the menu while it is open, even when the system no longer lists it.
    if (modbus_.port_open() && !configured_.isEmpty() && !captions.contains(configured_)) captions.append(configured_);
    captions.append(QLatin1String(kNoPortCaption));
    sort_port_captions(captions);
    menu_ = captions;
    emit ports_changed();
    // The tick follows the port really open; with none open it keeps the user's choice.
    if (modbus_.port_open() && menu_.contains(configured_))
        check_port(configured_);
    else
        check_port(menu_.contains(checked_) ? checked_ : QString());
}

void InstrumentLink::check_port(const QString& caption) {
    if (caption == checked_) return;
    checked_ = caption;
    emit checked_port_changed(checked_);
}

QString InstrumentLink::check_saved_port(const QString& porta) {
    porta_ = porta;
    QString caption = caption_for_setting(porta, present_);
#ifndef Q_OS_WIN
    // A device path the system does not list (a pseudo-terminal, a port typed by hand), or a gateway.
    if (caption.isEmpty() && porta != QLatin1String("0") && check_port_name(porta, nullptr)) {
        typed_ports_.append(porta);
        cercacom();
        caption = caption_for_setting(porta, present_);
    }
#endif
    if (!caption.isEmpty() && menu_.contains(caption)) {
        check_port(caption);
        porta_ = porta_for_caption(caption);
    } else {
        check_port(QLatin1String(kNoPortCaption));
        porta_ = QStringLiteral("0");
    }
    return porta_;
}

void InstrumentLink::choose_port(const QString& caption) {
    if (!menu_.contains(caption)) return;
    quiet_open_failure_ = false;
    check_port(caption);
    porta_ = porta_for_caption(caption);
    impostacom();
}

bool InstrumentLink::choose_device_path(const QString& typed, QString* why) {
    const QString path = typed.trimmed();
    QString reason;
    if (!check_port_name(path, &reason)) {
        Log(QStringLiteral("Porta: ") + reason);
        if (why) *why = reason;
        return false;
    }
    // A path to a port the menu already has (/dev/ttyUSB0, a stable link) chooses that port.
    QString caption = caption_for_setting(path, present_);
    if (caption.isEmpty()) {
        if (!typed_ports_.contains(path)) typed_ports_.append(path);
        cercacom();
        caption = caption_for_setting(path, present_);
    }
    if (caption.isEmpty() || !menu_.contains(caption)) return false;
    quiet_open_failure_ = false;
    check_port(caption);
    porta_ = porta_for_caption(caption);
    return impostacom();
}

QString InstrumentLink::port_label(const QString& caption) const {
    const PortEntry entry = present_entry(caption);
    return entry.caption.isEmpty() ? caption : entry.label();
}

PortEntry InstrumentLink::present_entry(const QString& caption) const {
    for (const PortEntry& p : present_)
        if (p.caption == caption) return p;
    return {};
}

QString InstrumentLink::location_for(const QString& caption) const {
    for (const PortEntry& p : present_)
        if (p.caption == caption) return p.location;
    for (const PortEntry& p : present_ports(typed_ports_))
        if (p.caption == caption) return p.location;
    return caption;
}

bool InstrumentLink::impostacom() {
    if (modbus_.stopping()) return false;
    if (busy()) {
        defer_impostacom();
        return false;
    }
    if (modbus_.port_open()) {
        modbus_.close_port();
        emit state_changed();
    }
    if (porta_ == QLatin1String("0")) {
        // No port: no instrument to name.
        set_ready(false);
        emit not_identified();
        return true;
    }

    const QString caption = caption_for_porta(porta_);
#ifdef Q_OS_WIN
    bool number = false;
    const int n = porta_.toInt(&number);
    const bool usable = (number && n > 0) || is_network_port(porta_);
#else
    const bool usable = !porta_.isEmpty();
#endif
    if (usable) {
        // The stable name stays known while the adapter is out, so that it is found again.
        const QString by_id = present_entry(caption).by_id;
        if (caption != configured_ || !by_id.isEmpty()) configured_by_id_ = by_id;
        configured_ = caption;
    }
    if (!usable || !modbus_.open_port(location_for(caption))) {
        const QString reason = usable ? modbus_.port_error() : QString();
        Log(QStringLiteral("Porta: ") + caption + u' ' + text(T_NonDisponibile) +
            (usable ? QStringLiteral(" (") + reason + u')' : QString()));
        if (is_network_port(caption) && !modbus_.stopping()) {
            // Only a connection tells whether a gateway is back: it is tried again, and its
            // failure reported once until it has been reached or the user chooses a port.
            Trecover.start();
            if (quiet_open_failure_) return false;
            quiet_open_failure_ = true;
        }
        emit open_failed(caption, reason, usable && modbus_.port_in_use());
        return false;
    }
    quiet_open_failure_ = false;
    emit state_changed();
    if (window_visible_) probe();
    return true;
}

QString InstrumentLink::port_setting() const {
    if (configured_.isEmpty()) return QStringLiteral("0");
    return configured_by_id_.isEmpty() ? porta_for_caption(configured_) : configured_by_id_;
}

QString describe(const ProbeResult& result) {
    switch (result.failure) {
    case ProbeResult::Failure::None: return QStringLiteral("identified");
    case ProbeResult::Failure::NoPort: return QStringLiteral("no port open");
    case ProbeResult::Failure::Busy: return QStringLiteral("link busy");
    case ProbeResult::Failure::Stopped: return QStringLiteral("stopped");
    case ProbeResult::Failure::NoAnswer: break;
    }
    return QStringLiteral("%1 at register %2").arg(describe(result.transaction)).arg(result.transaction.reg);
}

ProbeResult InstrumentLink::probe() {
    ProbeResult result;
    if (modbus_.stopping()) result.failure = ProbeResult::Failure::Stopped;
    else if (porta_ == QLatin1String("0") || !modbus_.port_open()) result.failure = ProbeResult::Failure::NoPort;
    else if (busy()) result.failure = ProbeResult::Failure::Busy;
    if (!result.ok()) return result;
    {
        Operation op(*this);
        result.transaction = modbus_.read_certain(kIdentificationRegister, kIdentificationRegisters);
        if (result.transaction.ok()) {
            const Registers identification = result.transaction.registers;
            result.transaction = modbus_.read_certain(kDecimalsRegister, 1);
            // Both read: the instrument is identified with its decimals, never half.
            if (result.transaction.ok()) {
                ident_.apply_decimals(result.transaction.registers.value(0));
                on_identification(identification);
            }
        }
        if (!result.transaction.ok()) {
            result.failure = result.transaction.outcome == Outcome::Stopped ? ProbeResult::Failure::Stopped
                                                                            : ProbeResult::Failure::NoAnswer;
            Log(QStringLiteral("Strumento non identificato: ") + describe(result));
        }
        if (!result.ok() && !modbus_.stopping()) {
            modbus_.close_port();
            Trecover.start();
            ident_.code.clear();
            ident_.instrument_ready = false;
            emit not_identified();
        }
        emit state_changed();
    }
    return result;
}

bool InstrumentLink::reconnect() {
    if (busy()) {
        defer_impostacom();
        return false;
    }
    impostacom();
    return probe().ok();
}

void InstrumentLink::when_idle(std::function<void()> command) {
    if (!busy()) {
        command();
        return;
    }
    idle_commands_.append(std::move(command));
}

void InstrumentLink::on_identification(const Registers& data) {
    const bool first = !ident_.instrument_ready;
    const QString variant_before = ident_.variant;
    ident_.apply_identification(data.value(0), data.value(5));
    emit identified(first, ident_.variant != variant_before);
}

bool InstrumentLink::instrument_ready() const { return modbus_.port_open() && ident_.instrument_ready; }

void InstrumentLink::set_ready(bool ready) {
    ident_.instrument_ready = ready;
    emit state_changed();
}

void InstrumentLink::link_check() {
    if (ident_.code.isEmpty() || modbus_.stopping()) return;
    // A tick that falls inside another transaction's wait is skipped, never nested.
    if (busy()) return;
    {
        Operation op(*this);
        const TransactionResult r = modbus_.read(kLinkCheckRegister, 1);
        // Ready only on an answer: a silent instrument stays shown as not ready until it answers.
        set_ready((r.ok() || r.outcome == Outcome::Uncertain) && modbus_.port_open());
        // No answer at all within the whole budget on an open port: the instrument is lost; reopen
        // and probe. A port that went away is found again by the look at the port list.
        if (r.outcome == Outcome::TimedOut && modbus_.port_open()) {
            Log(QStringLiteral("Collegamento perso: ") + describe(r));
            impostacom_pending_ = true;
        }
    }
}

void InstrumentLink::recover() {
    Trecover.stop();
    defer_impostacom();
}

void InstrumentLink::defer_impostacom() {
    if (busy()) {
        impostacom_pending_ = true;
        return;
    }
    impostacom_pending_ = false;
    impostacom();
}

void InstrumentLink::operation_ended() {
    if (--operations_ == 0) run_deferred();
}

void InstrumentLink::run_deferred() {
    if (!idle_commands_.isEmpty()) {
        QTimer::singleShot(0, this, [this] {
            while (!idle_commands_.isEmpty() && !busy() && !modbus_.stopping()) idle_commands_.takeFirst()();
        });
    }
    if (!impostacom_pending_) return;
    // After the caller's stack has unwound, so a reconnection never starts inside a command.
    QTimer::singleShot(0, this, [this] {
        if (!impostacom_pending_ || busy()) return;
        impostacom_pending_ = false;
        impostacom();
    });
}

void InstrumentLink::messaggiousb() {
    // Listing the ports takes milliseconds: not while a reply is being gathered. A port that goes
    // away meanwhile fails its reads and is closed by that.
    if (busy()) return;
    const QList<PortEntry> now = present_ports(typed_ports_);
    QSet<QString> captions;
    for (const PortEntry& p : now) captions.insert(p.caption);
    const QSet<QString> arrived = captions - known_ports_;
    const QSet<QString> removed = known_ports_ - captions;
    known_ports_ = captions;
    if (!removed.isEmpty() && !configured_.isEmpty() && removed.contains(configured_)) port_gone();
    if (arrived.isEmpty()) return;
    cercacom();
    if (configured_.isEmpty()) return;
    if (arrived.contains(configured_)) {
        defer_impostacom();
        return;
    }
    // The adapter of the port in use plugged back in under another name: its stable name finds it.
    // Not after the user chose "NO" or another port.
    if (configured_by_id_.isEmpty() || modbus_.port_open() || porta_ != porta_for_caption(configured_)) return;
    for (const PortEntry& p : present_)
        if (p.by_id == configured_by_id_ && arrived.contains(p.caption)) {
            Log(QStringLiteral("Porta: %1 -> %2").arg(configured_, p.caption));
            configured_ = p.caption;
            porta_ = porta_for_caption(p.caption);
            check_port(p.caption);
            defer_impostacom();
            return;
        }
}

void InstrumentLink::port_gone() {
    if (!modbus_.port_open()) return;
    modbus_.close_port();
    set_ready(false);
}

void InstrumentLink::start_thread() {
    if (modbus_.stopping()) return;
    modbus_.start_thread();
    TCon.start();
    Trecover.start();
    port_watch_.start();
}

void InstrumentLink::shutdown() {
    TCon.stop();
    Trecover.stop();
    port_watch_.stop();
    impostacom_pending_ = false;
    idle_commands_.clear();
    modbus_.shutdown();
}

} // namespace mixora
