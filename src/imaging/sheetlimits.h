#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// Limits that every sheet reader applies, whatever the sheet's format.
namespace sheetlimits {
// The largest picture a sheet may decode to; a larger one is refused before anything is
// allocated, so that one bad header cannot take the editor's memory.
constexpr qint64 MaxDecodedBytes = qint64(512) * 1024 * 1024;

// The refusal of a picture of that size, in the words every reader uses.
inline QString tooLargeText(qint64 width, qint64 height)
{
    return QStringLiteral("the image of %1 x %2 pixels is too large: it would take more than %3 MiB")
        .arg(width)
        .arg(height)
        .arg(MaxDecodedBytes >> 20);
}

// The refusal of a picture whose header gives that size and that will be decoded to that
// format (an unknown format counts as 32 bits a pixel); empty when it fits.
inline QString tooLargeText(QSize size, QImage::Format format)
{
    if (!size.isValid())
        return {};
    const int depth = format == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(format).bitsPerPixel();
    const qint64 bytesPerLine = (qint64(size.width()) * depth + 31) / 32 * 4;
    if (bytesPerLine * size.height() <= MaxDecodedBytes)
        return {};
    return tooLargeText(size.width(), size.height());
}
} // namespace sheetlimits
