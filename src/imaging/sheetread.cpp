#include "sheetread.h"

#include "cpcxread.h"
#include "sheetlimits.h"

#include <QFileInfo>
#include <QImageReader>

#include <array>

namespace imaging {

namespace {

constexpr QRgb PureBlue = 0xFF0000FF;

bool isPng(const QString &file)
{
    return file.endsWith(QLatin1String(".png"), Qt::CaseInsensitive);
}

QString fileProblem(const QString &file)
{
    const QFileInfo info(file);
    if (!info.exists())
        return QStringLiteral("the file does not exist");
    if (!info.isFile())
        return QStringLiteral("it is not a regular file");
    if (!info.isReadable())
        return QStringLiteral("permission denied");
    return {};
}

QString lowerFirst(QString text)
{
    if (!text.isEmpty())
        text[0] = text[0].toLower();
    while (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

// Tells clear pixels of one sheet apart with one table look-up or compare a pixel.
class ClearTest
{
public:
    explicit ClearTest(const Sheet &sheet)
        : m_image(sheet.image)
        , m_blueKey(sheet.transparency != Transparency::Alpha)
    {
        const QImage::Format format = m_image.format();
        if (format == QImage::Format_Indexed8 && m_image.colorCount() > 0) {
            m_indexed = true;
            // An 8bpp PNG sheet leaves index 0 out whatever its colour; then no other index
            // counts as blue (cutSprite works the same way).
            const bool indexZero = sheet.transparency == Transparency::PaletteIndexZero;
            const QList<QRgb> colours = m_image.colorTable();
            for (int i = 0; i < 256; ++i) {
                const QRgb colour = i < colours.size() ? colours[i] : qRgb(0, 0, 0);
                m_clearIndex[i] = qAlpha(colour) == 0 ||
                                  (indexZero ? i == 0 : (m_blueKey && colour == PureBlue));
            }
        } else {
            m_direct = format == QImage::Format_ARGB32 || format == QImage::Format_RGB32 ||
                       format == QImage::Format_ARGB32_Premultiplied;
        }
    }

    bool operator()(int x, int y) const
    {
        if (m_indexed)
            return m_clearIndex[m_image.constScanLine(y)[x]];
        const QRgb pixel = m_direct ? reinterpret_cast<const QRgb *>(m_image.constScanLine(y))[x]
                                    : m_image.pixel(x, y);
        return qAlpha(pixel) == 0 || (m_blueKey && pixel == PureBlue);
    }

private:
    const QImage &m_image;
    bool m_blueKey;
    bool m_indexed = false;
    bool m_direct = false;
    std::array<bool, 256> m_clearIndex{};
};

} // namespace

SheetRead readSheetSize(const QString &file)
{
    SheetRead read;
    if (const QString problem = fileProblem(file); !problem.isEmpty()) {
        read.error = problem;
        read.missing = !QFileInfo::exists(file);
        return read;
    }
    if (isPng(file)) {
        QImageReader reader(file, "png");
        const QSize size = reader.size();
        // A file whose header cannot be read: the full read says why, in the same words as
        // when the pixels are wanted.
        if (!size.isValid() || size.isEmpty()) {
            read = readSheetOnce(file);
            read.sheet = Sheet();
            return read;
        }
        read.size = size;
        return read;
    }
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
    if (const QString problem = fileProblem(file); !problem.isEmpty()) {
        read.error = problem;
        read.missing = !QFileInfo::exists(file);
        return read;
    }
    if (isPng(file)) {
        // The same reading as the window's, so that both see the same pixels.
        QString why;
        read.sheet = PngSheetFormat().read(file, &why);
        if (read.sheet.image.isNull()) {
            read.error = why.isEmpty() ? QStringLiteral("the picture could not be read") : lowerFirst(why);
            return read;
        }
    } else {
        cPCXread pcx;
        if (!pcx.LoadPCXFile(file)) {
            read.error = lowerFirst(pcx.errorString());
            return read;
        }
        read.sheet.image = pcx.toImage();
        read.sheet.transparency = Transparency::BlueKey;
    }
    read.size = read.sheet.image.size();
    return read;
}

bool isClearPixel(const Sheet &sheet, int x, int y)
{
    return ClearTest(sheet)(x, y);
}

bool hasClearEdge(const Sheet &sheet, const QRect &rect)
{
    if (rect.isEmpty() || !sheet.image.rect().contains(rect))
        return false;
    const ClearTest clear(sheet);
    const auto clearRow = [&](int y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if (!clear(x, y))
                return false;
        }
        return true;
    };
    const auto clearColumn = [&](int x) {
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            if (!clear(x, y))
                return false;
        }
        return true;
    };
    return clearRow(rect.top()) || clearRow(rect.bottom()) || clearColumn(rect.left()) ||
           clearColumn(rect.right());
}

} // namespace imaging
