/*
 * Fills five status bar labels: port, instrument, line state, data file and last transfer. A 250
 * ms timer calls refresh(), which reads the link, workspace and transfers each time. The link's
 * signals only set three flags, which line_state uses when the port is not serving an identified
 * instrument. note() puts a command's message in the transfer label until the transfers' serial
 * moves on.
 */
#include "status_line.h"

#include "file_commands.h"
#include "instrument_link.h"
#include "link_state.h"
#include "ports.h"
#include "texts.h"
#include "transfers.h"
#include "workspace.h"

#include <QLabel>
#include <QStatusBar>

namespace mixora {
namespace {
// 250 ms, four refreshes a second.
constexpr int kRefreshMs = 250;

QString page_name(int page) {
    return text(page == kPageActivities ? T_activities : page == kPageRecipes ? T_recipes : T_Parameters);
}
} // namespace

StatusLine::StatusLine(QStatusBar* bar, Workspace& ws, InstrumentLink& link, Transfers& transfers)
    : QObject(bar), ws_(ws), link_(link), transfers_(transfers) {
    const auto label = [bar](const char* name, int stretch) {
        auto* l = new QLabel(bar);
        l->setObjectName(QString::fromLatin1(name));
        bar->addWidget(l, stretch);
        return l;
    };
    lb_porta = label("lb_porta", 0);
    lb_strumento = label("lb_strumento", 0);
    lb_linea = label("lb_linea", 0);
    lb_dati = label("lb_dati", 1);
    lb_trasferimento = label("lb_trasferimento", 0);
    bar->setToolTip(text(T_LegendaColori));
    connect(&link, &InstrumentLink::identified, this, [this] {
        had_instrument_ = true;
        no_answer_ = unavailable_ = false;
    });
    // "No answer" counts only when a real port was chosen, not the no-port caption or an empty
    // name.
    connect(&link, &InstrumentLink::not_identified, this, [this] {
        no_answer_ = link_.checked_port() != QLatin1String(kNoPortCaption) && !link_.checked_port().isEmpty();
    });
    connect(&link, &InstrumentLink::open_failed, this, [this] { unavailable_ = true; });
    connect(&link, &InstrumentLink::checked_port_changed, this,
            [this] { had_instrument_ = no_answer_ = unavailable_ = false; });
    timer_.setInterval(kRefreshMs);
    connect(&timer_, &QTimer::timeout, this, &StatusLine::refresh);
    timer_.start();
    refresh();
}

void StatusLine::note(const QString& text) {
    note_ = text;
    // Records the current serial, so the note stays until a later transfer raises it and refresh()
    // clears it.
    seen_serial_ = transfers_.last_transfer.serial;
    refresh();
}

// The first matching case wins. With no port chosen, the line is not connected. On an open port
// with an identified instrument, a retry in progress shows its count (limit 3, retries_left 1
// gives 2 of 3); otherwise the state is connected when the instrument is ready, lost when it is
// not. Without that, the order is lost if an instrument once answered, not available if opening
// failed, no answer, and finally not connected.
QString StatusLine::line_state(bool open) const {
    const Identification& ident = ws_.ident;
    const QString chosen = link_.checked_port();
    if (chosen.isEmpty() || chosen == QLatin1String(kNoPortCaption)) return text(T_StatoNonConnesso);
    const int retries = link_.modbus().state().retries_left.load();
    const int limit = link_.modbus().timing().retries();
    if (open && !ident.code.isEmpty()) {
        if (retries < limit) return text(T_StatoRipetizione).arg(limit - retries).arg(limit);
        if (ident.instrument_ready) return text(T_StatoCollegato);
        return text(T_StatoPerso);
    }
    // Silent since it answered on this port: lost, while the program tries to get it back.
    if (had_instrument_) return text(T_StatoPerso);
    if (unavailable_ && !open) return text(T_NonDisponibile);
    if (no_answer_) return text(T_StatoNessunaRisposta);
    return text(T_StatoNonConnesso);
}

void StatusLine::refresh() {
    const bool open = link_.port_open();
    // The port chosen, open or still being tried; the line's state says which.
    const QString chosen = link_.checked_port();
    // Shows "NO" only when the port is closed and none has been chosen.
    lb_porta->setText(text(T_StatoPorta)
                          .arg(open || !chosen.isEmpty()
                                   ? link_.port_label(open ? link_.checked_port() : chosen)
                                   : QStringLiteral("NO")));

    const Identification& ident = ws_.ident;
    lb_strumento->setText(ident.code.isEmpty() ? text(T_StatoNonConnesso)
                                               : ident.title_suffix().mid(3)); // without " - "
    lb_linea->setText(line_state(open));

    lb_dati->setText(text(T_StatoDati).arg(ws_.lb_name()) +
                     (has_unsaved_changes(ws_) ? QStringLiteral(" *") : QString()));

    const Transfers::Summary& last = transfers_.last_transfer;
    if (last.serial != seen_serial_) {
        seen_serial_ = last.serial;
        note_.clear();
    }
    if (!note_.isEmpty()) {
        lb_trasferimento->setText(note_);
        return;
    }
    if (last.page < 0) {
        lb_trasferimento->clear();
        return;
    }
    // Cancelled takes precedence over success or failure.
    const TextId result = last.cancelled ? T_StatoInterrotto : last.ok ? T_StatoRiuscito : T_StatoNonRiuscito;
    // A partial result names what failed; a whole page read says how many items it found.
    QString outcome = text(result);
    if (!last.ok && !last.failed.isEmpty()) outcome += QStringLiteral(" (") + last.failed + u')';
    if (last.ok && last.items >= 0) outcome += QStringLiteral(", ") + text(T_StatoElementi).arg(last.items);
    // The duration is milliseconds shown as seconds with one decimal, e.g. 1234 becomes "1.2". A
    // named item replaces the page name.
    QString transfer = text(T_StatoTrasferimento)
                           .arg(text(last.write ? T_StatoScrittura : T_StatoLettura),
                                last.item.isEmpty() ? page_name(last.page) : last.item, outcome,
                                QString::number(double(last.ms) / 1000.0, 'f', 1));
    // Values a read met without a name, told once.
    if (!last.unnamed.isEmpty()) transfer += QStringLiteral(" - ") + last.unnamed;
    lb_trasferimento->setText(transfer);
}

} // namespace mixora
