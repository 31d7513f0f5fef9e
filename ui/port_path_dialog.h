#pragma once
// The small dialog of "Porta" > "Percorso...": the user types the path of a serial device that
// the system does not list (a pseudo-terminal, a port under an unusual name), or the address of
// a gateway (tcp://HOST:PORT, mbtcp://HOST:PORT/UNIT).

#include <QDialog>

class QLabel;
class QLineEdit;

namespace mixora {

class TFPortPath : public QDialog {
    Q_OBJECT
public:
    explicit TFPortPath(const QString& suggestion, QWidget* parent = nullptr);
    QString path() const;

    QLabel* lb_percorso = nullptr;
    QLineEdit* ed_percorso = nullptr;

protected:
    void changeEvent(QEvent* event) override;
};

// The path typed, or empty when the dialog was cancelled.
QString ask_device_path(QWidget* owner, const QString& suggestion);

} // namespace mixora
