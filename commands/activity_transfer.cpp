// Activities: the select command, the block at 250 (count register first) and the block staged
// at 251, whose length follows the instrument's generation.

#include "transfers.h"

#include "activity_store.h"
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

// The choice columns and their lists.
constexpr std::array<int, 4> kChoiceColumns = {COL_Activity, COL_out_h_state, COL_out_s_state, COL_Riaggancio};

// Same mapping as the editor's: Activity and Riaggancio have their own lists, and the state
// columns use the output-logic list.
const ChoiceList& list_of(const Workspace& ws, int col) {
    if (col == COL_Activity) return ws.lists.activity_type;
    if (col == COL_Riaggancio) return ws.lists.rehook;
    return ws.lists.output_logic;
}

// Register offsets within the block at 251 (the read block has the count register before it).
enum Offset : int {
    // The name fills the registers before offset 7. Preset, Fly and Tolerance take two registers
    // each, and every other field takes one. In the read block each offset sits one register
    // later, behind the count.
    O_Name = 0, O_Activity = 7, O_Preset = 8, O_Fly = 10, O_Tolerance = 12, O_Waittime = 14, O_Timeout = 15,
    O_out_high = 16, O_out_slow = 17, O_out_h_state = 18, O_out_s_state = 19, O_input = 20, O_Spill_On = 21,
    O_Spill_Off = 22, O_Corr_Volo = 23, O_Riaggancio = 24, O_out_slow_2 = 25,
};

// These are the bounds for weight conversion, so a weight whose scaled value leaves the signed
// 32-bit range fails to encode.
constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

} // namespace

// Fields 1 to last_field get 0 where the row equals the stored activity and 1 elsewhere.
void Transfers::refresh_activity_marks(int n, int last_field) {
    for (int f = 1; f <= last_field; ++f)
        ws.set_activity_mark(n, f, compare_activity_field(db, ws, n, f) ? 0 : 1);
}

bool Transfers::read_activity(int n) {
    // decode_activity takes the number from requested_activity rather than as a parameter. Both
    // flags are reset so that a previous item's outcome cannot carry over.
    requested_activity = n;
    item_missing_ = empty_name_ = false;
    const TransactionResult r = select_and_read(n, kSelectActivity, kActivityCount);
    if (!r.ok()) return false;
    decode_activity(r.registers);
    // True only when the answer became a row: the activity existed and had a name.
    return !item_missing_ && !empty_name_;
}

