#pragma once
// show_recipe: the one routine that fills the step grid SG2. It lives beside the stores because
// loading a file, the recipe list, the editors and the recipe transfers all call it.

namespace mixora {

class Database;
class Workspace;

// Compares recipe n with the file, fills SG2 with its steps and makes it current_recipe.
// A number outside the recipe tables shows no steps.
void show_recipe(Database& db, Workspace& ws, int n);

} // namespace mixora
