#pragma once
// The pages "PARAMETRI" and "CODICI": what runs when a value is changed, and the input-function
// lists of the instrument generation. Each control carries its parameter number (1 to 40) in its
// hint; the window passes that number to the handler. The header and code editors take at most
// parameter_def(n).max_length characters (24, and 16 for the code names).

namespace mixora {

class Database;
class Workspace;

// Every edit box of "PARAMETRI" when it loses the focus, and its drop-down lists (but cb_In4 to
// cb_In6) when their choice or text changes: compares parameter n with the file and colours it.
void ed_CzeroExit(Database& db, Workspace& ws, int n);
// cb_In4, cb_In5 and cb_In6 when their choice or text changes.
void cb_In6Change(Database& db, Workspace& ws, int n);
// Every edit box of "CODICI" when it loses the focus.
void ed_Header1Exit(Database& db, Workspace& ws, int n);

// Rebuilds the six input-function lists for the instrument now known (empty before any is
// identified; inputs 1 and 2 without "Sel. Ric") and reloads the parameter pages from the file.
// Does nothing when the folder of the data-set file does not exist.
void refill_input_lists(Database& db, Workspace& ws);

} // namespace mixora
