#pragma once
// What an editor accepts at save: values the instrument's registers and the data-set file can
// hold, checked before anything is written. Each check answers with the message the user sees,
// or an empty text when the value is good. `caption` names the field in a range message.

#include <QString>

namespace mixora {

struct Identification;

// A weight: a plain decimal with at most d decimals (any, while the decimals are unknown) that
// fits a signed 32-bit register pair once scaled.
QString weight_problem(const QString& text, const Identification& ident, const QString& caption);
// Tenths: a plain decimal with at most one decimal, 0 to `max` (6553.5 for the register).
QString tenths_problem(const QString& text, const QString& caption, double max = 6553.5);
// A number: decimal digits, 0 to 65535.
QString number_problem(const QString& text, const QString& caption);

// The range message for a field.
QString range_message(const QString& caption, const QString& text);

} // namespace mixora
