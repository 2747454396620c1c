#pragma once

// What the tests on the encoder's own output share: copying a fixture folder made by
// grfcodec (tests/document/fixtures/encoder) and running grfcodec as a user runs it.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace encoderfiles {

// A fixture folder: "v32" (Info version 32, PNG sheets) or "v6" (PCX sheets, "|" lines).
inline QString fixture(const QString &name)
{
    return QStringLiteral(PIXTREL_SOURCE_DIR "/tests/document/fixtures/encoder/") + name;
}

// Copies a folder with everything below it, so that a test can save and encode in the copy.
inline bool copyTree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + file.mid(from.size());
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(file, target))
            return false;
    }
    return true;
}

// Runs grfcodec in folder, as from a shell there; its output when it fails, else empty.
inline QString runGrfcodec(const QString &folder, const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("grfcodec"), arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return QStringLiteral("grfcodec failed: ") + QString::fromLocal8Bit(process.readAll());
    return {};
}

} // namespace encoderfiles
