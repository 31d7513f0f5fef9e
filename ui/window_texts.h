#pragma once
// Design texts on widgets: a control bound to its key shows the key's text in the language in
// force, now and after every language change (retranslate_window from the window's changeEvent).

class QObject;
class QString;
class QWidget;

namespace mixora {

// Binds `object` (label, button, action, menu, tab page or window) to design-text `key` and
// shows its text.
void set_caption(QObject* object, const QString& key);
// The key `object` is bound to; empty when none.
QString caption_key(const QObject* object);
// Shows again the texts of every bound control of `window`, the window included.
void retranslate_window(QWidget* window);

} // namespace mixora
