#include "sim_instrument.h"

namespace qzrsim {
namespace {

constexpr uint8_t kRead = 3;
constexpr uint8_t kWrite = 16;
constexpr int kMaxReadCount = 125;
constexpr int kMaxWriteCount = 123;
constexpr uint16_t kApplyParameters = 7;

void put16(QByteArray& out, uint16_t v) {
    out.append(char(v >> 8));
    out.append(char(v & 0xFF));
}
uint16_t get16(const QByteArray& b, int at) {
    return uint16_t((uint8_t(b.at(at)) << 8) | uint8_t(b.at(at + 1)));
}
QByteArray exception_pdu(uint8_t function, uint8_t code) {
    QByteArray out;
    out.append(char(function | 0x80));
    out.append(char(code));
    return out;
}
bool in(int a, int first, int count) { return a >= first && a < first + count; }

} // namespace

int SimInstrument::activity_write_registers() const {
    if (!is07() || release <= 10) return 23;
    return release <= 16 ? 25 : 26;
}

int SimInstrument::parameter_registers() const {
    if (!is07() || release <= 10) return 20;
    return release <= 19 ? 21 : 23;
}

TextBlock* SimInstrument::text(TextKind kind, int n) {
    switch (kind) {
    case TextKind::Header: return n >= 1 && n <= 3 ? &headers[n - 1] : nullptr;
    case TextKind::CodeName: return n >= 1 && n <= 5 ? &code_names[n - 1] : nullptr;
    case TextKind::Code: return n >= 1 && n <= 5 ? &codes[n - 1] : nullptr;
    case TextKind::None: break;
    }
    return nullptr;
}

std::optional<uint16_t> SimInstrument::read_register(int a) const {
    if (in(a, 100, parameter_registers())) return main_parameters[a - 100];
    if (in(a, 150, 2)) return switches[a - 150];
    if (a == 200) return uint16_t(recipe_count);
    if (in(a, 201, 11)) {
        if (selected_recipe_ < 1) return 0;
        const Recipe& r = recipes[selected_recipe_ - 1];
        if (a <= 208) return r.header[a - 201];
        return r.steps[selected_step_ - 1][a - 209];
    }
    if (a == 250) return uint16_t(activity_count);
    if (in(a, 251, activity_write_registers()))
        return selected_activity_ < 1 ? 0 : activities[selected_activity_ - 1][a - 251];
    if (has_texts() && in(a, 600, kTextRegisters)) {
        const TextBlock* t = const_cast<SimInstrument*>(this)->text(selected_text_kind_, selected_text_);
        return t ? (*t)[a - 600] : 0;
    }
    if (a == 1101) return uint16_t(decimals);
    if (in(a, 1400, 6)) return inputs[a - 1400];
    if (a == 9500) return uint16_t(((variant & 0xFF) << 8) | (release & 0xFF));
    if (in(a, 9501, 4)) return 0;
    if (a == 9505) return recipe_capacity == 1000 ? 1 : 0;
    if (a == 9600) return 0;
    return std::nullopt;
}

QByteArray SimInstrument::handle(uint8_t function, const QByteArray& data) {
    if (function == kRead) {
        if (data.size() != 4) return exception_pdu(function, kIllegalValue);
        const int start = get16(data, 0);
        const int count = get16(data, 2);
        if (count < 1 || count > kMaxReadCount) return exception_pdu(function, kIllegalValue);
        QByteArray out;
        out.append(char(function));
        out.append(char(2 * count));
        for (int a = start; a < start + count; ++a) {
            const std::optional<uint16_t> v = read_register(a);
            if (!v) return exception_pdu(function, kIllegalAddress);
            put16(out, *v);
        }
        return out;
    }
    if (function == kWrite) {
        if (data.size() < 5) return exception_pdu(function, kIllegalValue);
        const int start = get16(data, 0);
        const int count = get16(data, 2);
        const int bytes = uint8_t(data.at(4));
        if (count < 1 || count > kMaxWriteCount || bytes != 2 * count || data.size() != 5 + bytes)
            return exception_pdu(function, kIllegalValue);
        Registers values;
        for (int i = 0; i < count; ++i) values.push_back(get16(data, 5 + 2 * i));
        if (const uint8_t code = write_registers(start, values)) return exception_pdu(function, code);
        QByteArray out;
        out.append(char(function));
        put16(out, uint16_t(start));
        put16(out, uint16_t(count));
        return out;
    }
    return exception_pdu(function, kIllegalFunction);
}

uint8_t SimInstrument::write_registers(int start, const Registers& values) {
    const int count = int(values.size());
    const int end = start + count; // one past the last register
    auto within = [&](int first, int n) { return start >= first && end <= first + n; };

    if (within(100, parameter_registers())) {
        for (int i = 0; i < count; ++i) main_parameters[start - 100 + i] = values[i];
    } else if (within(150, 2)) {
        for (int i = 0; i < count; ++i) switches[start - 150 + i] = values[i];
    } else if (within(1400, 6)) {
        for (int i = 0; i < count; ++i) inputs[start - 1400 + i] = values[i];
    } else if (start == 200 && count == 1) {
        if (values[0] > recipe_capacity) return kIllegalValue;
        recipe_count = values[0];
    } else if (within(201, 8)) {
        for (int i = 0; i < count; ++i) recipe_stage_[start - 201 + i] = values[i];
    } else if (within(209, 3)) {
        for (int i = 0; i < count; ++i) step_stage_[start - 209 + i] = values[i];
    } else if (start == 250 && count == 1) {
        if (values[0] > kMaxActivities) return kIllegalValue;
        activity_count = values[0];
    } else if (within(251, activity_write_registers())) {
        for (int i = 0; i < count; ++i) activity_stage_[start - 251 + i] = values[i];
    } else if (start == 500 && count == 3) {
        if (values[0] != 0) return kIllegalValue;
        return run_command(values[1], values[2]);
    } else if (start == 502 && count == 1) {
        if (values[0] != kApplyParameters) return kIllegalValue;
        ++parameters_applied;
    } else if (has_texts() && within(600, kTextRegisters)) {
        for (int i = 0; i < count; ++i) text_stage_[start - 600 + i] = values[i];
    } else {
        return kIllegalAddress;
    }
    return 0;
}

uint8_t SimInstrument::run_command(int n, int command) {
    switch (command) {
    case 16:
        if (n < 1 || n > recipe_capacity) return kIllegalValue;
        selected_recipe_ = n;
        selected_step_ = 1;
        return 0;
    case 17:
        if (n < 1 || n > recipe_capacity) return kIllegalValue;
        recipes[n - 1].header = recipe_stage_;
        recipes[n - 1].steps = steps_being_written_;
        steps_being_written_ = {};
        return 0;
    case 18:
        if (n < 1 || n > kMaxSteps || selected_recipe_ < 1) return kIllegalValue;
        selected_step_ = n;
        return 0;
    case 19:
        if (n < 1 || n > kMaxSteps) return kIllegalValue;
        steps_being_written_[n - 1] = step_stage_;
        return 0;
    case 20:
        if (n < 1 || n > kMaxActivities) return kIllegalValue;
        selected_activity_ = n;
        return 0;
    case 21: {
        if (n < 1 || n > kMaxActivities) return kIllegalValue;
        auto& block = activities[n - 1];
        block = {};
        for (int i = 0; i < activity_write_registers(); ++i) block[i] = activity_stage_[i];
        return 0;
    }
    case 33: case 35: case 37: {
        const TextKind kind = command == 33 ? TextKind::Header : command == 35 ? TextKind::CodeName : TextKind::Code;
        if (!has_texts() || !text(kind, n)) return kIllegalValue;
        selected_text_kind_ = kind;
        selected_text_ = n;
        return 0;
    }
    case 34: case 36: case 38: {
        const TextKind kind = command == 34 ? TextKind::Header : command == 36 ? TextKind::CodeName : TextKind::Code;
        TextBlock* t = has_texts() ? text(kind, n) : nullptr;
        if (!t) return kIllegalValue;
        *t = text_stage_;
        return 0;
    }
    default:
        return kIllegalValue;
    }
}

} // namespace qzrsim
