/*
 * Reads and writes a SimInstrument as one JSON object. load_json overlays only what the file
 * contains: most scalar keys fall back to the value already in sim, arrays overwrite only the
 * elements present, and names are packed into registers with mixora::pack_text. Activities and
 * recipes carry 1-based numbers that index their arrays at n-1. dump_json does the reverse, omits
 * activities and recipes whose registers are all zero, and writes through QSaveFile.
 */
#include "sim_data.h"

#include "register_text.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace qzrsim {
namespace {

// Names fill the first seven registers of an activity block or recipe header; the registers after
// them hold data, and recipe header[7] holds the step count.
constexpr int kNameRegisters = 7;
constexpr int kCodeNameRegisters = 8;

// Copies JSON numbers into out starting at index from, stopping at whichever ends first. Elements
// not covered keep their value. Values are truncated to 16 bits, so 70000 becomes 4464 and -1
// becomes 65535.
template <std::size_t N>
void fill(std::array<uint16_t, N>& out, const QJsonValue& v, std::size_t from = 0) {
    const QJsonArray a = v.toArray();
    for (qsizetype i = 0; i < a.size() && from + std::size_t(i) < N; ++i) out[from + i] = uint16_t(a.at(i).toInt());
}

// Emits in[from, to) as ints; with from = kNameRegisters it gives an activity's registers after
// its name.
template <std::size_t N>
QJsonArray array(const std::array<uint16_t, N>& in, std::size_t from = 0, std::size_t to = N) {
    QJsonArray a;
    for (std::size_t i = from; i < to; ++i) a.append(int(in[i]));
    return a;
}

// QVector::value returns 0 past the end, so a packed result shorter than count is zero-padded.
void put_text(uint16_t* regs, int count, const QString& text) {
    const QVector<uint16_t> packed = mixora::pack_text(text, count);
    for (int i = 0; i < count; ++i) regs[i] = packed.value(i);
}

// Entries beyond M are ignored and blocks without a JSON entry keep their contents.
template <std::size_t M>
void load_texts(std::array<TextBlock, M>& out, const QJsonValue& v, int registers) {
    const QJsonArray a = v.toArray();
    for (qsizetype i = 0; i < a.size() && i < qsizetype(M); ++i) put_text(out[i].data(), registers, a.at(i).toString());
}
// Every block is emitted, empty ones included, so the array always has M entries.
template <std::size_t M>
QJsonArray texts(const std::array<TextBlock, M>& in) {
    QJsonArray a;
    for (const TextBlock& t : in) a.append(mixora::unpack_text(t.data(), kTextRegisters));
    return a;
}

// Rebuilds a 32-bit setpoint and reads it as signed: high 0xFFFF, low 0xFFFE gives -2, which
// load_json splits back into the same two words.
int32_t join(uint16_t high, uint16_t low) { return int32_t((uint32_t(high) << 16) | low); }

} // namespace

