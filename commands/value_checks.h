#pragma once
// What an editor accepts at save: values the instrument's registers and the data-set file can
// hold, checked before anything is written. Each check answers with the message the user sees,
// or an empty text when the value is good. The message names the item (`where`, for example
// "Ricetta 4, passo 3"), the field (`caption`), the value and what the field allows.

#include <QString>

namespace mixora {

struct Identification;

// A weight: a plain decimal with at most d decimals (any, while the decimals are unknown) that
// fits a signed 32-bit register pair once scaled.
QString weight_problem(const QString& text, const Identification& ident, const QString& caption,
                       const QString& where = {});
// Tenths: a plain decimal with at most one decimal, 0 to `max` (6553.5 for the register).
QString tenths_problem(const QString& text, const QString& caption, double max = 6553.5, const QString& where = {});
// A number: decimal digits, 0 to 65535.
QString number_problem(const QString& text, const QString& caption, const QString& where = {});

// The message for a value beyond what its field holds; `allowed` says what it holds.
QString range_message(const QString& caption, const QString& text, const QString& where = {},
                      const QString& allowed = {});

// A number as typed: the decimal comma read as the point, surrounding spaces left out.
QString typed_decimal(const QString& text);

} // namespace mixora
