// The question before a command replaces unsaved work: the same Save / Discard / Cancel as the
// close, asked only when the command would overwrite something that has not reached the file.
#include "main_window.h"

#include "database.h"
#include "file_commands.h"
#include "texts.h"
#include "workspace.h"

#include <QMessageBox>

namespace mixora {

bool TForm1::may_replace(const QString& command, Replaces what, int page) {
    const QStringList kinds = unsaved_replaced(ws, what, page);
    if (kinds.isEmpty()) return true;
    QString name = command;
    name.remove(u'&');
    QMessageBox box(QMessageBox::Warning, windowTitle(),
                    text(T_SalvareModificheComando).arg(kinds.join(QStringLiteral(", ")), name),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    box.setObjectName(QStringLiteral("unsaved_question"));
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Save:
        // What "Salva DB" saves; a failed save has said why and the command does not run.
        raise_flags_from_marks(ws);
        return save_data_set(*db, ws, *this);
    case QMessageBox::Discard: return true;
    default: return false;
    }
}

} // namespace mixora
