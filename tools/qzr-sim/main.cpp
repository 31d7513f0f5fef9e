// qzr-sim: a QZR4850 on a pseudo-terminal, Modbus RTU slave 1 at a paced 115200 8N1, or behind
// a simulated gateway on the loopback (RTU frames over TCP, or Modbus TCP).

#include "mbap.h"
#include "modbus_crc.h"
#include "network_port.h"
#include "sim_data.h"
#include "sim_instrument.h"
#include "sim_socket.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

using namespace qzrsim;
using mixora::append_crc;
using mixora::crc_ok;

// What carries the frames: the pseudo-terminal, or a TCP connection to the simulated gateway.
enum class Wire { Serial, RtuOverTcp, ModbusTcp };

constexpr uint8_t kAddress = 1;
constexpr long kByteNs = 86806;          // 10 bits at 115200 baud
constexpr int kIdlePollMs = 200;
constexpr int kPartialFrameMs = 20;      // a frame that stays incomplete this long is noise

volatile sig_atomic_t g_stop = 0;
volatile sig_atomic_t g_dump = 0;
volatile sig_atomic_t g_toggle_silence = 0;

void on_signal(int sig) {
    if (sig == SIGUSR1) g_dump = 1;
    else if (sig == SIGUSR2) g_toggle_silence = 1;
    else g_stop = 1;
}


QString hex(const QByteArray& b) { return QString::fromLatin1(b.toHex(' ').toUpper()); }

int64_t now_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}
void sleep_until(int64_t t) {
    timespec ts{time_t(t / 1000000000), long(t % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR && !g_stop) {
    }
}

enum class FaultKind { Drop, BadCrc, Split, OtherSlave, Exception, Late, Hold, Garbage };

struct Fault {
    FaultKind kind;
    int every; // every Nth request, or
    int only;  // only the Nth request
    int arg;
};

// KIND:N[:ARG] (every Nth request) or KIND@N[:ARG] (the Nth request only).
bool parse_fault(QString text, Fault& f) {
    const bool once = text.contains(u'@');
    text.replace(u'@', u':');
    const QStringList parts = text.split(u':');
    if (parts.size() < 2 || parts.size() > 3) return false;
    static const QList<std::pair<QString, std::pair<FaultKind, int>>> kinds = {
        {"drop", {FaultKind::Drop, 0}},          {"bad-crc", {FaultKind::BadCrc, 0}},
        {"split", {FaultKind::Split, 10}},       {"other-slave", {FaultKind::OtherSlave, 2}},
        {"exception", {FaultKind::Exception, 4}}, {"late", {FaultKind::Late, 4000}},
        {"hold", {FaultKind::Hold, 3700}},        {"garbage", {FaultKind::Garbage, 7}}};
    bool ok = false;
    for (const auto& [name, kind] : kinds) {
        if (name != parts[0]) continue;
        f.kind = kind.first;
        f.arg = kind.second;
        ok = true;
    }
    if (!ok) return false;
    const int n = parts[1].toInt(&ok);
    if (!ok || n < 1) return false;
    f.every = once ? 0 : n;
    f.only = once ? n : 0;
    if (parts.size() == 3) f.arg = parts[2].toInt(&ok);
    return ok;
}

class Line {
public:
    Line(int fd, Wire wire, bool paced, bool verbose) : fd_(fd), wire_(wire), paced_(paced), verbose_(verbose) {}

    // Writes `bytes` a byte every 86.8 µs from `start` (the earliest instant the line is free).
    // Through a gateway they go out in one piece once the serial line behind it has carried them.
    void send(const QByteArray& bytes, int64_t start) {
        int64_t t = std::max(start, now_ns());
        if (wire_ != Wire::Serial) {
            if (paced_) sleep_until(t + bytes.size() * kByteNs);
            if (fd_ >= 0) write_all(bytes.constData(), bytes.size());
            return;
        }
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            if (paced_) sleep_until(t);
            write_all(bytes.constData() + i, 1);
            t += kByteNs;
        }
        if (paced_) sleep_until(t);
    }
    // A reply as this wire carries it. A Modbus TCP gateway answers in the request's transaction
    // with the slave's address as unit, and drops a frame whose CRC failed on its serial side.
    QByteArray wire_form(const QByteArray& rtu, uint16_t transaction) const {
        if (wire_ != Wire::ModbusTcp) return rtu;
        if (!crc_ok(rtu)) return {};
        return mixora::mbap_from_rtu(rtu, transaction, uint8_t(rtu.at(0)));
    }
    void set_fd(int fd) { fd_ = fd; }
    Wire wire() const { return wire_; }
    // Throws away what arrived meanwhile.
    void drain() {
        char buf[256];
        while (fd_ >= 0 && ::read(fd_, buf, sizeof buf) > 0) {
        }
    }
    bool paced() const { return paced_; }
    bool verbose() const { return verbose_; }

private:
    void write_all(const char* p, qsizetype n) {
        while (n > 0) {
            const ssize_t w = ::write(fd_, p, size_t(n));
            if (w < 0) {
                if (errno == EINTR) continue;
                if (errno == EAGAIN) {
                    pollfd pfd{fd_, POLLOUT, 0};
                    poll(&pfd, 1, 10);
                    continue;
                }
                return;
            }
            p += w;
            n -= w;
        }
    }
    int fd_;
    Wire wire_;
    bool paced_;
    bool verbose_;
};

