#pragma once
// While a transfer with the instrument runs, the pages it fills and the progress bar are drawn a
// few times a second instead of after every item that arrives: the pages' updates are held, a
// timer draws them and moves the progress bar to the latest value, and the end of the transfer
// draws them once more as they now are. The Stop button and the status bar are outside the pages
// and answer at once.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class QProgressBar;

namespace mixora {

class Workspace;

class BatchedRepaints : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 250;

    BatchedRepaints(Workspace& ws, const QList<QWidget*>& pages, QProgressBar* progress,
                    QObject* parent = nullptr);

    // The progress bar's value: shown at once outside a transfer, with the next draw during one.
    void set_progress(int percent);

    // How often held pages are drawn while a transfer runs.
    void set_interval(int ms) { timer_.setInterval(ms); }
    bool holding() const { return holding_; }
    // Draws of the held pages since the program started: by the timer, and at each end.
    int draws() const { return draws_; }

private:
    void hold(bool on);
    void draw_held();

    QList<QPointer<QWidget>> pages_;
    QPointer<QProgressBar> progress_;
    int progress_value_ = 0;
    QTimer timer_;
    bool holding_ = false;
    int draws_ = 0;
};

} // namespace mixora
