/*
 * Holds the pieces shared by the windows: an event dispatch that turns an escaped exception into
 * an error box, the icon set, and the window font.
 */
#include "application.h"

#include "formats.h"
#include "texts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QMessageBox>

namespace mixora {
namespace {

void show_error(const QString& text) {
    QMessageBox::critical(QApplication::activeWindow(), QStringLiteral("Mixora"), text);
}

} // namespace

bool MixoraApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const ConversionError& e) {
        show_error(e.message());
    } catch (const std::exception& e) {
        show_error(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        show_error(text(T_ErroreImprevisto));
    }
    // Reached only after an exception; the event then counts as not handled.
    return false;
}

QIcon application_icon() {
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/mixora-%1.png").arg(size), QSize(size, size));
    return icon;
}

QFont window_font(int pixel_size, bool bold) {
    QFont font(QStringLiteral("Tahoma"));
    if (!QFontDatabase::families().contains(QStringLiteral("Tahoma")))
        font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(pixel_size);
    font.setBold(bold);
    return font;
}

} // namespace mixora
