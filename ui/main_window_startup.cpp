// Window creation, first show and close: the order in which the program comes up and goes down.
#include "main_window.h"

#include "database.h"
#include "event_log.h"
#include "file_commands.h"
#include "instrument_link.h"
#include "parameter_pages.h"
#include "formats.h"
#include "grid_view.h"
#include "paths.h"
#include "texts.h"
#include "workspace.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QMenuBar>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QTimer>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace mixora {

void TForm1::creation_steps() {
#ifdef Q_OS_WIN
    HMENU system_menu = GetSystemMenu(reinterpret_cast<HWND>(winId()), FALSE);
    AppendMenuW(system_menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(system_menu, MF_STRING, kAboutCommand, L"About..");
#endif
    ws.ident.instrument_ready = false;
    ws.mark_value = 1;
    ws.set_title(Workspace::base_title());
    setWindowTitle(ws.title());
    set_log_failure_reporter([this](const QString& what) { report_log_failure(what); });
    Log(QLatin1String(kStartLine));
    // Numbers use "." whatever the user's regional settings say.
    QLocale::setDefault(QLocale::c());
    LngSearch(program_folder(), QStringLiteral("*.lng"));
    cercacom();
    loadfile();
    if (!start_file.isEmpty()) fdati.filename = start_file;
    ws.filename = fdati.filename;
    if (!QFileInfo(fdati.filename).absoluteDir().exists()) message(text(T_DatabaseNonCaricato));
    apply_language_file(fdati.lingua);
    fit_columns();
    if (size_to_fit_) {
        // A first start: large enough for every column and every step, centred, where the screen
        // allows.
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        const QSize size = fitting_size(area.size());
        fdati.width = QString::number(size.width());
        fdati.height = QString::number(size.height());
        fdati.left = QString::number(area.left() + (area.width() - size.width()) / 2);
        fdati.top = QString::number(area.top() + (area.height() - size.height()) / 2);
    }
    impostacom();
    start_updater();
    start_supervision_thread();
    ws.ident.recipe_capacity = 1000;
}

void TForm1::loadfile() {
    QString refused;
    if (!read_settings(fdati, &refused)) {
        // Reported once; the odd file is left as it is, also at close.
        settings_file_refused_ = !refused.isEmpty();
        if (settings_file_refused_) Log(QStringLiteral("Impostazioni: %1 non letto - %2").arg(QLatin1String(kSettingsFile), refused));
        const QScreen* screen = QGuiApplication::primaryScreen();
        fdati = default_settings(screen ? screen->size() : QSize(1024, 768));
        size_to_fit_ = screen != nullptr; // once the captions are in their language
    }
    // A saved port that is no longer present leaves "NO" checked and the setting at "0".
    fdati.porta = link->check_saved_port(fdati.porta); // the menu follows checked_port_changed
}

QSize TForm1::fitting_size(const QSize& available) const {
    constexpr int kFrame = 40;    // the window's frame and title, which the size does not count
    constexpr int kButtons = 106; // the column of large buttons and the margins
    constexpr int kSteps = 20;
    const int width = SG1->full_width() + kButtons;
    const int steps = SG2->horizontalHeader()->height() + kSteps * SG2->verticalHeader()->defaultSectionSize() +
                      2 * SG2->frameWidth() + SG2->horizontalScrollBar()->sizeHint().height();
    const int height = menuBar()->sizeHint().height() + Pager->tabBar()->sizeHint().height() + steps +
                       statusBar()->sizeHint().height() + 24;
    return QSize(qBound(kMinWidth, width, available.width() - kFrame),
                 qBound(kMinHeight, height, available.height() - kFrame));
}

void TForm1::savefile() {
    fdati.porta = link->port_setting(); // the last port set up, not changed by "NO"
    fdati.filename = ws.filename;       // the file commands keep it current
    if (settings_file_refused_) return;
    const QRect frame = frameGeometry();
    fdati.top = QString::number(frame.top());
    fdati.left = QString::number(frame.left());
    fdati.width = QString::number(width());
    fdati.height = QString::number(height());
    QString error;
    if (!write_settings(fdati, &error))
        message(text(T_ImpostazioniNonSalvate)
                    .arg(QDir::toNativeSeparators(user_file(QLatin1String(kSettingsFile))), error));
}

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (first_show_done_) return;
    first_show_done_ = true;
    first_show_steps();
}