bool Transfers::decode_activity(const Registers& data) {
    const int n = requested_activity;
    const Generation g = ws.ident.generation();
    // reg(offset) skips the count register, so offset 0 reads data[1].
    const auto reg = [&](int offset) { return data.value(offset + 1); };

    // Only the low byte is the count; for example, register 0x0103 gives 3.
    const int count = data.value(0) & 0xFF;
    // During a full read, each answer resizes the grid. A count of 12 gives 13 rows, row 0 being
    // the header. instrument_activities_ keeps the uncapped count for the warning given after the
    // read.
    if (reading_all) {
        instrument_activities_ = count;
        activity_count = qMin(count, kMaxActivities);
        ws.SG1.set_row_count(activity_count + 1);
    } else {
        activity_count = count;
    }
    // A number beyond the count is marked missing and writes nothing. It still returns true
    // because the answer was understood.
    if (n < 1 || n > qMin(count, kMaxActivities)) {
        item_missing_ = true;
        return true;
    }
    uint16_t name_regs[kNameRegisters];
    for (int i = 0; i < kNameRegisters; ++i) name_regs[i] = reg(O_Name + i);
    const QString name = unpack_text(name_regs, kNameRegisters);
    if (name.isEmpty()) {
        // Answered, so the wait ends at once; nothing of it is applied.
        empty_name_ = true;
        return true;
    }

    QStringList row = ws.SG1.row(n);
    while (row.size() < kActivityColumns) row.append(QString());
    const int d = decimals();
    const QString& format = ws.ident.weight_format;
    // The id is written from n, the same rule number_rows keeps.
    row[COL_id] = QString::number(n);
    row[COL_Name] = name;
    ws.activity_names[n - 1] = name;
    // A value whose list has no name for it (an empty entry of the list names nothing) shows as no
    // entry and is kept with the row as it came.
    QMap<int, int> unnamed;
    QList<int> decoded;
    // An index whose display is empty is recorded in `unnamed`, so that its raw number is stored
    // with set_raw and encode_activity sends it back unchanged.
    const auto choice = [&](int col, uint16_t value) {
        const QString name = list_of(ws, col).display_at(value);
        if (name.isEmpty()) unnamed.insert(col, value);
        decoded << col;
        row[col] = name;
    };
    choice(COL_Activity, reg(O_Activity));
    row[COL_Preset] = weight_from_raw(join_registers(reg(O_Preset), reg(O_Preset + 1)), d, format);
    row[COL_Fly] = weight_from_raw(join_registers(reg(O_Fly), reg(O_Fly + 1)), d, format);
    row[COL_Tolerance] = weight_from_raw(join_registers(reg(O_Tolerance), reg(O_Tolerance + 1)), d, format);
    row[COL_Waittime] = tenths_from_register(reg(O_Waittime));
    row[COL_Timeout] = tenths_from_register(reg(O_Timeout));
    row[COL_out_high] = number_from_register(reg(O_out_high));
    row[COL_out_slow] = number_from_register(reg(O_out_slow));
    choice(COL_out_h_state, reg(O_out_h_state));
    choice(COL_out_s_state, reg(O_out_s_state));
    row[COL_input] = number_from_register(reg(O_input));
    row[COL_Spill_On] = tenths_from_register(reg(O_Spill_On));
    row[COL_Spill_Off] = tenths_from_register(reg(O_Spill_Off));
    // The read length decides which optional fields exist. With 24 registers or fewer (count plus
    // 23), Corr_Volo gets "0.0" and out_slow_2 gets "0". With 25 or 26, Corr_Volo and Riaggancio
    // are read. Only with 27 or more is out_slow_2 read too.
    const bool short_layout = g.activity_read_registers <= O_Corr_Volo + 1;
    if (short_layout) {
        row[COL_Corr_Volo] = QStringLiteral("0.0");
        row[COL_out_slow_2] = QStringLiteral("0");
    } else {
        row[COL_Corr_Volo] = tenths_from_register(reg(O_Corr_Volo));
        choice(COL_Riaggancio, reg(O_Riaggancio));
        const bool long_layout = g.activity_read_registers > O_out_slow_2 + 1;
        row[COL_out_slow_2] = long_layout ? number_from_register(reg(O_out_slow_2)) : QStringLiteral("0");
    }
    ws.SG1.set_row(n, row);
    QStringList fields;
    for (int col : decoded) {
        // Every decoded choice column is set: its raw value is kept when it has no name and
        // cleared otherwise, so a stale raw value never outlives a named one.
        ws.SG1.set_raw(n, col, unnamed.contains(col) ? std::optional<int>(unnamed[col]) : std::nullopt);
        // Row 0 holds the captions, so the note names the fields that came without a list entry.
        if (unnamed.contains(col)) fields << ws.SG1.cell(0, col);
    }
    note_unnamed(item_name(T_Attivita, n), fields);
    // A short layout compares only the first 14 fields.
    refresh_activity_marks(n, short_layout ? 14 : kActivityFields);
    return true;
}

