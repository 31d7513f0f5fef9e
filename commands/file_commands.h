#pragma once
// What the user sees of the data-set file: File > New, Open and Save As, the buttons
// "Salva DB" and "Leggi DB", the popup commands "Carica da DB" and "Salva su DB", the load of a
// whole file into the pages, and the change detection that decides what "Salva DB" offers.

namespace mixora {

class Database;
class Front;
class Workspace;

// Pages of the pager, by index.
enum PagerPage : int { kPageActivities = 0, kPageRecipes = 1, kPageParameters = 2, kPageCodes = 3 };

// Loads the whole current file into the pages (only when its folder exists).
void carica_database(Database& db, Workspace& ws);

// The window's first show, once the input lists are built: the reading connection, the
// migrations, the load and the defaults for columns the migrations added. A file that is no
// data-set file is told to `front` when there is one.
void open_data_set_at_first_show(Database& db, Workspace& ws, Front* front = nullptr);

void NEW1Click(Database& db, Workspace& ws, Front& front);
void OPEN1Click(Database& db, Workspace& ws, Front& front);
void SAVEAS1Click(Database& db, Workspace& ws, Front& front);

// "Salva DB": asks, then saves what changed in one transaction, each row on its own.
void bt_dbsaveClick(Database& db, Workspace& ws, Front& front);
// What "Salva DB" does once answered: true when everything reached the file.
bool save_data_set(Database& db, Workspace& ws, Front& front);
// Whether the working copy holds anything the file does not: a modified flag or a change mark.
bool has_unsaved_changes(const Workspace& ws);
// Raises the modified flag of every kind that carries a change mark, so that a save writes it.
void raise_flags_from_marks(Workspace& ws);
// "Leggi DB": reloads the active page's data from the file.
void bt_dbreadClick(Database& db, Workspace& ws, Front& front, int page);
// Popup "Carica da DB" and "Salva su DB": the selected activity (page "ATTIVITA") or recipe.
void CaricaDBClick(Database& db, Workspace& ws, int page);
void SalvaDBClick(Database& db, Workspace& ws, int page);

} // namespace mixora