bool load_json(const QString& path, SimInstrument& sim, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parse);
    // A document that fails to parse is not an object, so the parse error text is reported.
    if (!doc.isObject()) {
        error = parse.errorString();
        return false;
    }
    const QJsonObject o = doc.object();
    sim.variant = o.value("variant").toInt(sim.variant);
    sim.release = o.value("release").toInt(sim.release);
    sim.decimals = o.value("decimals").toInt(sim.decimals);
    sim.recipe_capacity = o.value("recipe_capacity").toInt(sim.recipe_capacity);

    const QJsonObject p = o.value("parameters").toObject();
    fill(sim.main_parameters, p.value("main"));
    fill(sim.switches, p.value("switches"));
    fill(sim.inputs, p.value("inputs"));

    // Largest valid number seen, used as the count when the file gives none.
    int highest = 0;
    for (const QJsonValue& v : o.value("activities").toArray()) {
        const QJsonObject a = v.toObject();
        const int n = a.value("number").toInt();
        // Numbers outside 1..kMaxActivities are skipped silently.
        if (n < 1 || n > kMaxActivities) continue;
        auto& block = sim.activities[n - 1];
        put_text(block.data(), kNameRegisters, a.value("name").toString());
        fill(block, a.value("registers"), kNameRegisters);
        highest = std::max(highest, n);
    }
    sim.activity_count = o.value("activity_count").toInt(highest);

    highest = 0;
    for (const QJsonValue& v : o.value("recipes").toArray()) {
        const QJsonObject r = v.toObject();
        const int n = r.value("number").toInt();
        if (n < 1 || n > kMaxRecipeCapacity) continue;
        Recipe& recipe = sim.recipes[n - 1];
        put_text(recipe.header.data(), kNameRegisters, r.value("name").toString());
        const QJsonArray steps = r.value("steps").toArray();
        // step_count defaults to the number of listed steps and is stored raw; steps past
        // kMaxSteps are dropped even if step_count counts them.
        recipe.header[7] = uint16_t(r.value("step_count").toInt(int(steps.size())));
        for (qsizetype s = 0; s < steps.size() && s < kMaxSteps; ++s) {
            const QJsonObject step = steps.at(s).toObject();
            // toInteger keeps the full value, and the cast keeps the low 32 bits: 100000 splits
            // into high 1 and low 34464.
            const auto setpoint = uint32_t(step.value("setpoint").toInteger());
            recipe.steps[s] = {uint16_t(step.value("activity").toInt()), uint16_t(setpoint >> 16),
                               uint16_t(setpoint & 0xFFFF)};
        }
        highest = std::max(highest, n);
    }
    sim.recipe_count = o.value("recipe_count").toInt(highest);

    load_texts(sim.headers, o.value("headers"), kTextRegisters);
    load_texts(sim.code_names, o.value("code_names"), kCodeNameRegisters);
    load_texts(sim.codes, o.value("codes"), kTextRegisters);
    // Unlike the other scalars, a missing key resets this to 0.
    sim.parameters_applied = o.value("parameters_applied").toInt();
    return true;
}

bool dump_json(const QString& path, const SimInstrument& sim, QString& error) {
    QJsonObject o;
    o["variant"] = sim.variant;
    o["release"] = sim.release;
    o["decimals"] = sim.decimals;
    o["recipe_capacity"] = sim.recipe_capacity;
    o["parameters"] = QJsonObject{{"main", array(sim.main_parameters)},
                                  {"switches", array(sim.switches)},
                                  {"inputs", array(sim.inputs)}};
    o["activity_count"] = sim.activity_count;
    QJsonArray activities;
    for (int n = 1; n <= kMaxActivities; ++n) {
        const auto& block = sim.activities[n - 1];
        // An all-zero block is left out, so loading the dump leaves that slot as it was.
        if (std::all_of(block.begin(), block.end(), [](uint16_t v) { return v == 0; })) continue;
        activities.append(QJsonObject{{"number", n},
                                      {"name", mixora::unpack_text(block.data(), kNameRegisters)},
                                      {"registers", array(block, kNameRegisters)}});
    }
    o["activities"] = activities;
    o["recipe_count"] = sim.recipe_count;
    QJsonArray recipes;
    for (int n = 1; n <= kMaxRecipeCapacity; ++n) {
        const Recipe& r = sim.recipes[n - 1];
        // Only the header decides emptiness; steps of a recipe with an all-zero header are not
        // written.
        const bool empty = std::all_of(r.header.begin(), r.header.end(), [](uint16_t v) { return v == 0; });
        if (empty) continue;
        QJsonArray steps;
        // Only the low byte of header[7] sets the step count, capped at kMaxSteps: 0x0105 gives 5
        // steps while step_count is written as 261.
        const int count = std::min<int>(r.header[7] & 0xFF, kMaxSteps);
        for (int s = 0; s < count; ++s)
            steps.append(QJsonObject{{"activity", int(r.steps[s][0])},
                                     {"setpoint", join(r.steps[s][1], r.steps[s][2])}});
        recipes.append(QJsonObject{{"number", n},
                                   {"name", mixora::unpack_text(r.header.data(), kNameRegisters)},
                                   {"step_count", int(r.header[7])},
                                   {"steps", steps}});
    }
    o["recipes"] = recipes;
    o["headers"] = texts(sim.headers);
    o["code_names"] = texts(sim.code_names);
    o["codes"] = texts(sim.codes);
    o["parameters_applied"] = sim.parameters_applied;

    // QSaveFile replaces path only on commit, so a failed open, write or commit leaves any
    // existing file untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(o).toJson()) < 0 || !file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

} // namespace qzrsim
