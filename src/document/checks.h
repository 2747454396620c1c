#pragma once

#include <QList>
#include <QMargins>
#include <QSize>
#include <QString>

#include "imaging/gamepalette.h"

#include <atomic>
#include <optional>

namespace imaging {
struct Sheet;
struct SheetRead;
} // namespace imaging

namespace nfo {
class NfoDocument;
}

// Problems of an NFO file that the encoder would stumble over, found before it runs.
//
// Two halves. The document checks need only the lines and run at once on the window's thread:
// checkDocument() for the whole file when it opens, checkSprite() for the one sprite an edit
// changed. The sheet checks need the sheets: take a snapshot with sheetPictures() on the
// window's thread, hand it to checkSheets() on any other (it reads each sheet once and keeps
// none), or check against a sheet the window holds already with checkPictures().
namespace checks {

enum class Severity : quint8 { Error, Warning, Note };

// "error", "warning", "note": as compilers write them.
QString severityName(Severity severity);

// Each kind has a code that stays as it is (see kindCode()): scripts and editors go by it.
enum class Kind : quint8 {
    Damaged,        // a line not understood
    OutsideSheet,   // a rectangle that leaves its sheet
    SheetUnread,    // a sheet that is missing or cannot be read
    BadSize,        // a zero or negative width or height
    Numbering,      // written sprite numbers that disagree with their positions
    ZoomSize,       // a picture whose size does not fit its zoom level
    CropMargins,    // transparent margins that crop to content would remove
    WhitePixels,    // pure white pixels (palette index 255) inside an 8bpp rectangle
    SheetCase,      // a sheet or include found only by ignoring letter case
    IncludeMissing, // a "**" include the encoder will not find
    DepthSheet,     // 8bpp from an RGBA sheet, 32bpp from a palette one
    WordCase,       // a depth or zoom word the encoder knows only in lower case
    PseudoData,     // pseudo sprite bytes the encoder cannot read
    PseudoLength,   // a pseudo sprite's declared length against its bytes
    Header,         // the header lines the encoder needs, and its Info version
    OffsetRange,    // an offset or size beyond what the encoder stores
    OffsetFar,      // offsets that put the whole sprite far off its tile
    SameZoomSize,   // a "|" picture of the sprite's own zoom and depth with another size
    Palette         // an 8-bit sheet's palette the game or nmlc does not take as it is
};

// The kind's code: "rect-outside-sheet", "white-pixels", ...
QString kindCode(Kind kind);

struct Problem {
    Severity severity = Severity::Error;
    Kind kind = Kind::Damaged;
    int sprite = -1;   // numbered by position, as the encoder numbers sprites
    int entry = 0;     // the picture: 0 for the sprite's own line, 1... for its "|" lines
    int line = 0;      // counted from 1
    QString text;
    // OutsideSheet: how far the rectangle reaches past each edge of the sheet.
    QMargins outside;
    // SheetUnread: the sheet's file, as opened.
    QString sheetFile;

    friend bool operator==(const Problem &, const Problem &) = default;
};

// By line, then picture, then severity: the order a reader of the file meets them.
void sortProblems(QList<Problem> &problems);

// --- Checks of the lines alone ------------------------------------------------------------

// Lines not understood, zero or negative sizes, pictures that do not fit their zoom level, and
// written numbers that disagree with their positions.
QList<Problem> checkDocument(const nfo::NfoDocument &document);
// The same for one sprite, numbering aside (no value edit changes a number).
QList<Problem> checkSprite(const nfo::NfoDocument &document, int sprite);

// --- Checks against the sheets ------------------------------------------------------------

// What a sheet check needs of one picture, copied out of the document.
struct Picture {
    int sprite = -1;
    int entry = 0;
    int line = 0; // counted from 1
    qint32 x = 0;
    qint32 y = 0;
    qint32 width = 0;
    qint32 height = 0;
    bool noCrop = false; // a picture crop to content leaves alone (masks, "nocrop")
    quint8 depth = 8;    // 32 for a 32bpp picture; masks are 8
};

// The pictures drawn from one sheet file.
struct SheetPictures {
    QString file;    // as opened
    QString listed;  // as the lines write it, for messages
    QList<Picture> pictures;
    // The palette the game draws them in; none when the images decide (see
    // SpriteFormat::declaredPalette).
    std::optional<imaging::GamePalette> palette = imaging::GamePalette::Dos;
};

// The real sprites' pictures grouped by the file they are drawn from, each file once, in the
// order the file first names them. Without sprites: every sprite of the document.
QList<SheetPictures> sheetPictures(const nfo::NfoDocument &document);
QList<SheetPictures> sheetPictures(const nfo::NfoDocument &document, const QList<int> &sprites);
// The pictures drawn from one file (as opened), to check again when it changed on disk.
SheetPictures sheetPicturesOf(const nfo::NfoDocument &document, const QString &file);

enum class SheetDetail : quint8 {
    Size,   // headers only: bounds and depth checks, no white pixels, no crop notes
    Faults, // 8bpp sheets decoded for white pixels as well; no crop notes
    Pixels  // every sheet decoded: crop notes too
};

// Reads each sheet once, checks its pictures and lets it go. Touches no QObject, so it may run
// on any thread; stop, when given and set, ends it early with what was found so far.
QList<Problem> checkSheets(const QList<SheetPictures> &sheets, SheetDetail detail,
                           const std::atomic_bool *stop = nullptr);
// checkSheets(sheetPictures(document), detail) on the thread that holds the document, without a
// copy of every picture first: for the command line, where a file may hold millions.
QList<Problem> checkDocumentSheets(const nfo::NfoDocument &document, SheetDetail detail);
// Checks the pictures of one sheet against what was read of it: a failed read is one error at
// the first picture. Crop notes (unless crop is false) and white pixels need the pixels
// (read.sheet).
QList<Problem> checkPictures(const SheetPictures &pictures, const imaging::SheetRead &read,
                             bool crop = true);
// The same against a sheet the window holds already (after an edit of one sprite).
QList<Problem> checkPictures(const SheetPictures &pictures, const imaging::Sheet &held);

// How far the rectangle reaches past each edge of a sheet of that size (0 where it does not),
// and the words for it: "4 px at the bottom", "2 px at the left and 3 px at the top".
QMargins overhang(qint64 x, qint64 y, qint64 width, qint64 height, const QSize &sheet);
QString overhangText(const QMargins &outside);

} // namespace checks
