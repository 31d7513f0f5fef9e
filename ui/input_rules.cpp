#include "input_rules.h"

#include <QCoreApplication>
#include <QEvent>
#include <QRegularExpressionValidator>
#include <QWidget>

namespace mixora {
namespace {

class WheelFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Wheel) {
            auto* w = static_cast<QWidget*>(watched);
            if (!w->hasFocus()) {
                // The page under the control scrolls instead.
                if (QWidget* parent = w->parentWidget()) QCoreApplication::sendEvent(parent, event);
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void ignore_wheel_without_focus(QWidget* control) {
    control->setFocusPolicy(Qt::StrongFocus);
    control->installEventFilter(new WheelFilter(control));
}

QValidator* weight_validator(int decimals, QObject* parent) {
    QString pattern = QStringLiteral("-?\\d{0,10}");
    if (decimals < 0)
        pattern += QStringLiteral("(\\.\\d*)?");
    else if (decimals > 0)
        pattern += QStringLiteral("(\\.\\d{0,%1})?").arg(decimals);
    return new QRegularExpressionValidator(QRegularExpression(pattern), parent);
}

QValidator* tenths_validator(QObject* parent) {
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,4}(\\.\\d?)?")), parent);
}

QValidator* number_validator(int digits, QObject* parent) {
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,%1}").arg(digits)), parent);
}

} // namespace mixora
