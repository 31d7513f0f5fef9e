#pragma once
// Runs the built mixora-cli (MIXORA_CLI_PATH, set by the test's target) with no terminal on its
// input, and keeps its exit code and both outputs.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace mixora::testing {

struct Run {
    int code = -1; // -1: crashed or timed out
    QString out;
    QString err;
};

inline Run cli(const QStringList& args, int timeout_ms = 60000) {
    QProcess p;
    p.setProgram(QStringLiteral(MIXORA_CLI_PATH));
    p.setArguments(args);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start();
    Run r;
    if (!p.waitForFinished(timeout_ms)) {
        p.kill();
        p.waitForFinished();
        r.err = QStringLiteral("<timed out>");
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace mixora::testing
