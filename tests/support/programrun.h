#pragma once

// Running a built program as a test's child process: the editor itself without any display
// (as --check and --list run from a terminal or a build script), and a process id that no
// running program owns.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace programrun {

struct ProgramRun {
    int status = -1; // -1 when the program did not start, hung or crashed
    QString out;
    QString err;
};

// Runs program in folder with no display, no platform plugin named, and, when home is given,
// home, settings, cache and data folders below it instead of the caller's.
inline ProgramRun runProgram(const QString &program, const QString &folder,
                             const QStringList &arguments, const QString &home = QString())
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(name));
    if (!home.isEmpty()) {
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    }
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    ProgramRun run;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.status = process.exitCode();
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

// The process id of a program that has ended: no program runs under it (until the system
// hands the number out again), or -1.
inline qint64 pidOfEndedProcess()
{
    QProcess p;
    p.start(QStringLiteral("true"), {});
    if (!p.waitForStarted(60000))
        return -1;
    const qint64 pid = p.processId();
    return p.waitForFinished(60000) && pid > 0 ? pid : -1;
}

} // namespace programrun
