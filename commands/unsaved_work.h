#pragma once
// Which unsaved data a command would overwrite in the working copy: the window asks before a
// command replaces what has not reached the data-set file (read from the instrument or the file,
// Open, New), and only then.

#include <QStringList>

namespace mixora {

class Workspace;

enum class Replaces {
    Everything, // Open, New
    Page,       // "Leggi" or "Leggi DB" of the page `page`
    Item,       // "Leggi" or "Carica da DB" of the selected activity (page "ATTIVITA") or recipe
};

// The kinds ("activities", "recipes", "Parameters" in the language in force) with unsaved data
// that the command would replace; empty when it would lose nothing.
QStringList unsaved_replaced(const Workspace& ws, Replaces what, int page = 0);

// The kinds with unsaved data: a modified flag or a change mark.
QStringList unsaved_kinds(const Workspace& ws);

} // namespace mixora
