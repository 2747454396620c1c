#pragma once

#include "document/nfodocument.h"
#include "imaging/gamepalette.h"
#include "imaging/sheetloader.h"

#include <QImage>
#include <QString>

#include <QPoint>
#include <QSize>
#include <functional>
#include <optional>

// One picture of a sprite as the viewer draws it: its rectangle in the sheet, its in-game
// offsets, and the part of the rectangle that the sheet holds, cut with the sheet's
// transparency. The sheet itself is kept (shared, not copied) so that a pixel under the mouse
// can be looked up.
struct SpritePicture {
    QPoint sheetPos; // XPOS, YPOS
    QSize size;      // XSIZE, YSIZE
    QPoint offset;   // XREL, YREL
    nfo::Zoom zoom = nfo::Zoom::Normal;
    QImage cut;       // premultiplied ARGB; null when the sheet holds none of the rectangle
    QPoint cutOffset; // where the cut lies within the rectangle
    QImage mask;      // drawn over the picture from the rectangle's top-left corner
    imaging::Sheet sheet;

    bool hasSize() const { return size.width() > 0 && size.height() > 0; }
};

// How pictures are coloured on view: in the sheet's own colours, or by index in a palette of
// the game's (the one the file declares, or DOS or Windows) as the game draws them, with the
// company colour ranges recoloured to two of the game's company colours or left as they are.
// The sheet's own colours until the window's View menu offers the choice (and makes the
// declared palette its default).
struct PaletteView {
    enum class Palette : quint8 { Sheet, Declared, Dos, Windows };
    Palette palette = Palette::Sheet;
    bool companyColours = false;
    imaging::CompanyColours colours;

    friend bool operator==(const PaletteView &, const PaletteView &) = default;
};

namespace pictures {

// The picture's values as the document holds them; nothing is cut yet.
SpritePicture readPicture(const nfo::NfoDocument &document, int sprite, int entry);

// Cuts the picture's rectangle from its sheet.
void cutPicture(SpritePicture &picture, const imaging::Sheet &sheet);

// The entry of a sprite with the given zoom level and depth that is not a mask; -1 for none.
int entryLike(const nfo::NfoDocument &document, int sprite, nfo::Zoom zoom, int depth);

// The mask line after a 32bpp picture, cut from its sheet and placed over the picture's
// rectangle of the given size; null without a mask or its sheet. sheetOf gives a sheet by
// index, nullptr when it is not at hand.
QImage maskPicture(const nfo::NfoDocument &document, int sprite, int entry, QSize size,
                   const std::function<const imaging::Sheet *(int)> &sheetOf);

// The game palette the view draws a sheet's pictures in; none for the sheet's own colours.
// declared is the file's (see SpriteFormat::declaredPalette): without one, a sheet whose
// palette is one of the game's is drawn in it, any other in DOS.
std::optional<imaging::GamePalette> viewPalette(const PaletteView &view,
                                                std::optional<imaging::GamePalette> declared,
                                                const imaging::Sheet &sheet);

// The mask line's palette indices under the picture's rectangle of the given size; null
// without a mask, its sheet, or when that sheet is not 8-bit.
QImage maskIndices(const nfo::NfoDocument &document, int sprite, int entry, QSize size,
                   const std::function<const imaging::Sheet *(int)> &sheetOf);

// Draws the cut picture as the game does in the palette: from an 8-bit sheet by index, from a
// 32-bit one through its mask's indices (maskIndices; may be null), company colours recoloured
// when the view asks for them.
void drawInGamePalette(SpritePicture &picture, imaging::GamePalette palette,
                       const PaletteView &view, const QImage &maskIndices);

// "Viewing sprite #1", and in files with several pictures a sprite which one is on view and,
// when it is not exactly the chosen one, what the sprite lacks.
QString viewingText(const nfo::NfoDocument &document, int sprite, int entry, bool exact,
                    const nfo::EntryChoice &choice);

} // namespace pictures
