#pragma once
// read, write and diff over a line of instruments: every instrument at once, each by a run of this
// program of its own (one link, one process), so that a slow or silent instrument holds up no
// other. Each instrument has its data-set file in the folder --db names, after its port; a
// summary follows at the end, and the exit code is the highest of the instruments'.

#include "options.h"

namespace mixora::cli {

class TerminalFront;

// The data-set file of a port: the port without its scheme and folder, ':' and '/' as '-', and
// ".db": /dev/ttyUSB0 -> ttyUSB0.db, tcp://127.0.0.1:15020 -> 127.0.0.1-15020.db.
QString file_name_for_port(const QString& port);

int run_line(const Options& o, TerminalFront& front);

} // namespace mixora::cli