class Slave {
public:
    Slave(SimInstrument& sim, Line& line, QList<Fault> faults, bool silent, int reply_delay_ms)
        : sim_(sim), line_(line), faults_(std::move(faults)), silent_(silent),
          reply_delay_ns_(int64_t(reply_delay_ms) * 1000000) {}

    void toggle_silence() {
        silent_ = !silent_;
        std::fprintf(stderr, "qzr-sim: %s\n", silent_ ? "silent" : "answering");
    }

    // Takes the received bytes; answers every complete frame.
    void receive(const QByteArray& bytes) {
        if (!bytes.isEmpty()) {
            if (buf_.isEmpty()) first_byte_ns_ = now_ns();
            buf_.append(bytes);
            last_byte_ns_ = now_ns();
        }
        while (take_frame()) {
        }
    }
    bool partial() const { return !buf_.isEmpty(); }
    // The Modbus TCP transaction the next request came in.
    void set_transaction(uint16_t transaction) { transaction_ = transaction; }
    // A new line or connection: nothing half received carries over.
    void reset() { buf_.clear(); }

    // Replies held back by the hold fault go out when their time has come.
    void send_held() {
        while (!held_.isEmpty() && held_.first().first <= now_ns()) {
            log("tx held", held_.first().second);
            line_.send(held_.takeFirst().second, 0);
        }
    }
    // Milliseconds until the next held reply is due; -1 when none is held.
    int next_held_ms() const {
        if (held_.isEmpty()) return -1;
        return int(std::max<int64_t>(0, (held_.first().first - now_ns()) / 1000000 + 1));
    }
    void drop_stale_partial() {
        if (!buf_.isEmpty() && now_ns() - last_byte_ns_ > int64_t(kPartialFrameMs) * 1000000) {
            log("noise", buf_);
            buf_.clear();
        }
    }

private:
    // Frame length from the function code: function 3 is 8 bytes, function 16 9 + byte count.
    qsizetype frame_length() const {
        if (buf_.size() < 2) return 0;
        const uint8_t function = uint8_t(buf_.at(1));
        if (function == 3) return 8;
        if (function == 16) return buf_.size() < 7 ? 0 : 9 + uint8_t(buf_.at(6));
        return -1;
    }

    bool take_frame() {
        const qsizetype len = frame_length();
        if (len < 0) {
            // Not a function this slave knows: answered once the line is quiet, if well formed.
            if (now_ns() - last_byte_ns_ < int64_t(kPartialFrameMs) * 1000000 / 4) return false;
            const QByteArray frame = buf_;
            buf_.clear();
            if (frame.size() >= 4 && crc_ok(frame) && uint8_t(frame.at(0)) == kAddress) answer(frame);
            else log("noise", frame);
            return false;
        }
        if (len == 0 || buf_.size() < len) return false;
        const QByteArray frame = buf_.left(len);
        const int64_t arrival = first_byte_ns_;
        buf_.remove(0, len);
        first_byte_ns_ = now_ns();
        if (!crc_ok(frame)) {
            // Out of step with the line: start afresh.
            log("bad crc", frame + buf_);
            buf_.clear();
            return false;
        }
        if (uint8_t(frame.at(0)) != kAddress) return true;
        // The reply cannot start before the request's last byte is in, at line speed, and not
        // before the delay a slow adapter adds to every exchange.
        answer(frame, arrival + (line_.paced() ? len * kByteNs : 0) + reply_delay_ns_);
        return true;
    }

