#pragma once
// Language files beside the executable: "<Language>.lng", UTF-8 text, one "number=text" line per
// resource text it replaces. Lines starting with '#' and lines without a number are ignored.

#include <QHash>
#include <QString>
#include <QStringList>

namespace mixora {

// Language names (file names without ".lng") in `folder`, sorted without regard to letter case.
QStringList language_names(const QString& folder, const QString& pattern = QStringLiteral("*.lng"));

// The resource texts a language file replaces; empty when the file cannot be read. A path that is
// no regular file, or a file beyond the size limit, is not read and logged once.
QHash<int, QString> read_language_texts(const QString& path);

} // namespace mixora
