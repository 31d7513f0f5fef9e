/*
 * Binds widgets to design-text keys held in a dynamic property, and shows each key's text with the
 * setter that suits the object's type. retranslate_window applies this again to a window and all
 * of its descendants.
 */
#include "window_texts.h"

#include "captions.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QTabWidget>

namespace mixora {
namespace {

constexpr const char* kKeyProperty = "mixora_caption_key";

// Objects without a key are left alone. Types are tried in a fixed order; a plain widget gets the
// text on its tab when it is a tab page, or as its title when it is a window, and otherwise
// nothing.
void show_caption(QObject* o) {
    const QString key = caption_key(o);
    if (key.isEmpty()) return;
    const QString t = caption(key);
    if (auto* menu = qobject_cast<QMenu*>(o)) {
        menu->setTitle(t);
    } else if (auto* action = qobject_cast<QAction*>(o)) {
        action->setText(t);
    } else if (auto* label = qobject_cast<QLabel*>(o)) {
        label->setText(t);
    } else if (auto* button = qobject_cast<QAbstractButton*>(o)) {
        button->setText(t);
    } else if (auto* group = qobject_cast<QGroupBox*>(o)) {
        group->setTitle(t);
    } else if (auto* w = qobject_cast<QWidget*>(o)) {
        // A page of a tab widget: the stack inside the tab widget is its parent.
        auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget());
        auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
        if (tabs && tabs->indexOf(w) >= 0)
            tabs->setTabText(tabs->indexOf(w), t);
        else if (w->isWindow())
            w->setWindowTitle(t);
    }
}

} // namespace

void set_caption(QObject* object, const QString& key) {
    // In debug builds, a key with no design text stops here.
    Q_ASSERT(!design_caption(key).isEmpty());
    object->setProperty(kKeyProperty, key);
    show_caption(object);
}

QString caption_key(const QObject* object) { return object->property(kKeyProperty).toString(); }

void retranslate_window(QWidget* window) {
    show_caption(window);
    // findChildren searches recursively and includes non-widget objects, so actions and menus are
    // updated too.
    for (QObject* o : window->findChildren<QObject*>()) show_caption(o);
}

} // namespace mixora
