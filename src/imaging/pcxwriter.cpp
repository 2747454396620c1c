/*
 * Turns a QImage into the bytes of a PCX version 5 file. It writes a header, then each scan line
 * as one plane of indices for Indexed8, or as red, green and blue planes for any other format
 * (read through RGB32). Each plane is run-length encoded when rle is set, and an indexed image
 * ends with a 0x0C byte and 256 RGB triples. The file overload writes those bytes and succeeds
 * only when every one reached the file.
 */
#include "imaging/pcxwriter.h"

#include "imaging/cpcxread.h"

#include <QFile>

#include <cstring>

namespace {

// Runs stay inside one plane line, as ZSoft's own encoder keeps them.
void appendRle(QByteArray &out, const uchar *line, int length) {
    int i = 0;
    while (i < length) {
        const uchar value = line[i];
        int run = 1;
        // A run stops at 63 because its count lives in the low six bits of a byte with the top two
        // bits set: five bytes of 0x10 become 0xC5 0x10.
        while (i + run < length && run < 63 && line[i + run] == value)
            ++run;
        // A lone byte of 0xC0 or more would be read as a count, so it is written as a run of one:
        // 0xC7 becomes 0xC1 0xC7.
        if (run > 1 || value >= 0xC0)
            out.append(char(0xC0 | run));
        out.append(char(value));
        i += run;
    }
}

} // namespace

QByteArray PcxWriter::write(const QImage &image) const {
    // MaxX and MaxY hold the size less one in a qint16.
    if (image.isNull() || image.width() > 32767 || image.height() > 32767)
        return QByteArray();
    const bool indexed = image.format() == QImage::Format_Indexed8;
    const int width = image.width();
    const int height = image.height();
    // A width of 5 gives 6. The plane buffer below is zeroed once and only its first min(width,
    // lineBytes) bytes are overwritten, so padding bytes stay zero and a narrower BytesPerLine
    // cuts each line short.
    const int lineBytes = bytesPerLine > 0 ? bytesPerLine : (width + 1) / 2 * 2;

    PcxHeader header;
    header.Manufacturer = 10;
    header.Version = 5;
    header.Encoding = rle ? 1 : 0;
    header.BitsPerPixel = 8;
    header.MaxX = qint16(width - 1);
    header.MaxY = qint16(height - 1);
    header.DpiX = 72;
    header.DpiY = 72;
    header.Planes = indexed ? 1 : 3;
    header.BytesPerLine = qint16(lineBytes);
    header.PaletteInfo = paletteInfo;
    QByteArray out = header.toBytes();

    const QImage rgb = indexed ? image : image.convertToFormat(QImage::Format_RGB32);
    QByteArray plane(lineBytes, '\0');
    auto *p = reinterpret_cast<uchar *>(plane.data());
    auto putLine = [&]() {
        if (rle)
            appendRle(out, p, lineBytes);
        else
            out.append(plane);
    };
    for (int y = 0; y < height; ++y) {
        if (indexed) {
            std::memcpy(p, image.constScanLine(y), size_t(qMin(width, lineBytes)));
            putLine();
            continue;
        }
        const auto *pixels = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int channel = 0; channel < 3; ++channel) {
            for (int x = 0; x < qMin(width, lineBytes); ++x) {
                const QRgb c = pixels[x];
                p[x] = uchar(channel == 0 ? qRed(c) : channel == 1 ? qGreen(c) : qBlue(c));
            }
            putLine();
        }
    }

    if (indexed) {
        out.append(char(0x0C));
        const QList<QRgb> colours = image.colorTable();
        for (int i = 0; i < 256; ++i) {
            // A colour table shorter than 256 is padded with black.
            const QRgb c = i < colours.size() ? colours[i] : qRgb(0, 0, 0);
            out.append(char(qRed(c))).append(char(qGreen(c))).append(char(qBlue(c)));
        }
    }
    return out;
}

bool PcxWriter::write(const QImage &image, const QString &fileName) const {
    const QByteArray bytes = write(image);
    if (bytes.isEmpty())
        return false;
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool ok = file.write(bytes) == bytes.size();
    file.close();
    // Checked after close(), which flushes what write() buffered.
    return ok && file.error() == QFileDevice::NoError;
}
