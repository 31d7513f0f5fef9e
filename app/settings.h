#pragma once
// The settings record fdati and its file Mixora.dat in user_folder(): seven lines, CR LF.

#include <QSize>
#include <QString>

namespace mixora {

struct Fdati {
    QString porta;    // port: "0" none; the COM number on Windows, the port caption elsewhere
    QString filename; // full path of the data-set file
    QString top, left, width, height;
    QString lingua;   // language file name without ".lng"
};

inline constexpr const char* kSettingsFile = "Mixora.dat";

// Defaults for a first start on a screen of the given size.
Fdati default_settings(QSize screen);

// Reads Mixora.dat; false when there is none (fdati untouched). Missing lines leave fields empty.
// A Mixora.dat that is no regular file or too large is not read: false, and `refused` says why.
bool read_settings(Fdati& fdati, QString* refused = nullptr);
// Writes Mixora.dat afresh; on failure returns false with the reason.
bool write_settings(const Fdati& fdati, QString* error);

} // namespace mixora
