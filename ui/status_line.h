#pragma once
// The status bar of the main window: the port in use, the instrument, the link's state as it
// changes, the data-set file with a mark when something is unsaved, and the last transfer's
// result and duration. It looks at the state four times a second; it changes nothing. Its
// tooltip is the legend of the mark colours.

#include <QObject>
#include <QTimer>

class QLabel;
class QStatusBar;

namespace mixora {

class InstrumentLink;
class Transfers;
class Workspace;

class StatusLine : public QObject {
    Q_OBJECT
public:
    StatusLine(QStatusBar* bar, Workspace& ws, InstrumentLink& link, Transfers& transfers);

    QLabel* lb_porta = nullptr;
    QLabel* lb_strumento = nullptr;
    QLabel* lb_linea = nullptr;
    QLabel* lb_dati = nullptr;
    QLabel* lb_trasferimento = nullptr;

    // Shows the state as it is now (the timer calls it; tests may too).
    void refresh();
    // What a command just did ("Salva DB: database salvato"), shown where the last transfer's
    // result is until the next transfer.
    void note(const QString& text);

private:
    QString line_state(bool open) const;

    Workspace& ws_;
    InstrumentLink& link_;
    Transfers& transfers_;
    QTimer timer_;
    QString note_;
    int seen_serial_ = 0;
    // The link as the user met it since choosing the port: an instrument answered on it (so a
    // silence now is a lost link), no instrument answered, or the port could not be opened.
    bool had_instrument_ = false;
    bool no_answer_ = false;
    bool unavailable_ = false;
};

} // namespace mixora
