#pragma once
// Small rules every editing window follows: the mouse wheel never changes a list or a box that
// does not have the keyboard focus, and numeric fields accept only what their value can be.

class QObject;
class QValidator;
class QWidget;

namespace mixora {

// Installs the wheel rule on `control` (a combo box or spin box): without the focus the wheel
// scrolls the page under it instead.
void ignore_wheel_without_focus(QWidget* control);

// Validators for typing: a weight with `decimals` decimals (-1: any, while the instrument has not
// said), tenths of 0.0 up to 6553.5, a number of at most `digits` digits.
QValidator* weight_validator(int decimals, QObject* parent);
QValidator* tenths_validator(QObject* parent);
QValidator* number_validator(int digits, QObject* parent);

} // namespace mixora
