/*
 * Shows the frames the link records, live, for as long as the dialog exists. The constructor hands
 * the link a pointer to the dialog's own ring and the destructor takes it back, so the link
 * records only while the window is alive. A timer calls show_new every kRefreshMs; each call
 * appends only the entries whose seq comes after shown_, the last seq already shown. Pausing stops
 * the view but not the recording. Clearing empties both the ring and the view. Saving writes the
 * whole ring through QSaveFile, so a failed save does not replace an existing file.
 */
#include "frame_trace_window.h"

#include "modbus.h"
#include "texts.h"
#include "window_texts.h"

#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

namespace mixora {
namespace {
constexpr int kShownLines = 5000;   // what the view keeps; the ring holds as many
constexpr int kRefreshMs = 200;     // the view catches up this often, never per frame
} // namespace

// link_ is a reference, and the destructor calls set_trace on it, so the link must outlive this
// dialog.
TFTrace::TFTrace(ModbusLink& link, QWidget* owner) : QDialog(owner), link_(link), trace_(kShownLines) {
    setObjectName(QStringLiteral("FTrace"));
    // Closing deletes the dialog, which runs the destructor and detaches the ring from the link.
    setAttribute(Qt::WA_DeleteOnClose);
    set_caption(this, QStringLiteral("FTrace"));
    lines = new QPlainTextEdit(this);
    lines->setObjectName(QStringLiteral("lines"));
    lines->setReadOnly(true);
    lines->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Past this many lines, QPlainTextEdit drops its oldest blocks as new ones are appended.
    lines->setMaximumBlockCount(kShownLines);
    lines->setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 9));
    const auto button = [this](const char* name) {
        auto* b = new QPushButton(this);
        b->setObjectName(QString::fromLatin1(name));
        set_caption(b, QStringLiteral("FTrace.") + b->objectName());
        return b;
    };
    bt_pausa = button("bt_pausa");
    bt_pausa->setCheckable(true);
    bt_cancella = button("bt_cancella");
    bt_salva = button("bt_salva");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(bt_pausa);
    buttons->addWidget(bt_cancella);
    buttons->addStretch(1);
    buttons->addWidget(bt_salva);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lines, 1);
    layout->addLayout(buttons);
    resize(760, 420);

    connect(bt_cancella, &QPushButton::clicked, this, [this] {
        // shown_ is left as it is, so the next refresh asks only for entries after the last one
        // shown.
        trace_.clear();
        lines->clear();
    });
    connect(bt_salva, &QPushButton::clicked, this, &TFTrace::save_clicked);
    refresh_.setInterval(kRefreshMs);
    connect(&refresh_, &QTimer::timeout, this, &TFTrace::show_new);
    refresh_.start();
    // Attached last, once the ring and the timer exist. From here on, the link records into trace_
    // until the destructor passes nullptr.
    link_.set_trace(&trace_);
}

// The ring is detached in the destructor body, before the member trace_ is destroyed, so the link
// is never left pointing at a freed ring.
TFTrace::~TFTrace() { link_.set_trace(nullptr); }

void TFTrace::show_new() {
    // Paused, the ring goes on recording; the view catches up when it is resumed.
    if (bt_pausa->isChecked()) return;
    // shown_ starts at 0, and save_to uses since(0) to mean the whole ring, so the first refresh
    // shows everything recorded so far.
    const QVector<TraceEntry> entries = trace_.since(shown_);
    if (entries.isEmpty()) return;
    QStringList text;
    for (const TraceEntry& e : entries) text << trace_line(e);
    shown_ = entries.last().seq;
    // The whole batch goes in as one append rather than one append per entry.
    lines->appendPlainText(text.join(u'\n'));
}

bool TFTrace::save_to(const QString& path, QString* error) const {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        if (error) *error = file.errorString();
        return false;
    }
    // Write errors are not checked here; QSaveFile carries them to commit, which then fails and
    // keeps the old file.
    for (const TraceEntry& e : trace_.since(0)) file.write((trace_line(e) + u'\n').toUtf8());
    if (!file.commit()) {
        if (error) *error = file.errorString();
        return false;
    }
    return true;
}

void TFTrace::save_clicked() {
    const QString path = QFileDialog::getSaveFileName(this, bt_salva->text(), QString(), QStringLiteral("*.txt"));
    // An empty path means the dialog was cancelled.
    if (path.isEmpty()) return;
    QString error;
    if (!save_to(path, &error)) QMessageBox::warning(this, windowTitle(), text(T_TracciaNonSalvata).arg(path, error));
}

void TFTrace::changeEvent(QEvent* event) {
    // Only a language change is acted on, and every event still reaches QDialog::changeEvent.
    if (event->type() == QEvent::LanguageChange) retranslate_window(this);
    QDialog::changeEvent(event);
}

} // namespace mixora
