/*
 * Reads only the first 54 bytes of the file and checks that the header's recorded length matches
 * both the size on disk and the header's pixel rows plus offset, so a shortened or inconsistent
 * preview is refused.
 */
#include "imaging/bmppreview.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

bool IsWholeBmpPreview(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The 14-byte file header followed by a 40-byte info header, the smallest the checks below
    // accept.
    constexpr int HeadSize = 14 + 40;
    const QByteArray head = file.read(HeadSize);
    if (head.size() < HeadSize || !head.startsWith("BM"))
        return false;
    const auto *b = reinterpret_cast<const uchar *>(head.constData());
    const qint64 fileSize = qFromLittleEndian<quint32>(b + 2);
    const qint64 offBits = qFromLittleEndian<quint32>(b + 10);
    const quint32 infoSize = qFromLittleEndian<quint32>(b + 14);
    const qint64 width = qFromLittleEndian<qint32>(b + 18);
    const qint64 height = qFromLittleEndian<qint32>(b + 22);
    const quint16 bitCount = qFromLittleEndian<quint16>(b + 28);
    const quint32 compression = qFromLittleEndian<quint32>(b + 30);
    // Uncompressed rows, or rows with colour masks (3), which some writers use for 32 bits.
    if (infoSize < 40 || (compression != 0 && compression != 3) || width < 1 || height == 0 ||
        bitCount == 0 || bitCount > 32 || offBits < 14 + qint64(infoSize))
        return false;
    // Each row is padded to a multiple of 4 bytes: width 3 at 24 bits gives (72 + 31) / 32 * 4 =
    // 12.
    const qint64 stride = (width * bitCount + 31) / 32 * 4;
    // Height may be negative for top-down rows, hence qAbs.
    return fileSize == file.size() && fileSize == offBits + stride * qAbs(height);
}
