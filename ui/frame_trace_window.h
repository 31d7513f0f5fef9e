#pragma once
// TFTrace: the frames on the line as they go, for service staff. Modeless and once; while it is
// open the link records into the window's ring, and closed it costs the link nothing.

#include "frame_trace.h"

#include <QDialog>
#include <QTimer>

class QPlainTextEdit;
class QPushButton;

namespace mixora {

class ModbusLink;

class TFTrace : public QDialog {
    Q_OBJECT
public:
    TFTrace(ModbusLink& link, QWidget* owner);
    ~TFTrace() override;

    QPlainTextEdit* lines = nullptr;
    QPushButton* bt_pausa = nullptr;
    QPushButton* bt_cancella = nullptr;
    QPushButton* bt_salva = nullptr;

    const FrameTrace& trace() const { return trace_; }
    // Shows the entries added since the last look (the timer calls it; tests may too).
    void show_new();
    // Writes every entry the ring holds to `path`; false with the reason in `error`.
    bool save_to(const QString& path, QString* error) const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void save_clicked();

    ModbusLink& link_;
    FrameTrace trace_;
    QTimer refresh_;
    uint64_t shown_ = 0;
};

} // namespace mixora
