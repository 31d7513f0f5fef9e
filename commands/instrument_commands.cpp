#include "instrument_commands.h"

#include "activity_store.h"
#include "database.h"
#include "editor_guard.h"
#include "file_commands.h"
#include "front.h"
#include "history_writes.h"
#include "instrument_controller.h"
#include "instrument_link.h"
#include "recipe_view.h"
#include "texts.h"
#include "transfers.h"
#include "workspace.h"
#include "write_checks.h"

#include <QElapsedTimer>

namespace mixora {
namespace {

// Holds the link for one transfer and puts everything back on every way out: the transfer flag,
// the progress bar, the buttons and, for page transfers, the link check. At its end the user gets
// the one message of a failure: the transfer's own, or else the command's for it.
class TransferScope {
public:
    // `shown_page` is the page the status bar names; `item` the single item moved, if any.
    TransferScope(Transfers& t, bool page, bool write, int shown_page, const QString& item = {})
        : t_(t), page_(page), op_(t.link) {
        t_.clear_cancel();
        t_.clear_failure();
        t_.clear_unnamed();
        t_.ws.set_transfer_running(true);
        if (page_) t_.link.stop_link_check();
        summary_.write = write;
        summary_.page = shown_page;
        summary_.item = item;
        clock_.start();
    }
    // The transfer's outcome; `otherwise` is said when it failed without saying why.
    void done(bool ok, const QString& otherwise = {}) {
        ok_ = ok;
        otherwise_ = otherwise;
    }
    ~TransferScope() {
        const auto& failure = t_.failure();
        const bool ok = ok_ && !failure;
        if (summary_.page >= 0) {
            summary_.ok = ok;
            summary_.failed = failure ? failure->part : QString();
            summary_.cancelled = t_.cancel_requested();
            summary_.ms = clock_.elapsed();
            summary_.unnamed = t_.unnamed_text();
            if (page_ && !summary_.write && summary_.page != kPageParameters && ok)
                summary_.items = t_.items_total();
            summary_.serial = t_.last_transfer.serial + 1;
            t_.last_transfer = summary_;
        }
        t_.clear_cancel();
        t_.front.progress(0, false);
        t_.ws.set_transfer_running(false);
        update_instrument_buttons(t_.ws, t_.link);
        if (page_) t_.link.start_link_check();
        if (!ok && !t_.link.modbus().stopping()) {
            const QString message = failure ? failure->message : otherwise_;
            if (!message.isEmpty()) t_.front.message(message + outcome_of_page());
        }
    }
    TransferScope(const TransferScope&) = delete;
    TransferScope& operator=(const TransferScope&) = delete;

private:
    // After a page of activities or recipes failed: how far it got and what the page (a read) or
    // the instrument (a write) holds now.
    QString outcome_of_page() const {
        const bool activities = summary_.page == kPageActivities;
        if (!page_ || (!activities && summary_.page != kPageRecipes)) return {};
        QString out;
        // A stop's own message says how far it got; with nothing done the next line says it.
        if (!summary_.cancelled && t_.items_done() > 0)
            out += u'\n' + text(T_CompletatiDi).arg(t_.items_done()).arg(t_.items_total());
        if (summary_.write)
            out += u'\n' +
                   text(activities ? T_StrumentoTieneAttivita : T_StrumentoTieneRicette).arg(t_.items_done());
        else if (!t_.page_replaced())
            out += u'\n' + text(T_PaginaComeEra);
        else
            out += u'\n' + text(activities ? T_PaginaAttivitaLette : T_PaginaRicetteLette)
                               .arg(activities ? t_.ws.activity_count() : t_.ws.recipe_count());
        return out;
    }

