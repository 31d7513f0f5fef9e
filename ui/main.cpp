// Program entry: the application, the main window and the event loop.
#include "application.h"
#include "language_check.h"
#include "main_window.h"
#include "session.h"
#include "workspace.h"

#include <QApplication>
#include <QFileInfo>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <cstring>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <unistd.h>

namespace {
int signal_pipe[2] = {-1, -1};

void on_signal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signal_pipe[1], &byte, 1);
}
} // namespace
#endif

int main(int argc, char* argv[]) {
    // Answered before any window or display is needed.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("mixora %s\n", MIXORA_VERSION);
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("Usage: mixora [--help] [--version] [FILE.db]\n"
                        "       mixora --check-language FILE...    what a language file lacks or has too much of\n"
                        "       mixora --language-template FILE    every key with its design text, for a new language\n"
                        "Mixora, the configuration tool of the QZR4850 weighing and dosing controller.\n"
                        "Without options it opens its window on the data-set file it used last, or on FILE.db.\n"
                        "The language files lie beside the program; the settings and the event log too, or in\n"
                        "~/.local/share/mixora when that folder is read-only (an installed program).\n"
                        "For scripts and terminals, see mixora-cli --help.\n");
            return 0;
        }
    }
    // The translator's check needs fonts, not a screen.
    bool language_tool = false;
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "--check-language") == 0 || qstrcmp(argv[i], "--language-template") == 0) language_tool = true;
    if (language_tool) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication tool(argc, argv);
        return mixora::run_language_tool(QCoreApplication::arguments());
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
        std::fprintf(stderr, "Mixora needs a display. Without one, run it on a virtual display:\n"
                             "    xvfb-run -a ./build/mixora\n");
        return 1;
#endif
    }
    mixora::MixoraApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Mixora"));
    app.setWindowIcon(mixora::application_icon());
    // Wayland and the task bars find the icon and the launcher through the .desktop file's name.
    app.setDesktopFileName(QStringLiteral("mixora"));
    app.setFont(mixora::window_font(13, true));

    mixora::Workspace ws;
    // The data set, the link, the transfers and the settings; the window shows them.
    mixora::Session session(ws);
    mixora::TForm1* window = nullptr;
    bool close_requested = false;

#ifdef Q_OS_UNIX
    // A logout or Ctrl-C is a close request: the settings are written and the end is logged. In
    // place before the window is made, since making it may already show a box.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signal_pipe) == 0) {
        auto* notifier = new QSocketNotifier(signal_pipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, [&window, &close_requested] {
            char byte;
            [[maybe_unused]] const auto got = ::read(signal_pipe[0], &byte, 1);
            close_requested = true;
            if (QWidget* box = QApplication::activeModalWidget()) box->close();
            if (window) window->close_by_signal();
        });
        std::signal(SIGTERM, on_signal);
        std::signal(SIGINT, on_signal);
    }
#endif

    // A data-set file named on the command line is opened in place of the one used last.
    for (const QString& arg : QCoreApplication::arguments().mid(1)) {
        if (arg.startsWith(u'-')) continue;
        if (!QFileInfo(arg).isFile()) {
            std::fprintf(stderr, "mixora: %s: no such data-set file\n", qPrintable(arg));
            return 2;
        }
        mixora::TForm1::start_file = QFileInfo(arg).absoluteFilePath();
    }
    mixora::TForm1 form(session);
    window = &form;
    if (close_requested) {
        form.close_by_signal();
        return 0;
    }

    form.show();
    return app.exec();
}
