#pragma once

#include "sheetloader.h"

#include <QRect>
#include <QSize>
#include <QString>

// Reading a sheet once, for a check that looks at it and lets it go: no loader, no preview
// file, nothing kept. PNG sheets go through Qt's image reader as the window reads them, PCX
// sheets through the decoder itself. Safe on any thread.
namespace imaging {

struct SheetRead {
    QSize size;      // invalid when the sheet could not be read
    Sheet sheet;     // a null image unless the pixels were asked for
    QString error;   // why it could not be read
    bool missing = false; // no file by that name

    bool ok() const { return size.isValid(); }
};

// The sheet's size from its header alone, without decoding a pixel.
SheetRead readSheetSize(const QString &file);
// The sheet's size and pixels, decoded once for the caller to use and drop.
SheetRead readSheetOnce(const QString &file);

// Whether the pixel is one the sheet leaves out of a sprite: the pixels cutSprite clears.
// The point must lie on the sheet.
bool isClearPixel(const Sheet &sheet, int x, int y);

// Whether any of the rectangle's four edges is clear from end to end, which is when crop to
// content would take something off. Reads only the edges; the rectangle must lie on the sheet.
bool hasClearEdge(const Sheet &sheet, const QRect &rect);

} // namespace imaging
