/*
 * The three page handlers share one path: they set the edited mark and compare parameter n with
 * the file. refill_input_lists rebuilds the input lists, then reopens the reading connection to
 * the data-set file and reloads the pages.
 */
#include "parameter_pages.h"

#include "database.h"
#include "parameter_store.h"
#include "workspace.h"

namespace mixora {
namespace {

constexpr uint8_t kEditedMark = 2;
constexpr int kFirstInputParameter = 20;

void parameter_changed(Database& db, Workspace& ws, int n) {
    ws.mark_value = kEditedMark;
    compare_parameter(db, ws, n);
}

} // namespace

void ed_CzeroExit(Database& db, Workspace& ws, int n) { parameter_changed(db, ws, n); }

void cb_In6Change(Database& db, Workspace& ws, int n) { parameter_changed(db, ws, n); }

void ed_Header1Exit(Database& db, Workspace& ws, int n) { parameter_changed(db, ws, n); }

void refill_input_lists(Database& db, Workspace& ws) {
    if (!folder_exists(ws.filename)) return;
    // Input 1 maps to parameter 20 and input 6 to parameter 25.
    for (int input = 1; input <= 6; ++input)
        ws.parameters.set_items(kFirstInputParameter + input - 1, ws.lists.input_functions_for(ws.ident, input));
    db.replace_reading_connection(ws.filename);
    load_parameters(db, ws);
}

} // namespace mixora
