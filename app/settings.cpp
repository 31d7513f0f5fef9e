#include "settings.h"

#include "bounded_file.h"
#include "paths.h"

#include <QFile>
#include <QSaveFile>

namespace mixora {

Fdati default_settings(QSize screen) {
    Fdati f;
    f.porta = QStringLiteral("1"); // COM1; where it does not exist the port menu falls back to "NO"
#ifndef Q_OS_WIN
    // Elsewhere settings keep port captions: a first start takes the first port the environment
    // lists (the simulated instrument of the run script).
    const QString listed = qEnvironmentVariable("MIXORA_PORTS").section(u':', 0, 0, QString::SectionSkipEmpty);
    if (!listed.isEmpty()) f.porta = listed;
#endif
    f.filename = user_file(QStringLiteral("Mixora.db"));
    f.top = QString::number((screen.height() - 400) / 2);
    f.left = QString::number((screen.width() - 700) / 2);
    f.width = QStringLiteral("700");
    f.height = QStringLiteral("400");
    f.lingua = QStringLiteral("Italiano");
    return f;
}

bool read_settings(Fdati& fdati, QString* refused) {
    QString why;
    const std::optional<QByteArray> bytes =
        read_bounded_file(user_file(QLatin1String(kSettingsFile)), kSettingsFileLimit, &why);
    if (refused) *refused = why;
    if (!bytes) return false;
    QStringList lines = from_local_text(*bytes).split(u'\n');
    for (QString& line : lines)
        if (line.endsWith(u'\r')) line.chop(1);
    QString* fields[] = {&fdati.porta, &fdati.filename, &fdati.top,    &fdati.left,
                         &fdati.width, &fdati.height,   &fdati.lingua};
    for (int i = 0; i < 7; ++i) *fields[i] = lines.value(i);
    return true;
}

bool write_settings(const Fdati& fdati, QString* error) {
    const QString text = fdati.porta + "\r\n" + fdati.filename + "\r\n" + fdati.top + "\r\n" + fdati.left +
                         "\r\n" + fdati.width + "\r\n" + fdati.height + "\r\n" + fdati.lingua + "\r\n";
    // Written to a temporary file and renamed, so a failure never leaves a half-written file.
    QSaveFile file(user_file(QLatin1String(kSettingsFile)));
    if (!file.open(QIODevice::WriteOnly) || file.write(to_local_text(text)) < 0 || !file.commit()) {
        if (error) *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace mixora
