#pragma once
// Scratch folders of mixora-cli (the copy a write loads, the staging file of a read): one per run
// in the system's temporary folder, named with the run's process id, so that the folders of a run
// that was killed are found and removed when the next one starts.

#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace mixora::cli {

// A new scratch folder, removed when the pointer goes; nullptr with `error` set when none can be made.
std::unique_ptr<QTemporaryDir> scratch_folder(QString* error);

// Removes the scratch folders of runs that have ended; returns how many.
int remove_stale_scratch_folders();

} // namespace mixora::cli
