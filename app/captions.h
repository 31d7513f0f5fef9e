#pragma once
// The design texts of the windows, keyed "Window.control" by the object names of the windows and
// their controls (a window's own caption by the window's name alone). A language file may
// replace any of them; the code names the key, the Italian text lives only in captions.cpp.

#include <QString>
#include <QStringList>

namespace mixora {

// The text of `key` in the language in force (the design text when none replaces it).
QString caption(const QString& key);
// The design (Italian) text of `key`; empty for an unknown key.
QString design_caption(const QString& key);
// Every design-text key, in the order of the windows and their controls.
const QStringList& caption_keys();

} // namespace mixora
