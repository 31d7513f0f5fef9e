#pragma once
// TFActivity without its widgets: what the editor shows of row n of SG1, which fields the
// instrument's generation offers, and the save that checks the fields and writes them back.

#include <QString>
#include <QStringList>
#include <array>

namespace mixora {

class Database;
class Front;
class Workspace;
struct Identification;

// The texts of the editor's fields, indexed by SG1 column (1 to 17; 0 is the activity number).
struct ActivityForm {
    int number = 0; // lb_numero: the row the editor opened on
    std::array<QString, 18> texts;
};

// Fields 15 and 16 (Corr_Volo, Riaggancio) from variant "07" release 11, field 17 (out_slow_2)
// from release 17.
struct ActivityEditorLayout {
    bool correction_shown = false;
    bool out_slow_2_shown = false;
};
ActivityEditorLayout activity_editor_layout(const Identification& ident);

// The items of the three lists and of the type list, as the editor fills them.
QStringList activity_type_items(const Workspace& ws);

// What the editor shows for row n: the cell texts as they are, "0" for an empty value box and the
// first item for an empty list. Showing never changes a value.
ActivityForm activity_editor_show(const Workspace& ws, int n);

// The most characters a field takes while typing (0: no limit).
int activity_field_length(int column);

// The outcome of a save; `field` is the SG1 column of the field to put the cursor in when refused.
struct ActivitySaveResult {
    bool saved = false;
    int field = 0;
};

// "SALVA": refuses, with the message shown, when a required field is empty ("Compilare tutti i
// campi") or a value cannot be held by its register or the file; then nothing changes. Else writes
// the fields into row form.number and activity_names, keeps the row's texts of fields the
// generation hides, updates the marks (0 when equal to the file, 2 for a new difference, an
// existing mark kept) and shows the current recipe again.
ActivitySaveResult activity_editor_save(Database& db, Workspace& ws, Front& front, const ActivityForm& form);

} // namespace mixora
