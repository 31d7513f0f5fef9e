// The settings file reader on any content of Mixora.dat.
#include "fuzz_support.h"
#include "settings.h"

using namespace mixora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QTemporaryDir& dir = fuzz::program_dir();
    if (!fuzz::write_whole(dir.filePath(QLatin1String(kSettingsFile)), data, size)) return 0;
    Fdati fdati;
    QString refused;
    if (read_settings(fdati, &refused) && !refused.isEmpty()) __builtin_trap(); // read and refused at once
    return 0;
}
