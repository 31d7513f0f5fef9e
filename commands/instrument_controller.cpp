/*
 * Connects the instrument link's signals to the working copy and the user. An identification
 * rebuilds the lists when the variant changed and refills the input lists on the first one. It
 * then applies the generation and adds the instrument to the title. Losing the identification
 * restores the base title, a state change re-enables or disables the read and write buttons, and
 * repetition toggles the busy pointer. The free helpers ask before reconnecting and turn a port
 * that cannot be opened into a single message.
 */
#include "instrument_controller.h"

#include "front.h"
#include "instrument_link.h"
#include "parameter_pages.h"
#include "texts.h"
#include "workspace.h"

namespace mixora {

void update_instrument_buttons(Workspace& ws, const InstrumentLink& link) {
    ws.set_instrument_buttons_enabled(link.instrument_ready());
}

bool ask_to_connect(InstrumentLink& link, Front& front) {
    // A No answer returns false without touching the link; a Yes returns whatever reconnect()
    // reports.
    if (!front.confirm(text(T_INFO), text(T_VuoiConnetterti), BoxIcon::Information)) return false;
    return link.reconnect();
}

QString open_failure_message(const QString& caption, const QString& reason, bool in_use) {
    const QString what = caption + u' ' + text(T_NonDisponibile);
    // A port held by another program: say by whom, so the user knows what to close.
    return in_use ? what + u'\n' + reason : what;
}

void tell_open_failures(InstrumentLink& link, Front& front) {
    // The link is the context object, so the connection lasts as long as the link does; front is
    // captured by reference and must outlive it.
    QObject::connect(&link, &InstrumentLink::open_failed, &link,
                     [&front](const QString& caption, const QString& reason, bool in_use) {
                         front.message(open_failure_message(caption, reason, in_use));
                     });
}

InstrumentController::InstrumentController(Workspace& ws, Database& db, InstrumentLink& link, Front& front,
                                           QObject* parent)
    : QObject(parent), ws_(ws), db_(db), link_(link), front_(front) {
    connect(&link_, &InstrumentLink::identified, this, &InstrumentController::on_identified);
    connect(&link_, &InstrumentLink::not_identified, this, [this] { ws_.set_title(Workspace::base_title()); });
    connect(&link_, &InstrumentLink::state_changed, this, [this] { update_instrument_buttons(ws_, link_); });
    connect(&link_, &InstrumentLink::repeating, this, [this](bool on) { front_.busy(on); });
}

void InstrumentController::on_identified(bool first, bool variant_changed) {
    // The type list differs by variant: the cells keep their type numbers under the new texts.
    if (variant_changed) ws_.rebuild_lists();
    if (first) {
        // A routine set through set_refill_input_lists replaces the default one, so only one of
        // the two runs.
        if (refill_input_lists_)
            refill_input_lists_();
        else
            refill_input_lists(db_, ws_);
    }
    // Runs on every identification, after any list rebuild, so the pages follow the current
    // generation.
    ws_.apply_generation();
    ws_.set_title(Workspace::base_title() + ws_.ident.title_suffix());
}

} // namespace mixora
