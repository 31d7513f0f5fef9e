// The "Languages" menu: one radio item per language file beside the executable, with its flag.
#include "main_window.h"

#include "languages.h"
#include "paths.h"
#include "texts.h"
#include "workspace.h"

#include <QActionGroup>
#include <QApplication>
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

void TForm1::Loadlngimg(const QString& name, QAction* item) {
    QString file = program_file(name + QStringLiteral(".bmp"));
    if (!QFileInfo::exists(file)) file = program_file(QStringLiteral("noflag.bmp"));
    QPixmap picture;
    if (!QFileInfo::exists(file) || !picture.load(file)) return; // no picture for this item
    if (flag_size_.isEmpty()) flag_size_ = picture.size();
    item->setIcon(QIcon(picture.scaled(flag_size_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

void TForm1::apply_language_file(const QString& name) {
    for (QAction* a : language_group_->actions())
        if (a->text() == name) a->setChecked(true);
    const QString path = program_file(name + QStringLiteral(".lng"));
    // Without its file the program shows its design texts.
    set_translated_texts(QFileInfo::exists(path) ? read_language_texts(path) : QHash<int, QString>());
}

void TForm1::langClick(QAction* item) {
    if (refuse_during_transfer()) return;
    fdati.lingua = item->text();
    item->setChecked(true);
    apply_language_file(fdati.lingua);
    ws.lists.rebuild_translated(ws.ident.variant);
    refill_input_lists();
    open_data_set();
    lb_name->setText(QFileInfo(ws.filename).fileName());
}

} // namespace mixora
