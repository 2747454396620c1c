// The parts of cPCXread that need Qt Gui. They live apart so that a tool that only converts
// sheets (pcx2bmp) links the decoder without loading the Gui library at start.

#include "imaging/cpcxread.h"

#include <QPainter>

#include <cstring>

QImage cPCXread::toImage() const {
    if (!Loaded)
        return QImage();
    const qint32 width = InfoHeader.biWidth;
    const qint32 height = InfoHeader.biHeight;
    const qsizetype stride = RowStride(width, InfoHeader.biBitCount);
    // Rows are stored bottom-up, so top-down row y lies at (height - 1 - y) strides; with height
    // 100, y = 0 reads offset 99 × stride.
    auto rowOf = [&](qint32 y) { return Pixels.data.get() + qsizetype(height - 1 - y) * stride; };

    // The stored bytes of each 24-bit pixel are blue, green, red, so they are swapped into qRgb's
    // red-green-blue order.
    if (InfoHeader.biBitCount == 24) {
        QImage image(width, height, QImage::Format_RGB32);
        if (image.isNull())
            return image;
        for (qint32 y = 0; y < height; ++y) {
            const uchar *src = rowOf(y);
            auto *dst = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (qint32 x = 0; x < width; ++x)
                dst[x] = qRgb(src[3 * x + 2], src[3 * x + 1], src[3 * x]);
        }
        return image;
    }

    QImage image(width, height, QImage::Format_Indexed8);
    if (image.isNull())
        return image;
    // The table has 2^bitCount entries (2, 16 or 256), black by default; copying only up to the
    // shorter length fits a palette of any size.
    QList<QRgb> colours(qsizetype(1) << InfoHeader.biBitCount, qRgb(0, 0, 0));
    for (qsizetype i = 0; i < std::min(colours.size(), Palette.size()); ++i)
        colours[i] = qRgb(Palette[i].rgbRed, Palette[i].rgbGreen, Palette[i].rgbBlue);
    image.setColorTable(colours);
    for (qint32 y = 0; y < height; ++y) {
        const uchar *src = rowOf(y);
        uchar *dst = image.scanLine(y);
        switch (InfoHeader.biBitCount) {
        case 8:
            std::memcpy(dst, src, size_t(width));
            break;
        case 4:
            // The high nibble holds the even pixel: the byte 0x3A gives pixel 0 index 3 and pixel
            // 1 index 10.
            for (qint32 x = 0; x < width; ++x)
                dst[x] = (x & 1) ? (src[x >> 1] & 0x0F) : (src[x >> 1] >> 4);
            break;
        case 1:
            for (qint32 x = 0; x < width; ++x)
                dst[x] = (src[x >> 3] >> (7 - (x & 7))) & 1;
            break;
        default:
            break;
        }
    }
    return image;
}

void cPCXread::Draw(QPainter &painter, qint32 X, qint32 Y) const {
    if (!Loaded)
        return;
    // Each call converts the whole image again.
    painter.drawImage(QPoint(X, Y), toImage());
}
