#pragma once
// The Front of a terminal: messages as lines on standard error, progress as a bar when standard
// error is a terminal and as plain lines otherwise, nothing but messages with --quiet. There is
// nobody to answer a question box, so every question answers no.

#include "front.h"

#include <QElapsedTimer>
#include <functional>

namespace mixora::cli {

class TerminalFront : public Front {
public:
    explicit TerminalFront(bool quiet);

    void message(const QString& text) override;
    bool ask(const QString&, int) override { return false; }
    bool confirm(const QString&, const QString&, BoxIcon) override { return false; }
    void progress(int percent, bool visible) override;
    void busy(bool) override {}
    void processEvents() override;
    QString choose_open_file(const QString&) override { return {}; }
    QString choose_save_file(const QString&) override { return {}; }

    // A line of the tool's own (not progress), on standard error unless quiet.
    void note(const QString& text);
    // Names what the next progress reports count; `total` tells how many items there are, as far
    // as the transfer knows by now.
    void begin_phase(const QString& label, std::function<int()> total);
    // Ends the phase with the count of items it did (not the count it meant to do).
    void end_phase(int done);
    int messages_shown() const { return messages_; }

private:
    void clear_bar();
    void draw(int percent);

    bool quiet_;
    bool tty_;
    QString label_;
    std::function<int()> total_;
    QElapsedTimer clock_;
    bool bar_shown_ = false;
    int last_step_ = -1; // plain lines: the last tenth reported
    qint64 last_draw_ms_ = -1000;
    int messages_ = 0;
};

} // namespace mixora::cli
