/*
 * Asks for a device path in a dialog with a caption, an edit box holding the suggestion and OK and
 * Cancel. OK is enabled only while the text is not blank once trimmed, and path() returns the
 * trimmed text. ask_device_path runs the dialog modally and returns empty when it is not accepted.
 */
#include "port_path_dialog.h"

#include "window_texts.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace mixora {

TFPortPath::TFPortPath(const QString& suggestion, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FPortPath"));
    set_caption(this, QStringLiteral("FPortPath"));
    auto* layout = new QVBoxLayout(this);
    lb_percorso = new QLabel(this);
    lb_percorso->setObjectName(QStringLiteral("lb_percorso"));
    set_caption(lb_percorso, QStringLiteral("FPortPath.lb_percorso"));
    ed_percorso = new QLineEdit(suggestion, this);
    ed_percorso->setObjectName(QStringLiteral("ed_percorso"));
    ed_percorso->setMinimumWidth(320);
    lb_percorso->setBuddy(ed_percorso);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    // The constructor's text emits no textChanged, so OK's first state is set here from the
    // suggestion.
    ok->setEnabled(!suggestion.trimmed().isEmpty());
    connect(ed_percorso, &QLineEdit::textChanged, ok, [ok](const QString& t) { ok->setEnabled(!t.trimmed().isEmpty()); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(lb_percorso);
    layout->addWidget(ed_percorso);
    layout->addWidget(buttons);
    // Everything is selected, so the first keystroke replaces the suggestion.
    ed_percorso->selectAll();
}

QString TFPortPath::path() const { return ed_percorso->text().trimmed(); }

void TFPortPath::changeEvent(QEvent* event) {
    // Captions are set again when the language changes, before the base class handles the event.
    if (event->type() == QEvent::LanguageChange) retranslate_window(this);
    QDialog::changeEvent(event);
}

QString ask_device_path(QWidget* owner, const QString& suggestion) {
    TFPortPath dialog(suggestion, owner);
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.path();
}

} // namespace mixora
