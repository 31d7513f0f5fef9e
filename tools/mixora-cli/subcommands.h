#pragma once
// The commands of mixora-cli; each returns its exit code.

#include "options.h"

namespace mixora::cli {

class TerminalFront;

int run_ports();
int run_identify(const Options& o, TerminalFront& front);
int run_read(const Options& o, TerminalFront& front);
int run_write(const Options& o, TerminalFront& front);
int run_diff(const Options& o, TerminalFront& front);
int run_export(const Options& o, TerminalFront& front);
int run_import(const Options& o, TerminalFront& front);
int run_history(const Options& o, TerminalFront& front);

} // namespace mixora::cli
