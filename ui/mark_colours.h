#pragma once
// The colours of the change marks: 1 (differs from the file, as read or loaded) yellow, 2 (edited
// by the user) peach, both with blue text. The working copy keeps marks as numbers.

#include <QColor>

namespace mixora {

inline QColor mark_background(int mark) {
    return mark == 1 ? QColor(0xFF, 0xFF, 0xC4) : mark == 2 ? QColor(0xFF, 0xE0, 0xC1) : QColor();
}
inline QColor mark_foreground() { return QColor(0x00, 0x00, 0xFF); }
// An unmarked parameter control is white.
inline QColor control_background(int mark) { return mark ? mark_background(mark) : QColor(Qt::white); }

} // namespace mixora
