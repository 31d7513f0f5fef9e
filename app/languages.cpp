#include "languages.h"

#include "bounded_file.h"
#include "event_log.h"

#include <QDir>
#include <QFileInfo>

namespace mixora {

QStringList language_names(const QString& folder, const QString& pattern) {
    QStringList names;
    const QStringList files =
        QDir(folder).entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& file : files) {
        const int end = file.indexOf(QLatin1String(".lng"), 0, Qt::CaseInsensitive);
        names << (end < 0 ? file : file.left(end));
    }
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

QHash<int, QString> read_language_texts(const QString& path) {
    QHash<int, QString> texts;
    QString why;
    const std::optional<QByteArray> bytes = read_bounded_file(path, kLanguageFileLimit, &why);
    if (!why.isEmpty()) Log(QStringLiteral("Lingua: ") + QFileInfo(path).fileName() + QStringLiteral(" non letto - ") + why);
    if (!bytes) return texts;
    const QStringList lines = QString::fromUtf8(*bytes).split(u'\n');
    for (QString line : lines) {
        if (line.endsWith(u'\r')) line.chop(1);
        if (line.startsWith(u'#')) continue;
        const int eq = line.indexOf(u'=');
        bool ok = false;
        const int id = line.left(eq).trimmed().toInt(&ok);
        if (eq > 0 && ok) texts.insert(id, line.mid(eq + 1).replace(QLatin1String("\\n"), QLatin1String("\n")));
    }
    return texts;
}

} // namespace mixora
