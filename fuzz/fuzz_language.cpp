// The language file reader on any content of a ".lng" file.
#include "fuzz_support.h"
#include "languages.h"
#include "texts.h"

using namespace mixora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QTemporaryDir& dir = fuzz::program_dir();
    const QString path = dir.filePath(QStringLiteral("Fuzz.lng"));
    if (!fuzz::write_whole(path, data, size)) return 0;
    const QHash<int, QString> texts = read_language_texts(path);
    set_translated_texts(texts);
    for (auto it = texts.constBegin(); it != texts.constEnd(); ++it)
        if (text(it.key()) != it.value()) __builtin_trap();
    set_translated_texts({});
    return 0;
}
