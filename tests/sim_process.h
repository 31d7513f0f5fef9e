#pragma once
// qzr-sim as a separate process for integration tests and benchmarks.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <csignal>

namespace mixora {

class SimProcess {
public:
    ~SimProcess() { stop(); }

    // Starts qzr-sim with `args`; returns the device path it prints, empty on failure.
    QString start(const QStringList& args) {
        stop();
        log_.clear();
        process_.setProgram(QStringLiteral(QZR_SIM_PATH));
        process_.setArguments(args);
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.start();
        if (!process_.waitForStarted(5000)) return {};
        while (!process_.canReadLine())
            if (!process_.waitForReadyRead(5000)) return {};
        device_ = QString::fromLocal8Bit(process_.readLine()).trimmed();
        return device_;
    }
    void stop() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(5000)) process_.kill();
        process_.waitForFinished(5000);
    }
    void signal(int sig) { ::kill(pid_t(process_.processId()), sig); }
    // What the simulator logged (with --verbose: every frame it received and sent).
    QString log() {
        log_ += QString::fromLocal8Bit(process_.readAllStandardError());
        return log_;
    }
    QString device() const { return device_; }

private:
    QProcess process_;
    QString device_;
    QString log_;
};

} // namespace mixora