    Transfers& t_;
    bool page_;
    InstrumentLink::Operation op_;
    Transfers::Summary summary_;
    QElapsedTimer clock_;
    bool ok_ = false;
    QString otherwise_;
};

QString item_label(TextId kind, int n) {
    return text(kind) + u' ' + QString::number(n);
}

// A read replaces what an open editor edits: refused while one is open on that data.
bool refuse_read(Transfers& t, int page) {
    if (page == kPageActivities) return refuse_while_editing(t.ws, t.front, EditedData::Activities);
    if (page == kPageRecipes) return refuse_while_editing(t.ws, t.front, EditedData::Recipes);
    return refuse_while_transfer(t.ws, t.front);
}

// The selected recipe of List_Formula as a recipe number; 0 for none.
int selected_recipe(const Workspace& ws) {
    const int i = ws.List_Formula.item_index();
    return i >= 0 && i < ws.List_Formula.count() ? i + 1 : 0;
}

void show_current_recipe(Transfers& t) {
    Workspace& ws = t.ws;
    // current_recipe must name an item of the list, which a read may have shortened.
    ws.current_recipe = uint16_t(qBound(0, int(ws.current_recipe), ws.List_Formula.count()));
    if (ws.current_recipe == 0 && ws.List_Formula.count() > 0) ws.current_recipe = 1;
    ws.List_Formula.set_item_index(ws.current_recipe - 1);
    show_recipe(t.db, ws, ws.current_recipe);
}

} // namespace

void btReadClick(Transfers& t, int page) {
    Workspace& ws = t.ws;
    if (refuse_read(t, page)) return;
    ws.set_instrument_buttons_enabled(false);
    if (!folder_exists(ws.filename)) {
        t.front.message(text(T_DatabaseNonCaricato));
        update_instrument_buttons(ws, t.link);
        return;
    }
    if (ws.ident.code.isEmpty()) {
        update_instrument_buttons(ws, t.link);
        ask_to_connect(t.link, t.front);
        return;
    }
    TransferScope scope(t, true, false, page);
    switch (page) {
    case kPageActivities:
        scope.done(t.read_all_activities());
        ws.SG1.clear_selection();
        ws.SG1.refresh();
        break;
    case kPageRecipes:
        scope.done(t.read_all_recipes());
        show_current_recipe(t);
        ws.SG2.clear_selection();
        break;
    default: scope.done(t.read_parameters(), text(T_ErroreLetturaParametri)); break;
    }
}

void BtWriteClick(Transfers& t, int page) {
    Workspace& ws = t.ws;
    if (refuse_while_transfer(t.ws, t.front)) return;
    if (!folder_exists(ws.filename)) {
        t.front.message(text(T_DatabaseNonCaricato));
        return;
    }
    if (ws.ident.code.isEmpty()) {
        ask_to_connect(t.link, t.front);
        return;
    }
    // The whole page is checked before anything is asked or sent.
    WriteParts parts;
    parts.activities = page == kPageActivities;
    parts.recipes = page == kPageRecipes;
    parts.parameters = !parts.activities && !parts.recipes;
    const WriteCheck check = check_write(t, parts);
    if (!check.problems.isEmpty()) {
        t.front.message(refusal_text(check.problems));
        return;
    }
    if (!check.empty.isEmpty() &&
        !t.front.confirm(text(T_ATTENZIONE), text(T_SvuotareStrumento).arg(check.empty.join(QStringLiteral(", "))),
                         BoxIcon::Warning))
        return;
    const TextId question = page == kPageActivities ? T_VuoiSalvareAttivita
                            : page == kPageRecipes  ? T_VuoiSalvareRicette
                                                    : T_VuoiSalvareParametri;
    if (!t.front.confirm(text(T_ATTENZIONE), text(question), BoxIcon::Warning)) {
        t.link.start_link_check();
        return;
    }
    ws.set_instrument_buttons_enabled(false);
    TransferScope scope(t, true, true, page);
    switch (page) {
    case kPageActivities: {
        const bool ok = t.write_all_activities();
        note_instrument_write(t, QStringLiteral("activities"), ok);
        scope.done(ok);
        break;
    }
    case kPageRecipes: {
        const bool ok = t.write_all_recipes();
        note_instrument_write(t, QStringLiteral("recipes"), ok);
        scope.done(ok);
        break;
    }
    default: {
        // Read back what the instrument now holds, but never over edits that were not sent.
        const bool written = t.write_parameters();
        note_instrument_write(t, QStringLiteral("parameters"), written);
        if (written)
            scope.done(t.read_parameters(), text(T_ErroreLetturaParametri));
        else
            scope.done(false, text(T_ErroreScritturaParametri));
        break;
    }
    }
}

void LeggiClick(Transfers& t, int page) {
    Workspace& ws = t.ws;
    if (refuse_read(t, page == kPageActivities ? page : kPageRecipes)) return;
    if (ws.ident.code.isEmpty()) {
        ask_to_connect(t.link, t.front);
        return;
    }
    if (page == kPageActivities) {
        const int n = ws.SG1.selection_top();
        if (n >= 1 && n < ws.SG1.row_count()) {
            bool ok;
            {
                TransferScope scope(t, false, false, page, item_label(T_Attivita, n));
                ok = t.read_activity(n);
                scope.done(ok, t.item_missing() ? text(T_AttivitaAssente).arg(n)
                               : t.empty_name() ? text(T_AttivitaSenzaNome).arg(n)
                                                : text(T_ErroreLettura));
            }
            if (!ok) return;
        }
        // The step grid shows activity names the read may have changed.
        ws.mark_value = 1;
        show_recipe(t.db, ws, ws.current_recipe);
        return;
    }
    const int r = selected_recipe(ws);
    if (r == 0) return;
    {
        TransferScope scope(t, false, false, kPageRecipes, item_label(T_Ricetta, r));
        const bool ok = t.read_recipe(r);
        scope.done(ok, t.item_missing() ? text(T_RicettaAssente).arg(r)
                       : t.empty_name() ? text(T_RicettaSenzaNome).arg(r)
                                        : QString());
    }
    ws.mark_value = 1;
    show_recipe(t.db, ws, r);
}

void ScriviClick(Transfers& t, int page) {
    Workspace& ws = t.ws;
    if (refuse_while_transfer(t.ws, t.front)) return;
    if (ws.ident.code.isEmpty()) {
        ask_to_connect(t.link, t.front);
        return;
    }
    if (page == kPageActivities) {
        const int n = ws.SG1.selection_top();
        if (n < 1 || n >= ws.SG1.row_count()) return;
        {
            TransferScope scope(t, false, true, page, item_label(T_Attivita, n));
            const bool ok = t.write_activity(n);
            note_instrument_write(t, QStringLiteral("activity %1").arg(n), ok);
            scope.done(ok, text(T_ErroreScrittura));
        }
        for (int f = 1; f <= 14; ++f) ws.set_activity_mark(n, f, compare_activity_field(t.db, ws, n, f) ? 0 : 1);
        return;
    }
    const int r = selected_recipe(ws);
    if (r == 0) return;
    {
        TransferScope scope(t, false, true, kPageRecipes, item_label(T_Ricetta, r));
        const bool ok = t.write_recipe(r);
        note_instrument_write(t, QStringLiteral("recipe %1").arg(r), ok);
        scope.done(ok, text(T_ErroreScrittura));
    }
    show_recipe(t.db, ws, r);
}

} // namespace mixora
