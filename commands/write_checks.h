#pragma once
// What a write would refuse, found before its first transaction: the whole data set is looked at
// and every problem is named, so that nothing is sent when anything would fail or arrive other
// than it is shown (a count above the instrument's capacity, decimals it drops, a name it cuts or
// changes, a step naming an activity it does not hold, a value outside its register).

#include "texts.h"

#include <QString>
#include <QStringList>

namespace mixora {

class Transfers;

struct WriteParts {
    bool activities = false;
    bool recipes = false;
    bool parameters = false;
};

struct WriteCheck {
    QStringList problems; // one line each: item, field and why
    QStringList empty;    // the kinds the data set holds none of ("activities", "recipes")
};

// Checks what writing `parts` from the working copy would send. `parameters_present` says whether
// the data set holds a parameter row at all (a data set without one would send every register as 0).
WriteCheck check_write(const Transfers& t, const WriteParts& parts, bool parameters_present = true);

// The message for a refused write: the first lines of `problems` under "nothing was sent".
QString refusal_text(const QStringList& problems, int shown = 20);

// "Attività 4, Nome: why".
QString problem_line(TextId item, int n, const QString& field, const QString& why);
// Why `text` cannot be kept whole in an instrument text of `max` characters; empty when it can.
QString instrument_text_problem(const QString& text, int max);
// Why decimal `text` cannot be sent exactly at `decimals` decimals; empty when it can.
QString decimals_problem(const QString& text, int decimals);

} // namespace mixora