void TForm1::first_show_steps() {
    int top = 0, left = 0, w = 0, h = 0;
    try {
        top = parse_integer(fdati.top);
        left = parse_integer(fdati.left);
        w = parse_integer(fdati.width);
        h = parse_integer(fdati.height);
    } catch (const ConversionError& e) {
        // A broken settings file: the window keeps its design size and the data set is not
        // loaded in this run.
        const QString text = e.message();
        QTimer::singleShot(0, this, [this, text] { QMessageBox::critical(this, QStringLiteral("Mixora"), text); });
        // Only this first probe is skipped: a port chosen later still probes.
        link->set_window_visible(true);
        return;
    }
    resize(qMax(w, kMinWidth), qMax(h, kMinHeight));
    move(left, top);
    // A window left on a screen that is no longer attached comes back to the primary screen.
    bool on_screen = false;
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->availableGeometry().intersects(QRect(left, top, qMax(w, 1), qMax(h, 1)))) on_screen = true;
    if (!on_screen && QGuiApplication::primaryScreen()) {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    ws.activities_modified = ws.recipes_modified = ws.parameters_modified = false;
    // The rest may wait for the instrument: let the window appear first.
    QTimer::singleShot(0, this, &TForm1::first_show_remaining_steps);
}

void TForm1::first_show_remaining_steps() {
    if (closing_) return;
    link->set_window_visible(true);
    probe();
    ws.lists.rebuild_input_functions();
    refill_input_lists();
    ws.rebuild_lists();
    open_data_set_at_first_show(*db, ws, this);
}

void TForm1::close_by_signal() {
    closing_by_signal_ = true;
    close();
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (!closing_ && has_unsaved_changes(ws)) {
        raise_flags_from_marks(ws); // unsaved_kinds() names them
        if (closing_by_signal_ || ws.transfer_running()) {
            // Nobody to ask (or a transfer to end at once): the close goes on, and the log keeps
            // what it left unsaved.
            Log(text(T_ChiusoSenzaSalvare).arg(unsaved_kinds()));
        } else {
            switch (ask_save_before_close()) {
            case QMessageBox::Cancel:
                event->ignore();
                return;
            case QMessageBox::Save:
                raise_flags_from_marks(ws);
                if (!save_data_set(*db, ws, *this)) {
                    event->ignore(); // the save said what went wrong; nothing is lost
                    return;
                }
                break;
            default: break;
            }
        }
    }
    if (!closing_) {
        closing_ = true;
        stop_link();
        savefile();
        Log(QLatin1String(kStopLine));
        SG1->save_column_widths();
        SG2->save_column_widths();
    }
    event->accept();
}

QString TForm1::unsaved_kinds() const { return mixora::unsaved_kinds(ws).join(QStringLiteral(", ")); }

int TForm1::ask_save_before_close() {
    QMessageBox box(QMessageBox::Warning, windowTitle(), text(T_SalvareModificheUscita).arg(unsaved_kinds()),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    box.setObjectName(QStringLiteral("close_question"));
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    return box.exec();
}

void TForm1::start_updater() {
#ifdef Q_OS_WIN
    const QString updater = program_file(QStringLiteral("Update.exe"));
    const QString argument = QStringLiteral("Mixora.exe");
#else
    const QString updater = program_file(QStringLiteral("Update"));
    const QString argument = QStringLiteral("Mixora");
#endif
    if (QFileInfo::exists(updater)) QProcess::startDetached(updater, {argument}, program_folder());
}

void TForm1::cercacom() { link->cercacom(); } // the menu follows ports_changed
void TForm1::impostacom() { link->impostacom(); }
void TForm1::start_supervision_thread() { link->start_thread(); }
void TForm1::stop_link() { link->shutdown(); }
void TForm1::probe() { link->probe(); }
void TForm1::refill_input_lists() { mixora::refill_input_lists(*db, ws); }
void TForm1::open_data_set() { carica_database(*db, ws); }

#ifdef Q_OS_WIN
bool TForm1::nativeEvent(const QByteArray& type, void* message, qintptr* result) {
    const MSG* msg = static_cast<const MSG*>(message);
    if (msg->message == WM_SYSCOMMAND && (msg->wParam & 0xFFF0) == (kAboutCommand & 0xFFF0) &&
        msg->wParam == kAboutCommand) {
        open_about();
        *result = 0;
        return true;
    }
    return QMainWindow::nativeEvent(type, message, result);
}
#endif

} // namespace mixora
