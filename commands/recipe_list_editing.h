#pragma once
// The recipe list List_Formula and the step grid SG2 on the page "RICETTE": the list's mouse,
// keyboard and footer events and the context-menu commands on recipes. Recipes are identified
// by position: recipe n is list item n - 1. Only the working copy changes here.

#include "recipe_view.h" // show_recipe

#include <functional>

namespace mixora {

class Database;
class Front;
class Workspace;

// Opens the recipe editor on a recipe number; the window supplies it once the editor exists.
using RecipeEditorOpener = std::function<void(int recipe)>;

// A left click on item `index`.
void List_FormulaItemClick(Database& db, Workspace& ws, int index);
// A right-button press: `index` is the item under the pointer, -1 below the last item.
void List_FormulaRightMouseDown(Database& db, Workspace& ws, int index);
// The footer "Nuova": appends a new recipe at the end.
void List_FormulaFooterClick(Database& db, Workspace& ws, Front& front, const RecipeEditorOpener& open_editor = {});
// A key pressed in the list (a Qt::Key code). Moves current_recipe and the selection together
// and shows the recipe. Returns true for the navigation keys, which the list view must then not
// handle again.
bool List_FormulaKeyDown(Database& db, Workspace& ws, int key);

// Context-menu commands while a page other than "ATTIVITA" is active.
void recipe_InserisciClick(Database& db, Workspace& ws, Front& front, const RecipeEditorOpener& open_editor = {});
// Each refuses, with a message, while a transfer runs or the recipe editor is open.
void recipe_CancellaClick(Database& db, Workspace& ws, Front& front);
void recipe_SpostaSuClick(Database& db, Workspace& ws, Front& front);
void recipe_SpostaGiuClick(Database& db, Workspace& ws, Front& front);

} // namespace mixora
