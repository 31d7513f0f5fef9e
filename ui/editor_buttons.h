#pragma once
// The row under both editors: "SALVA" and "ESCI", centred, a fixed size, never pressed by Enter
// (Enter belongs to the field being edited).

#include <QSize>
#include <QString>

class QBoxLayout;
class QPushButton;
class QWidget;

namespace mixora {

// Adds the row to `layout`; the buttons are named bt_salva and bt_esc and bound to the design texts
// `window_key` + ".bt_salva" and ".bt_esc".
void add_editor_buttons(QWidget* editor, QBoxLayout* layout, const QString& window_key, QSize size,
                        QPushButton*& bt_salva, QPushButton*& bt_esc);

} // namespace mixora
