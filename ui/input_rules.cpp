/*
 * Supplies the typing and scrolling rules of the editing windows: a wheel filter that hands an
 * unfocused control's wheel events to its parent, two validators that refuse characters and keep
 * the reason, factories and hint texts for numeric fields, and show_typing_rules, which turns a
 * line edit's rejected keystroke into a tooltip. The validators fill refusal_ when validate
 * returns Invalid, and the inputRejected handler reads refusal() from whichever of the two
 * validators the edit has. The validator must therefore be installed before show_typing_rules is
 * called; otherwise the red-text rule is never connected.
 */
#include "input_rules.h"

#include "formats.h"
#include "instrument_text.h"
#include "texts.h"
#include "workspace.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPalette>
#include <QToolTip>
#include <QWidget>

#include <cstdint>

namespace mixora {
namespace {

class WheelFilter : public QObject {
public:
    using QObject::QObject;
    // Only wheel events are looked at; every other event goes on to the base filter and reaches
    // the control unchanged.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Wheel) {
            // The cast holds because ignore_wheel_without_focus installs the filter only on
            // widgets.
            auto* w = static_cast<QWidget*>(watched);
            if (!w->hasFocus()) {
                // The page under the control scrolls instead.
                if (QWidget* parent = w->parentWidget()) QCoreApplication::sendEvent(parent, event);
                // Returning true keeps the wheel from the control even when it has no parent to
                // pass it to.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

bool is_digit(QChar c) { return c >= u'0' && c <= u'9'; }

// Digits with at most one point and, where allowed, one leading sign: a value the field can hold
// as far as its form goes.
bool complete_number(const QString& t, const NumberField& field) {
    // Walks the text once, counting digits before and after the point. For {negative true,
    // decimals 1}: "-12.5" gives 2 digits and 1 decimal, so it is complete. "12." is not, because
    // it has a point with no decimal. "1.25" is not either, because it has 2 decimals where 1 is
    // allowed.
    int i = 0;
    if (t.startsWith(u'-')) {
        if (!field.negative) return false;
        ++i;
    }
    int digits = 0, decimals = 0;
    bool point = false;
    for (; i < t.size(); ++i) {
        if (t[i] == u'.') {
            // A second point, or any point in a whole-number field, makes the text incomplete
            // rather than refused.
            if (point || field.decimals == 0) return false;
            point = true;
        } else if (point) {
            ++decimals;
        } else {
            ++digits;
        }
    }
    // "-", "." and ".5" all have no digit before the point, so none of them is a value yet.
    if (digits == 0 || (point && decimals == 0)) return false;
    // decimals -1 accepts any number of decimals.
    return field.decimals < 0 || decimals <= field.decimals;
}

} // namespace

void ignore_wheel_without_focus(QWidget* control) {
    // StrongFocus takes the focus by click or Tab but not by the wheel, so the wheel alone never
    // gives the control the focus that would let it change its value.
    control->setFocusPolicy(Qt::StrongFocus);
    // The filter is parented to the control, so it is deleted with it.
    control->installEventFilter(new WheelFilter(control));
}

NumberValidator::NumberValidator(NumberField field, QObject* parent) : QValidator(parent), field_(field) {}

QValidator::State NumberValidator::validate(QString& input, int&) const {
    // The comma is read as the decimal point and shown as one: what the field shows is what is kept.
    input.replace(u',', u'.');
    // Cleared on each call, so refusal() only ever holds the reason for the latest Invalid result.
    refusal_.clear();
    for (int i = 0; i < input.size(); ++i) {
        const QChar c = input.at(i);
        // A point or a sign the field cannot hold is still kept: dropped, it would change the value.
        if (is_digit(c) || c == u'.' || (c == u'-' && i == 0)) continue;
        refusal_ = text(T_CarattereNonNumerico).arg(QString(c));
        return Invalid;
    }
    // An empty field is Intermediate, so it can be cleared while typing.
    if (input.isEmpty()) return Intermediate;
    return complete_number(input, field_) ? Acceptable : Intermediate;
}

QValidator::State InstrumentTextValidator::validate(QString& input, int&) const {
    // The reason goes into refusal_ through the pointer, for the rejection tooltip.
    return fits_instrument_text(input, &refusal_) ? Acceptable : Invalid;
}

QValidator* weight_validator(int decimals, QObject* parent) {
    // Weights may be negative.
    return new NumberValidator({true, decimals}, parent);
}

// Tenths: no sign, one decimal.
QValidator* tenths_validator(QObject* parent) { return new NumberValidator({false, 1}, parent); }

QValidator* number_validator(QObject* parent) { return new NumberValidator({false, 0}, parent); }

QString weight_hint(int decimals) {
    // With the decimals unknown, no range can be given.
    if (decimals < 0) return text(T_SuggPesoSenzaDecimali);
    // The range is the limits of a signed 32-bit value, shown by format_scaled with `decimals`
    // decimals.
    const QString range = text(T_Ammessi).arg(format_scaled(INT32_MIN, decimals, -1), format_scaled(INT32_MAX, decimals, -1));
    return text(T_SuggPeso).arg(decimals) + u' ' + range;
}

QString tenths_hint(double max, bool seconds) {
    // The range runs from 0.0 to `max` with one decimal, for example 0.0 to 6553.5.
    const QString range = text(T_Ammessi).arg(QStringLiteral("0.0"), QString::number(max, 'f', 1));
    return text(seconds ? T_SuggSecondi : T_SuggDecimale) + u' ' + range;
}

// The first arg fills %1 with 0 and the second fills %2 with max.
QString number_hint(int max) { return text(T_SuggIntero) + u' ' + text(T_Ammessi).arg(0).arg(max); }

// Columns sharing a unit and range share a hint; any other column (text or choice) gets an empty
// string.
QString activity_field_hint(int column, int decimals) {
    switch (column) {
    case COL_Preset:
    case COL_Fly:
    case COL_Tolerance:
        return weight_hint(decimals);
    case COL_out_high:
    case COL_out_slow:
    case COL_out_slow_2:
        return number_hint(99);
    case COL_input:
        return number_hint(65535);
    case COL_Corr_Volo:
        return tenths_hint(100.0, false);
    case COL_Waittime:
    case COL_Timeout:
    case COL_Spill_On:
    case COL_Spill_Off:
        return tenths_hint(6553.5, true);
    default:
        return {};
    }
}

void show_typing_rules(QLineEdit* edit, const QString& hint) {
    QObject::connect(edit, &QLineEdit::inputRejected, edit, [edit, hint] {
        // The length is looked at before the validator is asked.
        QString why = text(T_CaratteriMassimi).arg(edit->maxLength());
        if (edit->text().size() < edit->maxLength()) {
            // At most one of the two casts matches; with neither, the length reason stays.
            if (auto* v = dynamic_cast<const NumberValidator*>(edit->validator())) why = v->refusal();
            if (auto* v = dynamic_cast<const InstrumentTextValidator*>(edit->validator())) why = v->refusal();
        }
        if (!hint.isEmpty()) why += u'\n' + hint;
        // The tooltip appears just below the field's bottom-left corner.
        QToolTip::showText(edit->mapToGlobal(QPoint(0, edit->height())), why, edit);
    });
    if (!dynamic_cast<const NumberValidator*>(edit->validator())) return;
    // The normal colour is captured once, at connect time.
    const QColor normal = edit->palette().color(QPalette::Text);
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit, normal](const QString& t) {
        QPalette pal = edit->palette();
        // An empty field is Intermediate but is not drawn red.
        pal.setColor(QPalette::Text, t.isEmpty() || edit->hasAcceptableInput() ? normal : QColor(Qt::red));
        edit->setPalette(pal);
    });
}

} // namespace mixora
