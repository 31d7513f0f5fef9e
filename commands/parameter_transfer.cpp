// The parameter set: three blocks read and written directly (100, 150, 1400) and, on instruments
// that have them, the print headers, code names and codes one text at a time through 600.

#include "transfers.h"

#include "formats.h"
#include "front.h"
#include "instrument_link.h"
#include "modbus_frame.h"
#include "parameter_store.h"
#include "parameters.h"
#include "register_map.h"
#include "register_text.h"
#include "texts.h"
#include "workspace.h"
#include "write_checks.h"

#include <limits>

namespace mixora {
namespace {

// A weight is sent as a signed 32-bit value split over two registers, so its scaled value must fit
// this range.
constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

// Where each parameter lies: its block (1 main, 2 switches, 3 inputs) and register offset.
struct Place {
    int parameter;
    int block;
    int offset;
};
// Parameters 27 to 39 are absent because they travel through the text block. Block 1 holds 1 to
// 17, 26 and 40, block 2 holds 18 and 19, and block 3 holds 20 to 25. Each offset must leave room
// for two registers when parameter_def marks the parameter as a Weight.
constexpr std::array<Place, 27> kPlaces{{
    {1, 1, 0},   {2, 1, 2},   {3, 1, 4},   {4, 1, 5},   {5, 1, 6},   {6, 1, 7},   {7, 1, 8},
    {8, 1, 9},   {9, 1, 10},  {10, 1, 12}, {11, 1, 14}, {12, 1, 15}, {13, 1, 16}, {14, 1, 17},
    {15, 1, 18}, {16, 1, 19}, {17, 1, 20}, {26, 1, 21}, {40, 1, 22}, {18, 2, 0},  {19, 2, 1},
    {20, 3, 0},  {21, 3, 1},  {22, 3, 2},  {23, 3, 3},  {24, 3, 4},  {25, 3, 5},
}};

// Only block 1's length depends on the generation. Any k other than 1 or 2 is treated as block 3.
int block_registers(int k, const Generation& g) {
    return k == 1 ? g.parameter_registers : k == 2 ? kSwitchRegisters : kInputRegisters;
}
uint16_t block_start(int k) { return k == 1 ? kParameterBlock : k == 2 ? kSwitchBlock : kInputBlock; }

// The three text groups: parameters first..first+count-1, select and store commands, and the
// message for a failure of each direction.
struct TextGroup {
    int first;
    int count;
    uint16_t select;
    uint16_t store;
    TextId read_error;
    TextId write_error;
};
// The groups cover 27–29, 30–34 and 35–39 contiguously. encode_texts packs the texts in that same
// order, and write_parameters finds each text at (n − 27) × kTextRegisters.
constexpr std::array<TextGroup, 3> kTextGroups{{
    {27, 3, kSelectHeader, kStoreHeader, T_HeaderReadError, T_HeaderWriteError},
    {30, 5, kSelectCodeName, kStoreCodeName, T_CodeNameReadError, T_CodeNameWriteError},
    {35, 5, kSelectCode, kStoreCode, T_CodeReadError, T_CodeWriteError},
}};

// "Parametro 27-29": the parameters of a text group, to name what failed.
QString group_name(const TextGroup& g) {
    // For example, first 30 with count 5 gives "Parametro 30-34".
    return text(T_Parametro) + QStringLiteral(" %1-%2").arg(g.first).arg(g.first + g.count - 1);
}

// Code names 30 to 34 use their own register count; every other text uses kTextRegisters. This is
// also the length checked and packed for each text.
int text_registers(int parameter) { return parameter >= 30 && parameter <= 34 ? kCodeNameTextRegisters : kTextRegisters; }

} // namespace

// Only places of block k are decoded. A place past the end of the returned block is skipped, so a
// shorter generation block leaves that control as it was.
bool Transfers::decode_parameter_block(const Registers& data, int k) {
    const int registers = int(data.size());
    const int d = decimals();
    ParameterControls& pc = ws.parameters;
    QList<int> changed;
    for (const Place& place : kPlaces) {
        if (place.block != k) continue;
        const int n = place.parameter;
        const ParameterDef& def = parameter_def(n);
        const int width = def.kind == ValueKind::Weight ? 2 : 1;
        if (place.offset + width > registers) continue; // not in this generation's block
        const uint16_t value = data.value(place.offset);
        switch (def.kind) {
        case ValueKind::Weight:
            pc.set_text(n, weight_from_raw(join_registers(value, data.value(place.offset + 1)), d,
                                           ws.ident.weight_format));
            break;
        case ValueKind::Tenths: pc.set_text(n, tenths_from_register(value)); break;
        case ValueKind::Number: pc.set_text(n, number_from_register(value)); break;
        case ValueKind::Choice:
            // A value inside the item list selects that item, and 0xFFFF clears the selection. Any
            // other value is kept as unlisted, so it can be written back unchanged.
            if (value < pc.control(n).items.size())
                pc.set_item_index(n, value);
            else if (value == 0xFFFF)
                pc.set_item_index(n, -1);
            else
                pc.set_unlisted_value(n, value);
            break;
        case ValueKind::Text: break;
        }
        changed.append(n);
    }
    ws.mark_value = 1;
    // Block 1 triggers a comparison of every parameter, 1 to kParameterCount. The other blocks
    // compare only the parameters they just set.
    if (k == 1) {
        for (int n = 1; n <= kParameterCount; ++n) compare_parameter(db, ws, n);
    } else {
        for (int n : changed) compare_parameter(db, ws, n);
    }
    return true;
}

bool Transfers::decode_text(const Registers& data) {
    const int n = transfer_field;
    // transfer_field names the parameter being read; outside 27 to 39 the reply is ignored and
    // still counts as success.
    if (n < 27 || n > 39) return true;
    uint16_t regs[kTextRegisters];
    for (int i = 0; i < kTextRegisters; ++i) regs[i] = data.value(i);
    // All kTextRegisters registers are copied, but only text_registers(n) of them are unpacked
    // into the text.
    ws.parameters.set_text(n, unpack_text(regs, text_registers(n)));
    ws.mark_value = 1;
    compare_parameter(db, ws, n);
    return true;
}

// n is the text's 1-based position inside its group and goes to select_and_read with the group's
// select command. A failed transaction returns false before anything is decoded.
bool Transfers::read_text(int n, uint16_t command) {
    const TransactionResult r = select_and_read(n, command, kTextBlock);
    if (!r.ok()) return false;
    decode_text(r.registers);
    return true;
}

bool Transfers::read_parameters() {
    for (int k = 1; k <= 3; ++k) {
        // The three blocks are read in order, and the first failed read returns false at once, so
        // no text is read after it.
        const TransactionResult r = select_and_read(0, 0, block_start(k));
        if (!r.ok()) return false;
        decode_parameter_block(r.registers, k);
    }
    if (!ws.ident.generation().codes_shown) return true;
    for (const TextGroup& group : kTextGroups) {
        // A link check runs before the second and third groups, not before the first.
        if (group.first != kTextGroups[0].first) link_check_read();
        for (int i = 1; i <= group.count; ++i) {
            // Set before the read, because decode_text takes the parameter number from
            // transfer_field.
            transfer_field = group.first + i - 1;
            if (!read_text(i, group.select)) {
                // The other groups are still read; the read as a whole has failed.
                fail(text(group.read_error), group_name(group));
                break;
            }
        }
    }
    // A failure recorded in any text group makes the whole read false, even though the remaining
    // groups were read.
    return !failure_;
}

std::optional<Registers> Transfers::encode_parameter_block(int k, QString* error) const {
    const Generation g = ws.ident.generation();
    // The block starts zeroed at the generation's length, so a place that does not fit stays 0.
    Registers block(block_registers(k, g), 0);
    const int d = decimals();
    for (const Place& place : kPlaces) {
        if (place.block != k) continue;
        const int n = place.parameter;
        const ParameterDef& def = parameter_def(n);
        const int width = def.kind == ValueKind::Weight ? 2 : 1;
        if (place.offset + width > block.size()) continue;
        const ParamControl& c = ws.parameters.control(n);
        try {
            switch (def.kind) {
            case ValueKind::Weight: {
                // The text is scaled by the decimals and rounded toward zero; with 2 decimals,
                // "12.345" becomes 1234. The result is then split over two registers.
                const auto raw = int32_t(scale_decimal_within(c.text, d, Rounding::TowardZero, kInt32Min, kInt32Max));
                split_registers(raw, block[place.offset], block[place.offset + 1]);
                break;
            }
            case ValueKind::Tenths:
                // Tenths: "1.25" becomes 12, and anything outside 0 to 65535 raises
                // ConversionError.
                block[place.offset] = uint16_t(scale_decimal_within(c.text, 1, Rounding::TowardZero, 0, 0xFFFF));
                break;
            case ValueKind::Number: block[place.offset] = uint16_t(parse_integer_within(c.text, 0, 0xFFFF)); break;
            case ValueKind::Choice:
                // This mirrors decode_parameter_block: the item index if one is chosen, else the
                // unlisted value, else 0xFFFF.
                block[place.offset] = c.item_index >= 0       ? uint16_t(c.item_index)
                                      : c.unlisted_value >= 0 ? uint16_t(c.unlisted_value)
                                                              : uint16_t(0xFFFF);
                break;
            case ValueKind::Text: break;
            }
        } catch (const ConversionError& e) {
            // The message names the parameter number, its caption and the conversion's reason. No
            // block is returned, so the caller sends nothing.
            if (error)
                *error = text(T_NullaInviato).arg(text(T_Parametro)).arg(n).arg(QString::fromUtf8(def.caption), e.message());
            return std::nullopt;
        }
    }
    return block;
}

// The text blocks of parameters 27 to 39, in that order.
std::optional<Registers> Transfers::encode_texts(QString*) const {
    Registers all;
    for (int n = 27; n <= 39; ++n) {
        // Zero bytes are removed, each text is packed to its own register count, and then padded
        // to kTextRegisters. This gives 13 equal slots. A value is always returned.
        Registers block = pack_text(without_zero_bytes(ws.parameters.text(n)), text_registers(n));
        block.resize(kTextRegisters, 0);
        all += block;
    }
    return all;
}

// Collects every problem without a transaction. It covers encoding errors, weights with the wrong
// decimals, choices with nothing chosen and texts that do not fit, skipping parameters in
// leave_parameters where noted.
QStringList Transfers::parameter_problems() const {
    QStringList problems;
    const Generation g = ws.ident.generation();
    for (int k = 1; k <= 3; ++k) {
        QString error;
        // Only the text after the last newline of the encoding message is kept.
        if (!encode_parameter_block(k, &error)) problems << error.section(u'\n', -1);
    }
    for (const Place& place : kPlaces) {
        const int n = place.parameter;
        const ParameterDef& def = parameter_def(n);
        const int width = def.kind == ValueKind::Weight ? 2 : 1;
        // The fit is judged against the generation's block length, the same test the encoder uses.
        if (place.offset + width > block_registers(place.block, g)) continue; // this generation lacks it
        const ParamControl& c = ws.parameters.control(n);
        const QString caption = QString::fromUtf8(def.caption);
        if (def.kind == ValueKind::Weight) {
            const QString why = decimals_problem(c.text, decimals());
            if (!why.isEmpty()) problems << problem_line(T_Parametro, n, caption, why);
        } else if (def.kind == ValueKind::Choice && !leave_parameters.contains(n) && c.item_index < 0 && c.unlisted_value < 0) {
            problems << problem_line(T_Parametro, n, caption, text(T_NessunaScelta));
        }
    }
    if (g.codes_shown) {
        for (int n = 27; n <= 39; ++n) {
            if (leave_parameters.contains(n)) continue;
            // A text's room is its register count times two bytes.
            const QString why = instrument_text_problem(ws.parameters.text(n), text_registers(n) * 2);
            if (!why.isEmpty()) problems << problem_line(T_Parametro, n, QString::fromUtf8(parameter_def(n).caption), why);
        }
    }
    return problems;
}

// For each block that holds a parameter in leave_parameters, the instrument's current block is
// read. Those parameters' registers are copied over the encoded ones, so writing the whole block
// rewrites the instrument's own values.
bool Transfers::keep_left_parameters(std::array<Registers, 3>& blocks) {
    const Generation g = ws.ident.generation();
    for (int k = 1; k <= 3; ++k) {
        bool needed = false;
        for (const Place& place : kPlaces)
            needed = needed || (place.block == k && leave_parameters.contains(place.parameter));
        if (!needed) continue;
        // Read, not decoded: the page keeps what the data set says.
        const TransactionResult r = select_and_read(0, 0, block_start(k));
        const Registers& instrument = r.registers;
        // The step fails when the read fails or when the reply is shorter than the generation's
        // block.
        if (!r.ok() || instrument.size() < block_registers(k, g)) return false;
        for (const Place& place : kPlaces) {
            if (place.block != k || !leave_parameters.contains(place.parameter)) continue;
            const int width = parameter_def(place.parameter).kind == ValueKind::Weight ? 2 : 1;
            // Weights copy two registers, and the copy never runs past the encoded block.
            for (int i = place.offset; i < place.offset + width && i < blocks[k - 1].size(); ++i)
                blocks[k - 1][i] = instrument[i];
        }
    }
    return true;
}

bool Transfers::write_text(int n, uint16_t command, const Registers& block) {
    // The mailbox command that stores the text runs only after the text block was written.
    if (!write_block(kTextBlock, block).ok()) return false;
    return mailbox(n, command).ok();
}

bool Transfers::write_parameters() {
    // Every block is encoded before the first transaction: either all can be sent or none is.
    QString error;
    std::array<Registers, 3> blocks;
    for (int k = 1; k <= 3; ++k) {
        const std::optional<Registers> block = encode_parameter_block(k, &error);
        if (!block) {
            fail(error);
            return false;
        }
        blocks[k - 1] = *block;
    }
    // encode_texts always returns a value, so the dereference cannot hit an empty optional.
    const Registers texts = *encode_texts(&error);
    // The instrument is read for parameters left as they are before anything is written. A failed
    // read aborts the write with nothing sent.
    if (!keep_left_parameters(blocks)) {
        fail(text(T_ErroreLetturaParametri), text(T_Parameters));
        return false;
    }

    for (int k = 1; k <= 3; ++k)
        if (!write_block(block_start(k), blocks[k - 1]).ok()) return false;
    if (ws.ident.generation().codes_shown) {
        for (const TextGroup& group : kTextGroups) {
            if (group.first != kTextGroups[0].first) link_check_read();
            for (int i = 1; i <= group.count; ++i) {
                transfer_field = group.first + i - 1;
                // A text the user leaves as it is gets no transaction at all.
                if (leave_parameters.contains(transfer_field)) continue;
                // Parameter 30, for example, starts at 3 × kTextRegisters in the packed texts.
                const int at = (transfer_field - 27) * kTextRegisters;
                if (!write_text(i, group.store, texts.mid(at, kTextRegisters))) {
                    fail(text(group.write_error), group_name(group));
                    break;
                }
            }
        }
    }
    // The apply command is sent even after a failed text group. The result is still false because
    // failure_ is set.
    return write_block(kMailboxCommand, {kApplyParameters}).ok() && !failure_;
}

} // namespace mixora
