#pragma once
// The context-menu commands on the activity grid SG1 (page "ATTIVITA"): insert, delete and the
// two moves. Activities are identified by position and recipe steps name them by number, so
// every command renumbers the steps with the rows: a recipe always keeps naming the same
// activity. Only the working copy changes here; "Salva DB" and "Scrivi" take it further.

#include <functional>

namespace mixora {

class Database;
class Front;
class Workspace;

// Opens the activity editor on a row; `inserted` tells that the row was just inserted, so that
// cancelling the editor takes it away again.
using ActivityEditorOpener = std::function<void(int row, bool inserted)>;

// Inserts an empty activity before the selected one (after the last with no selection) and opens
// the editor on it.
void activity_InserisciClick(Database& db, Workspace& ws, Front& front, const ActivityEditorOpener& open_editor = {});
// Deletes the selected activity unless a recipe uses it.
void activity_CancellaClick(Database& db, Workspace& ws, Front& front);
void activity_SpostaSuClick(Database& db, Workspace& ws, Front& front);
void activity_SpostaGiuClick(Database& db, Workspace& ws, Front& front);

// The editor of a just-inserted row closed without saving: the row goes and the activities
// after it take their numbers back. False, with the reason shown, when that cannot be done now.
bool undo_activity_insert(Database& db, Workspace& ws, Front& front, int row);

// Recipes 1 to the recipe count name activity numbers; `map` gives each step's new number.
// Sets recipes_modified when a step changes.
void renumber_recipe_steps(Workspace& ws, const std::function<int(int activity)>& map);

} // namespace mixora
