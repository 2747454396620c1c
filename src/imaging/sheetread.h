#pragma once

#include "sheetloader.h"

#include <QRect>
#include <QSize>
#include <QString>

#include <array>

// Reading a sheet once, for a check that looks at it and lets it go: no loader, no preview
// file, nothing kept. PNG sheets go through Qt's image reader as the window reads them, PCX
// sheets through the decoder itself. Safe on any thread.
namespace imaging {

struct SheetRead {
    QSize size;      // invalid when the sheet could not be read
    Sheet sheet;     // a null image unless the pixels were asked for
    QString error;   // why it could not be read
    bool missing = false; // no file by that name
    // As the file stores its pixels: Indexed8 for a palette sheet (every PCX sheet), an
    // alpha format for an RGBA PNG, another one for a PNG without alpha.
    QImage::Format stored = QImage::Format_Invalid;

    bool ok() const { return size.isValid(); }
};

// The sheet's size from its header alone, without decoding a pixel.
SheetRead readSheetSize(const QString &file);
// The sheet's size and pixels, decoded once for the caller to use and drop.
SheetRead readSheetOnce(const QString &file);

// Tells the pixels a sheet leaves out of its sprites (the ones cutSprite clears) from the
// others, straight from the sheet's rows. Made once for a sheet, asked about many pictures; the
// sheet must outlive it.
class ClearPixels
{
public:
    explicit ClearPixels(const Sheet &sheet);

    // The point must lie on the sheet.
    bool isClear(int x, int y) const;
    // Whether any of the rectangle's four edges is clear from end to end, which is when crop
    // to content would take something off. Reads only the edges; false for a rectangle that
    // does not lie wholly on the sheet.
    bool hasClearEdge(const QRect &rect) const;

private:
    bool clearRow(int y, int left, int right) const;
    bool clearColumn(int x, int top, int bottom) const;
    bool clearPixel(const uchar *line, int x) const;

    const QImage &m_image;
    bool m_blueKey;
    bool m_indexed = false;
    bool m_direct = false;
    std::array<bool, 256> m_clearIndex{};
};

} // namespace imaging
