/*
 * Reads a sheet once for a check, with nothing kept. canOpen() turns fileProblem() into a
 * lower-case reason and flags a missing file. readSheetSize() reads only the header: through
 * QImageReader for PNG, or cPCXread's header for PCX. It falls back to readSheetOnce() for a PNG
 * whose header gives no size, so that the same reason is reported. readSheetOnce() decodes with
 * PngSheetFormat or cPCXread. ClearPixels classifies the sheet once, as an index table, direct
 * 32-bit rows, or pixel() lookups, then answers per pixel or along a rectangle's edges.
 */
#include "sheetread.h"

#include "cpcxread.h"
#include "sheetlimits.h"

#include "files/localpath.h"

#include <QImageReader>

#include <array>

namespace imaging {

namespace {

// Case does not matter; every other name is read as PCX.
bool isPng(const QString &file)
{
    return file.endsWith(QLatin1String(".png"), Qt::CaseInsensitive);
}

// Whether the file can be opened at all; if not, read says why, as a check's message goes on.
bool canOpen(const QString &file, SheetRead *read)
{
    switch (fileProblem(file)) {
    case FileProblem::None:
        return true;
    case FileProblem::Missing:
        read->error = QStringLiteral("the file does not exist");
        // missing alone lets a caller tell an absent sheet from one that cannot be read.
        read->missing = true;
        break;
    case FileProblem::NotAFile:
        read->error = QStringLiteral("it is not a regular file");
        break;
    case FileProblem::Unreadable:
        read->error = QStringLiteral("permission denied");
        break;
    }
    return false;
}

QString lowerFirst(QString text)
{
    // "Cannot read file." becomes "cannot read file", to follow a check's own message.
    if (!text.isEmpty())
        text[0] = text[0].toLower();
    while (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

} // namespace

SheetRead readSheetSize(const QString &file)
{
    SheetRead read;
    if (!canOpen(file, &read))
        return read;
    if (isPng(file)) {
        QFile device;
        localpath::openForReading(device, file);
        QImageReader reader(&device, "png");
        const QSize size = reader.size();
        // A file whose header cannot be read: the full read says why, in the same words as
        // when the pixels are wanted.
        if (!size.isValid() || size.isEmpty()) {
            read = readSheetOnce(file);
            // Only the size was asked for: the pixels go, while the error and missing flag stay.
            read.sheet = Sheet();
            return read;
        }
        read.size = size;
        read.stored = reader.imageFormat();
        return read;
    }
    // Set before the header is read, so a PCX file reports Indexed8 even when reading it fails.
    read.stored = QImage::Format_Indexed8;
    cPCXread pcx;
    if (!pcx.ReadPCXHeader(file)) {
        read.error = lowerFirst(pcx.errorString());
        return read;
    }
    read.size = QSize(pcx.Width(), qAbs(pcx.Height()));
    return read;
}

SheetRead readSheetOnce(const QString &file)
{
    SheetRead read;
    if (!canOpen(file, &read))
        return read;
    if (isPng(file)) {
        // The same reading as the window's, so that both see the same pixels.
        QString why;
        // Same size cap and transparency rule as the window's reading.
        read.sheet = PngSheetFormat().read(file, &why);
        if (read.sheet.image.isNull()) {
            read.error = why.isEmpty() ? QStringLiteral("the picture could not be read") : lowerFirst(why);
            return read;
        }
        // The sheet as read may have been converted: its header says how it is stored.
        QFile device;
        localpath::openForReading(device, file);
        read.stored = QImageReader(&device, "png").imageFormat();
    } else {
        read.stored = QImage::Format_Indexed8;
        cPCXread pcx;
        if (!pcx.LoadPCXFile(file)) {
            read.error = lowerFirst(pcx.errorString());
            return read;
        }
        read.sheet.image = pcx.toImage();
        read.sheet.transparency = Transparency::BlueKey;
    }
    // The size comes from the decoded picture, not from the header.
    read.size = read.sheet.image.size();
    return read;
}

ClearPixels::ClearPixels(const Sheet &sheet)
    : m_image(sheet.image)
    , m_blueKey(sheet.transparency != Transparency::Alpha)
{
    const QImage::Format format = m_image.format();
    // An Indexed8 sheet with an empty colour table takes the slow path through pixel().
    if (format == QImage::Format_Indexed8 && m_image.colorCount() > 0) {
        m_indexed = true;
        // An 8bpp PNG sheet leaves index 0 out whatever its colour, and then no other index
        // counts as blue; PCX sheets leave out every blue entry (as cutSprite does).
        const bool indexZero = sheet.transparency == Transparency::PaletteIndexZero;
        const QList<QRgb> colours = m_image.colorTable();
        for (int i = 0; i < 256; ++i) {
            // Indices past the colour table count as opaque black, so they are never clear in a
            // PCX sheet.
            const QRgb colour = i < colours.size() ? colours[i] : qRgb(0, 0, 0);
            // In a PCX sheet whose entry 7 is (0, 0, 255), index 7 is clear; in an 8bpp PNG, only
            // index 0 and entries with alpha 0 are clear.
            m_clearIndex[i] =
                qAlpha(colour) == 0 || (indexZero ? i == 0 : (m_blueKey && colour == PureBlue));
        }
    } else {
        // These formats hold one QRgb per pixel, read straight from the row; opaque pure blue is
        // 0xFF0000FF in all three.
        m_direct = format == QImage::Format_ARGB32 || format == QImage::Format_RGB32 ||
                   format == QImage::Format_ARGB32_Premultiplied;
    }
}

// Reads the row directly, so it is valid only in indexed or direct mode.
bool ClearPixels::clearPixel(const uchar *line, int x) const
{
    if (m_indexed)
        return m_clearIndex[line[x]];
    const QRgb pixel = reinterpret_cast<const QRgb *>(line)[x];
    return qAlpha(pixel) == 0 || (m_blueKey && pixel == PureBlue);
}

bool ClearPixels::isClear(int x, int y) const
{
    if (m_indexed || m_direct)
        return clearPixel(m_image.constScanLine(y), x);
    const QRgb pixel = m_image.pixel(x, y);
    return qAlpha(pixel) == 0 || (m_blueKey && pixel == PureBlue);
}

bool ClearPixels::clearRow(int y, int left, int right) const
{
    if (!m_indexed && !m_direct) {
        for (int x = left; x <= right; ++x) {
            if (!isClear(x, y))
                return false;
        }
        return true;
    }
    const uchar *line = m_image.constScanLine(y);
    for (int x = left; x <= right; ++x) {
        if (!clearPixel(line, x))
            return false;
    }
    return true;
}

bool ClearPixels::clearColumn(int x, int top, int bottom) const
{
    if (!m_indexed && !m_direct) {
        for (int y = top; y <= bottom; ++y) {
            if (!isClear(x, y))
                return false;
        }
        return true;
    }
    // The column is walked one row at a time by the image's byte stride.
    const qsizetype stride = m_image.bytesPerLine();
    const uchar *line = m_image.constScanLine(top);
    for (int y = top; y <= bottom; ++y, line += stride) {
        if (!clearPixel(line, x))
            return false;
    }
    return true;
}

bool ClearPixels::hasClearEdge(const QRect &rect) const
{
    // The containment check is what keeps the edge reads, which test no bounds, on the sheet.
    if (rect.isEmpty() || !m_image.rect().contains(rect))
        return false;
    // Stops at the first clear edge.
    return clearRow(rect.top(), rect.left(), rect.right()) ||
           clearRow(rect.bottom(), rect.left(), rect.right()) ||
           clearColumn(rect.left(), rect.top(), rect.bottom()) ||
           clearColumn(rect.right(), rect.top(), rect.bottom());
}

} // namespace imaging
