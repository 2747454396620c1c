/*
 * Reads sheet files and keeps them in memory. fileProblem() stats a path before any read, and each
 * SheetFormat turns that problem into its own words and returns a null image on failure;
 * formatFor() picks the format by extension. SheetLoader holds sheets in a list, most recently
 * used first, with a hash from file name to list node. sheet() and put() push to the front, add
 * the decoded bytes, then trim() drops from the back. cutSprite() copies a rectangle of a sheet
 * and clears its transparent pixels by the sheet's Transparency.
 */
#include "sheetloader.h"

#include "sheetlimits.h"

#include "files/localpath.h"

#include <QFile>
#include <QImageReader>

#include <sys/stat.h>
#include <unistd.h>

namespace imaging {

FileProblem fileProblem(const QString &file)
{
    const QByteArray native = localpath::toNative(file);
    struct stat st {};
    // A name with a NUL would be cut short by stat(), so it counts as missing, like an empty one.
    if (native.isEmpty() || native.contains('\0') || ::stat(native.constData(), &st) != 0)
        return FileProblem::Missing;
    if (!S_ISREG(st.st_mode))
        return FileProblem::NotAFile;
    // Asked only once stat() has found a regular file; access() answers for the process's real
    // user.
    if (::access(native.constData(), R_OK) != 0)
        return FileProblem::Unreadable;
    return FileProblem::None;
}

namespace {

// The problem as the window tells it; empty when there is none.
QString fileProblemText(const QString &file)
{
    switch (fileProblem(file)) {
    case FileProblem::None:
        break;
    case FileProblem::Missing:
        return QStringLiteral("The file does not exist.");
    case FileProblem::NotAFile:
        return QStringLiteral("It is not a regular file.");
    case FileProblem::Unreadable:
        return QStringLiteral("The file cannot be read (permission denied).");
    }
    return {};
}

} // namespace

Sheet PngSheetFormat::read(const QString &file, QString *error) const
{
    Sheet sheet;
    if (const QString problem = fileProblemText(file); !problem.isEmpty()) {
        *error = problem;
        return sheet;
    }
    // Qt weighs every picture at 32 bits a pixel or more against its limit, so an 8-bit (or
    // 1-bit) sheet well under the cap would be refused there: its limit is set to what the cap
    // allows at that weight for a 1-bit picture, and the cap itself is checked here at the
    // depth the picture will have.
    QImageReader::setAllocationLimit(int(sheetlimits::MaxDecodedBytes * 32 / (1024 * 1024)));
    QFile device;
    if (!localpath::openForReading(device, file, error))
        return sheet;
    QImageReader reader(&device, "png");
    reader.setAutoTransform(false);
    // The header's size and format are checked at the real depth before any pixel is decoded: a
    // 20000 x 20000 Indexed8 sheet is 20000 bytes a line, 400000000 in all, under the
    // 536870912-byte cap, while the same size at 32 bits, 1600000000 bytes, is refused.
    if (const QString tooLarge = sheetlimits::tooLargeText(reader.size(), reader.imageFormat());
        !tooLarge.isEmpty()) {
        *error = tooLarge.at(0).toUpper() + tooLarge.mid(1) + u'.';
        return sheet;
    }
    if (!reader.read(&sheet.image)) {
        *error = reader.errorString();
        // Reset so that a failed read always comes back as a null image, which is how callers tell
        // failure.
        sheet.image = QImage();
        return sheet;
    }
    if (sheet.image.format() == QImage::Format_Indexed8)
        sheet.transparency = Transparency::PaletteIndexZero;
    else if (sheet.image.hasAlphaChannel())
        sheet.transparency = Transparency::Alpha;
    else
        sheet.transparency = Transparency::BlueKey;
    return sheet;
}

Sheet PcxPreviewFormat::read(const QString &file, QString *error) const
{
    Sheet sheet;
    if (const QString problem = fileProblemText(file); !problem.isEmpty()) {
        *error = problem;
        return sheet;
    }
    // The path is the preview BMP itself, read by name; its pure blue pixels are the key.
    QImageReader reader(file, "bmp");
    if (!reader.read(&sheet.image)) {
        *error = reader.errorString();
        sheet.image = QImage();
        return sheet;
    }
    sheet.transparency = Transparency::BlueKey;
    return sheet;
}

const SheetFormat &formatFor(const QString &listedPath)
{
    // Function statics, so the returned reference stays valid for the program's life.
    static const PngSheetFormat png;
    static const PcxPreviewFormat pcx;
    if (listedPath.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
        return png;
    return pcx;
}

SheetLoader::SheetLoader(qint64 budget)
    : m_budget(budget)
{
}

const Sheet *SheetLoader::sheet(const QString &file, const SheetFormat &format, QString *error)
{
    // splice() moves the node to the front without invalidating any iterator, so the index stays
    // right.
    if (auto found = m_index.constFind(file); found != m_index.cend()) {
        m_sheets.splice(m_sheets.begin(), m_sheets, found.value());
        return &m_sheets.front().sheet;
    }
    // Counted before reading, so failed reads count too; a failure is not held, so the next call
    // reads the file again.
    ++m_reads;
    QString why;
    Sheet sheet = format.read(file, &why);
    if (sheet.image.isNull()) {
        if (error)
            *error = why.isEmpty() ? QStringLiteral("The picture could not be read.") : why;
        return nullptr;
    }
    // The budget is spent in decoded bytes, whatever the file's size on disk.
    m_bytes += sheet.image.sizeInBytes();
    m_sheets.push_front({file, std::move(sheet)});
    m_index.insert(file, m_sheets.begin());
    // trim() can drop sheets behind this one, which is why earlier pointers last only until the
    // next call.
    trim();
    return &m_sheets.front().sheet;
}

void SheetLoader::put(const QString &file, Sheet sheet)
{
    // Forgetting first takes the old copy's bytes out of the total and its node out of the list;
    // insert() alone would leave that node orphaned.
    forget(file);
    m_bytes += sheet.image.sizeInBytes();
    m_sheets.push_front({file, std::move(sheet)});
    m_index.insert(file, m_sheets.begin());
    trim();
}

void SheetLoader::trim()
{
    // The sheet just read stays, even alone over the budget.
    while (m_bytes > m_budget && m_sheets.size() > 1) {
        const Held &last = m_sheets.back();
        m_bytes -= last.sheet.image.sizeInBytes();
        // The index entry goes before pop_back(), which destroys the node that last refers to.
        m_index.remove(last.file);
        m_sheets.pop_back();
    }
}

void SheetLoader::forget(const QString &file)
{
    const auto found = m_index.constFind(file);
    if (found == m_index.cend())
        return;
    // The bytes come off the total before erase() destroys the sheet.
    m_bytes -= found.value()->sheet.image.sizeInBytes();
    m_sheets.erase(found.value());
    m_index.erase(found);
}

void SheetLoader::clear()
{
    m_sheets.clear();
    m_index.clear();
    m_bytes = 0;
}

QImage cutSprite(const Sheet &sheet, qint64 x, qint64 y, qint64 width, qint64 height,
                 QPoint *offset)
{
    const QImage &image = sheet.image;
    // With x = -3, width 10 and a sheet 5 wide: left = 3, right = min(10, 8) = 8, so 5 columns are
    // copied from sheet column 0 and the offset's x is 3.
    const qint64 left = qMax<qint64>(0, -x);
    const qint64 top = qMax<qint64>(0, -y);
    const qint64 right = qMin(width, qint64(image.width()) - x);
    const qint64 bottom = qMin(height, qint64(image.height()) - y);
    if (image.isNull() || right <= left || bottom <= top)
        return {};

    *offset = QPoint(int(left), int(top));
    QImage part = image.copy(int(x + left), int(y + top), int(right - left), int(bottom - top));
    if (sheet.transparency == Transparency::PaletteIndexZero &&
        part.format() == QImage::Format_Indexed8 && part.colorCount() > 0) {
        // Only index 0 turns transparent; every other entry keeps its colour, pure blue included.
        part.setColor(0, qRgba(0, 0, 0, 0));
        return part.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    part = part.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Non-Alpha sheets lose their pure blue pixels; opaque pure blue has the same value
    // premultiplied. An Alpha sheet relies on its alpha alone.
    if (sheet.transparency != Transparency::Alpha) {
        for (int row = 0; row < part.height(); ++row) {
            auto *line = reinterpret_cast<QRgb *>(part.scanLine(row));
            for (int column = 0; column < part.width(); ++column) {
                if (line[column] == PureBlue)
                    line[column] = 0;
            }
        }
    }
    return part;
}

} // namespace imaging
