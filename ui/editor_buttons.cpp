/*
 * Builds an editor's save and exit buttons and adds them to its layout as one centred row.
 */
#include "editor_buttons.h"

#include "window_texts.h"

#include <QBoxLayout>
#include <QPushButton>

namespace mixora {

void add_editor_buttons(QWidget* editor, QBoxLayout* layout, const QString& window_key, QSize size,
                        QPushButton*& bt_salva, QPushButton*& bt_esc) {
    const auto button = [&](const char* name) {
        auto* b = new QPushButton(editor);
        b->setObjectName(QString::fromLatin1(name));
        set_caption(b, window_key + u'.' + b->objectName());
        b->setFixedSize(size);
        b->setAutoDefault(false);
        return b;
    };
    bt_salva = button("bt_salva");
    bt_esc = button("bt_esc");
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(bt_salva);
    // A stretch on each side centres the pair, with a 40-pixel gap between the two buttons.
    row->addSpacing(40);
    row->addWidget(bt_esc);
    row->addStretch(1);
    layout->addLayout(row);
}

} // namespace mixora
