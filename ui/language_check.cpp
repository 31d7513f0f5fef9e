#include "language_check.h"

#include "application.h"
#include "captions.h"
#include "languages.h"
#include "texts.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QRegularExpression>
#include <QSaveFile>
#include <cstdio>

namespace mixora {
namespace {

// The width a text of `key` may take in its control, in pixels of the windows' font; 0 where the
// control grows with its text (menus, window captions, grid headers the user can widen).
int available_width(const QString& key) {
    // Static, so the expression is built once across calls.
    static const QRegularExpression panel(QStringLiteral("^Form1\\.Panel\\d+$"));
    // Each width is the control's fixed width less a margin; these buttons get 90 - 8 = 82 pixels.
    if (key == QLatin1String("Form1.btRead") || key == QLatin1String("Form1.BtWrite") ||
        key == QLatin1String("Form1.bt_dbread") || key == QLatin1String("Form1.bt_Alldbsave"))
        return 90 - 8; // large buttons, 90 pixels wide
    if (panel.match(key).hasMatch()) return 160 - 4;
    if (key.startsWith(QLatin1String("Fbox.bt")) || key.startsWith(QLatin1String("Fbox.Bt"))) return 97 - 8;
    if (key == QLatin1String("FAbout.BitBtn1")) return 81 - 8;
    if (key == QLatin1String("FActivity.bt_salva") || key == QLatin1String("FActivity.bt_esc")) return 120 - 8;
    if (key == QLatin1String("FRecipe.bt_salva") || key == QLatin1String("FRecipe.bt_esc")) return 125 - 8;
    // The caption column of the activity editor leaves the fields at least 200 of its 461 pixels.
    if (key.startsWith(QLatin1String("FActivity.lb_")) && key != QLatin1String("FActivity.lb_titolo")) return 461 - 24 - 200;
    if (key == QLatin1String("Form1.List_Formula.Header") || key == QLatin1String("Form1.List_Formula.Footer"))
        return 279 - 8;
    if (key.startsWith(QLatin1String("Form1.Page"))) return 150; // four tabs beside the file name
    // 0 means the width is not checked.
    return 0;
}

QStringList all_keys() {
    QStringList keys;
    // Text ids become keys as decimal strings; design_of tells them from caption keys by whether
    // toInt succeeds.
    for (int id : text_ids()) keys << QString::number(id);
    keys << caption_keys();
    return keys;
}

QString design_of(const QString& key) {
    bool number = false;
    const int id = key.toInt(&number);
    // "12" goes to design_text(12), while "Form1.btRead" goes to design_caption.
    return number ? design_text(id) : design_caption(key);
}

// The %1, %2... a message fills in; a translation must keep every one.
QStringList placeholders(const QString& t) {
    static const QRegularExpression re(QStringLiteral("%\\d"));
    QStringList found;
    for (auto it = re.globalMatch(t); it.hasNext();) found << it.next().captured();
    // Sorting and removing duplicates makes the comparison about the set of placeholders: "%2 %1
    // %1" and "%1 %2" match.
    found.sort();
    found.removeDuplicates();
    return found;
}

QString written(const QString& t) {
    QString v = t;
    // The backslash is doubled first, so the backslashes added by the next two escapes are not
    // doubled again. A line feed becomes backslash-n.
    v.replace(u'\\', QLatin1String("\\\\")).replace(u'\n', QLatin1String("\\n")).replace(u'\t', QLatin1String("\\t"));
    // Quotes are added only when the text has spaces at an end or starts with a quote; only then
    // are inner quotes escaped.
    if (v != v.trimmed() || v.startsWith(u'"')) v = u'"' + v.replace(u'"', QLatin1String("\\\"")) + u'"';
    return v;
}

} // namespace

QStringList check_language_file(const QString& path) {
    QStringList out;
    const QString name = QFileInfo(path).fileName();
    const LanguageFile f = read_language_file(path);
    for (const QString& p : f.problems)
        out << (p.startsWith(QLatin1String("line ")) ? name + u':' + p.mid(5) : name + QStringLiteral(": ") + p);
    // A file that could not be read gives only its read problems.
    if (!f.usable) return out;
    // This is the same font that main sets for the whole application, so widths match what the
    // windows draw.
    const QFontMetrics metrics(window_font(13, true));
    for (const QString& key : all_keys()) {
        if (!f.texts.contains(key)) {
            out << QStringLiteral("%1: missing %2 (design text: %3)").arg(name, key, written(design_of(key)));
            continue;
        }
        const QString t = f.texts.value(key);
        const int line = f.lines.value(key);
        // Both sides are computed by placeholders, so order and repeats do not count.
        if (placeholders(t) != placeholders(design_of(key)))
            out << QStringLiteral("%1:%2: %3 must hold %4 as its design text does").arg(name).arg(line).arg(key,
                       placeholders(design_of(key)).join(u' '));
        const int room = available_width(key);
        QString shown = t;
        // "&File" is measured as "File".
        shown.remove(u'&'); // a mnemonic marker takes no room
        if (room > 0 && metrics.horizontalAdvance(shown) > room)
            out << QStringLiteral("%1:%2: %3 \"%4\" is %5 pixels wide; its control shows %6")
                       .arg(name).arg(line).arg(key, t).arg(metrics.horizontalAdvance(shown)).arg(room);
    }
    // f.lines has one entry per key the file names, so each unknown key is reported once, with its
    // line.
    for (auto it = f.lines.cbegin(); it != f.lines.cend(); ++it)
        if (!is_known_key(it.key())) out << QStringLiteral("%1:%2: unknown key %3").arg(name).arg(it.value()).arg(it.key());
    if (!f.texts.contains(QLatin1String(kLocaleKey)))
        out << QStringLiteral("%1: no \"%2 = ...\" line: Qt's own buttons and dialogs stay in English").arg(name, QLatin1String(kLocaleKey));
    return out;
}

QString language_template() {
    QString t = QStringLiteral(
        "# Mixora language file. Save it beside mixora as <Language>.lng (UTF-8), with a flag\n"
        "# <Language>.bmp if you like. One entry per line: key = text. Numbers are the program's\n"
        "# messages and list entries, Window.control keys the texts of its windows. Quote a text to\n"
        "# keep spaces at its ends; \\n is a line feed. %1, %2... are filled in by the program.\n"
        "# Check the file with: mixora --check-language <Language>.lng\n\n");
    // The locale line comes first, before any section.
    t += QStringLiteral("# Language code of Qt's own translations (qtbase_<code>.qm), for example en or de.\n%1 = it\n").arg(QLatin1String(kLocaleKey));
    QString section;
    for (const QString& key : all_keys()) {
        bool number = false;
        key.toInt(&number);
        // Numeric keys fall under "Messages and lists", and others under their window prefix:
        // "Form1.btRead" goes to "Window Form1". A header is written only when the section changes
        // from the previous key.
        const QString s = number ? QStringLiteral("Messages and lists") : QStringLiteral("Window ") + key.section(u'.', 0, 0);
        if (s != section) t += QStringLiteral("\n# %1\n").arg(section = s);
        t += key + QStringLiteral(" = ") + written(design_of(key)) + u'\n';
    }
    return t;
}

int run_language_tool(const QStringList& arguments) {
    const int check = arguments.indexOf(QStringLiteral("--check-language"));
    const int make = arguments.indexOf(QStringLiteral("--language-template"));
    // -1 tells the caller this is not a tool run.
    if (check < 0 && make < 0) return -1;
    // When both options are given, the template is made and the check is not run.
    if (make >= 0) {
        if (make + 1 >= arguments.size()) {
            std::fprintf(stderr, "usage: mixora --language-template FILE\n");
            return 2;
        }
        // QSaveFile replaces an existing file only when commit succeeds.
        QSaveFile file(arguments[make + 1]);
        if (!file.open(QIODevice::WriteOnly) || file.write(language_template().toUtf8()) < 0 || !file.commit()) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(arguments[make + 1]), qPrintable(file.errorString()));
            return 2;
        }
        return 0;
    }
    // Every argument after the option is taken as a file.
    const QStringList files = arguments.mid(check + 1);
    if (files.isEmpty()) {
        std::fprintf(stderr, "usage: mixora --check-language FILE.lng...\n");
        return 2;
    }
    int problems = 0;
    for (const QString& path : files) {
        const QStringList found = check_language_file(path);
        for (const QString& line : found) std::printf("%s\n", qPrintable(line));
        // Each output line counts as one problem.
        problems += int(found.size());
    }
    if (problems == 0) std::printf("%lld file(s) complete\n", static_cast<long long>(files.size()));
    // Exit status: 0 when all files are complete, 1 when problems were found; usage and write
    // errors return 2 above.
    return problems == 0 ? 0 : 1;
}

} // namespace mixora
