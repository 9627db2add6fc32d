#pragma once

// Runs the intercomctl program of this build (INTERCOMCTL_PATH) and collects what it said.
// The event loop keeps running meanwhile, so a simulator in the test process can answer.

#include <QProcess>
#include <QSignalSpy>
#include <QStringList>

struct CtlRun
{
    int exitCode = -1; // -1: it crashed or did not end in time
    QString out;
    QString err;

    QStringList lines() const { return out.split(u'\n', Qt::SkipEmptyParts); }
};

inline CtlRun
runIntercomctl(const QStringList &args, int timeoutMs = 30000,
               const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProgram(QStringLiteral(INTERCOMCTL_PATH));
    process.setArguments(args);
    QSignalSpy finished(&process, &QProcess::finished);
    process.start();
    CtlRun run;
    if (!finished.wait(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}
