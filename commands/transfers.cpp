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
    : db(database), ws(workspace), link(instrument), front(shown) {}

bool Transfers::stopping() const { return link.modbus().stopping(); }

int Transfers::decimals() const { return ws.ident.decimals; }

QString Transfers::item_name(TextId kind, int n) { return text(kind) + u' ' + QString::number(n); }

void Transfers::note_unnamed(const QString& item, const QStringList& fields) {
    // A later read of the same item replaces what an earlier one found.
    for (int i = 0; i < unnamed_.size(); ++i)
        if (unnamed_[i].first == item) {
            unnamed_.removeAt(i);
            break;
        }
    if (!fields.isEmpty()) unnamed_.append({item, fields});
}

QString Transfers::unnamed_text() const {
    if (unnamed_.isEmpty()) return {};
    constexpr int kShown = 10;
    QStringList items;
    for (const auto& [item, fields] : unnamed_)
        if (items.size() < kShown)
            items << item + QStringLiteral(" (") + fields.join(QStringLiteral(", ")) + u')';
    if (unnamed_.size() > kShown) items << QStringLiteral("…");
    return text(T_ValoriSenzaNome).arg(unnamed_count()).arg(items.join(QStringLiteral(", ")));
}

void Transfers::fail(const QString& message, const QString& part) {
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
    const int count = read_registers(reg, ws.ident.generation()).value_or(1);
    const TransactionResult r = link.modbus().read(reg, count);
    log_failure("lettura", reg, r);
    return r;
}

TransactionResult Transfers::write_block(uint16_t reg, const Registers& values) {
    const TransactionResult r = link.modbus().write(reg, values);
    log_failure("scrittura", reg, r);
    return r;
}

TransactionResult Transfers::mailbox(int item, uint16_t command) {
    return write_block(kMailbox, {0, uint16_t(item), command});
}

// Long transfers read the link-check register every eleventh pass; its outcome is not looked at.
void Transfers::link_check_read() { link.modbus().read(kLinkCheckRegister, 1); }

int Transfers::each_item(const std::function<int()>& bound, const std::function<bool(int)>& item) {
    int i = 1, p = 2;
    items_done_ = 0;
    items_total_ = bound();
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
        front.progress(i * 100 / qMax(bound(), 1), true);
        if (!item(i)) {
            items_total_ = qMax(items_total_, bound());
            return i;
        }
        items_done_ = i;
        ++i;
    }
    items_total_ = bound();
    return 0;
}

} // namespace mixora
