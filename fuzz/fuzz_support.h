#pragma once
// What every fuzz target needs: an application object, a private program folder (log, settings)
// and a Front that answers as the real boxes do without showing anything.

#include "front.h"
#include "paths.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

namespace mixora::fuzz {

class QuietFront : public Front {
public:
    void message(const QString&) override {}
    // "SI" to every question; a box with only an OK button never answers yes.
    bool ask(const QString&, int kind) override { return kind == Question; }
    bool confirm(const QString&, const QString&, BoxIcon) override { return true; }
    void progress(int, bool) override {}
    void busy(bool) override {}
    void processEvents() override {}
    QString choose_open_file(const QString&) override { return {}; }
    QString choose_save_file(const QString&) override { return {}; }
};

// The application and a program folder that lasts for the whole run.
inline QTemporaryDir& program_dir() {
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static QTemporaryDir dir;
    set_program_folder(dir.path());
    return dir;
}

inline bool write_whole(const QString& path, const uint8_t* data, size_t size) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return f.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size);
}

} // namespace mixora::fuzz
