// Recipes: a select brings the recipe's header with step 1 to 200-211, a step select brings
// step s to 209-211; writing stages each step at 209 and the header at 201, and the store command
// keeps them as recipe r.

#include "transfers.h"

#include "formats.h"
#include "front.h"
#include "instrument_link.h"
#include "modbus_frame.h"
#include "register_map.h"
#include "register_text.h"
#include "texts.h"
#include "workspace.h"
#include "write_checks.h"

#include <limits>

namespace mixora {
namespace {

constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

QString activity_name(const Workspace& ws, int activity) {
    return activity >= 1 && activity <= kMaxActivities ? ws.activity_names[activity - 1] : QString();
}

} // namespace

// Puts step s of recipe r into the tables and, when shown, into SG2: data holds the step block.
static void apply_step(Workspace& ws, int r, int s, const Registers& data, int offset, bool show) {
    const int activity = data.value(offset) & 0xFF; // the tables keep the low byte
    const int32_t raw = join_registers(data.value(offset + 1), data.value(offset + 2));
    const int d = ws.ident.decimals;
    ws.recipes.recipe_step_activity[r - 1][s - 1] = uint8_t(activity);
    // Through its exact decimal text, so that writing it back gives the same register value.
    ws.recipes.recipe_step_setpoint[r - 1][s - 1] = parse_float(format_scaled(raw, d, -1));
    if (show && s < ws.SG2.row_count())
        ws.SG2.set_row(s, {QString::number(s), activity_name(ws, activity), weight_from_raw(raw, d, ws.ident.weight_format)});
}

bool Transfers::read_recipe_header(int r) {
    requested_recipe = r;
    item_missing_ = empty_name_ = false;
    const TransactionResult reply = select_and_read(r, kSelectRecipe, kRecipeCount);
    if (!reply.ok()) return false;
    decode_recipe_header(reply.registers);
    return true;
}

bool Transfers::read_recipe_step(int s) {
    requested_step = s;
    const TransactionResult reply = select_and_read(s, kSelectStep, kRecipeStep);
    if (!reply.ok()) return false;
    decode_recipe_step(reply.registers);
    return true;
}

bool Transfers::decode_recipe_header(const Registers& data) {
    const int r = requested_recipe;
    header_step_count = 0;
    const int count = data.value(0);
    const int capacity = qMin(ws.ident.recipe_capacity, kMaxRecipes);
    if (reading_all) {
        instrument_recipes_ = count;
        recipe_count = qMin(count, capacity);
    }
    if (r < 1 || r > qMin(count, capacity)) {
        item_missing_ = true;
        return true;
    }
    uint16_t name_regs[kNameRegisters];
    for (int i = 0; i < kNameRegisters; ++i) name_regs[i] = data.value(1 + i);
    const QString name = unpack_text(name_regs, kNameRegisters);
    if (name.isEmpty()) {
        // Answered, so the wait ends at once; nothing of it is applied.
        empty_name_ = true;
        return true;
    }
    if (reading_all) {
        // The list is rebuilt from the first header that arrives, one item per recipe.
        if (!list_cleared_) {
            ws.List_Formula.clear();
            list_cleared_ = true;
        }
        while (ws.List_Formula.count() < r) ws.List_Formula.append(QString());
    } else if (r > ws.List_Formula.count()) {
        item_missing_ = true;
        return true;
    }

    ws.recipes.clear_recipe(r);
    ws.recipes.recipe_names[r - 1] = name;
    ws.List_Formula.set_caption(r - 1, name);
    const int steps = data.value(8) & 0xFF;
    if (steps > kMaxSteps) note_unread_steps(r, steps);
    header_step_count = qMin(steps, kMaxSteps);
    ws.recipes.recipe_step_count[r - 1] = uint8_t(header_step_count);
    ws.SG2.set_row_count(header_step_count + 1);
    requested_step = 1;
    // Step 1 comes with the header; with no steps it is kept in the tables only.
    apply_step(ws, r, 1, data, 9, header_step_count >= 1);
    return true;
}

bool Transfers::decode_recipe_step(const Registers& data) {
    const int r = requested_recipe, s = requested_step;
    if (r < 1 || r > kMaxRecipes || s < 1 || s > header_step_count) return true;
    apply_step(ws, r, s, data, 0, true);
    return true;
}

void Transfers::note_unread_steps(int r, int) {
    if (long_recipes_.size() < 10) long_recipes_.append(QString::number(r));
}

bool Transfers::read_recipe(int r) {
    if (!read_recipe_header(r)) {
        fail(text(T_ErroreRicezioneFormula), item_name(T_Ricetta, r));
        return false;
    }
    if (item_missing_ || empty_name_) return false;
    for (int s = 2; s <= header_step_count; ++s) {
        if (!read_recipe_step(s)) {
            fail(text(T_ErroreRicezionePasso), item_name(T_Ricetta, r));
            ws.SG2.set_row_count(1);
            return false;
        }
    }
    return true;
}

bool Transfers::read_all_recipes() {
    front.progress(0, true);
    recipe_count = qMin(ws.ident.recipe_capacity, kMaxRecipes);
    instrument_recipes_ = 0;
    long_recipes_.clear();
    list_cleared_ = false;
    reading_all = true;
    bool empty_instrument = false;
    const int failed = each_item([this] { return recipe_count; }, [&](int i) {
        ws.set_recipe_marks(i, 1);
        if (read_recipe(i)) return true;
        if (empty_name_) fail(text(T_RicettaSenzaNome).arg(i), item_name(T_Ricetta, i));
        // An instrument that holds no recipe at all answers the first select with a count of 0:
        // an empty list, and no failure.
        empty_instrument = item_missing_ && instrument_recipes_ == 0 && i == 1;
        if (empty_instrument) ws.List_Formula.clear();
        return false;
    });
    const bool ok = failed == 0 || empty_instrument;
    reading_all = false;
    page_replaced_ = list_cleared_ || empty_instrument;
    // A recipe whose steps did not all come is not shown: the list holds whole recipes only.
    if (!ok && list_cleared_)
        while (ws.List_Formula.count() >= failed && ws.List_Formula.count() > 0)
            ws.List_Formula.remove(ws.List_Formula.count() - 1);
    front.progress(100, false);
    if (!long_recipes_.isEmpty()) fail(text(T_PassiNonLetti).arg(kMaxSteps).arg(long_recipes_.join(QStringLiteral(", "))));
    if (ok && instrument_recipes_ > recipe_count)
        fail(text(T_RicetteNonLette).arg(instrument_recipes_).arg(recipe_count));
    return ok && !failure_;
}

std::optional<QVector<Registers>> Transfers::encode_recipe_steps(int r, QString* error) const {
    QVector<Registers> steps;
    if (r < 1 || r > kMaxRecipes) return steps;
    const int count = qMin<int>(ws.recipes.recipe_step_count[r - 1], kMaxSteps);
    for (int s = 1; s <= count; ++s) {
        const QString setpoint = format_general(ws.recipes.recipe_step_setpoint[r - 1][s - 1]);
        try {
            const auto raw = int32_t(scale_decimal_within(setpoint, decimals(), Rounding::TowardZero, kInt32Min, kInt32Max));
            uint16_t high, low;
            split_registers(raw, high, low);
            steps.append({ws.recipes.recipe_step_activity[r - 1][s - 1], high, low});
        } catch (const ConversionError& e) {
            if (error)
                *error = text(T_NullaInviato).arg(text(T_Ricetta)).arg(r).arg(text(T_Passo) + u' ' + QString::number(s),
                                                                            e.message());
            return std::nullopt;
        }
    }
    return steps;
}

std::optional<Registers> Transfers::encode_recipe_header(int r, QString* error) const {
    if (r < 1 || r > kMaxRecipes) return std::nullopt;
    const QString name = without_zero_bytes(ws.recipes.recipe_names[r - 1]);
    if (name.trimmed().isEmpty()) {
        // The instrument would keep it, but no read could ever bring it back.
        if (error) *error = text(T_NullaInviato).arg(text(T_Ricetta)).arg(r).arg(text(T_Nome), text(T_CampoVuoto));
        return std::nullopt;
    }
    Registers header = pack_text(name, kNameRegisters);
    header.append(uint16_t(qMin<int>(ws.recipes.recipe_step_count[r - 1], kMaxSteps)));
    return header;
}

QStringList Transfers::recipe_problems(int r, int activities) const {
    QStringList problems;
    if (ws.recipes.recipe_not_loaded[r - 1]) {
        // Its steps stayed in the file: sending it would send it without them.
        problems << problem_line(T_Ricetta, r, QString(), text(T_RicettaNonCaricata).arg(ws.recipes.recipe_names[r - 1]));
        return problems;
    }
    QString error;
    if (!encode_recipe_steps(r, &error) || !encode_recipe_header(r, &error)) {
        problems << error.section(u'\n', -1);
        return problems;
    }
    const QString name_problem = instrument_text_problem(ws.recipes.recipe_names[r - 1], kRecipeNameLength);
    if (!name_problem.isEmpty()) problems << problem_line(T_Ricetta, r, text(T_Nome), name_problem);
    const int steps = qMin<int>(ws.recipes.recipe_step_count[r - 1], kMaxSteps);
    for (int s = 1; s <= steps; ++s) {
        const QString step = text(T_Passo) + u' ' + QString::number(s);
        const int activity = ws.recipes.recipe_step_activity[r - 1][s - 1];
        if (activity > activities)
            problems << problem_line(T_Ricetta, r, step, text(T_AttivitaInesistente).arg(activity).arg(activities));
        const QString why = decimals_problem(format_general(ws.recipes.recipe_step_setpoint[r - 1][s - 1]), decimals());
        if (!why.isEmpty()) problems << problem_line(T_Ricetta, r, step, why);
    }
    return problems;
}

bool Transfers::write_recipe(int r) {
    QString error;
    const std::optional<QVector<Registers>> steps = encode_recipe_steps(r, &error);
    const std::optional<Registers> header = steps ? encode_recipe_header(r, &error) : std::nullopt;
    if (!steps || !header) {
        fail(error, item_name(T_Ricetta, r));
        return false;
    }
    writing_recipe = r;
    for (int s = 1; s <= steps->size(); ++s) {
        front.processEvents();
        requested_step = s;
        if (!write_block(kRecipeStep, (*steps)[s - 1]).ok() || !mailbox(s, kStoreStep).ok()) {
            // Storing now would keep steps staged for another recipe as this one's.
            fail(text(T_ErroreScritturaPasso), item_name(T_Ricetta, r));
            return false;
        }
    }
    if (!write_block(kRecipeHeader, *header).ok()) return false;
    return mailbox(r, kStoreRecipe).ok();
}

bool Transfers::write_all_recipes() {
    const int N = ws.List_Formula.count();
    if (N == 0) {
        if (!write_block(kRecipeCount, {0}).ok()) {
            fail(text(T_ResetRecipeNumberWriteError));
            return false;
        }
        return true;
    }
    // Every recipe is checked before the first transaction: either all can be sent or none is.
    for (int r = 1; r <= N; ++r) {
        QString error;
        if (!encode_recipe_steps(r, &error) || !encode_recipe_header(r, &error)) {
            fail(error, item_name(T_Ricetta, r));
            return false;
        }
    }

    front.progress(0, true);
    const int failed = each_item([N] { return N; }, [&](int i) {
        front.processEvents();
        if (!write_recipe(i)) {
            front.progress(0, false);
            fail(text(T_RecipeWriteError), item_name(T_Ricetta, i));
            return false;
        }
        // The count follows what is stored: after recipe i the instrument holds i.
        if (!write_block(kRecipeCount, {uint16_t(i)}).ok()) fail(text(T_RecipeNumberWriteError));
        return true;
    });
    const bool ok = failed == 0 && !failure_;
    front.progress(100, false);
    return ok;
}

} // namespace mixora
