/*
 * Recognises port names meant for a network gateway and splits them into kind, host, port and
 * optional unit. is_network_port looks only at the scheme, so a malformed name still reaches
 * parse_network_port, which puts the message for the user in `why` on every refusal.
 */
#include "network_port.h"

#include "texts.h"

#include <QRegularExpression>

namespace mixora {

bool is_network_port(const QString& name) {
    return name.startsWith(QLatin1String(kTcpScheme), Qt::CaseInsensitive) ||
           name.startsWith(QLatin1String(kModbusTcpScheme), Qt::CaseInsensitive);
}

std::optional<NetworkPort> parse_network_port(const QString& name, QString* why) {
    // HOST is a name, an IPv4 address or an IPv6 address in brackets.
    static const QRegularExpression form(
        QStringLiteral(
            R"(^(tcp|mbtcp)://(\[[0-9A-Fa-f:.]+\]|[A-Za-z0-9._-]+):([0-9]{1,5})(?:/([0-9]{1,3}))?$)"),
        QRegularExpression::CaseInsensitiveOption);
    // Every refusal gives the same message, which names the whole input.
    const auto refuse = [&]() -> std::optional<NetworkPort> {
        if (why) *why = text(T_IndirizzoNonValido).arg(name);
        return std::nullopt;
    };
    const QRegularExpressionMatch m = form.match(name);
    if (!m.hasMatch()) return refuse();
    NetworkPort p;
    p.kind = m.captured(1).compare(QLatin1String("mbtcp"), Qt::CaseInsensitive) == 0
                 ? NetworkPort::Kind::ModbusTcp
                 : NetworkPort::Kind::RtuOverTcp;
    p.host = m.captured(2);
    // The brackets of an IPv6 host are dropped: "[::1]" becomes "::1".
    if (p.host.startsWith(u'[')) p.host = p.host.mid(1, p.host.size() - 2);
    const int port = m.captured(3).toInt();
    // The pattern accepts up to five digits, so 0 and 65536 to 99999 are refused here.
    if (port < 1 || port > 65535) return refuse();
    p.port = uint16_t(port);
    if (m.capturedLength(4) > 0) {
        // A unit belongs to Modbus TCP; a transparent gateway has no use for one.
        const int unit = m.captured(4).toInt();
        if (p.kind != NetworkPort::Kind::ModbusTcp || unit < 1 || unit > 255) return refuse();
        p.unit = uint8_t(unit);
    }
    return p;
}

} // namespace mixora
