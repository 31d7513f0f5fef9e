#pragma once
// The serial ports the "Porta" menu offers. On Windows the captions are COMn and the setting
// `porta` keeps n; elsewhere the captions are the system's device names plus the paths listed in
// MIXORA_PORTS (colon-separated), and `porta` keeps the caption. "0" is no port ("NO").

#include <QList>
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

} // namespace mixora
