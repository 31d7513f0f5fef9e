#include "status_line.h"

#include "file_commands.h"
#include "instrument_link.h"
#include "link_state.h"
#include "texts.h"
#include "transfers.h"
#include "workspace.h"

#include <QLabel>
#include <QStatusBar>

namespace mixora {
namespace {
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
    timer_.setInterval(kRefreshMs);
    connect(&timer_, &QTimer::timeout, this, &StatusLine::refresh);
    timer_.start();
    refresh();
}

void StatusLine::refresh() {
    const bool open = link_.port_open();
    lb_porta->setText(text(T_StatoPorta).arg(open ? link_.port_label(link_.checked_port()) : QStringLiteral("NO")));

    const Identification& ident = ws_.ident;
    lb_strumento->setText(ident.code.isEmpty() ? text(T_StatoNonConnesso)
                                               : ident.title_suffix().mid(3)); // without " - "

    const int retries = link_.modbus().state().retries_left.load();
    const int limit = link_.modbus().timing().retries();
    QString line;
    if (!open || ident.code.isEmpty())
        line = text(T_StatoNonConnesso);
    else if (retries < limit)
        line = text(T_StatoRipetizione).arg(limit - retries).arg(limit);
    else if (ident.instrument_ready)
        line = text(T_StatoCollegato);
    else
        line = text(T_StatoPerso);
    lb_linea->setText(line);

    lb_dati->setText(text(T_StatoDati).arg(ws_.lb_name()) + (has_unsaved_changes(ws_) ? QStringLiteral(" *") : QString()));

    const Transfers::Summary& last = transfers_.last_transfer;
    if (last.page < 0) {
        lb_trasferimento->clear();
        return;
    }
    const TextId result = last.cancelled ? T_StatoInterrotto : last.ok ? T_StatoRiuscito : T_StatoNonRiuscito;
    // A partial result names what failed.
    const QString outcome = last.ok || last.failed.isEmpty() ? text(result) : text(result) + QStringLiteral(" (") + last.failed + u')';
    QString transfer = text(T_StatoTrasferimento)
                           .arg(text(last.write ? T_StatoScrittura : T_StatoLettura), page_name(last.page),
                                outcome, QString::number(double(last.ms) / 1000.0, 'f', 1));
    if (!last.unnamed.isEmpty()) transfer += QStringLiteral(" - ") + last.unnamed;
    lb_trasferimento->setText(transfer);
}

} // namespace mixora
