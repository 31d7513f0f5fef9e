/*
 * Builds TFbox, a modal box of fixed layout with a gradient message label, three stock icons and
 * three coloured buttons, all of them hidden until prepare shows those for the kind of message.
 * prepare sizes the box to the widest line of the message and centres the buttons and icons in it.
 * domanda creates the box on the heap, prepares it, centres it over the owner and runs exec. It
 * reads the answer from the finished signal, because the box deletes itself on close.
 */
#include "question_box.h"

#include "texts.h"
#include "window_texts.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>

namespace mixora {

void GradientLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The gradient runs across the label's width and is used as the pen, so the text shades from
    // dark blue at the left to teal at the right. QLabel's own painting is not called, so only the
    // text is drawn.
    QLinearGradient g(0, 0, width(), 0);
    g.setColorAt(0, QColor(0x00, 0x00, 0xC0));
    g.setColorAt(1, QColor(0x00, 0x80, 0x80));
    p.setPen(QPen(QBrush(g), 1));
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, text());
}

namespace {

QLabel* picture(QWidget* parent, QStyle::StandardPixmap which) {
    auto* label = new QLabel(parent);
    // Only the vertical place is kept: prepare centres each icon horizontally.
    label->setGeometry(151, 8, 51, 50);
    label->setAlignment(Qt::AlignCenter);
    label->setPixmap(parent->style()->standardIcon(which).pixmap(48, 48));
    label->hide();
    return label;
}

QPushButton* button(QWidget* parent, const char* name, const QColor& colour) {
    auto* b = new QPushButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    set_caption(b, QStringLiteral("Fbox.") + b->objectName());
    // All three buttons start in the same place; prepare moves them apart horizontally.
    b->setGeometry(0, 156, 97, 51);
    b->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: black; font-weight: bold; "
                                    "border: 1px solid gray; border-radius: 4px; }")
                         .arg(colour.name()));
    b->hide();
    return b;
}

} // namespace

TFbox::TFbox(QWidget* owner) : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("Fbox"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("#Fbox { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
                                 "stop:0 #99b4d1, stop:1 #b9d1ea); }"));
    resize(344, kHeight);
    lbquery = new GradientLabel(this);
    lbquery->setObjectName(QStringLiteral("lbquery"));
    lbquery->setWordWrap(true);
    lbquery->setGeometry(0, 56, 343, 105);
    Image1 = picture(this, QStyle::SP_MessageBoxQuestion);
    Image2 = picture(this, QStyle::SP_MessageBoxCritical);
    Image3 = picture(this, QStyle::SP_MessageBoxInformation);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image2->setObjectName(QStringLiteral("Image2"));
    Image3->setObjectName(QStringLiteral("Image3"));
    btSI = button(this, "btSI", QColor(0x6B, 0xD7, 0x51));
    BtNO = button(this, "BtNO", QColor(0xFF, 0x80, 0x80));
    btOK = button(this, "btOK", QColor(Qt::white));
    connect(btSI, &QPushButton::clicked, this, &TFbox::btSIClick);
    connect(BtNO, &QPushButton::clicked, this, &TFbox::BtNOClick);
    connect(btOK, &QPushButton::clicked, this, &TFbox::btOKClick);
}

void TFbox::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The label is anchored to the left, top and right edges.
    lbquery->setGeometry(0, 56, width() - 1, 105);
}

void TFbox::prepare(const QString& message, int kind) {
    // The answer is reset for each message, so a box closed without a button reads as "NO".
    answer_ = false; // closing by the frame counts as "NO"
    setWindowState(Qt::WindowNoState);
    setFixedSize(kStartWidth, kHeight);
    lbquery->setText(message);
    const QFontMetrics metrics(font());
    int width = kStartWidth;
    const QStringList lines = message.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        // Every line but the last is measured with its line feed.
        const QString measured = i + 1 < lines.size() ? lines[i] + u'\n' : lines[i];
        width = qMax(width, metrics.horizontalAdvance(measured));
    }
    width = qMax(width, kMinWidth);
    setFixedSize(width, kHeight);
    lbquery->setGeometry(0, 56, width - 1, 105); // anchored left and right, also while hidden
    // Worked example: a widest line of 300 pixels gives a width of 300 and a label 299 wide, so W
    // is 299 + 80 = 379.
    const int W = lbquery->width() + kLabelMargin;
    setFixedSize(W, kHeight);
    lbquery->setGeometry(0, 56, W - 1, 105);
    btOK->move((W - btOK->width()) / 2, btOK->y());
    // With W = 379 and buttons 97 wide, (379 - 97) / 4 = 70 puts "YES" at 70 and "NO" at 3 * 70 =
    // 210, while OK alone sits at 141.
    btSI->move((W - btSI->width()) / 4, btSI->y());
    BtNO->move(3 * ((W - BtNO->width()) / 4), BtNO->y());
    for (QLabel* image : {Image1, Image2, Image3}) image->move((W - image->width()) / 2, image->y());

    // Kind 0 shows "YES" and "NO"; any other kind shows only OK. Every kind from 2 up takes the
    // information title and icon.
    const bool question = kind == 0;
    setWindowTitle(text(kind == 0 ? T_Attenzione : kind == 1 ? T_Errore : T_Informazione));
    btSI->setVisible(question);
    BtNO->setVisible(question);
    btOK->setVisible(!question);
    Image1->setVisible(kind == 0);
    Image2->setVisible(kind == 1);
    Image3->setVisible(kind >= 2);
}

void TFbox::btSIClick() {
    answer_ = true;
    close();
}

void TFbox::BtNOClick() {
    answer_ = false;
    close();
}

void TFbox::btOKClick() { close(); }

bool domanda(QWidget* owner, const QString& message, int kind) {
    auto* box = new TFbox(owner);
    box->prepare(message, kind);
    if (owner) box->move(owner->geometry().center() - QPoint(box->width() / 2, box->height() / 2));
    bool yes = false;
    // The box deletes itself on close; read the answer before that.
    QObject::connect(box, &QDialog::finished, box, [&yes, box] { yes = box->answer(); });
    box->exec();
    return yes;
}

} // namespace mixora
