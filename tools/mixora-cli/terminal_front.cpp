/*
 * Shows messages, notes and progress on standard error. begin_phase opens a phase with a label and
 * a live total; progress is ignored outside a phase. On a terminal, progress redraws one bar in
 * place; otherwise it prints a line per tenth. end_phase prints the final count and closes the
 * phase. Messages and notes clear a shown bar first, so text never mixes with it.
 */
#include "terminal_front.h"

#include "output_file.h"

#include <QCoreApplication>
#include <cstdio>
#include <unistd.h>

namespace mixora::cli {
namespace {

constexpr int kBarWidth = 24;
constexpr qint64 kRedrawMs = 100; // the bar is redrawn at most this often

void put(const QString& line) {
    std::fputs(line.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

QString minutes(double seconds) {
    // Rounds to the nearest second: 125.6 s gives 126, shown as "2:06".
    const int s = int(seconds + 0.5);
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

TerminalFront::TerminalFront(bool quiet) : quiet_(quiet), tty_(::isatty(STDERR_FILENO) == 1) {}

void TerminalFront::message(const QString& text) {
    ++messages_;
    clear_bar();
    // Message boxes may hold several lines; a terminal message is one.
    QString line = text;
    line.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(u'\n', u' ').replace(u'\r', u' ');
    put(QStringLiteral("mixora-cli: ") + printable(line.simplified(), false) + u'\n');
}

void TerminalFront::note(const QString& text) {
    if (quiet_) return;
    clear_bar();
    put(printable(text) + u'\n');
}

void TerminalFront::processEvents() { QCoreApplication::processEvents(); }

void TerminalFront::begin_phase(const QString& label, std::function<int()> total) {
    label_ = label;
    total_ = std::move(total);
    clock_.start();
    last_step_ = -1;
    // Starting a full second back means the first progress of a phase is always drawn.
    last_draw_ms_ = -1000;
}

void TerminalFront::end_phase(int done) {
    if (label_.isEmpty()) return;
    if (!quiet_) {
        clear_bar();
        const int total = total_ ? total_() : 0;
        // With 187 done of 1000, the count reads "187 of 1000"; a full phase shows just the
        // number.
        const QString count = done == total ? QString::number(done) : QStringLiteral("%1 of %2").arg(done).arg(total);
        put(QStringLiteral("%1: %2 items in %3 s\n").arg(label_, count).arg(clock_.elapsed() / 1000.0, 0, 'f', 1));
    }
    label_.clear();
    total_ = nullptr;
}

void TerminalFront::progress(int percent, bool visible) {
    if (quiet_ || label_.isEmpty() || !visible) return;
    percent = qBound(0, percent, 100);
    if (tty_) {
        // The bar is drawn at most every kRedrawMs: a line at full speed would cost more than the
        // transfer itself.
        const qint64 now = clock_.elapsed();
        // 100% is always drawn, so the bar never stops short of full.
        if (now - last_draw_ms_ < kRedrawMs && percent < 100) return;
        last_draw_ms_ = now;
        draw(percent);
        return;
    }
    // Tenths: 37% gives step 3, so each tenth prints once, and 100% is its own step.
    const int step = percent / 10;
    if (step == last_step_) return;
    last_step_ = step;
    const int total = total_ ? total_() : 0;
    put(QStringLiteral("%1: %2% (%3/%4)\n").arg(label_).arg(percent).arg(percent * total / 100).arg(total));
}

void TerminalFront::draw(int percent) {
    const int total = total_ ? total_() : 0;
    const int done = percent * total / 100;
    const double seconds = clock_.elapsed() / 1000.0;
    const double rate = seconds > 0 ? done / seconds : 0;
    // With the 24-character bar, 50% fills 12 characters.
    const int filled = percent * kBarWidth / 100;
    QString line = QStringLiteral("\r%1 [%2%3] %4/%5").arg(label_, QString(filled, u'#'), QString(kBarWidth - filled, u'.'))
                       .arg(done)
                       .arg(total);
    if (rate > 0) line += QStringLiteral("  %1/s  %2 left").arg(rate, 0, 'f', 1).arg(minutes((total - done) / rate));
    put(line + QStringLiteral("\x1b[K"));
    bar_shown_ = true;
}

void TerminalFront::clear_bar() {
    if (!bar_shown_) return;
    // A carriage return and an erase to the end of the line remove the bar without leaving an
    // empty line.
    put(QStringLiteral("\r\x1b[K"));
    bar_shown_ = false;
}

} // namespace mixora::cli
