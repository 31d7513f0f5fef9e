/*
 * Provides block reads and writes, the mailbox select-then-read exchange, failure keeping and the
 * item loop that the instrument transfers share. An uncertain write is repeated. Doubtful or stray
 * replies make select_and_read repeat the exchange and make each_item step back one item.
 */
#include "transfers.h"

#include "event_log.h"
#include "front.h"
#include "instrument_link.h"
#include "modbus_frame.h"
#include "texts.h"
#include "register_map.h"
#include "workspace.h"

namespace mixora {

Transfers::Transfers(Database& database, Workspace& workspace, InstrumentLink& instrument, Front& shown)
    : db(database), ws(workspace), link(instrument), front(shown) {
    for (auto& row : unlisted_activity_choice_) row.fill(-1);
}

bool Transfers::stopping() const { return link.modbus().stopping(); }

int Transfers::decimals() const { return ws.ident.decimals; }

QString Transfers::item_name(TextId kind, int n) { return text(kind) + u' ' + QString::number(n); }

void Transfers::fail(const QString& message, const QString& part) {
    // While stopping, nothing is logged or kept. Only the first failure is kept; later ones are
    // only logged.
    if (stopping()) return;
    Log(QStringLiteral("Trasferimento: ") + (part.isEmpty() ? QString() : part + QStringLiteral(": ")) + message);
    if (!failure_) failure_ = Failure{message, part};
}

namespace {
void log_failure(const char* what, uint16_t reg, const TransactionResult& r) {
    if (r.ok() || r.outcome == Outcome::Stopped) return;
    Log(QStringLiteral("Trasferimento: %1 %2: %3").arg(QLatin1String(what)).arg(reg).arg(describe(r)));
}
} // namespace

TransactionResult Transfers::read_block(uint16_t reg) {
    // The register map gives the block length for this generation; a register it does not list is
    // read as one.
    const int count = read_registers(reg, ws.ident.generation()).value_or(1);
    const TransactionResult r = link.modbus().read(reg, count);
    log_failure("lettura", reg, r);
    return r;
}

TransactionResult Transfers::write_block(uint16_t reg, const Registers& values) {
    TransactionResult r = link.modbus().write(reg, values);
    // The acknowledgement may have been an earlier write's: writing the same again does no harm.
    for (int redo = 0; redo < kRedos && r.outcome == Outcome::Uncertain && !stopping(); ++redo) {
        // There are at most kRedos extra writes, each made after settle().
        link.modbus().settle();
        r = link.modbus().write(reg, values);
    }
    log_failure("scrittura", reg, r);
    return r;
}

uint64_t Transfers::untrusted_replies() const { return link.modbus().doubts() + link.modbus().strays(); }

TransactionResult Transfers::select_and_read(int item, uint16_t command, uint16_t reg) {
    TransactionResult r;
    // There are at most kRedos + 1 attempts. Command 0 reads without a select; a failed select
    // skips the read and its result is returned.
    for (int attempt = 0; attempt <= kRedos; ++attempt) {
        const uint64_t untrusted = untrusted_replies();
        if (command != 0) r = mailbox(item, command);
        if (command == 0 || r.ok()) r = read_block(reg);
        if (untrusted_replies() == untrusted && r.outcome != Outcome::Uncertain) return r;
        // A reply in it may have been another request's: the item is selected and read again.
        if (r.outcome != Outcome::Answered && r.outcome != Outcome::Uncertain) return r;
        if (stopping()) return r;
        Log(QStringLiteral("Trasferimento: lettura %1 di nuovo (risposta incerta)").arg(reg));
        link.modbus().settle();
    }
    // When every attempt stayed uncertain, an Uncertain read result is built and logged.
    r = TransactionResult{};
    r.outcome = Outcome::Uncertain;
    r.function = kReadHolding;
    r.reg = reg;
    log_failure("lettura", reg, r);
    return r;
}

TransactionResult Transfers::mailbox(int item, uint16_t command) {
    // Three registers from kMailbox: 0, the item number, then the command.
    return write_block(kMailbox, {0, uint16_t(item), command});
}

// Long transfers read the link-check register every eleventh pass; its outcome is not looked at.
void Transfers::link_check_read() { link.modbus().read(kLinkCheckRegister, 1); }

int Transfers::each_item(const std::function<int()>& bound, const std::function<bool(int)>& item) {
    // p counts passes. At p = 11, 22 and so on, a pass only checks the link and i does not
    // advance, so the first check comes on the tenth pass.
    int i = 1, p = 2;
    items_done_ = 0;
    items_total_ = bound();
    // A reply that no request explains means an earlier reply may have been taken for the wrong
    // request: the item it came in and the one before it are done again.
    int furthest = 0, redos = 0;
    uint64_t strays = link.modbus().strays();
    const auto stray_seen = [&] {
        const bool seen = link.modbus().strays() != strays;
        strays = link.modbus().strays();
        return seen;
    };
    const auto go_back = [&](int from) {
        if (++redos > kRedos) return false;
        Log(QStringLiteral("Trasferimento: risposta inattesa, di nuovo da %1").arg(qMax(1, from - 1)));
        i = qMax(1, from - 1);
        return true;
    };
    // bound() is asked on every pass, so the item callback may change the range.
    while (i <= bound()) {
        items_total_ = bound();
        if (cancel_requested_) {
            fail(text(T_TrasferimentoInterrotto).arg(i - 1).arg(bound()));
            return i;
        }
        if (p++ % 11 == 0) {
            link_check_read();
            continue;
        }
        // Item 3 of 12 shows 25 percent.
        front.progress(i * 100 / qMax(bound(), 1), true);
        const std::optional<Failure> failure_before = failure_;
        const bool ok = item(i);
        // A stray seen during item i restarts from i - 1 (never below 1) and restores failure_.
        // After kRedos step-backs without new ground, the result stands.
        if (stray_seen() && !stopping() && go_back(i)) {
            failure_ = failure_before;
            continue;
        }
        if (!ok) {
            items_total_ = qMax(items_total_, bound());
            return i;
        }
        items_done_ = qMax(items_done_, i);
        if (i > furthest) {
            furthest = i;
            redos = 0;
        }
        ++i;
    }
    items_total_ = bound();
    // 0 means every item was done. Otherwise the loop returns the item that failed or that was
    // reached when cancel came.
    return 0;
}

} // namespace mixora
