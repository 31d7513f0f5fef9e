#pragma once
// The translator's check: what a language file lacks, what it names that the program does not
// know, and which texts are wider than their controls; and a template for a new language.

#include <QString>
#include <QStringList>

namespace mixora {

// One line per problem, "<file>:<line>: ..." or "<file>: ..."; empty when the file is complete.
// Needs a QApplication (widths are measured in the windows' font).
QStringList check_language_file(const QString& path);

// Every key with its design text, in the file format, for a translator to start from.
QString language_template();

// The option of the program: "--check-language FILE..." or "--language-template FILE". Returns
// the exit status, or -1 when `arguments` hold neither option.
int run_language_tool(const QStringList& arguments);

} // namespace mixora
