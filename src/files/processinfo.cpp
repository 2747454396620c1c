/*
 * Reads one process's /proc stat line and splits, at single spaces, the fields that follow its
 * parenthesised name.
 */
#include "files/processinfo.h"

#include <QFile>

namespace processinfo {

QList<QByteArray> statFields(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.read(4096);
    const qsizetype close = line.lastIndexOf(')');
    // The + 2 skips the ')' and the space after it, so index 0 is the state letter.
    return close < 0 ? QList<QByteArray>() : line.mid(close + 2).split(' ');
}

} // namespace processinfo
