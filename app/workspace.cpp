/*
 * Holds the main window's working copy: the activity grid SG1, the step grid SG2, the recipe
 * tables, the parameter controls and the per-field change marks. The constructor points each
 * grid's mark callback at activity_marks or recipe_marks, builds the value lists, then runs
 * rebuild_lists and apply_generation. Mark setters take 1-based numbers, ignore any out-of-range
 * number, and tell a grid only about the cells it shows. The state setters emit their signal only
 * when the value actually changes.
 */
#include "workspace.h"

#include "captions.h"

namespace mixora {

const std::array<const char*, kActivityColumns>& activity_fields() {
    // Built once on first call, in the same order as ActivityColumn, so fields[COL_x] is the SQL
    // name of grid column COL_x.
    static const std::array<const char*, kActivityColumns> fields = {
        "id",          "Name",        "Activity", "Preset",   "Fly",       "Tolerance",
        "Waittime",    "Timeout",     "out_high", "out_slow", "out_h_state", "out_s_state",
        "input",       "Spill_On",    "Spill_Off", "Corr_Volo", "Riaggancio", "out_slow_2"};
    return fields;
}

QStringList activity_headers() {
    QStringList headers;
    // Caption keys run from "Form1.SG1.0" to "Form1.SG1.17", one per grid column.
    for (int c = 0; c < kActivityColumns; ++c) headers << caption(QStringLiteral("Form1.SG1.%1").arg(c));
    return headers;
}

QStringList step_headers() {
    QStringList headers;
    for (int c = 0; c < 3; ++c) headers << caption(QStringLiteral("Form1.SG2.%1").arg(c));
    return headers;
}

void RecipeTables::clear_recipe(int number) {
    // Recipe 1 uses index 0. Clearing also resets recipe_not_loaded, so the recipe no longer
    // counts as unread.
    if (number < 1 || number > kMaxRecipes) return;
    const int i = number - 1;
    recipe_names[i].clear();
    recipe_step_count[i] = 0;
    recipe_step_activity[i].fill(0);
    recipe_step_setpoint[i].fill(0.0);
    recipe_not_loaded[i] = false;
}

Workspace::Workspace()
    : SG1(kActivityColumns, activity_headers()),
      SG2(3, step_headers()),
      title_(base_title()) {
    SG1.set_mark_source([this](int row, int col) { return activity_mark(row, col); });
    SG2.set_mark_source([this](int row, int col) -> int {
        // Row r of SG2 is step r of current_recipe. Column 1 shows the activity mark and column 2
        // the setpoint mark; row 0, column 0 and any recipe number of 0 read 0.
        if (current_recipe < 1 || current_recipe > kMaxRecipes || row < 1 || row > kMaxSteps) return 0;
        const RecipeMarks& m = recipe_marks[current_recipe - 1];
        return col == 1 ? m.activity[row - 1] : col == 2 ? m.setpoint[row - 1] : 0;
    });
    // build fills the stored forms that rebuild_lists does not. It must come first so that
    // rebuild_lists has a complete list to copy as `before`.
    lists.build(ident.variant);
    rebuild_lists();
    apply_generation();
}

namespace {

QString same_entry(const QString& cell, const QStringList& from, const QStringList& to) {
    if (cell.isEmpty()) return cell;
    const int pos = from.indexOf(cell);
    // A text keeps its position across lists. For example, with from {"A","B"} and to {"X",""},
    // "A" becomes "X", "B" stays because its new entry is empty, and "C" stays because it was not
    // in the old list.
    return pos < 0 || to.value(pos).isEmpty() ? cell : to[pos];
}

} // namespace

void Workspace::rebuild_lists() {
    // The copy holds the old display texts, so cell texts can be matched by position after the
    // lists change.
    const ValueLists before = lists;
    lists.rebuild_translated(ident.variant);
    const QStringList h1 = activity_headers();
    for (int c = 0; c < kActivityColumns; ++c) SG1.set_cell(0, c, h1[c]);
    const QStringList h2 = step_headers();
    for (int c = 0; c < 3; ++c) SG2.set_cell(0, c, h2[c]);
    // Row 0 is the header, which is filled above.
    for (int r = 1; r < SG1.row_count(); ++r) {
        SG1.set_cell(r, COL_Activity,
                     same_entry(SG1.cell(r, COL_Activity), before.activity_type.display, lists.activity_type.display));
        for (int c : {int(COL_out_h_state), int(COL_out_s_state)})
            SG1.set_cell(r, c, same_entry(SG1.cell(r, c), before.output_logic.display, lists.output_logic.display));
    }
    // The modo lists feed parameter controls 7, 8 and 16; inputs 1 to 6 use controls 20 to 25.
    parameters.replace_items(7, lists.modo_dos.display);
    parameters.replace_items(8, lists.modo_corr.display);
    parameters.replace_items(16, lists.modo_timer.display);
    // Inputs offer nothing until an instrument says which functions it has.
    for (int input = 1; input <= 6; ++input)
        if (!parameters.control(19 + input).items.isEmpty())
            parameters.replace_items(19 + input, lists.input_functions_for(ident, input));
    // The old lists go out with the signal so that listeners can remap texts they hold in the same
    // way.
    emit lists_rebuilt(before);
}

uint8_t Workspace::activity_mark(int activity, int field) const {
    if (activity < 1 || activity > kMaxActivities || field < 1 || field > kActivityFields) return 0;
    return activity_marks[activity - 1][field - 1];
}

void Workspace::set_activity_mark(int activity, int field, uint8_t mark) {
    if (activity < 1 || activity > kMaxActivities || field < 1 || field > kActivityFields) return;
    // An unchanged mark returns before the grid is told, so no repaint is requested.
    if (activity_marks[activity - 1][field - 1] == mark) return;
    activity_marks[activity - 1][field - 1] = mark;
    // Row n of SG1 is activity n and field n is column n, so the same numbers address the cell.
    SG1.mark_changed(activity, field);
}

void Workspace::set_recipe_name_mark(int recipe, uint8_t mark) {
    if (recipe < 1 || recipe > kMaxRecipes) return;
    // No grid shows this mark, so no grid is told.
    recipe_marks[recipe - 1].name = mark;
}

void Workspace::set_recipe_step_marks(int recipe, int step, uint8_t activity, uint8_t setpoint) {
    if (recipe < 1 || recipe > kMaxRecipes || step < 1 || step > kMaxSteps) return;
    RecipeMarks& m = recipe_marks[recipe - 1];
    m.activity[step - 1] = activity;
    m.setpoint[step - 1] = setpoint;
    // Only the step grid showing this recipe needs its two mark cells repainted.
    if (recipe == current_recipe) {
        SG2.mark_changed(step, 1);
        SG2.mark_changed(step, 2);
    }
}

void Workspace::set_recipe_marks(int recipe, uint8_t mark) {
    if (recipe < 1 || recipe > kMaxRecipes) return;
    set_recipe_name_mark(recipe, mark);
    // Going through the step setter repaints each step of SG2 when this recipe is the one shown.
    for (int s = 1; s <= kMaxSteps; ++s) set_recipe_step_marks(recipe, s, mark, mark);
}

void Workspace::clear_marks() {
    for (auto& row : activity_marks) row.fill(0);
    for (auto& m : recipe_marks) m = RecipeMarks{};
    // Every mark is reset directly, so each grid is refreshed whole once rather than cell by cell.
    SG1.refresh();
    SG2.refresh();
}

QString Workspace::base_title() {
    return QStringLiteral("Mixora Ver.") + QStringLiteral(MIXORA_VERSION);
}

void Workspace::set_title(const QString& title) {
    if (title == title_) return;
    title_ = title;
    emit title_changed(title_);
}

void Workspace::apply_generation() {
    // The generation is derived from the identification and decides SG1's visible columns and
    // whether parameter cells 17, 26 and 40 and the codes page are shown.
    const Generation g = ident.generation();
    SG1.set_visible_columns(g.sg1_columns);
    parameters.set_visible(17, g.timer_stop_shown);
    parameters.set_visible(26, g.codes_shown);
    parameters.set_visible(40, g.codes_shown);
    codes_page_visible_ = g.codes_shown;
    emit layout_changed();
}

void Workspace::set_instrument_buttons_enabled(bool enabled) {
    if (enabled == buttons_enabled_) return;
    buttons_enabled_ = enabled;
    emit buttons_changed(enabled);
}

void Workspace::set_lb_name(const QString& name) {
    if (name == lb_name_) return;
    lb_name_ = name;
    emit lb_name_changed(name);
}

void Workspace::set_transfer_running(bool running) {
    if (running == transfer_running_) return;
    transfer_running_ = running;
    emit transfer_running_changed(running);
}

void Workspace::set_db_buttons_enabled(bool enabled) {
    if (enabled == db_buttons_enabled_) return;
    db_buttons_enabled_ = enabled;
    emit db_buttons_changed(enabled);
}

} // namespace mixora
