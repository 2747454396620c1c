#pragma once

// Reading and writing a whole small file in one call, for tests that set up or inspect folders.

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QString>

namespace testfiles {

// The file's bytes, or nothing when it cannot be read.
inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes bytes over path; false unless all of them were written.
inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace testfiles
