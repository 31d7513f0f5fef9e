// The "Languages" menu: one radio item per language file beside the executable, with its flag.
#include "main_window.h"

#include "languages.h"
#include "paths.h"
#include "window_texts.h"
#include "workspace.h"

#include <QActionGroup>
#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPixmap>

namespace mixora {

void TForm1::LngSearch(const QString& folder, const QString& pattern) {
    for (const QString& name : language_names(folder, pattern)) {
        QAction* item = Language1->addAction(name);
        item->setCheckable(true);
        language_group_->addAction(item);
        Loadlngimg(name, item);
        QCoreApplication::processEvents();
    }
}

// Each item carries its own picture, so an item without one never shifts the others'.
void TForm1::Loadlngimg(const QString& name, QAction* item) {
    QString file = program_file(name + QStringLiteral(".bmp"));
    if (!QFileInfo(file).isFile()) file = program_file(QStringLiteral("noflag.bmp"));
    QPixmap picture;
    if (!QFileInfo(file).isFile() || !picture.load(file)) return; // no picture for this item
    if (flag_size_.isEmpty()) flag_size_ = picture.size();
    item->setIcon(QIcon(picture.scaled(flag_size_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

void TForm1::apply_language_file(const QString& name) {
    for (QAction* a : language_group_->actions())
        if (a->text() == name) a->setChecked(true);
    // Without a usable file the program shows its design texts; the log says why.
    apply_language(name);
    ws.rebuild_lists();
}

// Translates in place: the working copy is not reloaded, so unsaved edits and their marks stay.
void TForm1::langClick(QAction* item) {
    if (refuse_during_transfer()) return;
    fdati.lingua = item->text();
    item->setChecked(true);
    apply_language_file(fdati.lingua);
    ws.set_lb_name(QFileInfo(ws.filename).fileName());
    lb_name->setText(ws.lb_name());
}

void TForm1::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        retranslate_window(this);
        fit_columns();
    }
    QMainWindow::changeEvent(event);
}

} // namespace mixora
