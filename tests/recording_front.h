#pragma once
// A Front for tests: remembers every message and question, answers questions with `answer`.

#include "front.h"

#include <QCoreApplication>
#include <QStringList>

namespace mixora {

class RecordingFront : public Front {
public:
    QStringList messages;
    QStringList questions;
    bool answer = true;
    int busy_on = 0;

    void message(const QString& text) override { messages.append(text); }
    bool ask(const QString& text, int) override {
        questions.append(text);
        return answer;
    }
    void progress(int, bool) override {}
    void busy(bool on) override { busy_on += on ? 1 : 0; }
    void processEvents() override { QCoreApplication::processEvents(); }
    QString choose_open_file(const QString&) override { return {}; }
    QString choose_save_file(const QString&) override { return {}; }
};

} // namespace mixora
