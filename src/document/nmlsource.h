#pragma once

#include "nmlreader.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <utility>
#include <vector>

// An NML file behind an NfoDocument. The document shows NML sprites through the same rows
// and pictures as an NFO file: the model is written out as the version 32 lines nmlc would
// write for its real sprites (one line per picture, numbered by the model), and those lines
// are what the table, the viewer and the checks read. Edits never touch those lines: they
// change the source's digits and the lines are made again from the source.
namespace nfo {

struct NmlSource {
    // A picture of the document and the picture of the model it shows; mask: the mask line
    // that follows a 32bpp picture with a mask file (its corner is the picture's).
    struct EntryRef {
        int picture = 0;
        bool mask = false;
    };

    QByteArray bytes;              // the source as it will be saved
    nml::NmlModel model;           // what readNml made of bytes
    QString sheetFolder;           // where whole-image entries' sheets are measured
    // Every sprite's document pictures, one list for the file: refs[refStarts[s]] is sprite
    // s's first (a list per sprite would be a heap block per sprite).
    QList<EntryRef> refs;
    QList<qint32> refStarts;       // per sprite, and one past the last
    QList<qint32> lineStarts;      // where each line of bytes starts
    // The number each sprite of the model is written with, when it is not its position (the
    // sprites of one file of a set carry the set's numbers).
    QList<int> numbers;

    // The text of a line (counted from 1), blanks around it left out.
    QByteArray lineText(int line) const;

    // Reads bytes and makes the lines anew.
    void read(const QByteArray &source);
    // The model as version 32 NFO lines, one sprite per model sprite, in order.
    QByteArray nfoText() const;
    // The line nfoText() writes for a document picture, without its end.
    QByteArray entryLine(int sprite, int entry) const;
    const EntryRef *ref(int sprite, int entry) const;

    // Takes bytes that differ from these only inside one number literal, its length kept (an
    // arrow press), without reading the source again: every value written as that literal
    // takes the new number, and pictures gets each (sprite, picture) changed. False, with
    // nothing changed, when the bytes differ otherwise or a value is computed from the
    // literal: then they must be read.
    bool changeLiteral(const QByteArray &newBytes, QList<std::pair<int, int>> *pictures);

private:
    // One value written as a literal, by the literal's offset.
    struct LiteralUse {
        qint32 offset = 0;
        int sprite = 0;
        qint32 picture = 0;
        int value = 0;
    };
    void appendPictureLines(QByteArray &out, int sprite, int picture, bool first) const;
    void indexLiterals() const;

    // Made at the first literal change after a read, and kept while only digits change.
    mutable std::vector<LiteralUse> m_uses;        // sorted by offset
    mutable std::vector<qint32> m_madeFrom;        // literals computed values are made from
    mutable bool m_indexed = false;
};

// Where two texts of one length first and last differ (*first > *last when they do not),
// compared a block at a time. A press asks it of the same two texts of megabytes in more than
// one place: the last answer is kept (with the texts, so that their bytes stay as they are).
void differingSpan(const QByteArray &a, const QByteArray &b, qsizetype *first, qsizetype *last);

// Whether the path names an NML source (.nml, or .pnml whose '#' lines stay unexpanded).
bool isNmlPath(const QString &path);

// The model value a document column edits; -1 for a column that holds none.
int nmlValueIndex(int column);

// What the status bar says of a sprite's place in the source: "Line 20: tmpl_pair(32, 16);
// template tmpl_pair, line 12: [x + 16, y, 8, 4, -4, -2]".
QString nmlLineText(const NmlSource &source, int sprite, int entry);
// The line to go to for a sprite: the use of its template, or its entry. 0 for none.
int nmlSourceLine(const NmlSource &source, int sprite, int entry);
// Where the picture's values are written, each distinct origin once, "; " between them.
QString nmlPictureOrigin(const NmlSource &source, int sprite, int entry);

} // namespace nfo
