/*
 * Builds the fixed-size About dialog by hand: an icon, the product name, the maker's name acting
 * as a link, and a selectable line of versions, all inside one panel. The maker label gets its
 * clicks through the dialog's event filter, which opens the address kept in the label's tooltip. A
 * language change re-applies the design captions and rebuilds the versions line.
 */
#include "about_box.h"

#include "application.h"
#include "engine_version.h"
#include "texts.h"
#include "window_texts.h"

#include <QDesktopServices>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QUrl>

namespace mixora {
namespace {

// Fills the translated versions text with the program's build version, the Qt version running now
// and the SQLite version.
QString versions_text() {
    return text(T_VersioniAbout)
        .arg(QString::fromLatin1(MIXORA_VERSION), QString::fromLatin1(qVersion()), sqlite_version());
}

} // namespace

TFAbout::TFAbout(QWidget* owner) : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("FAbout"));
    set_caption(this, QStringLiteral("FAbout"));
    // Closing frees the dialog, so each opening builds a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setFixedSize(420, 211);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameShape(QFrame::StyledPanel);
    // The panel keeps a 4-pixel edge inside the window: 412 = 420 - 8 and 203 = 211 - 8.
    panel->setGeometry(4, 4, 412, 203);

    auto* image = new QLabel(panel);
    image->setObjectName(QStringLiteral("Image1"));
    image->setGeometry(4, 5, 200, 192);
    image->setScaledContents(true);
    image->setPixmap(application_icon().pixmap(192, 192));

    auto* product = new QLabel(QStringLiteral("MIXORA QZR4850"), panel); // a product name, never translated
    product->setObjectName(QStringLiteral("Label1"));
    QFont bold = font();
    bold.setBold(true);
    bold.setPixelSize(16);
    product->setFont(bold);
    product->setAlignment(Qt::AlignCenter);
    product->setGeometry(210, 14, 196, 30);

    Label2 = new QLabel(QString::fromLatin1(kMakerName), panel);
    Label2->setObjectName(QStringLiteral("Label2"));
    QFont link = font();
    link.setBold(true);
    link.setUnderline(true);
    Label2->setFont(link);
    Label2->setStyleSheet(QStringLiteral("color: blue;"));
    Label2->setAlignment(Qt::AlignCenter);
    Label2->setGeometry(210, 48, 196, 24);
    Label2->setCursor(Qt::PointingHandCursor);
    Label2->setToolTip(QString::fromLatin1(kMakerSite));
    // A QLabel emits no click, so the dialog watches the label's mouse events in eventFilter.
    Label2->installEventFilter(this);

    Versions = new QLabel(versions_text(), panel);
    Versions->setObjectName(QStringLiteral("Versions"));
    Versions->setAlignment(Qt::AlignCenter);
    Versions->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Versions->setGeometry(210, 82, 196, 48);

    auto* close_button = new QPushButton(panel);
    close_button->setObjectName(QStringLiteral("BitBtn1"));
    set_caption(close_button, QStringLiteral("FAbout.BitBtn1"));
    close_button->setGeometry(268, 140, 81, 45);
    // Text only: with a glyph beside it, "Close" in longer languages would not fit 81 pixels.
    connect(close_button, &QPushButton::clicked, this, &QDialog::close); // BitBtn1Click
}

void TFAbout::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        retranslate_window(this);
        // The versions label is bound to no design text, so retranslate_window leaves it alone and
        // it is rebuilt here.
        Versions->setText(versions_text());
    }
    QDialog::changeEvent(event);
}

bool TFAbout::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Label2 && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        Label2Click(watched);
        // Consumed, so the label never handles this release itself.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFAbout::Label2Click(QObject* sender) {
    // The tooltip holds the web address, so the click opens it with the desktop's default handler.
    if (auto* label = qobject_cast<QLabel*>(sender)) QDesktopServices::openUrl(QUrl(label->toolTip()));
}

} // namespace mixora
