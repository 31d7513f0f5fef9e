#pragma once
// A Front for tests: records every message, question and file dialog, answers questions from a
// queue (then with `answer`) and file dialogs with the names set beforehand.

#include "front.h"

#include <QCoreApplication>
#include <QList>
#include <QStringList>

namespace mixora {

class RecordingFront : public Front {
public:
    QStringList messages;
    QStringList questions; // domanda() texts and Yes/No boxes, as "CAPTION: text" for the latter
    QList<bool> answers; // taken first
    bool answer = true;  // when the queue is empty
    QString open_file, save_file, new_file;
    QStringList dialogs; // the folder each file dialog started in
    int busy_on = 0;
    int events_processed = 0;

    void message(const QString& text) override { messages << text; }
    // As the real boxes: only a question has a "YES"; an error or information box shows "OK" alone,
    // which answers no whatever the queue says.
    bool ask(const QString& text, int kind) override {
        questions << text;
        const bool yes = answers.isEmpty() ? answer : answers.takeFirst();
        return kind == Question && yes;
    }
    bool confirm(const QString& caption, const QString& text, BoxIcon) override {
        questions << caption + QStringLiteral(": ") + text;
        return answers.isEmpty() ? answer : answers.takeFirst();
    }
    QList<int> progress_values; // every value shown
    bool progress_visible = false;
    void progress(int percent, bool visible) override {
        if (visible) progress_values << percent;
        progress_visible = visible;
    }
    void busy(bool on) override { busy_on += on ? 1 : 0; }
    void processEvents() override {
        ++events_processed;
        QCoreApplication::processEvents();
    }
    QString choose_open_file(const QString& folder) override {
        dialogs << folder;
        return open_file;
    }
    QString choose_save_file(const QString& folder) override {
        dialogs << folder;
        return save_file;
    }
    QString choose_new_file(const QString& folder) override {
        dialogs << folder;
        return new_file;
    }
};

} // namespace mixora
