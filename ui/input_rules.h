#pragma once
// Small rules every editing window follows: the mouse wheel never changes a list or a box that
// does not have the keyboard focus, numeric fields read numbers as people type them, and a
// keystroke a field refuses is never refused without a word.

#include <QString>
#include <QValidator>

class QLineEdit;
class QObject;
class QWidget;

namespace mixora {

// Installs the wheel rule on `control` (a combo box or spin box): without the focus the wheel
// scrolls the page under it instead.
void ignore_wheel_without_focus(QWidget* control);

// What a numeric field holds: whether a sign may be typed and how many decimals its value has
// (-1: any, while the instrument has not said; 0: a whole number).
struct NumberField {
    bool negative = false;
    int decimals = 0;
};

// Typing in a numeric field. "," is a decimal point as well as "." (whatever the language) and is
// shown as "."; a keystroke is refused only for a character no number holds (the reason is kept
// for the hint). Digits, a leading sign and separators are always kept, even where they do not
// make a number the field can hold ("1.250.5", too many decimals, a sign or a point in a field
// without them): the field shows them as wrong and the save says why, so that no dropped
// keystroke changes the value.
class NumberValidator : public QValidator {
public:
    NumberValidator(NumberField field, QObject* parent);
    State validate(QString& input, int& pos) const override;
    // Why the last refused keystroke was refused.
    QString refusal() const { return refusal_; }
    const NumberField& field() const { return field_; }

private:
    NumberField field_;
    mutable QString refusal_;
};

// Typing in a text the instrument keeps: a character it cannot carry is refused, naming it.
class InstrumentTextValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
    QString refusal() const { return refusal_; }

private:
    mutable QString refusal_;
};

// Validators for the editors' numeric fields: a weight with `decimals` decimals (-1: any), tenths,
// a whole number.
QValidator* weight_validator(int decimals, QObject* parent);
QValidator* tenths_validator(QObject* parent);
QValidator* number_validator(QObject* parent);

// What a field holds, for its tooltip and its refusals: the unit, the decimals and the range.
QString weight_hint(int decimals); // -1: decimals not known yet
QString tenths_hint(double max, bool seconds);
QString number_hint(int max);
// The hint of an activity's field (an SG1 column): the editor's fields and the grid's headers say
// the same. Empty for a text or a choice.
QString activity_field_hint(int column, int decimals);

// A field with one of the validators above: a refused keystroke (a character, or one beyond the
// field's length) shows at the field why, followed by `hint` (the field's unit and range); a text
// that is not yet a value the field can hold is drawn in red.
void show_typing_rules(QLineEdit* edit, const QString& hint = {});

} // namespace mixora