bool Transfers::read_all_activities() {
    // Kept to put back when not a single activity could be read.
    const int rows_before = ws.SG1.row_count();
    QVector<QStringList> before;
    for (int r = 1; r < rows_before; ++r) before.append(ws.SG1.row(r));
    const auto marks_before = ws.activity_marks;

    front.progress(0, true);
    // The loop bound is a lambda returning activity_count. It starts at the maximum so that item 1
    // is tried, and decode_activity then lowers it to the instrument's count.
    activity_count = kMaxActivities;
    instrument_activities_ = 0;
    reading_all = true;
    const int failed = each_item([this] { return activity_count; }, [this](int i) {
        // Marks are cleared before each read, so a row that fails shows none.
        for (int f = 1; f <= kActivityFields; ++f) ws.set_activity_mark(i, f, 0);
        if (read_activity(i)) return true;
        // An instrument that holds no activity answers the first select with a count of 0: an
        // empty grid, and no failure.
        if (item_missing_ && instrument_activities_ == 0 && i == 1) return true;
        fail(empty_name_ ? text(T_AttivitaSenzaNome).arg(i) : text(T_ActivityReadError), item_name(T_Attivita, i));
        return false;
    });
    const bool ok = failed == 0;
    reading_all = false;
    // `failed` is the number of the item that failed, or 0 when all were read. For example, a
    // failure at item 4 keeps a row count of 4: the header plus activities 1 to 3. Only a failure
    // at item 1 keeps the old page.
    page_replaced_ = failed != 1;
    if (!ok) {
        if (failed == 1) {
            // Nothing read: the grid stays as it was.
            ws.SG1.set_row_count(rows_before);
            for (int r = 1; r < rows_before; ++r) ws.SG1.set_row(r, before[r - 1]);
            for (int a = 1; a <= kMaxActivities; ++a)
                for (int f = 1; f <= kActivityFields; ++f) ws.set_activity_mark(a, f, marks_before[a - 1][f - 1]);
        } else {
            // The activities read before the failure stay, and only they.
            ws.SG1.set_row_count(failed);
        }
    }
    front.progress(100, false);
    // An instrument holding more than kMaxActivities activities is reported once the loop ends;
    // only the first kMaxActivities are in the grid.
    if (ok && instrument_activities_ > kMaxActivities)
        fail(text(T_AttivitaNonLette).arg(instrument_activities_).arg(kMaxActivities));
    return ok && !failure_;
}

std::optional<Registers> Transfers::encode_activity(int n, QString* error) const {
    const Generation g = ws.ident.generation();
    // The block is sized by the generation's write length and zero-filled, so any field the loop
    // does not reach is sent as 0.
    Registers block(g.activity_write_registers, 0);
    const auto cell = [&](int col) { return ws.SG1.cell(n, col); };
    // `col` tracks the field being converted, so that the catch can name the field that failed.
    int col = COL_Name;
    try {
        const QVector<uint16_t> name = pack_text(without_zero_bytes(cell(COL_Name)), kNameRegisters);
        for (int i = 0; i < kNameRegisters; ++i) block[O_Name + i] = name.value(i);
        const int d = decimals();
        const auto weight = [&](int c, int offset) {
            col = c;
            // The weight is scaled by the instrument's decimals and ties round to even. With 1
            // decimal, "2.25" gives 22 and "2.35" gives 24. The 32-bit result is split across two
            // registers.
            const auto raw = int32_t(scale_decimal_within(cell(c), d, Rounding::HalfEven, kInt32Min, kInt32Max));
            split_registers(raw, block[offset], block[offset + 1]);
        };
        const auto tenths = [&](int c, int offset) {
            col = c;
            // For example, "1.5" gives 15; the largest value accepted is "6553.5", which gives
            // 0xFFFF.
            block[offset] = uint16_t(scale_decimal_within(cell(c), 1, Rounding::HalfEven, 0, 0xFFFF));
        };
        const auto number = [&](int c, int offset) {
            col = c;
            block[offset] = uint16_t(parse_integer_within(cell(c), 0, 0xFFFF));
        };
        const auto choice = [&](int c, int offset) {
            // A value kept as the instrument holds it goes back as it came, whatever the list
            // holds at that position; the row loses it when the user chooses another value.
            const int position = list_of(ws, c).position(cell(c));
            const std::optional<int> raw = ws.SG1.raw(n, c);
            // The order of preference is a kept raw value, then the list position, then 0xFFFF for
            // a text that is in no list.
            block[offset] = raw ? uint16_t(*raw) : position >= 0 ? uint16_t(position) : uint16_t(0xFFFF);
        };
        choice(COL_Activity, O_Activity);
        weight(COL_Preset, O_Preset);
        weight(COL_Fly, O_Fly);
        weight(COL_Tolerance, O_Tolerance);
        tenths(COL_Waittime, O_Waittime);
        tenths(COL_Timeout, O_Timeout);
        number(COL_out_high, O_out_high);
        number(COL_out_slow, O_out_slow);
        choice(COL_out_h_state, O_out_h_state);
        choice(COL_out_s_state, O_out_s_state);
        number(COL_input, O_input);
        tenths(COL_Spill_On, O_Spill_On);
        tenths(COL_Spill_Off, O_Spill_Off);
        // The block size gates the optional fields, matching the read side.
        if (block.size() > O_Corr_Volo) {
            tenths(COL_Corr_Volo, O_Corr_Volo);
            choice(COL_Riaggancio, O_Riaggancio);
        }
        if (block.size() > O_out_slow_2) number(COL_out_slow_2, O_out_slow_2);
    } catch (const ConversionError& e) {
        if (error) *error = text(T_NullaInviato).arg(text(T_Attivita)).arg(n).arg(ws.SG1.cell(0, col), e.message());
        return std::nullopt;
    }
    // The name is checked after the conversions and trimmed first, so a name of only spaces is
    // refused too.
    if (cell(COL_Name).trimmed().isEmpty()) {
        // The instrument keeps it, but no read could ever bring it back.
        if (error) *error = text(T_NullaInviato).arg(text(T_Attivita)).arg(n).arg(ws.SG1.cell(0, COL_Name), text(T_CampoVuoto));
        return std::nullopt;
    }
    return block;
}

