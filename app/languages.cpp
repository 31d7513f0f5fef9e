/*
 * Reads language files and puts them in force. parse_language_file turns UTF-8 bytes into
 * key-to-text entries plus problem lines, and read_language_file feeds it from a size-bounded
 * read. apply_language replaces the installed translators with a LanguageTranslator built from the
 * file and, when the file names a valid locale, Qt's own qtbase translation. The translators are
 * owned by a function-local vector, and each call uninstalls and frees the previous ones first.
 */
#include "languages.h"

#include "bounded_file.h"
#include "captions.h"
#include "event_log.h"
#include "paths.h"
#include "texts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QStringDecoder>
#include <algorithm>
#include <optional>

namespace mixora {
namespace {

// More problems than this in one file are summed up in one line.
constexpr int kMaxReportedProblems = 20;

// Keys are ASCII letters, digits, '_' and '.', so "Form1.btRead" and "65028" pass, while a key
// with a space or a dash fails.
bool is_key_char(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
           c == u'.';
}

// The text after '=': trimmed, or the inside of quotes, with escapes resolved; nullopt, with the
// reason in `why`, on a broken escape or quote.
std::optional<QString> parse_value(QString raw, QString* why) {
    raw = raw.trimmed();
    const bool quoted = raw.startsWith(u'"');
    QString out;
    out.reserve(raw.size());
    // A quoted value is scanned from after its opening quote. An unquoted value resolves escapes
    // too, but keeps a bare quote as a plain character.
    for (int i = quoted ? 1 : 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        if (quoted && c == u'"') {
            // The closing quote must be the last character after trimming: "ab" followed by spaces
            // is accepted, but "ab" followed by x is refused.
            if (i + 1 != raw.size()) {
                *why = QStringLiteral("text after the closing quote (a quote inside is written \\\")");
                return std::nullopt;
            }
            return out;
        }
        if (c != u'\\') {
            out += c;
            continue;
        }
        if (++i == raw.size()) {
            *why = QStringLiteral("the line ends in a lone backslash");
            return std::nullopt;
        }
        switch (raw[i].unicode()) {
        case 'n': out += u'\n'; break;
        case 't': out += u'\t'; break;
        case '\\': out += u'\\'; break;
        case '"': out += u'"'; break;
        default:
            *why = QStringLiteral("unknown escape \\%1").arg(raw[i]);
            return std::nullopt;
        }
    }
    if (quoted) {
        *why = QStringLiteral("the closing quote is missing");
        return std::nullopt;
    }
    return out;
}

// Owns every translator installed by apply_language. QCoreApplication keeps only pointers, so an
// entry must live here for as long as it is installed.
std::vector<std::unique_ptr<QTranslator>>& installed() {
    static std::vector<std::unique_ptr<QTranslator>> translators;
    return translators;
}

// Logs each problem with the native path. With 25 problems, the first 20 are logged, and one more
// line says that 5 are not listed.
void report(const QString& path, const QStringList& problems) {
    const QString file = QDir::toNativeSeparators(path);
    for (int i = 0; i < problems.size() && i < kMaxReportedProblems; ++i)
        Log(QStringLiteral("Lingua: %1: %2").arg(file, problems[i]));
    if (problems.size() > kMaxReportedProblems)
        Log(QStringLiteral("Lingua: %1: %2 more problems not listed").arg(file).arg(problems.size() - kMaxReportedProblems));
}

} // namespace

QStringList language_names(const QString& folder, const QString& pattern) {
    QStringList names;
    const QStringList files =
        QDir(folder).entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& file : files) {
        // The name is cut at the first ".lng" in any letter case, so "English.LNG" gives
        // "English"; a file name without it is kept whole.
        const int end = file.indexOf(QLatin1String(".lng"), 0, Qt::CaseInsensitive);
        names << (end < 0 ? file : file.left(end));
    }
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

LanguageFile parse_language_file(const QByteArray& bytes) {
    LanguageFile f;
    // A NUL byte, or bytes that are not valid UTF-8, make the whole file unusable: usable stays
    // false and the single problem says why.
    if (bytes.contains('\0')) {
        f.problems << QStringLiteral("not a text file (it holds NUL bytes)");
        return f;
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString all = utf8(bytes);
    if (utf8.hasError()) {
        f.problems << QStringLiteral("not UTF-8 text");
        return f;
    }
    f.usable = true;
    // Lines are split on LF only, and a trailing CR is dropped below, so CRLF files read the same;
    // n counts from 1 for the messages.
    const QStringList lines = all.split(u'\n');
    for (int n = 1; n <= lines.size(); ++n) {
        QString line = lines[n - 1];
        if (line.endsWith(u'\r')) line.chop(1);
        if (n == 1 && line.startsWith(QChar(0xFEFF))) line.remove(0, 1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u'#')) continue;
        const auto bad = [&f, n](const QString& why) { f.problems << QStringLiteral("line %1: %2").arg(n).arg(why); };
        // The key ends at the first '=', so the text after it may contain '=' itself.
        const int eq = line.indexOf(u'=');
        if (eq < 0) {
            bad(QStringLiteral("no '=' between key and text"));
            continue;
        }
        const QString key = line.left(eq).trimmed();
        if (key.isEmpty() || !std::all_of(key.begin(), key.end(), is_key_char)) {
            bad(QStringLiteral("'%1' is not a key").arg(key.left(60)));
            continue;
        }
        QString why;
        const std::optional<QString> value = parse_value(line.mid(eq + 1), &why);
        if (!value) {
            bad(why);
            continue;
        }
        // An empty text, such as "" in quotes, is reported and not stored.
        if (value->isEmpty()) {
            bad(QStringLiteral("%1 has no text").arg(key));
            continue;
        }
        // The first occurrence of a key wins. lines records where each key was read, which is used
        // for this message and for the unknown-key check in apply_language.
        if (f.lines.contains(key)) {
            bad(QStringLiteral("%1 was given on line %2 already; this line is ignored").arg(key).arg(f.lines.value(key)));
            continue;
        }
        f.texts.insert(key, *value);
        f.lines.insert(key, n);
    }
    return f;
}

LanguageFile read_language_file(const QString& path) {
    LanguageFile f;
    QString why;
    // Only a regular file within the limit is read: a pipe, device or folder never blocks the start.
    const std::optional<QByteArray> bytes = read_bounded_file(path, kMaxLanguageFileBytes, &why);
    if (!bytes) {
        f.problems << (why.isEmpty() ? QStringLiteral("the file does not exist") : why);
        f.read_failed = true;
        return f;
    }
    return parse_language_file(*bytes);
}

// The locale key is always known. A number counts only in its canonical form and only when it has
// a design text: "65028" can pass, but "065028" or "+65028" cannot, because QString::number gives
// back neither the leading zero nor the sign. Any other key is checked against design_caption.
bool is_known_key(const QString& key) {
    if (key == QLatin1String(kLocaleKey)) return true;
    bool number = false;
    const int id = key.toInt(&number);
    if (number) return !design_text(id).isEmpty() && key == QString::number(id);
    return !design_caption(key).isEmpty();
}

bool is_plain_language_name(const QString& name) {
    return !name.isEmpty() && name.size() <= 100 && !name.contains(u'/') && !name.contains(u'\\') &&
           !name.contains(u':') && !name.contains(QChar(0)) && name != QLatin1String(".") &&
           name != QLatin1String("..") && !name.startsWith(u'.');
}

QString LanguageTranslator::translate(const char* context, const char* source_text, const char* disambiguation,
                                      int) const {
    Q_UNUSED(source_text);
    // Only the program's own context is answered, and the key is carried in the disambiguation,
    // not the source text. An unknown key yields a null string, which Qt treats as no translation.
    if (!context || !disambiguation || qstrcmp(context, kTextContext) != 0) return {};
    return texts_.value(QString::fromUtf8(disambiguation));
}

bool apply_language(const QString& name) {
    // Translators are removed from the application before they are freed, so QCoreApplication is
    // never left holding a deleted one.
    for (auto& t : installed()) QCoreApplication::removeTranslator(t.get());
    installed().clear();

    // An empty or invalid name leaves only the design texts. The LanguageChange event is still
    // sent, so windows drop the previous language.
    if (!is_plain_language_name(name)) {
        if (!name.isEmpty()) Log(QStringLiteral("Lingua: '%1' is not a language name; the design texts stay").arg(name.left(100)));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
        return false;
    }
    const QString path = program_file(name + QStringLiteral(".lng"));
    bool applied = false;
    if (QFileInfo::exists(path)) {
        LanguageFile f = read_language_file(path);
        if (f.read_failed)
            Log(QStringLiteral("Lingua: ") + QFileInfo(path).fileName() + QStringLiteral(" non letto - ") + f.problems.value(0));
        for (auto it = f.lines.cbegin(); it != f.lines.cend(); ++it)
            if (!is_known_key(it.key())) f.problems << QStringLiteral("line %1: unknown key %2").arg(it.value()).arg(it.key());
        // File order for the log, whatever order the keys came in.
        std::stable_sort(f.problems.begin(), f.problems.end(), [](const QString& a, const QString& b) {
            const auto line_of = [](const QString& p) { return p.startsWith(QLatin1String("line ")) ? p.mid(5).section(u':', 0, 0).toInt() : 0; };
            return line_of(a) < line_of(b);
        });
        if (!f.read_failed) report(path, f.problems);
        if (f.usable) {
            const QString locale = f.texts.take(QLatin1String(kLocaleKey));
            auto own = std::make_unique<LanguageTranslator>(std::move(f.texts));
            QCoreApplication::installTranslator(own.get());
            installed().push_back(std::move(own));
            // An empty locale passes this check and loads nothing. A locale with a digit, dot or
            // dash, such as "en-US", is logged and not used.
            const bool locale_ok = std::all_of(locale.begin(), locale.end(), [](QChar c) { return c.isLetter() || c == u'_'; });
            if (!locale_ok) Log(QStringLiteral("Lingua: %1: locale '%2' is not a locale name").arg(QDir::toNativeSeparators(path), locale.left(40)));
            if (!locale.isEmpty() && locale_ok) {
                // Standard buttons, the file dialog and edit menus: Debian's qt6-translations-l10n.
                auto qt = std::make_unique<QTranslator>();
                // The Qt translator is kept only when its qtbase file loads; otherwise the
                // unique_ptr frees it at the end of the block.
                if (qt->load(QStringLiteral("qtbase_") + locale, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
                    QCoreApplication::installTranslator(qt.get());
                    installed().push_back(std::move(qt));
                }
            }
            applied = true;
        }
    }
    // Every window follows now, not at the next turn of the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    return applied;
}

} // namespace mixora
