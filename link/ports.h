#pragma once
// The ports the "Porta" menu offers. On Windows the captions are COMn and the setting `porta`
// keeps n; elsewhere the captions are the system's device names plus the paths listed in
// MIXORA_PORTS (colon-separated) and the device paths the user typed, and `porta` keeps the
// caption, or the port's stable name under /dev/serial/by-id when it has one, so that an adapter
// plugged back in under another ttyUSB number is found again. Gateways the user typed
// (tcp://HOST:PORT, mbtcp://HOST:PORT[/UNIT], see network_port.h) join the menu under that name
// on every system and are kept by it. "0" is no port ("NO").

#include <QHash>
#include <QIODevice>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace mixora {

inline constexpr const char* kNoPortCaption = "NO";
inline constexpr const char* kPortsVariable = "MIXORA_PORTS";
// The folder of the system's stable port names; MIXORA_BY_ID names another one (tests).
inline constexpr const char* kByIdFolder = "/dev/serial/by-id";
inline constexpr const char* kByIdVariable = "MIXORA_BY_ID";

struct PortEntry {
    QString caption;  // what the menu compares and the link keeps
    QString location; // what the serial port opens
    QString by_id;    // path of the port's stable link, empty when it has none

    // What the menu shows: the caption, and beside it the stable name when there is one.
    QString label() const;
};

// MIXORA_BY_ID when set, otherwise /dev/serial/by-id.
QString stable_names_folder();
// The ports present now, in menu order: the system's, the MIXORA_PORTS paths that exist, the
// `typed` paths that exist and the `typed` gateways (always: only a connection can tell whether
// one is there), each serial port with its stable link from `by_id_folder`.
QList<PortEntry> present_ports(const QStringList& typed = {}, const QString& by_id_folder = stable_names_folder());
// Device (its canonical path) -> path of the symlink in `folder` that leads to it. Dangling links
// and files that are not links are left out; of several links to one device the first by name
// is kept. No folder gives no links.
QHash<QString, QString> stable_links(const QString& folder);
// The caption of the present port a setting names: a stable link finds its device under the name
// it has now, a plain caption (an older settings file) itself, a device path the port it leads
// to. Empty when none of `present` is meant.
QString caption_for_setting(const QString& porta, const QList<PortEntry>& present);
// A path the user typed for a port: absolute, present and a character device. `why` gets the
// message for the user when it is not.
bool check_device_path(const QString& path, QString* why);
// A port the user typed: a gateway's name (tcp://, mbtcp://) that is well formed, or a device
// path as check_device_path() wants it. `why` gets the message for the user when it is not.
bool check_port_name(const QString& name, QString* why);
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
