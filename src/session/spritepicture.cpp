/*
 * Builds the picture of one sprite entry for the view. readPicture takes its place, size, offset
 * and zoom from the document, and cutPicture cuts it from a sheet. drawInGamePalette then repaints
 * it by palette index: from the sheet's own indices, or from the mask line's indices when the
 * sheet is not indexed. entryLike picks the entry for a zoom and depth, viewPalette decides the
 * palette, and viewingText labels what is shown. The mask helpers read the line after an entry,
 * and only when that line is flagged as a mask.
 */
#include "spritepicture.h"

#include <QPainter>

namespace pictures {

SpritePicture readPicture(const nfo::NfoDocument &document, int sprite, int entry)
{
    const auto value = [&](int column) { return document.entryValue(sprite, entry, column); };
    SpritePicture picture;
    picture.sheetPos = QPoint(value(nfo::ColXPos), value(nfo::ColYPos));
    picture.size = QSize(value(nfo::ColXSize), value(nfo::ColYSize));
    picture.offset = QPoint(value(nfo::ColXRel), value(nfo::ColYRel));
    if (const nfo::SpriteEntry *e = document.entry(sprite, entry))
        picture.zoom = e->zoom;
    return picture;
}

void cutPicture(SpritePicture &picture, const imaging::Sheet &sheet)
{
    picture.sheet = sheet;
    picture.cutOffset = QPoint();
    // cutOffset receives the cut's place within the requested rectangle; drawInGamePalette adds it
    // to sheetPos to find the cut on the sheet and in the mask.
    picture.cut =
        imaging::cutSprite(sheet, picture.sheetPos.x(), picture.sheetPos.y(), picture.size.width(),
                           picture.size.height(), &picture.cutOffset);
}

int entryLike(const nfo::NfoDocument &document, int sprite, nfo::Zoom zoom, int depth)
{
    const nfo::SpriteRow *row = document.row(sprite);
    // A pseudo row has no pictures to choose among; -1 means no entry fits.
    if (!row || row->isPseudo())
        return -1;
    // Files before version 32 know one zoom level and depth: their first picture is the one.
    if (!document.isVersion32())
        return row->entries.isEmpty() ? -1 : 0;
    // The first entry in the row that is not a mask and matches both zoom and depth is returned.
    // For example, with entries (zoom Z at depth 8, zoom Z at depth 32), a request for Z and 32
    // gives 1.
    for (qsizetype i = 0; i < row->entries.size(); ++i) {
        const nfo::SpriteEntry &e = row->entries[i];
        if (!e.mask && e.zoom == zoom && e.depth == depth)
            return int(i);
    }
    return -1;
}

namespace {

// The sheet of the mask line after a 32bpp picture; nullptr without a mask or its sheet.
const imaging::Sheet *maskSheet(const nfo::NfoDocument &document, int sprite, int entry,
                                const std::function<const imaging::Sheet *(int)> &sheetOf)
{
    const nfo::SpriteEntry *mask = document.entry(sprite, entry + 1);
    if (!mask || !mask->mask)
        return nullptr;
    // The mask line's own sheet number picks its sheet, which may differ from the picture's.
    return sheetOf(document.entryValue(sprite, entry + 1, nfo::ColPcxNumber));
}

} // namespace

QImage maskPicture(const nfo::NfoDocument &document, int sprite, int entry, QSize size,
                   const std::function<const imaging::Sheet *(int)> &sheetOf)
{
    const imaging::Sheet *source = maskSheet(document, sprite, entry, sheetOf);
    if (!source)
        return {};
    QPoint offset;
    // The cut uses the mask line's position on its sheet but the picture's size, so the mask
    // covers the same area as the picture.
    const QImage cut = imaging::cutSprite(
        *source, document.entryValue(sprite, entry + 1, nfo::ColXPos),
        document.entryValue(sprite, entry + 1, nfo::ColYPos), size.width(), size.height(), &offset);
    if (cut.isNull())
        return {};
    // Placing the cut at its offset on a transparent image of the full size keeps it aligned with
    // the picture.
    QImage placed(size, QImage::Format_ARGB32_Premultiplied);
    placed.fill(Qt::transparent);
    QPainter painter(&placed);
    painter.drawImage(offset, cut);
    return placed;
}

std::optional<imaging::GamePalette> viewPalette(const PaletteView &view,
                                                std::optional<imaging::GamePalette> declared,
                                                const imaging::Sheet &sheet)
{
    // An explicit choice wins. Sheet returns no palette at all.
    switch (view.palette) {
    case PaletteView::Palette::Sheet:
        return std::nullopt;
    case PaletteView::Palette::Dos:
        return imaging::GamePalette::Dos;
    case PaletteView::Palette::Windows:
        return imaging::GamePalette::Windows;
    case PaletteView::Palette::Declared:
        break;
    }
    // Declared uses the palette the file names, if any. Otherwise it uses the palette matching the
    // sheet's colour table, and Dos when none matches.
    if (declared)
        return declared;
    return imaging::knownPalette(sheet.image.colorTable()).value_or(imaging::GamePalette::Dos);
}

QImage maskIndices(const nfo::NfoDocument &document, int sprite, int entry, QSize size,
                   const std::function<const imaging::Sheet *(int)> &sheetOf)
{
    const imaging::Sheet *source = maskSheet(document, sprite, entry, sheetOf);
    if (!source)
        return {};
    // Unlike maskPicture, this returns the indices under the rectangle straight from the sheet
    // image, with no transparent canvas.
    return imaging::indicesUnder(source->image,
                                 QRect(document.entryValue(sprite, entry + 1, nfo::ColXPos),
                                       document.entryValue(sprite, entry + 1, nfo::ColYPos),
                                       size.width(), size.height()));
}

void drawInGamePalette(SpritePicture &picture, imaging::GamePalette palette,
                       const PaletteView &view, const QImage &maskIndices)
{
    if (picture.cut.isNull())
        return;
    const imaging::IndexMap remap = imaging::companyRemap(view.colours);
    // The remap is built in every case, but it is passed on only when the view asks for company
    // colours.
    const imaging::IndexMap *recolour = view.companyColours ? &remap : nullptr;
    const QRect part(picture.sheetPos + picture.cutOffset, picture.cut.size());
    const QImage &sheet = picture.sheet.image;
    // An indexed sheet is redrawn from its own indices under the cut. A true-colour cut needs the
    // mask line's indices, cropped to the cut by cutOffset. With neither, the cut stays as read.
    if (sheet.format() == QImage::Format_Indexed8) {
        picture.cut = imaging::drawByIndex(imaging::indicesUnder(sheet, part), palette, recolour);
    } else if (!maskIndices.isNull()) {
        picture.cut = imaging::drawMasked(
            picture.cut, maskIndices.copy(QRect(picture.cutOffset, picture.cut.size())), palette,
            recolour);
    }
}

QString viewingText(const nfo::NfoDocument &document, int sprite, int entry, bool exact,
                    const nfo::EntryChoice &choice)
{
    // An old file with at most one entry per sprite needs only the sprite number.
    if (!document.isVersion32() && document.maxEntries() <= 1)
        return QStringLiteral("Viewing sprite #") + QString::number(sprite);
    // The label is narrow: the sprite and its picture, and only what is missing when the
    // picture stands in for the chosen one.
    QString text = QStringLiteral("Sprite #%1: ").arg(sprite) + document.entryName(sprite, entry);
    if (exact)
        return text;
    QStringList missing;
    // Old files name the wanted entry by its 1-based position. Version 32 files list the zoom
    // and/or depth that the shown picture lacks. For example, a wanted depth of 32 at the shown
    // zoom adds " (no 32bpp)".
    if (!document.isVersion32()) {
        missing.append(QStringLiteral("entry %1").arg(choice.index + 1));
    } else {
        const nfo::SpriteEntry *shown = document.entry(sprite, entry);
        if (!shown || shown->zoom != choice.zoom)
            missing.append(QString::fromLatin1(nfo::zoomName(choice.zoom)));
        if (!shown || shown->depth != choice.depth)
            missing.append(QStringLiteral("%1bpp").arg(choice.depth));
    }
    return text + QStringLiteral(" (no ") + missing.join(u' ') + u')';
}

} // namespace pictures
