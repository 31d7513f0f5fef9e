/*
 * Decides whether a command must wait. refuse_while_editing first defers to refuse_while_transfer,
 * then asks editing whether an open editor depends on the data the command touches. Every refusal
 * shows its message through Front before returning true; false lets the command go on.
 */
#include "editor_guard.h"

#include "front.h"
#include "texts.h"
#include "workspace.h"

namespace mixora {

bool editing(const Workspace& ws, EditedData what) {
    switch (what) {
    case EditedData::Activities:
        // The recipe editor offers activities by number, so it depends on them too.
        return ws.activity_editor_target() > 0 || ws.recipe_editor_target() > 0;
    case EditedData::Recipes: return ws.recipe_editor_target() > 0;
    case EditedData::Everything: return ws.editor_open();
    }
    return false;
}

bool refuse_while_transfer(const Workspace& ws, Front& front) {
    if (!ws.transfer_running()) return false;
    front.message(text(T_TrasferimentoInCorso));
    return true;
}

bool refuse_while_editing(const Workspace& ws, Front& front, EditedData what) {
    if (refuse_while_transfer(ws, front)) return true;
    if (!editing(ws, what)) return false;
    front.message(text(T_ChiudereEditor));
    return true;
}

} // namespace mixora
