#pragma once
// Commands that must wait: while a transfer with the instrument runs, nothing changes the working
// copy; while an editor is open, nothing renumbers, deletes or reloads what it edits, or its save
// would land on another activity or recipe. Each check shows why it refuses.

namespace mixora {

class Front;
class Workspace;

// What a command renumbers, deletes or reloads.
enum class EditedData {
    Activities, // rows of SG1: the activity editor's row and the recipe editor's activity choice
    Recipes,    // the recipe tables: the recipe editor's recipe
    Everything, // a whole data set
};

// True when an open editor works on `what`.
bool editing(const Workspace& ws, EditedData what);

// True, after telling the user, when a transfer runs.
bool refuse_while_transfer(const Workspace& ws, Front& front);
// True, after telling the user, when a transfer runs or an editor works on `what`.
bool refuse_while_editing(const Workspace& ws, Front& front, EditedData what);

} // namespace mixora
