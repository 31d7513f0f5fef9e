#pragma once
// The serial ports the "Porta" menu offers. On Windows the captions are COMn and the setting
// `porta` keeps n; elsewhere the captions are the system's device names plus the paths listed in
// MIXORA_PORTS (colon-separated), and `porta` keeps the caption. "0" is no port ("NO").

#include <QIODevice>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace mixora {

inline constexpr const char* kNoPortCaption = "NO";
inline constexpr const char* kPortsVariable = "MIXORA_PORTS";

struct PortEntry {
    QString caption;  // what the menu shows
    QString location; // what the serial port opens
};

// The ports present now: the system's, and the MIXORA_PORTS paths that exist, in menu order.
QList<PortEntry> present_ports();
// Menu order: alphabetical without regard to case (COM10 before COM3), "NO" last.
void sort_port_captions(QStringList& captions);

// Menu caption -> setting: "COM12" -> "12" on Windows; "NO" -> "0".
QString porta_for_caption(const QString& caption);
// Setting -> menu caption: "12" -> "COM12" on Windows; "0" -> "NO".
QString caption_for_porta(const QString& porta);

// Who holds a serial port, when that can be known.
struct PortHolder {
    qint64 pid = 0;
    QString program;
};

// Holds a port for this program alone while `port` (the serial port about to open it) stays
// open: an advisory lock on the device itself, which every instance of the program takes before
// it touches the line, and which no privilege overrides. Elsewhere than on Unix the system's own
// exclusive open does this, and take() always succeeds.
class PortLock : public QObject {
    Q_OBJECT
public:
    // The lock, owned by `port` and released when it closes; nullptr when another holds the port
    // (`holder` then says who, when the system tells).
    static PortLock* take(const QString& location, QIODevice* port, PortHolder* holder);
    ~PortLock() override;

private:
    explicit PortLock(int fd, QIODevice* port);
    void release();
    int fd_ = -1;
};

} // namespace mixora
