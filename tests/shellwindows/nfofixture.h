#pragma once

#include "windowfixture.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QString>

// Small NFO files for the shell's window tests.
namespace fixture {

// Sprites 0 to count - 1, all pseudo sprites except, when asked, sprite 0, which is a real
// sprite on the sheet "s.pcx" beside the NFO file (written too).
inline QString nfoFile(const QString &path, int count, bool firstReal = false)
{
    QByteArray bytes("// made by the test\r\n");
    for (int i = 0; i < count; ++i) {
        const QByteArray number = QByteArray::number(i).rightJustified(5, ' ');
        if (i == 0 && firstReal)
            bytes += number + " s.pcx 0 0 01 18 64 -31 -9\r\n";
        else
            bytes += number + " * 4\t 00 01 02 03\r\n";
    }
    writeFile(path, bytes);
    if (firstReal)
        writeSheet(QFileInfo(path).dir().filePath(QStringLiteral("s.pcx")));
    return path;
}

} // namespace fixture
