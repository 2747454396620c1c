#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

#include <array>
#include <optional>

// The game's palettes and company colours, and drawing a picture the way the game draws it: an
// 8-bit picture by its indices alone (the sheet's own colours never reach the game), a 32-bit
// picture through its mask's indices.
namespace imaging {

// The four palettes the game and nmlc know for 8-bit graphics.
enum class GamePalette : quint8 { Dos, Windows, DosToyland, WindowsToyland };

using PaletteColours = std::array<QRgb, 256>;

// The palette's 256 opaque colours.
const PaletteColours &paletteColours(GamePalette palette);
// "DOS", "Windows", "DOS toyland", "Windows toyland".
QString paletteName(GamePalette palette);
// The game palette a sheet's colour table is, colour for colour over all 256 entries; none
// when it is not exactly one of them (a shorter table never is).
std::optional<GamePalette> knownPalette(const QList<QRgb> &colours);

// The company colours, numbered as the game numbers them (0 dark blue ... 15 white).
constexpr int CompanyColourCount = 16;
// The first colour's range (recoloured to the company's first colour) and the second's.
constexpr int FirstColourStart = 198; // 198-205
constexpr int SecondColourStart = 80; // 80-87
constexpr int CompanyRampLength = 8;

using CompanyRamp = std::array<uchar, CompanyRampLength>;
// The eight palette indices a company colour puts in place of a range, darkest first; colour
// numbers outside 0-15 give the first.
const CompanyRamp &companyRamp(int colour);
QString companyColourName(int colour);

struct CompanyColours {
    int first = 0;
    int second = 0;

    friend bool operator==(const CompanyColours &, const CompanyColours &) = default;
};

using IndexMap = std::array<uchar, 256>;
// Every index to itself but the two company ranges, which go to the colours' ramps.
IndexMap companyRemap(const CompanyColours &colours);

// An 8-bit picture (Format_Indexed8) drawn by index in the palette, index 0 transparent as in
// the game; remap (when given) maps indices first. Premultiplied ARGB; null for a picture
// that is not 8-bit.
QImage drawByIndex(const QImage &indexed, GamePalette palette, const IndexMap *remap = nullptr);

// The 32-bit drawing rule for one pixel with a mask: mask index 0 leaves the pixel as it is;
// any other index (remapped first, when remap is given) gives that palette colour scaled by the
// pixel's brightness (its brightest channel, 128 when it is black, 128 leaving the colour as it
// is), with the pixel's own alpha. pixel is non-premultiplied ARGB; so is the result.
QRgb maskedPixel(QRgb pixel, uchar maskIndex, GamePalette palette, const IndexMap *remap = nullptr);

// A 32-bit picture (premultiplied ARGB) drawn through its mask (Format_Indexed8 of the same
// size, placed at the picture's corner) with maskedPixel(). The picture unchanged when the
// mask is null or not 8-bit.
QImage drawMasked(const QImage &picture, const QImage &mask, GamePalette palette,
                  const IndexMap *remap = nullptr);

// The 8-bit sheet's indices under the rectangle, as a picture of the rectangle's size with 0
// where the rectangle leaves the sheet; null for a sheet that is not 8-bit or an empty
// rectangle.
QImage indicesUnder(const QImage &sheet, const QRect &rect);

} // namespace imaging
