// The language file parser on any content of a ".lng" file: every text it takes is what the
// translator then answers for its key.
#include "fuzz_support.h"
#include "languages.h"
#include "texts.h"

using namespace mixora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const LanguageFile f =
        parse_language_file(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!f.usable && !f.texts.isEmpty()) __builtin_trap();
    const LanguageTranslator translator(f.texts);
    for (auto it = f.texts.constBegin(); it != f.texts.constEnd(); ++it) {
        if (it.value().isEmpty() || !f.lines.contains(it.key())) __builtin_trap();
        const QByteArray key = it.key().toUtf8();
        if (translator.translate(kTextContext, "", key.constData()) != it.value()) __builtin_trap();
    }
    return 0;
}