QStringList Transfers::activity_problems(int n) const {
    QStringList problems;
    const auto field = [&](int col) { return ws.SG1.cell(0, col); };
    QString error;
    if (!encode_activity(n, &error)) {
        // The encoder's message starts with "nothing was sent"; its last line names the field.
        problems << error.section(u'\n', -1);
        return problems;
    }
    // These further checks run only once the row encodes: the name's text, the decimals of each
    // weight, and each choice.
    const QString name_problem = instrument_text_problem(ws.SG1.cell(n, COL_Name), kActivityNameLength);
    if (!name_problem.isEmpty()) problems << problem_line(T_Attivita, n, field(COL_Name), name_problem);
    for (int col : {COL_Preset, COL_Fly, COL_Tolerance}) {
        const QString why = decimals_problem(ws.SG1.cell(n, col), decimals());
        if (!why.isEmpty()) problems << problem_line(T_Attivita, n, field(col), why);
    }
    const Generation g = ws.ident.generation();
    for (int col : kChoiceColumns) {
        // A write block that ends at or before offset 23 has no Riaggancio register, so its choice
        // is not checked.
        if (col == COL_Riaggancio && g.activity_write_registers <= O_Corr_Volo) continue;
        const bool listed = list_of(ws, col).position(ws.SG1.cell(n, col)) >= 0;
        // A choice that is neither listed nor kept raw would go out as 0xFFFF, so it is reported.
        if (!listed && !ws.SG1.raw(n, col))
            problems << problem_line(T_Attivita, n, field(col), text(T_NessunaScelta));
    }
    return problems;
}

bool Transfers::write_activity(int n) {
    QString error;
    const std::optional<Registers> block = encode_activity(n, &error);
    if (!block) {
        fail(error, item_name(T_Attivita, n));
        return false;
    }
    // The block staged at 251 becomes activity n only through the mailbox store command that
    // follows.
    if (!write_block(kActivityBlock, *block).ok()) return false;
    return mailbox(n, kStoreActivity).ok();
}

bool Transfers::write_all_activities() {
    const int N = ws.activity_count();
    // With no activities, the only thing sent is a count of 0.
    if (N == 0) {
        if (!write_block(kActivityCount, {0}).ok()) {
            fail(text(T_ResetActivityNumberWriteError));
            return false;
        }
        return true;
    }
    // Every row is checked before the first transaction: either all can be sent or none is.
    QVector<Registers> blocks;
    for (int n = 1; n <= N; ++n) {
        QString error;
        const std::optional<Registers> block = encode_activity(n, &error);
        if (!block) {
            fail(error, item_name(T_Attivita, n));
            return false;
        }
        blocks.append(*block);
    }

    front.progress(0, true);
    const int failed = each_item([N] { return N; }, [&](int i) {
        if (!write_block(kActivityBlock, blocks[i - 1]).ok() || !mailbox(i, kStoreActivity).ok()) {
            front.progress(0, false);
            fail(text(T_ErrorWritingActivity) + QString::number(i), item_name(T_Attivita, i));
            return false;
        }
        // The count follows what is stored: after activity i the instrument holds i.
        if (!write_block(kActivityCount, {uint16_t(i)}).ok()) fail(text(T_ActivityNumberWriteError));
        return true;
    });
    // failure_ also catches failed count writes, which do not stop the loop.
    const bool ok = failed == 0 && !failure_;
    front.progress(100, false);
    return ok;
}

} // namespace mixora
