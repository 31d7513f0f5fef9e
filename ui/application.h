#pragma once
// The application object with the last-chance error handler: an error that no command caught
// ends that command and is shown to the user; the program goes on.

#include <QApplication>
#include <QIcon>

namespace mixora {

class MixoraApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override;
};

// The program's icon in every size it ships (16 to 256 pixels), for the windows and the About box.
QIcon application_icon();

// Tahoma 13 px bold where installed, otherwise the system's sans-serif at the same size.
QFont window_font(int pixel_size, bool bold);

} // namespace mixora
