#include "batched_repaints.h"

#include "workspace.h"

#include <QProgressBar>

namespace mixora {

BatchedRepaints::BatchedRepaints(Workspace& ws, const QList<QWidget*>& pages, QProgressBar* progress,
                                 QObject* parent)
    : QObject(parent), progress_(progress) {
    for (QWidget* page : pages)
        pages_.append(page);
    timer_.setInterval(kIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &BatchedRepaints::draw_held);
    connect(&ws, &Workspace::transfer_running_changed, this, &BatchedRepaints::hold);
}

void BatchedRepaints::set_progress(int percent) {
    progress_value_ = percent;
    // A progress bar draws itself at once whenever its value moves.
    if (!holding_ && progress_) progress_->setValue(percent);
}

void BatchedRepaints::hold(bool on) {
    if (on == holding_) return;
    holding_ = on;
    // Enabling updates again asks for one draw of the whole page, as it now is.
    for (const QPointer<QWidget>& page : pages_)
        if (page) page->setUpdatesEnabled(!on);
    if (on) {
        timer_.start();
    } else {
        timer_.stop();
        if (progress_) progress_->setValue(progress_value_);
        ++draws_;
    }
}

void BatchedRepaints::draw_held() {
    if (progress_) progress_->setValue(progress_value_);
    bool drawn = false;
    for (const QPointer<QWidget>& page : pages_) {
        // A page not shown costs nothing; the end of the transfer draws it.
        if (!page || !page->isVisible()) continue;
        page->setUpdatesEnabled(true);
        page->repaint();
        page->setUpdatesEnabled(false);
        drawn = true;
    }
    if (drawn) ++draws_;
}

} // namespace mixora
