#pragma once
// One instrument conversation: the data set, the link, the transfers over it, the controller that
// turns the link's reports into the working copy's title, lists and buttons, and the settings.
// main() makes one for the window; mixora-cli makes one per instrument. Whoever shows it (the
// window, a terminal, a test) attaches as its Front; until then messages go to the log only and
// every question answers no.

#include "database.h"
#include "front.h"
#include "instrument_controller.h"
#include "instrument_link.h"
#include "settings.h"
#include "transfers.h"

namespace mixora {

class Workspace;

// Hands everything on to the attached Front.
class FrontRelay : public Front {
public:
    void attach(Front* front) { front_ = front; }
    Front* attached() const { return front_; }

    void message(const QString& text) override;
    bool ask(const QString& text, int kind) override { return front_ && front_->ask(text, kind); }
    bool confirm(const QString& caption, const QString& text, BoxIcon icon) override {
        return front_ && front_->confirm(caption, text, icon);
    }
    void progress(int percent, bool visible) override {
        if (front_) front_->progress(percent, visible);
    }
    void busy(bool on) override {
        if (front_) front_->busy(on);
    }
    void processEvents() override {
        if (front_) front_->processEvents();
    }
    QString choose_open_file(const QString& folder) override { return front_ ? front_->choose_open_file(folder) : QString(); }
    QString choose_save_file(const QString& folder) override { return front_ ? front_->choose_save_file(folder) : QString(); }
    QString choose_new_file(const QString& folder) override { return front_ ? front_->choose_new_file(folder) : QString(); }

private:
    Front* front_ = nullptr;
};

class Session {
public:
    explicit Session(Workspace& ws, const LinkTiming& timing = {});
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void attach(Front& front) { relay_.attach(&front); }
    void detach() { relay_.attach(nullptr); }
    Front& front() { return relay_; }

private:
    FrontRelay relay_; // first: everything below shows through it

public:
    Workspace& ws;
    Fdati settings;
    Database db;
    InstrumentLink link;
    Transfers transfers;
    InstrumentController controller;
};

} // namespace mixora
