/*
 * Collects every problem a write would meet across the chosen kinds, using the per-item problem
 * lists from Transfers, and formats them as lines for the user. check_write reads only the
 * workspace reached through `t`, and records separately the kinds that hold no items.
 */
#include "write_checks.h"

#include "formats.h"
#include "instrument_text.h"
#include "transfers.h"
#include "workspace.h"

namespace mixora {

QString problem_line(TextId item, int n, const QString& field, const QString& why) {
    // An item number of 0 or below leaves the number out of the name.
    const QString name = n > 0 ? text(item) + u' ' + QString::number(n) : text(item);
    return field.isEmpty() ? name + QStringLiteral(": ") + why : QStringLiteral("%1, %2: %3").arg(name, field, why);
}

QString instrument_text_problem(const QString& value, int max) {
    // Length is tested before characters, so an overlong text reports only its length.
    if (value.size() > max) return text(T_TestoNonEntra).arg(max);
    QString why;
    if (!fits_instrument_text(value, &why, true)) return why;
    return {};
}

QString decimals_problem(const QString& value, int decimals) {
    const int places = decimal_places(value);
    if (places > decimals) return text(T_DecimaliStrumento).arg(value.trimmed()).arg(places).arg(decimals);
    return {};
}

WriteCheck check_write(const Transfers& t, const WriteParts& parts, bool parameters_present) {
    WriteCheck check;
    const Workspace& ws = t.ws;
    if (parts.activities) {
        if (ws.activity_count() == 0) check.empty << text(T_activities);
        for (int n = 1; n <= ws.activity_count(); ++n) check.problems += t.activity_problems(n);
    }
    if (parts.recipes) {
        const int count = ws.recipe_count();
        if (count == 0) check.empty << text(T_recipes);
        // An excess over capacity gives one line; recipes are still checked one by one, but only
        // up to kMaxRecipes.
        if (count > ws.ident.recipe_capacity)
            check.problems << text(T_TroppeRicette).arg(count).arg(ws.ident.recipe_capacity);
        // Steps may name the activities of the data set (0: no activity).
        const int activities = ws.activity_count();
        for (int r = 1; r <= qMin(count, kMaxRecipes); ++r) check.problems += t.recipe_problems(r, activities);
    }
    if (parts.parameters) {
        // Without a parameter row, the parameter checks do not run; the kind is reported as empty
        // instead.
        if (!parameters_present) check.empty << text(T_Parameters);
        else check.problems += t.parameter_problems();
    }
    return check;
}

QString refusal_text(const QStringList& problems, int shown) {
    QStringList lines{text(T_NullaInviatoPerche)};
    lines += problems.mid(0, shown);
    // For example, 25 problems with shown = 20 give the heading, 20 lines and one line counting
    // the 5 left out.
    if (problems.size() > shown) lines << text(T_AltriProblemi).arg(problems.size() - shown);
    return lines.join(u'\n');
}

} // namespace mixora
