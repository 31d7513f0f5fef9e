#include "about_box.h"

#include "window_texts.h"

#include <QDesktopServices>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QUrl>

namespace mixora {
namespace {

// A drawn weighing scale with a dosing hopper: the box's picture.
QPixmap about_picture() {
    QPixmap pm(200, 192);
    pm.fill(QColor(0xE8, 0xEE, 0xF6));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x30, 0x40, 0x60), 3));
    p.setBrush(QColor(0xB0, 0xC4, 0xDE));
    p.drawPolygon(QPolygon({{60, 20}, {140, 20}, {115, 80}, {85, 80}}));
    p.drawRect(92, 80, 16, 22);
    p.setBrush(QColor(0x50, 0x70, 0xA0));
    p.drawRoundedRect(30, 130, 140, 18, 4, 4);
    p.drawRect(95, 148, 10, 20);
    p.drawRoundedRect(55, 168, 90, 12, 3, 3);
    p.setPen(QPen(QColor(0xD0, 0x80, 0x20), 2, Qt::DotLine));
    p.drawLine(100, 104, 100, 126);
    p.setPen(QColor(0x20, 0x30, 0x50));
    p.setFont(QFont(QStringLiteral("Sans"), 10, QFont::Bold));
    p.drawText(QRect(0, 108, 90, 20), Qt::AlignCenter, QStringLiteral("12.50"));
    return pm;
}

} // namespace

TFAbout::TFAbout(QWidget* owner) : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("FAbout"));
    set_caption(this, QStringLiteral("FAbout"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setFixedSize(420, 211);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setGeometry(4, 4, 412, 203);

    auto* image = new QLabel(panel);
    image->setObjectName(QStringLiteral("Image1"));
    image->setGeometry(4, 5, 200, 192);
    image->setScaledContents(true);
    image->setPixmap(about_picture());

    auto* product = new QLabel(QStringLiteral("MIXORA QZR4850"), panel); // a product name, never translated
    product->setObjectName(QStringLiteral("Label1"));
    QFont bold = font();
    bold.setBold(true);
    bold.setPixelSize(16);
    product->setFont(bold);
    product->setAlignment(Qt::AlignCenter);
    product->setGeometry(210, 30, 196, 30);

    Label2 = new QLabel(QString::fromLatin1(kMakerName), panel);
    Label2->setObjectName(QStringLiteral("Label2"));
    QFont link = font();
    link.setBold(true);
    link.setUnderline(true);
    Label2->setFont(link);
    Label2->setStyleSheet(QStringLiteral("color: blue;"));
    Label2->setAlignment(Qt::AlignCenter);
    Label2->setGeometry(210, 75, 196, 24);
    Label2->setCursor(Qt::PointingHandCursor);
    Label2->setToolTip(QString::fromLatin1(kMakerSite));
    Label2->installEventFilter(this);

    auto* close_button = new QPushButton(panel);
    close_button->setObjectName(QStringLiteral("BitBtn1"));
    set_caption(close_button, QStringLiteral("FAbout.BitBtn1"));
    close_button->setGeometry(268, 140, 81, 45);
    // Text only: with a glyph beside it, "Close" in longer languages would not fit 81 pixels.
    connect(close_button, &QPushButton::clicked, this, &QDialog::close); // BitBtn1Click
}

void TFAbout::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) retranslate_window(this);
    QDialog::changeEvent(event);
}

bool TFAbout::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Label2 && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        Label2Click(watched);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFAbout::Label2Click(QObject* sender) {
    if (auto* label = qobject_cast<QLabel*>(sender)) QDesktopServices::openUrl(QUrl(label->toolTip()));
}

} // namespace mixora