    bool due(FaultKind kind, int& arg) const {
        for (const Fault& f : faults_)
            if (f.kind == kind && (f.every ? count_ % f.every == 0 : count_ == f.only)) {
                arg = f.arg;
                return true;
            }
        return false;
    }

    void answer(const QByteArray& request, int64_t not_before = 0) {
        ++count_;
        log("rx", request);
        if (silent_) return;
        int arg = 0;
        if (due(FaultKind::Drop, arg)) {
            log("dropped", {});
            return;
        }
        if (due(FaultKind::Garbage, arg)) {
            // Noise instead of the reply: no slave's address, no Modbus TCP header.
            static const char noise[] = "\xA5\x5A\xC3\x3C\x96\x69\x0F\xF0";
            QByteArray bytes;
            for (int i = 0; i < arg; ++i) bytes.append(noise[i % 8]);
            log("garbage", bytes);
            line_.send(bytes, not_before);
            return;
        }
        const uint8_t function = uint8_t(request.at(1));
        QByteArray reply;
        reply.append(char(kAddress));
        if (due(FaultKind::Exception, arg)) {
            reply.append(char(function | 0x80));
            reply.append(char(arg));
        } else {
            reply.append(sim_.handle(function, request.mid(2, request.size() - 4)));
        }
        if (due(FaultKind::OtherSlave, arg)) reply[0] = char(arg);
        append_crc(reply);
        if (due(FaultKind::BadCrc, arg)) reply[reply.size() - 1] = char(reply.at(reply.size() - 1) ^ 0x5A);
        reply = line_.wire_form(reply, transaction_);
        if (reply.isEmpty()) {
            log("dropped by the gateway", {});
            return;
        }
        if (due(FaultKind::Hold, arg)) {
            // A relay that keeps this reply back while the line goes on: later requests are heard
            // and answered, and this reply arrives in the middle of them.
            log("held", reply);
            held_.append({std::max(not_before, now_ns()) + int64_t(arg) * 1000000, reply});
            std::sort(held_.begin(), held_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            return;
        }
        const bool late = due(FaultKind::Late, arg);
        if (late) not_before = std::max(not_before, now_ns()) + int64_t(arg) * 1000000;
        log("tx", reply);
        if (due(FaultKind::Split, arg)) {
            const qsizetype half = reply.size() / 2;
            line_.send(reply.left(half), not_before);
            line_.send(reply.mid(half), now_ns() + int64_t(arg) * 1000000);
        } else {
            line_.send(reply, not_before);
        }
        if (late) {
            // Busy meanwhile: the repetitions that came in the delay were not heard.
            line_.drain();
            buf_.clear();
        }
    }

    void log(const char* what, const QByteArray& bytes) const {
        if (!line_.verbose()) return;
        std::fprintf(stderr, "qzr-sim: %s %s\n", what, qPrintable(hex(bytes)));
    }

    SimInstrument& sim_;
    Line& line_;
    QList<Fault> faults_;
    bool silent_;
    int64_t reply_delay_ns_;
    QByteArray buf_;
    int64_t first_byte_ns_ = 0;
    int64_t last_byte_ns_ = 0;
    long count_ = 0; // well-formed requests to this slave
    uint16_t transaction_ = 0;
    QList<std::pair<int64_t, QByteArray>> held_; // due time and reply
};

bool dump(const QString& path, const SimInstrument& sim) {
    if (path.isEmpty()) return true;
    QString error;
    if (dump_json(path, sim, error)) return true;
    std::fprintf(stderr, "qzr-sim: cannot write %s: %s\n", qPrintable(path), qPrintable(error));
    return false;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qzr-sim"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Simulated QZR4850 instrument: Modbus RTU slave 1 on a pseudo-terminal, or behind a gateway on\n"
        "the loopback (--tcp, --mbtcp). Prints the device path (or the port's name) on the first line\n"
        "of standard output.\n"
        "Signals: SIGUSR1 dumps now, SIGUSR2 toggles silence, SIGINT/SIGTERM dump and quit."));
    parser.addHelpOption();
    const QCommandLineOption variant("variant", "Product variant number (7, 15, ...).", "n", "7");
    const QCommandLineOption release("release", "Firmware release x 10 (20 = 2.0).", "n", "20");
    const QCommandLineOption decimals("decimals", "Weight decimals (register 1101).", "n", "2");
    const QCommandLineOption capacity("recipe-capacity", "Recipes kept: 1000 or 100.", "n", "1000");
    const QCommandLineOption load("load", "Preload the memory from a JSON file.", "file");
    const QCommandLineOption dump_to("dump", "Dump the memory to a JSON file on SIGUSR1 and at exit.", "file");
    const QCommandLineOption link("link", "Make a symbolic link to the device at this path.", "path");
    const QCommandLineOption no_pacing("no-pacing", "Send replies at once instead of at 86.8 us a byte.");
    const QCommandLineOption fault("fault",
        "Fault on every Nth request (kind:N) or on the Nth only (kind@N): drop, bad-crc, split[:gap ms], "
        "other-slave[:address], exception[:code], late[:delay ms], hold[:delay ms], garbage[:bytes]. "
        "May be repeated.", "kind:N[:arg]");
    const QCommandLineOption silent("silent", "Start without answering (SIGUSR2 toggles).");
    const QCommandLineOption tcp("tcp", "Behind a transparent gateway: RTU frames over TCP on 127.0.0.1:PORT "
                                        "(0: a free port). Prints tcp://127.0.0.1:PORT instead of the device path.", "port");
    const QCommandLineOption mbtcp("mbtcp", "Behind a Modbus TCP gateway on 127.0.0.1:PORT (0: a free port); "
                                            "answers unit 1. Prints mbtcp://127.0.0.1:PORT.", "port");
    const QCommandLineOption verbose("verbose", "Log every frame on standard error.");
    const QCommandLineOption reply_delay("reply-delay",
        "Start every reply this many ms after its request, as a USB adapter's latency timer delays it.", "ms", "0");
    parser.addOptions({variant, release, decimals, capacity, load, dump_to, link, no_pacing, fault, silent, tcp, mbtcp, verbose,
                       reply_delay});
    parser.process(app);

    SimInstrument sim;
    if (parser.isSet(load)) {
        QString error;
        if (!load_json(parser.value(load), sim, error)) {
            std::fprintf(stderr, "qzr-sim: cannot load %s: %s\n", qPrintable(parser.value(load)), qPrintable(error));
            return 2;
        }
    }
    auto number = [&](const QCommandLineOption& o, int& out) {
        if (!parser.isSet(o) && parser.isSet(load)) return true;
        bool ok = false;
        out = parser.value(o).toInt(&ok);
        if (!ok) std::fprintf(stderr, "qzr-sim: --%s needs a number\n", qPrintable(o.names().first()));
        return ok;
    };
    if (!number(variant, sim.variant) || !number(release, sim.release) || !number(decimals, sim.decimals) ||
        !number(capacity, sim.recipe_capacity))
        return 2;
    bool delay_ok = false;
    const int delay_ms = parser.value(reply_delay).toInt(&delay_ok);
    if (!delay_ok || delay_ms < 0 || delay_ms > 10000) {
        std::fprintf(stderr, "qzr-sim: --reply-delay needs a number of ms from 0 to 10000\n");
        return 2;
    }
    QList<Fault> faults;
    for (const QString& f : parser.values(fault)) {
        Fault parsed{};
        if (!parse_fault(f, parsed)) {
            std::fprintf(stderr, "qzr-sim: bad --fault %s\n", qPrintable(f));
            return 2;
        }
        faults.append(parsed);
    }

    Wire wire = Wire::Serial;
    int tcp_port = 0;
    for (const auto& [option, kind] : {std::pair{&tcp, Wire::RtuOverTcp}, std::pair{&mbtcp, Wire::ModbusTcp}}) {
        if (!parser.isSet(*option)) continue;
        bool ok = false;
        tcp_port = parser.value(*option).toInt(&ok);
        if (!ok || tcp_port < 0 || tcp_port > 65535 || wire != Wire::Serial) {
            std::fprintf(stderr, "qzr-sim: give one of --tcp PORT and --mbtcp PORT, PORT 0 to 65535\n");
            return 2;
        }
        wire = kind;
    }
    ::signal(SIGPIPE, SIG_IGN); // a connection closed by the far end is seen when reading it
    prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);

    const QString link_path = parser.value(link);
    int master = -1, slave = -1, listening = -1, client = -1;
    char name[256] = {};
    // A fresh pseudo-terminal, behind the --link path when one is given.
    const auto open_line = [&]() {
        termios raw{};
        cfmakeraw(&raw);
        cfsetspeed(&raw, B115200);
        if (openpty(&master, &slave, name, &raw, nullptr) != 0) {
            std::perror("qzr-sim: openpty");
            return false;
        }
        // The slave end stays open here so the line survives the program closing and reopening it.
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        if (link_path.isEmpty()) return true;
        const QByteArray lp = QFile::encodeName(link_path);
        ::unlink(lp.constData());
        if (::symlink(name, lp.constData()) == 0) return true;
        std::perror("qzr-sim: symlink");
        return false;
    };
    if (wire == Wire::Serial) {
        if (!open_line()) return 1;
        std::printf("%s\n", name);
    } else {
        int bound = 0;
        listening = listen_loopback(tcp_port, &bound);
        if (listening < 0) return 1;
        std::printf("%s127.0.0.1:%d\n", wire == Wire::ModbusTcp ? mixora::kModbusTcpScheme : mixora::kTcpScheme, bound);
    }
    std::fflush(stdout);

    struct sigaction sa{};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2}) sigaction(sig, &sa, nullptr);

    Line line(master, wire, !parser.isSet(no_pacing), parser.isSet(verbose));
    Slave modbus(sim, line, faults, parser.isSet(silent), delay_ms);
    QByteArray stream; // Modbus TCP bytes not yet a whole message
    const auto drop_client = [&] {
        if (client < 0) return;
        ::close(client);
        client = -1;
        line.set_fd(-1);
        stream.clear();
        modbus.reset();
    };
    const QString dump_path = parser.value(dump_to);
    char buf[512];
    while (!g_stop) {
        if (g_dump) {
            g_dump = 0;
            dump(dump_path, sim);
        }
        if (g_toggle_silence) {
            g_toggle_silence = 0;
            modbus.toggle_silence();
        }
        modbus.send_held();
        const int io = wire == Wire::Serial ? master : client;
        pollfd pfd[2] = {{io, POLLIN, 0}, {listening, POLLIN, 0}};
        int wait_ms = modbus.partial() ? kPartialFrameMs / 4 : kIdlePollMs;
        if (modbus.next_held_ms() >= 0) wait_ms = std::min(wait_ms, modbus.next_held_ms());
        const int ready = poll(pfd, 2, wait_ms);
        if (ready < 0) continue; // a signal
        if (pfd[1].revents & POLLIN) {
            // The gateway serves one connection: a new one replaces the old.
            const int accepted = accept_client(listening);
            if (accepted >= 0) {
                drop_client();
                client = accepted;
                line.set_fd(client);
                if (line.verbose()) std::fprintf(stderr, "qzr-sim: connected\n");
            }
            continue;
        }
        if (ready == 0 || !(pfd[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            modbus.receive({});
            modbus.drop_stale_partial();
            continue;
        }
        if (!(pfd[0].revents & POLLIN)) {
            // POLLHUP without data: nobody has the line open (or the far end went); look again later.
            if (wire == Wire::Serial) usleep(20000);
            else drop_client();
            modbus.receive({});
            modbus.drop_stale_partial();
            continue;
        }
        const ssize_t n = ::read(io, buf, sizeof buf);
        if (n > 0 && wire == Wire::ModbusTcp) {
            stream.append(buf, n);
            for (const mixora::MbapMessage& m : mixora::take_mbap_messages(stream)) {
                modbus.set_transaction(m.transaction);
                modbus.receive(mixora::rtu_from_pdu(m.unit, m.pdu));
            }
        } else if (n > 0) {
            modbus.receive(QByteArray(buf, n));
        } else if (wire != Wire::Serial && (n == 0 || (errno != EAGAIN && errno != EINTR))) {
            drop_client();
        } else if (n < 0 && errno != EAGAIN && errno != EINTR && errno != EIO) {
            break;
        } else if (n < 0 && errno == EIO) {
            usleep(20000);
        }
    }
    const bool dumped = dump(dump_path, sim);
    if (!link_path.isEmpty() && wire == Wire::Serial) ::unlink(QFile::encodeName(link_path).constData());
    if (wire == Wire::Serial) {
        close(slave);
        close(master);
    }
    if (client >= 0) close(client);
    if (listening >= 0) close(listening);
    return dumped ? 0 : 1;
}
