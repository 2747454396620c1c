#pragma once

#include <functional>

#include "nfolines.h"
#include "spriteentry.h"

namespace nfo {

// The sprites of an NFO file, numbered as the encoder numbers them: by position among the
// pseudo, include and real entries. Comment lines, blank lines, the lines that carry a pseudo
// sprite's data on and "|" lines (further pictures of the real sprite before them) are no
// sprites. Every Info version is read: old-style real lines and version 32 lines alike.
struct SpriteList {
    QList<SpriteRow> rows;
    bool cancelled = false; // the reading was stopped half-way
    int infoVersion = 0;
    int pseudoCount = 0;       // pseudo sprites and includes
    int numberMismatches = 0;  // written sprite numbers that differ from the position
    LoadError failure;         // the last failure met; everything is read regardless
};

// Says how many of the lines were read; false stops the reading (the list is then cancelled).
using LineProgress = std::function<bool(qint64 done, qint64 total)>;
SpriteList readSprites(const LineStore &lines, const LineProgress &progress = {});

// How a real-sprite line is read: by the word after its sheet (a depth word makes it a version 32
// line; in a version 32 file so does any word that is no number), or in one form only.
enum class LineForm { ByWord, InVersion32File, Version32, OldStyle };

// Reads one real-sprite picture from a line, the sprite number or "|" mark already skipped:
// from is where the sheet path starts, prefixEnd where the blanks before it start. False when
// the line names no sheet; a line whose values end early still gives an entry, with
// *shortLine set. Any field that does not parse as its format requires marks the entry damaged
// (see Damage); the fields are still found as far as they go.
bool readEntry(QByteArrayView line, qsizetype from, qsizetype prefixEnd, SpriteEntry *entry,
               bool *shortLine, LineForm form = LineForm::ByWord);

// The line after one value of an entry was set: a version 32 line changes only that number's
// characters, right-aligned in its old field when it fits; an old-style line is rebuilt after
// its prefix from the path and the seven values, each after one space.
QByteArray rewriteLine(QByteArrayView line, const SpriteEntry &entry, int column,
                       const QByteArray &text);

} // namespace nfo
