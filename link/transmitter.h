#pragma once
// The supervision thread: sends the published request, waits for its reply and repeats it, and
// gives it up after the last attempt. It never touches the port or the screen itself: every
// action goes through the hooks, which hand it to the user-interface thread.

#include "link_state.h"

#include <QString>
#include <QThread>
#include <functional>

namespace mixora {

struct TransmitterHooks {
    // Write the request's frame if the port is open and the request is still wanted.
    std::function<void(const Request& req)> write;
    std::function<void(bool)> busy; // repeating: the line is not answering
    std::function<void(const QString&)> log;
    std::function<void(const Request&)> retry; // no accepted reply: the request goes again
    // The request was tried `timing.attempts` times without an accepted reply.
    std::function<void(const Request&)> exhausted;
};

class TThgestioneseriale : public QThread {
    Q_OBJECT
public:
    TThgestioneseriale(LinkState& state, TransmitterHooks hooks, QObject* parent = nullptr)
        : QThread(parent), state_(state), hooks_(std::move(hooks)) {}

protected:
    void run() override;

private:
    void set_busy(bool on);

    LinkState& state_;
    TransmitterHooks hooks_;
    bool busy_ = false;
};

} // namespace mixora
