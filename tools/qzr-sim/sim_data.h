#pragma once
// The simulated instrument's memory as a JSON file: preloaded at start, dumped on request and at
// exit. Texts are plain strings; every other value is its register value.

#include "sim_instrument.h"

#include <QString>

namespace qzrsim {

// Loads `path` into `sim`; false with `error` set when the file cannot be read or parsed.
bool load_json(const QString& path, SimInstrument& sim, QString& error);
bool dump_json(const QString& path, const SimInstrument& sim, QString& error);

} // namespace qzrsim
