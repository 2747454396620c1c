/*
 * Finds the problems the encoder would meet in a sprite document and reports each as a Problem
 * with a severity, a kind, a sprite, a picture and a line. checkDocument walks every row: pseudo
 * rows go through the byte reader and real rows through size, word-case, offset and zoom checks.
 * When the format owns its numbers, numbering, header and path checks follow. Pixel checks are
 * separate: sheetPictures groups pictures by sheet file, and checkPictures, checkSheets or
 * checkDocumentSheets read each sheet and test bounds, depth, white pixels, crop margins and
 * palettes. checkDocument, checkDocumentSheets and checkSheets end by sorting with sortProblems.
 */
#include "checks.h"

#include "nfodocument.h"
#include "numbers.h"
#include "sheetpath.h"
#include "palettechecks.h"
#include "spriteformat.h"

#include "files/localpath.h"

#include "imaging/sheetread.h"
#include "imaging/spritealign.h"

#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <climits>
#include <cstring>
#include <tuple>
#include <vector>

namespace checks {

// Error is handled after the switch, so a value that matches no enumerator also reads as "error".
QString severityName(Severity severity)
{
    switch (severity) {
    case Severity::Warning:
        return QStringLiteral("warning");
    case Severity::Note:
        return QStringLiteral("note");
    case Severity::Error:
        break;
    }
    return QStringLiteral("error");
}

// One code for each kind; a value that matches no case falls through to "unknown".
QString kindCode(Kind kind)
{
    switch (kind) {
    case Kind::Damaged:
        return QStringLiteral("line-not-understood");
    case Kind::OutsideSheet:
        return QStringLiteral("rect-outside-sheet");
    case Kind::SheetUnread:
        return QStringLiteral("sheet-unreadable");
    case Kind::BadSize:
        return QStringLiteral("bad-size");
    case Kind::Numbering:
        return QStringLiteral("sprite-number");
    case Kind::ZoomSize:
        return QStringLiteral("zoom-size");
    case Kind::CropMargins:
        return QStringLiteral("crop-margins");
    case Kind::WhitePixels:
        return QStringLiteral("white-pixels");
    case Kind::SheetCase:
        return QStringLiteral("path-case");
    case Kind::IncludeMissing:
        return QStringLiteral("include-missing");
    case Kind::DepthSheet:
        return QStringLiteral("depth-sheet");
    case Kind::WordCase:
        return QStringLiteral("word-case");
    case Kind::PseudoData:
        return QStringLiteral("pseudo-data");
    case Kind::PseudoLength:
        return QStringLiteral("pseudo-length");
    case Kind::Header:
        return QStringLiteral("header");
    case Kind::OffsetRange:
        return QStringLiteral("value-range");
    case Kind::OffsetFar:
        return QStringLiteral("offset-far");
    case Kind::SameZoomSize:
        return QStringLiteral("same-zoom-size");
    case Kind::Palette:
        return QStringLiteral("palette");
    }
    return QStringLiteral("unknown");
}

// Orders by line, then by picture, then by the severity enumerator. The sprite is not part of the
// key. The sort is stable, so problems equal in all three keys keep the order in which the checks
// appended them.
void sortProblems(QList<Problem> &problems)
{
    std::stable_sort(problems.begin(), problems.end(), [](const Problem &a, const Problem &b) {
        return std::tie(a.line, a.entry, a.severity) < std::tie(b.line, b.entry, b.severity);
    });
}

namespace {

using nfo::NfoDocument;
using nfo::SpriteEntry;
using nfo::SpriteRow;

// Empty text is not hex. OR-ing 0x20 folds A-F onto a-f, so both cases pass: 'C' (0x43) becomes
// 'c' (0x63).
bool isHex(QByteArrayView text)
{
    if (text.isEmpty())
        return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
    });
}

// Why the editor does not understand a picture's line, as the reader marked it; empty when it
// does.
QString damageOf(const NfoDocument &document, int sprite, int entry)
{
    const QString detail = document.damageDetail(sprite, entry);
    return detail.isEmpty() ? QString() : QStringLiteral("line not understood: ") + detail;
}

// A value of a picture as NfoDocument::entryValue reads it (a mask takes its size from the
// picture before it), without copying the cell.
qint32 valueOf(const NfoDocument &document, const SpriteRow &row, int index, int column)
{
    // A mask without a field of its own borrows that value from the picture before it; a mask at
    // index 0 keeps reading its own field.
    const SpriteEntry *entry = &row.entries[index];
    if (entry->mask && !entry->hasField(column) && index > 0)
        entry = &row.entries[index - 1];
    return numbers::clampToInt32(
        numbers::leadingInteger(entry->field(document.lineView(entry->line), column)));
}

// Masks always count as no-crop. Lines without the depth word test bit 0x40 of a hex compression
// byte. Lines with it look for the word "nocrop", in any letter case, among the flags.
bool isNoCrop(const NfoDocument &document, const SpriteEntry &entry)
{
    if (entry.mask)
        return true;
    if (!entry.inPlace) {
        // The compression byte of older lines carries the encoder's "do not crop" bit.
        const QByteArrayView comp = entry.field(document.lineView(entry.line), nfo::ColComp);
        // A byte "C1" is 0xC1, whose 0x40 bit is set, so the picture is not cropped; "09" does not
        // have that bit. Text that is not hex never counts.
        return isHex(comp) && (comp.toByteArray().toInt(nullptr, 16) & 0x40);
    }
    const QByteArrayView flags = entry.field(document.lineView(entry.line), nfo::ColFlags);
    // Words end at a single space or tab. Two blanks in a row give an empty word, which matches
    // nothing, and start = end + 1 steps over the separator.
    for (qsizetype start = 0; start < flags.size();) {
        qsizetype end = start;
        while (end < flags.size() && flags[end] != ' ' && flags[end] != '\t')
            ++end;
        if (flags.sliced(start, end - start).compare("nocrop", Qt::CaseInsensitive) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

Problem problemAt(Severity severity, Kind kind, int sprite, int entry, int line, QString text)
{
    Problem problem;
    problem.severity = severity;
    problem.kind = kind;
    problem.sprite = sprite;
    problem.entry = entry;
    problem.line = line;
    problem.text = std::move(text);
    return problem;
}

QString sizeText(qint64 width, qint64 height)
{
    return QStringLiteral("%1x%2").arg(width).arg(height);
}

// The sides with a count, in reading order: "2 px at the left and 3 px at the top".
QString sidesText(const QMargins &sides)
{
    QStringList parts;
    const auto add = [&parts](int pixels, const char *side) {
        if (pixels > 0)
            parts.append(QStringLiteral("%1 px at the %2").arg(pixels).arg(QLatin1String(side)));
    };
    add(sides.left(), "left");
    add(sides.top(), "top");
    add(sides.right(), "right");
    add(sides.bottom(), "bottom");
    // With no side counted the result is empty, and with one side it is that part alone. Left 2,
    // top 3 and bottom 1 give "2 px at the left, 3 px at the top and 1 px at the bottom".
    if (parts.size() <= 1)
        return parts.value(0);
    const QString last = parts.takeLast();
    return parts.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

// The zoom check compares a picture with the normal one of its depth, else any normal one.
int normalPicture(const SpriteRow &row, int depth)
{
    // Keeps the first usable normal picture as a fallback while it looks for one of the same
    // depth. Gives -1 when the row has no undamaged normal picture that is not a mask.
    int found = -1;
    for (int i = 0; i < row.entries.size(); ++i) {
        const SpriteEntry &e = row.entries[i];
        if (e.mask || e.zoom != nfo::Zoom::Normal || e.isDamaged())
            continue;
        if (e.depth == depth)
            return i;
        if (found < 0)
            found = i;
    }
    return found;
}

// The encoder knows its depth and zoom words in lower case only.
void checkWords(const NfoDocument &document, int sprite, int i, int line, QList<Problem> &out)
{
    // Only lines with depth and zoom words, and only where the format owns its numbers. At most
    // one problem per picture: it returns after the first word found in the wrong case.
    const SpriteEntry &entry = document.row(sprite)->entries[i];
    if (!entry.inPlace || !document.format().ownsNumbers())
        return;
    const QByteArrayView text = document.lineView(entry.line);
    for (const int column : {nfo::ColDepth, nfo::ColZoom}) {
        if (!entry.hasField(column))
            continue;
        const QByteArrayView word = entry.field(text, column);
        const QByteArray lower = word.toByteArray().toLower();
        // A word is compared with its lower-case copy, so digits pass and a word "Abc" is reported
        // with "abc".
        if (word == QByteArrayView(lower))
            continue;
        out.append(problemAt(Severity::Error, Kind::WordCase, sprite, i, line,
                             QStringLiteral("the encoder refuses \"%1\": it knows only \"%2\"")
                                 .arg(QString::fromLatin1(word), QString::fromLatin1(lower))));
        return;
    }
}

// The encoder stores offsets in 16 bits and refuses any beyond; a sprite drawn wholly far from
// its tile is a slip as a rule (a sign or a digit too many).
void checkOffsets(const NfoDocument &document, const SpriteRow &row, int sprite, int i, int line,
                  qint32 width, qint32 height, QList<Problem> &out)
{
    const SpriteEntry &entry = row.entries[i];
    // Offsets are read clamped to 32 bits and then tested against the 16-bit range, so a huge
    // written value still falls outside it.
    const qint32 xrel = valueOf(document, row, i, nfo::ColXRel);
    const qint32 yrel = valueOf(document, row, i, nfo::ColYRel);
    const auto beyond = [](qint64 value) { return value < -32768 || value > 32767; };
    if (beyond(xrel) || beyond(yrel)) {
        out.append(problemAt(Severity::Error, Kind::OffsetRange, sprite, i, line,
                             QStringLiteral("offsets %1,%2: the encoder takes offsets from -32768 "
                                            "to 32767 only")
                                 .arg(xrel)
                                 .arg(yrel)));
        return;
    }
    // Lines in the older form (not inPlace) are held to a height of 255 and a width of 65535. A
    // size beyond either ends the offset checks for that picture.
    if (!entry.inPlace && (height > 255 || width > 65535)) {
        out.append(problemAt(Severity::Error, Kind::OffsetRange, sprite, i, line,
                             QStringLiteral("size %1: lines of this form hold a height up to 255 "
                                            "and a width up to 65535")
                                 .arg(sizeText(width, height))));
        return;
    }
    // In normal-zoom pixels, how far the nearest pixel lies from the tile's origin.
    constexpr qint64 Far = 512;
    // Converts offsets to normal-zoom pixels; older lines count as normal zoom. If zoomEighths
    // gave 32, the scale would be 0.25, and an xrel of -4000 would become -1000.
    const double scale = 8.0 / nfo::zoomEighths(entry.inPlace ? entry.zoom : nfo::Zoom::Normal);
    // The far edges are summed in 64 bits, so xrel plus width cannot overflow before scaling.
    const double left = xrel * scale, right = (qint64(xrel) + width) * scale;
    const double top = yrel * scale, bottom = (qint64(yrel) + height) * scale;
    // Silent when the box comes within 512 px of the origin on both axes. xrel 600 with width 10
    // gives left 600 > 512, so a warning follows even when yrel is 0.
    if (right >= -Far && left <= Far && bottom >= -Far && top <= Far)
        return;
    out.append(problemAt(Severity::Warning, Kind::OffsetFar, sprite, i, line,
                         QStringLiteral("offsets %1,%2 put every pixel more than %3 px from its "
                                        "tile")
                             .arg(xrel)
                             .arg(yrel)
                             .arg(Far)));
}

// Checks each picture of a real row in order: damage, then size, then words and offsets, then the
// same-zoom rule against picture 0, then the zoom-size rule. Damage, a bad size or a same-zoom
// mismatch ends the checks of that picture. A missing row or one that is not real gives nothing.
void checkRow(const NfoDocument &document, int sprite, QList<Problem> &out)
{
    const SpriteRow *row = document.row(sprite);
    if (!row || row->kind != SpriteRow::Kind::Real)
        return;
    for (int i = 0; i < row->entries.size(); ++i) {
        const SpriteEntry &entry = row->entries[i];
        const int line = document.sourceLine(sprite, i);
        if (const QString damage = damageOf(document, sprite, i); !damage.isEmpty()) {
            out.append(problemAt(Severity::Error, Kind::Damaged, sprite, i, line, damage));
            continue;
        }
        if (entry.mask)
            continue; // its size is its picture's, checked there
        const qint32 width = valueOf(document, *row, i, nfo::ColXSize);
        const qint32 height = valueOf(document, *row, i, nfo::ColYSize);
        // One error names the failing sides: 0 x 5 gives "size 0x5: width must be at least 1".
        if (width <= 0 || height <= 0) {
            const QString which = width <= 0 && height <= 0 ? QStringLiteral("width and height")
                                  : width <= 0              ? QStringLiteral("width")
                                                            : QStringLiteral("height");
            out.append(problemAt(Severity::Error, Kind::BadSize, sprite, i, line,
                                 QStringLiteral("size %1: %2 must be at least 1")
                                     .arg(sizeText(width, height), which)));
            continue;
        }
        checkWords(document, sprite, i, line, out);
        checkOffsets(document, *row, sprite, i, line, width, height, out);
        // Only in Info version 32 and only for pictures after the first that carry the depth word.
        // A picture with the zoom and depth of picture 0 must also have its size.
        if (i > 0 && entry.inPlace && document.isVersion32()) {
            // The encoder writes both; the game shows one of them at that zoom level.
            const SpriteEntry &own = row->entries[0];
            const qint32 ownWidth = valueOf(document, *row, 0, nfo::ColXSize);
            const qint32 ownHeight = valueOf(document, *row, 0, nfo::ColYSize);
            if (!own.isDamaged() && own.inPlace && !own.mask && own.zoom == entry.zoom &&
                own.depth == entry.depth && (ownWidth != width || ownHeight != height)) {
                out.append(problemAt(Severity::Error, Kind::SameZoomSize, sprite, i, line,
                                     QStringLiteral("%1 picture %2 has the zoom level and depth of "
                                                    "the sprite's own picture, which is %3")
                                         .arg(document.entryName(sprite, i), sizeText(width, height),
                                              sizeText(ownWidth, ownHeight))));
                continue;
            }
        }
        // The zoom-size rule also needs version 32 and a zoom other than normal.
        if (!document.isVersion32() || entry.zoom == nfo::Zoom::Normal)
            continue;
        const int normal = normalPicture(*row, entry.depth);
        if (normal < 0)
            continue;
        const qint64 normalWidth = valueOf(document, *row, normal, nfo::ColXSize);
        const qint64 normalHeight = valueOf(document, *row, normal, nfo::ColYSize);
        // A normal picture without a positive size gets its own BadSize error in this same loop,
        // so nothing is compared against it.
        if (normalWidth <= 0 || normalHeight <= 0)
            continue;
        // In normal-zoom pixels the picture should cover what the normal one covers.
        const int eighths = nfo::zoomEighths(entry.zoom);
        // A side is off when, scaled back to normal zoom, it misses the normal size by more than a
        // quarter. With eighths 4 and a normal width of 64, width 32 scales to 64 and passes.
        // Width 20 scales to 40, which misses by 24 > 16.
        const auto off = [eighths](qint64 size, qint64 normalSize) {
            return qAbs(double(size) * 8 / eighths - double(normalSize)) > 0.25 * double(normalSize);
        };
        if (!off(width, normalWidth) && !off(height, normalHeight))
            continue;
        const auto expected = [eighths](qint64 normalSize) {
            // The normal size scaled to this zoom, rounded, and at least 1: 64 at eighths 4 gives
            // 32.
            return qMax<qint64>(1, qRound64(double(normalSize) * eighths / 8));
        };
        // Two patterns are made on purpose: a 1x1 stand-in for the normal picture beside the
        // real art at another zoom, and a box padded a little past its scaled size.
        const bool standIn = normalWidth <= 1 && normalHeight <= 1;
        const auto padded = [&](qint64 size, qint64 normalSize) {
            return size >= expected(normalSize) && size < 2 * expected(normalSize);
        };
        // A Note rather than a Warning when the normal picture is at most 1x1, or when both sides
        // are at least the expected size and under twice it. An expected 32 accepts 32 to 63.
        const bool deliberate = standIn || (padded(width, normalWidth) && padded(height, normalHeight));
        out.append(problemAt(
            deliberate ? Severity::Note : Severity::Warning, Kind::ZoomSize, sprite, i, line,
            QStringLiteral("%1 picture %2 does not fit its zoom level: about %3 expected from the "
                           "normal picture's %4%5")
                .arg(document.entryName(sprite, i), sizeText(width, height),
                     sizeText(expected(normalWidth), expected(normalHeight)),
                     sizeText(normalWidth, normalHeight),
                     standIn ? QStringLiteral(" (a stand-in, it seems)")
                     : deliberate ? QStringLiteral(" (padded, it seems)")
                                  : QString())));
    }
}

// Joins consecutive written numbers that differ from their positions by the same amount into one
// warning. Rows without a written number are skipped and do not break a run. Sprites 5, 6 and 7
// written as 6, 7 and 8 give one warning: "written numbers 6 to 8 are each 1 more".
void checkNumbering(const NfoDocument &document, QList<Problem> &out)
{
    struct Run {
        int first = -1;
        int last = -1;
        qint64 offset = 0;
    } run;
    // Reports the open run at its first sprite's line (row.line + 1) and resets it; with no run
    // open it does nothing.
    const auto flush = [&] {
        if (run.first < 0)
            return;
        const SpriteRow &row = document.rows()[run.first];
        const qint64 firstNumber = run.first + run.offset;
        const QString amount = run.offset > 0 ? QStringLiteral("%1 more").arg(run.offset)
                                              : QStringLiteral("%1 less").arg(-run.offset);
        const QString text =
            run.first == run.last
                ? QStringLiteral("written number %1 is %2 than its position (sprite %3)")
                      .arg(firstNumber)
                      .arg(amount)
                      .arg(run.first)
                : QStringLiteral("written numbers %1 to %2 are each %3 than their positions "
                                 "(sprites %4 to %5)")
                      .arg(firstNumber)
                      .arg(run.last + run.offset)
                      .arg(amount)
                      .arg(run.first)
                      .arg(run.last);
        out.append(problemAt(Severity::Warning, Kind::Numbering, run.first, 0, row.line + 1, text));
        run = {};
    };
    const QList<SpriteRow> &rows = document.rows();
    for (int sprite = 0; sprite < rows.size(); ++sprite) {
        const SpriteRow &row = rows[sprite];
        if (row.numberLength <= 0)
            continue; // no number written: nothing to disagree
        const QByteArrayView written =
            QByteArrayView(document.lineView(row.line)).sliced(row.numberStart, row.numberLength);
        // The written number minus the position. A number equal to its position gives 0, which
        // closes any open run without opening one.
        const qint64 offset = numbers::leadingInteger(written) - sprite;
        if (run.first >= 0 && offset == run.offset) {
            run.last = sprite;
            continue;
        }
        // A new difference closes the old run before a run is opened with the new one.
        flush();
        if (offset != 0)
            run = {sprite, sprite, offset};
    }
    flush();
}

// --- The encoder's header ---------------------------------------------------------------
//
// The encoder wants "// " to start the first line and "// (Info version N)" the second (else it
// reads the file as version 1 from the first line again); from version 3 on it skips the third
// line unread, as the format line.

bool isQuietLine(QByteArrayView line)
{
    // Blank after trimming, or starting with '#', ';' or "//".
    const QByteArrayView text = line.trimmed();
    return text.isEmpty() || text.startsWith('#') || text.startsWith(';') || text.startsWith("//");
}

// Stops at the first fault in the first two lines, since the later tests need the version. The
// third-line, depth-word and version-range tests can each add one more problem.
void checkHeader(const NfoDocument &document, QList<Problem> &out)
{
    const auto header = [&out](int line, QString text, Severity severity = Severity::Error) {
        out.append(problemAt(severity, Kind::Header, -1, 0, line, std::move(text)));
    };
    if (!document.lineView(0).startsWith("// ")) {
        header(1, QStringLiteral("the encoder refuses a file whose first line does not start "
                                 "with \"// \" (its header)"));
        return;
    }
    static constexpr QByteArrayView marker = "// (Info version ";
    const QByteArrayView second = document.lineView(1);
    if (!second.startsWith(marker)) {
        header(2, QStringLiteral("the second line is no \"// (Info version N)\": the encoder "
                                 "reads the file as version 1"));
        return;
    }
    // The number right after the marker: "// (Info version 7)" gives 7.
    const qint64 version = numbers::leadingInteger(second.sliced(marker.size()));
    // From version 3 on, a third line that is neither blank nor a comment is flagged.
    if (version > 2 && document.lineCount() > 2 && !isQuietLine(document.lineView(2)))
        header(3, QStringLiteral("the encoder skips the third line unread, as the format line "
                                 "of the header: put a comment line before it"));
    // Below version 32, the first undamaged real row whose first picture has the depth word is
    // reported. The function then returns, so the version-range warning is skipped.
    if (version < 32) {
        for (const SpriteRow &row : document.rows()) {
            if (row.kind != SpriteRow::Kind::Real || row.entries.isEmpty() || row.isDamaged() ||
                !row.entries[0].inPlace)
                continue;
            header(2, QStringLiteral("Info version %1, but line %2 has a depth word: lines of "
                                     "that form need Info version 32")
                          .arg(version)
                          .arg(row.line + 1));
            return;
        }
    }
    // Zero, negatives, 8 to 31 and anything above 32 draw a warning: version 12 warns, 7 and 32 do
    // not.
    if (version <= 0 || (version > 7 && version != 32))
        header(2, QStringLiteral("Info version %1 is none the encoder writes (1 to 7 and 32)")
                      .arg(version),
               Severity::Warning);
}

// --- Pseudo sprites ---------------------------------------------------------------------

struct PseudoBytes {
    qint64 count = 0;
    QString fault; // empty when the encoder reads them all
};

// Counts the bytes of a pseudo sprite's data as the encoder reads them: hex bytes of one or two
// digits, quoted strings (from Info version 5; with escapes from version 7), unquoted escapes
// (from version 7) and comments to the end of their line.
PseudoBytes readPseudoBytes(QByteArrayView data, int version)
{
    PseudoBytes bytes;
    const auto hexDigit = [](char c) {
        return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
    };
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n'; };
    const qsizetype size = data.size();
    qsizetype i = 0;
    // Each pass takes one token. The first token that cannot be read ends the scan with a fault,
    // and the count holds the bytes read before it.
    while (i < size) {
        const char c = data[i];
        if (blank(c)) {
            ++i;
        } else if (c == '/' || c == '#' || c == ';') {
            while (i < size && data[i] != '\n')
                ++i;
        } else if (c == '"' && version > 4) {
            ++i;
            for (;;) {
                if (i >= size) {
                    bytes.fault = QStringLiteral("a quoted string is not closed");
                    return bytes;
                }
                // Each character inside the quotes counts one byte. An escape also counts one,
                // after its letter or up to two hex digits have been skipped.
                const char d = data[i++];
                if (d == '"')
                    break;
                if (d == '\\' && version > 6) {
                    const char e = i < size ? data[i] : '\0';
                    if (e == 'n' || e == '"' || e == '\\') {
                        ++i;
                    } else if (e == 'U') {
                        ++i;
                        qsizetype digits = 0;
                        // Up to four hex digits may follow \U; none at all is a fault.
                        while (digits < 4 && i < size && hexDigit(data[i]))
                            ++i, ++digits;
                        if (digits == 0) {
                            bytes.fault = QStringLiteral("an escape in a quoted string is no "
                                                         "\\n, \\\", \\\\, \\U and hex, or two hex digits");
                            return bytes;
                        }
                        bytes.count += 2; // one to three bytes as UTF-8; the count is a guess
                        continue;
                    } else if (i < size && hexDigit(e)) {
                        ++i;
                        if (i < size && hexDigit(data[i]))
                            ++i;
                    } else {
                        bytes.fault = QStringLiteral("an escape in a quoted string is no \\n, "
                                                     "\\\", \\\\, \\U and hex, or two hex digits");
                        return bytes;
                    }
                }
                ++bytes.count;
            }
        } else if (c == '\\' && version > 6) {
            ++i;
            const char kind = i < size ? data[i] : '\0';
            qsizetype end = i;
            while (end < size && !blank(data[end]))
                ++end;
            if (end == i) {
                bytes.fault = QStringLiteral("a \"\\\" stands alone");
                return bytes;
            }
            // \b, \w and \d take a value after them; other escapes are names of one byte.
            const bool valued = kind == 'b' || kind == 'w' || kind == 'd';
            // A valued escape is a fault only when its token is the bare letter (or \b*) and the
            // data ends right after it.
            if (valued && end == i + 1 + (kind == 'b' && i + 1 < size && data[i + 1] == '*') &&
                !(end < size)) {
                bytes.fault = QStringLiteral("the escape \\%1 has no value").arg(QLatin1Char(kind));
                return bytes;
            }
            bytes.count += kind == 'w' ? 2 : kind == 'd' ? 4 : 1;
            i = end;
        } else if (hexDigit(c)) {
            ++i;
            if (i < size && hexDigit(data[i]))
                ++i;
            ++bytes.count;
        } else {
            // The fault quotes up to 12 characters from the bad one, cut at the first line end.
            const QString shown = QString::fromLatin1(data.sliced(i, qMin<qsizetype>(12, size - i)).toByteArray())
                                      .section(u'\n', 0, 0);
            bytes.fault = QStringLiteral("\"%1\" is no hex byte").arg(shown);
            return bytes;
        }
    }
    return bytes;
}

// Gathers the data after the declared size on the row's own line, then every line that is not
// blank or a comment before the next row, joined by newlines. It reads the result with the
// document's Info version.
void checkPseudo(const NfoDocument &document, int sprite, QList<Problem> &out)
{
    const QList<SpriteRow> &rows = document.rows();
    const SpriteRow &row = rows[sprite];
    // Exclusive end: the last row's data runs to the end of the document.
    const int last = sprite + 1 < rows.size() ? rows[sprite + 1].line : document.lineCount();
    // The declared size, then the data on the same line and on the lines that carry it on.
    const QByteArrayView first = document.lineView(row.line);
    // Without a '*', indexOf gives -1 and the scan starts at 0.
    qsizetype at = first.indexOf('*') + 1;
    while (at < first.size() && (first[at] == ' ' || first[at] == '\t'))
        ++at;
    qsizetype sizeEnd = at;
    while (sizeEnd < first.size() && first[sizeEnd] >= '0' && first[sizeEnd] <= '9')
        ++sizeEnd;
    // The digits after the '*' and its blanks: "* 52\t 00" gives 52, and the data starts at the
    // tab.
    const qint64 declared = numbers::leadingInteger(first.sliced(at, sizeEnd - at));
    QByteArray data = first.sliced(sizeEnd).toByteArray();
    for (int line = row.line + 1; line < last; ++line) {
        const QByteArrayView text = document.lineView(line);
        if (isQuietLine(text))
            continue;
        data += '\n';
        data += text;
    }
    // Problems point at row.line + 1, counted from 1 as the header checks count.
    const int line = row.line + 1;
    const PseudoBytes bytes = readPseudoBytes(data, document.infoVersion());
    if (!bytes.fault.isEmpty()) {
        out.append(problemAt(Severity::Error, Kind::PseudoData, sprite, 0, line,
                             QStringLiteral("pseudo sprite the encoder cannot read: %1").arg(bytes.fault)));
        return;
    }
    if (bytes.count == 0) {
        out.append(problemAt(Severity::Error, Kind::PseudoData, sprite, 0, line,
                             QStringLiteral("pseudo sprite without a byte: the encoder refuses it")));
        return;
    }
    // A declared size of 0 is not compared. Any other size that differs from the count is a
    // warning, such as 52 declared and 51 read.
    if (declared != 0 && declared != bytes.count)
        out.append(problemAt(Severity::Warning, Kind::PseudoLength, sprite, 0, line,
                             QStringLiteral("pseudo sprite declares %1 bytes but holds %2")
                                 .arg(declared)
                                 .arg(bytes.count)));
}

// --- Paths the encoder reads --------------------------------------------------------------
//
// The encoder opens each path exactly as written, from the folder it runs in, where the
// editor also finds names that differ in letter case.

// The path as found on disk, as many folders deep as the listed one: "sprites/base.png".
QString onDisk(const QByteArray &resolved, const QByteArray &listed)
{
    // Keeps as many trailing parts of the resolved path as the listed path has, counting either
    // slash. Listed "sprites\base.png" against resolved "/p/Sprites/Base.png" gives
    // "Sprites/Base.png". When the resolved path has fewer slashes, all of it is kept.
    QByteArray relative = listed;
    relative.replace('\\', '/');
    const qsizetype parts = relative.count('/') + 1;
    qsizetype from = resolved.size();
    for (qsizetype i = 0; i < parts && from > 0; ++i)
        from = resolved.lastIndexOf('/', from - 1);
    return QString::fromLocal8Bit(resolved.sliced(from + 1));
}

// Does nothing for a document without a path. Include rows are checked for letter case, else for
// existence. Each sheet index is resolved only at its first use, so a sheet gives at most one case
// error.
void checkPaths(const NfoDocument &document, QList<Problem> &out)
{
    if (document.nfoPath().isEmpty())
        return;
    const QByteArray nfoFolder =
        localpath::toNative(QFileInfo(localpath::absolute(document.nfoPath())).path());
    const auto caseProblem = [&](const QByteArray &listed, const QByteArray &resolved, int sprite,
                                 int entry, int line) {
        QByteArray shown = listed;
        shown.replace('\\', '/');
        out.append(problemAt(Severity::Error, Kind::SheetCase, sprite, entry, line,
                             QStringLiteral("the encoder will look for %1; on disk it is %2")
                                 .arg(QString::fromLocal8Bit(shown), onDisk(resolved, listed))));
    };
    QList<bool> seen(document.pcxPaths().size(), false);
    const QList<SpriteRow> &rows = document.rows();
    for (int sprite = 0; sprite < rows.size(); ++sprite) {
        const SpriteRow &row = rows[sprite];
        if (row.kind == SpriteRow::Kind::Include) {
            QByteArrayView text = document.lineView(row.line);
            // The include name is what follows "**", trimmed.
            text = text.sliced(text.indexOf("**") + 2).trimmed();
            bool folded = false;
            const QByteArray resolved = sheetpath::resolve(nfoFolder, text.toByteArray(), &folded);
            // A name that resolve matched only by folding is reported for its case and not tested
            // for existence as well.
            if (folded)
                caseProblem(text.toByteArray(), resolved, sprite, 0, row.line + 1);
            else if (!QFileInfo(localpath::fromNative(resolved)).isFile())
                out.append(problemAt(Severity::Error, Kind::IncludeMissing, sprite, 0, row.line + 1,
                                     QStringLiteral("the included file %1 is missing")
                                         .arg(QString::fromLocal8Bit(text.toByteArray()))));
            continue;
        }
        for (int i = 0; i < row.entries.size(); ++i) {
            const SpriteEntry &entry = row.entries[i];
            // Sheet indices outside the list of paths are ignored.
            if (entry.sheet < 0 || entry.sheet >= seen.size() || seen[entry.sheet])
                continue;
            seen[entry.sheet] = true;
            const QByteArray listed = entry.path(document.lineView(entry.line)).toByteArray();
            bool folded = false;
            const QByteArray resolved = sheetpath::resolve(nfoFolder, listed, &folded);
            if (folded)
                caseProblem(listed, resolved, sprite, i, entry.line + 1);
        }
    }
}

// encoderCrops: the format's word that the encoder crops every picture itself.
Picture pictureOf(const NfoDocument &document, int sprite, const SpriteRow &row, int i,
                  bool encoderCrops)
{
    Picture picture;
    picture.sprite = sprite;
    picture.entry = i;
    picture.line = document.sourceLine(sprite, i);
    picture.x = valueOf(document, row, i, nfo::ColXPos);
    picture.y = valueOf(document, row, i, nfo::ColYPos);
    picture.width = valueOf(document, row, i, nfo::ColXSize);
    picture.height = valueOf(document, row, i, nfo::ColYSize);
    // When the format says the encoder crops every picture itself, every picture counts as no-crop
    // here.
    picture.noCrop = encoderCrops || isNoCrop(document, row.entries[i]);
    // Masks count as 8bpp for the depth and white checks.
    picture.depth = quint8(row.entries[i].mask ? 8 : row.entries[i].depth);
    return picture;
}

// Adds each undamaged picture of a real row to the group of its sheet file, making groups in the
// order of first appearance. A null onlyFile takes every file; any other value keeps that file
// only. Pictures without a sheet file are skipped.
void addPictures(const NfoDocument &document, int sprite, QList<SheetPictures> &groups,
                 QHash<QString, int> &groupOf, const QString &onlyFile = QString())
{
    const SpriteRow *row = document.row(sprite);
    if (!row || row->kind != SpriteRow::Kind::Real)
        return;
    const bool encoderCrops = document.format().encoderCrops();
    for (int i = 0; i < row->entries.size(); ++i) {
        const SpriteEntry &entry = row->entries[i];
        const QString file = document.pcxPaths().value(entry.sheet);
        if (file.isEmpty() || (!onlyFile.isNull() && file != onlyFile))
            continue;
        if (entry.isDamaged())
            continue; // its values cannot be trusted; reported as not understood
        const Picture picture = pictureOf(document, sprite, *row, i, encoderCrops);
        int group = groupOf.value(file, -1);
        if (group < 0) {
            group = int(groups.size());
            groupOf.insert(file, group);
            // Each new group carries the palette the format declares.
            groups.append({file, QString::fromLocal8Bit(entry.path(document.lineView(entry.line))), {},
                           document.format().declaredPalette()});
        }
        groups[group].pictures.append(picture);
    }
}

} // namespace

QList<Problem> checkDocument(const NfoDocument &document)
{
    QList<Problem> problems;
    // NFO lines, as the encoder reads them (an NML file's rows are made, not read).
    const bool nfoLines = document.format().ownsNumbers();
    for (int sprite = 0; sprite < document.rowCount(); ++sprite) {
        // Pseudo rows go to the byte reader only for NFO lines; otherwise checkRow takes them and
        // returns at once, since they are not real.
        if (document.rows()[sprite].kind == SpriteRow::Kind::Pseudo && nfoLines)
            checkPseudo(document, sprite, problems);
        else
            checkRow(document, sprite, problems);
    }
    if (nfoLines) {
        checkNumbering(document, problems);
        checkHeader(document, problems);
        checkPaths(document, problems);
    }
    sortProblems(problems);
    return problems;
}

// Only the row checks of one sprite, unsorted, without the numbering, header or path checks.
QList<Problem> checkSprite(const NfoDocument &document, int sprite)
{
    QList<Problem> problems;
    checkRow(document, sprite, problems);
    return problems;
}

QList<SheetPictures> sheetPictures(const NfoDocument &document)
{
    QList<SheetPictures> groups;
    QHash<QString, int> groupOf;
    for (int sprite = 0; sprite < document.rowCount(); ++sprite)
        addPictures(document, sprite, groups, groupOf);
    return groups;
}

// The listed sprites in the given order; a sprite listed twice adds its pictures twice.
QList<SheetPictures> sheetPictures(const NfoDocument &document, const QList<int> &sprites)
{
    QList<SheetPictures> groups;
    QHash<QString, int> groupOf;
    for (int sprite : sprites)
        addPictures(document, sprite, groups, groupOf);
    return groups;
}

SheetPictures sheetPicturesOf(const NfoDocument &document, const QString &file)
{
    QList<SheetPictures> groups;
    QHash<QString, int> groupOf;
    for (int sprite = 0; sprite < document.rowCount(); ++sprite)
        addPictures(document, sprite, groups, groupOf, file);
    // With no picture from the file, the result is an empty group that names the file.
    return groups.isEmpty() ? SheetPictures{file, QString(), {}} : groups.first();
}

namespace {

// The one error of a sheet that could not be read, at the first picture drawn from it.
Problem unreadProblem(const QString &file, const QString &listed, const Picture &first,
                      qsizetype pictures, const imaging::SheetRead &read)
{
    // A missing sheet is told apart from one that exists but fails to read, and the reader's error
    // text is quoted.
    QString text = read.missing
                       ? QStringLiteral("sheet %1 is missing").arg(listed)
                       : QStringLiteral("sheet %1 cannot be read: %2").arg(listed, read.error);
    if (pictures > 1)
        text += QStringLiteral(" (%1 pictures are drawn from it)").arg(pictures);
    Problem problem =
        problemAt(Severity::Error, Kind::SheetUnread, first.sprite, first.entry, first.line, text);
    problem.sheetFile = file;
    return problem;
}

// The encoder reads 8bpp pictures (and masks) from palette sheets and 32bpp ones from sheets
// with alpha, and refuses the others.
QString depthFault(int depth, QImage::Format stored)
{
    // An invalid stored format raises no depth fault.
    if (stored == QImage::Format_Invalid)
        return {};
    if (depth == 8 && stored != QImage::Format_Indexed8)
        return QStringLiteral("8bpp picture from a sheet without a palette: the encoder reads "
                              "8bpp pictures from palette sheets only");
    // Alpha is tested on a 1x1 image of the stored format, so none of the sheet's pixels are
    // needed.
    if (depth == 32 && !QImage(1, 1, stored).hasAlphaChannel())
        return stored == QImage::Format_Indexed8
                   ? QStringLiteral("32bpp picture from a palette sheet: the encoder reads 32bpp "
                                    "pictures from RGBA sheets only")
                   : QStringLiteral("32bpp picture from a sheet without alpha: the encoder reads "
                                    "32bpp pictures from RGBA sheets only");
    return {};
}

// Palette index 255 is the sheet's white frame: the encoder writes it as it is and warns.
void checkWhite(const Picture &picture, const QImage &image, QList<Problem> &problems)
{
    // Only palette sheets. The rectangle lies inside the image, since checkReadPictures calls this
    // only after the overhang test. Each row is scanned with memchr, top to bottom, keeping the
    // first hit.
    if (image.format() != QImage::Format_Indexed8)
        return;
    qint64 count = 0;
    QPoint first;
    for (int y = picture.y; y < picture.y + picture.height; ++y) {
        const uchar *const line = image.constScanLine(y) + picture.x;
        const uchar *p = line;
        const uchar *const end = line + picture.width;
        while ((p = static_cast<const uchar *>(std::memchr(p, 255, size_t(end - p))))) {
            if (count++ == 0)
                first = QPoint(picture.x + int(p - line), y);
            // The search resumes after the hit; a hit at the row's last byte ends the row.
            if (++p == end)
                break;
        }
    }
    if (count == 0)
        return;
    problems.append(problemAt(Severity::Warning, Kind::WhitePixels, picture.sprite, picture.entry,
                              picture.line,
                              QStringLiteral("%1 white %2 (palette index 255) in the rectangle, "
                                             "the first at %3,%4: the encoder draws them white")
                                  .arg(count)
                                  .arg(count == 1 ? QStringLiteral("pixel") : QStringLiteral("pixels"))
                                  .arg(first.x())
                                  .arg(first.y())));
}

// Bounds and crop margins of pictures drawn from a sheet that was read.
void checkReadPictures(const QList<Picture> &pictures, const imaging::SheetRead &read,
                       const imaging::ClearPixels &clear, QList<Problem> &problems,
                       bool crop = true)
{
    // A null image skips the white and crop checks. Bounds use read.size and depth uses
    // read.stored, which need no pixels.
    const bool pixels = !read.sheet.image.isNull();
    // Most sheets hold no index 255 inside their boxes at all: one look at the whole sheet
    // spares a look at each picture.
    const QImage &image = read.sheet.image;
    const bool anyWhite = pixels && image.format() == QImage::Format_Indexed8 &&
                          std::memchr(image.constBits(), 255, size_t(image.sizeInBytes()));
    for (const Picture &picture : pictures) {
        if (picture.width <= 0 || picture.height <= 0)
            continue; // reported by the document checks
        // A picture that leaves the sheet is reported once and its checks end there, so every cut
        // below lies inside the sheet.
        const QMargins outside = overhang(picture.x, picture.y, picture.width, picture.height, read.size);
        if (!outside.isNull()) {
            Problem problem = problemAt(
                Severity::Error, Kind::OutsideSheet, picture.sprite, picture.entry, picture.line,
                QStringLiteral("rectangle %1,%2 %3 leaves the sheet %4 by %5")
                    .arg(picture.x)
                    .arg(picture.y)
                    .arg(sizeText(picture.width, picture.height), sizeText(read.size.width(), read.size.height()),
                         overhangText(outside)));
            problem.outside = outside;
            problems.append(problem);
            continue;
        }
        // A depth the sheet's format cannot serve ends the picture's checks before white and crop.
        if (const QString fault = depthFault(picture.depth, read.stored); !fault.isEmpty()) {
            problems.append(problemAt(Severity::Error, Kind::DepthSheet, picture.sprite,
                                      picture.entry, picture.line, fault));
            continue;
        }
        if (anyWhite && picture.depth == 8)
            checkWhite(picture, image, problems);
        if (!pixels || !crop || picture.noCrop)
            continue;
        const QRect rect(picture.x, picture.y, picture.width, picture.height);
        // Most pictures fill their rectangle to some edge: a look at the edges settles them.
        if (!clear.hasClearEdge(rect))
            continue;
        QPoint cut;
        const QImage image = imaging::cutSprite(read.sheet, picture.x, picture.y, picture.width,
                                                picture.height, &cut);
        const QRect content = imaging::opaqueBounds(image);
        if (content.isNull())
            continue; // nothing visible: crop has nothing to keep
        const imaging::SpriteRect before{picture.x, picture.y, picture.width, picture.height, 0, 0};
        // The margins are the differences on each side. Before 0,0 10x10 and after 2,3 5x4 give
        // left 2, top 3, right 3 and bottom 3.
        const imaging::SpriteRect after = imaging::cropRect(before, cut, content);
        if (after == before)
            continue;
        const QMargins margins(after.x - before.x, after.y - before.y,
                               (before.x + before.width) - (after.x + after.width),
                               (before.y + before.height) - (after.y + after.height));
        problems.append(problemAt(Severity::Note, Kind::CropMargins, picture.sprite, picture.entry,
                                  picture.line,
                                  QStringLiteral("transparent margins of %1: crop to content would "
                                                 "make it %2")
                                      .arg(sidesText(margins), sizeText(after.width, after.height))));
    }
}

} // namespace

// No pictures give nothing. A sheet that was not read gives one error at its first picture.
// Otherwise the bounds, depth, white and crop checks run, and then the palette checks.
QList<Problem> checkPictures(const SheetPictures &sheet, const imaging::SheetRead &read, bool crop)
{
    QList<Problem> problems;
    if (sheet.pictures.isEmpty())
        return problems;
    if (!read.ok()) {
        // One error for the sheet, not one for each of its pictures.
        problems.append(unreadProblem(sheet.file, sheet.listed, sheet.pictures.first(),
                                      sheet.pictures.size(), read));
        return problems;
    }
    checkReadPictures(sheet.pictures, read, imaging::ClearPixels(read.sheet), problems, crop);
    PaletteChecks(sheet.palette).checkSheet(sheet.listed, read.sheet, sheet.pictures, problems);
    return problems;
}

// Groups pictures by sheet file in the order the file first names them, keeping only sprite
// numbers. Each sheet is then read once: fully only when some picture needs pixels (crop at Pixels
// detail, a mask or 8bpp), else only for its size. Pictures are rebuilt from the sprite list and
// checked in slices of 4096.
QList<Problem> checkDocumentSheets(const NfoDocument &document, SheetDetail detail)
{
    // Each sheet file once, in the order the file first names them, with the sprites drawing
    // from it: a number a sprite where a copy of the picture would take eight times that.
    struct Group {
        QString file;
        QString listed;
        qsizetype pictures = 0;
        bool wantsPixels = false;
        std::vector<qint32> sprites;
    };
    QList<Group> groups;
    QHash<QString, int> groupOf;
    QList<int> groupOfSheet(document.pcxPaths().size(), -1);
    // Caches the group of each sheet index in groupOfSheet, so the hash is asked once per index.
    // Two indices that name the same file share a group.
    const auto groupAt = [&](const SpriteEntry &entry) {
        if (entry.sheet < 0 || entry.sheet >= groupOfSheet.size())
            return -1;
        int &known = groupOfSheet[entry.sheet];
        if (known >= 0)
            return known;
        const QString file = document.pcxPaths().value(entry.sheet);
        if (file.isEmpty())
            return -1;
        known = groupOf.value(file, -1);
        if (known < 0) {
            known = int(groups.size());
            groupOf.insert(file, known);
            groups.append({file,
                           QString::fromLocal8Bit(entry.path(document.lineView(entry.line))),
                           0,
                           false,
                           {}});
        }
        return known;
    };
    // A damaged line's values cannot be trusted; it is reported as not understood.
    const auto drawn = [](const SpriteEntry &entry) { return !entry.isDamaged(); };
    const bool encoderCrops = document.format().encoderCrops();
    // Crop margins are sought only at Pixels detail and only when the encoder does not crop by
    // itself.
    const bool crop = detail == SheetDetail::Pixels && !encoderCrops;
    for (int sprite = 0; sprite < document.rowCount(); ++sprite) {
        const SpriteRow *row = document.row(sprite);
        if (!row || row->kind != SpriteRow::Kind::Real)
            continue;
        for (int i = 0; i < row->entries.size(); ++i) {
            const SpriteEntry &entry = row->entries[i];
            const int group = drawn(entry) ? groupAt(entry) : -1;
            if (group < 0)
                continue;
            Group &g = groups[group];
            ++g.pictures;
            if (!g.wantsPixels)
                g.wantsPixels = (crop && !isNoCrop(document, entry)) || entry.mask || entry.depth == 8;
            // Rows are walked in order, so comparing with the last sprite stored keeps each sprite
            // once.
            if (g.sprites.empty() || g.sprites.back() != sprite)
                g.sprites.push_back(sprite);
        }
    }

    QList<Problem> problems;
    PaletteChecks palettes(document.format().declaredPalette());
    // The pictures of a sheet are made and checked a slice at a time.
    constexpr qsizetype Slice = 4096;
    for (Group &group : groups) {
        if (group.pictures == 0)
            continue;
        // At Size detail, or when no picture needs pixels, only the sheet's size is read.
        const imaging::SheetRead read = detail != SheetDetail::Size && group.wantsPixels
                                            ? imaging::readSheetOnce(group.file)
                                            : imaging::readSheetSize(group.file);
        const imaging::ClearPixels clear(read.sheet);
        if (read.ok())
            palettes.checkSheet(document, group.file, group.listed, read.sheet, group.sprites,
                                problems);
        QList<Picture> slice;
        const auto flush = [&] {
            checkReadPictures(slice, read, clear, problems, crop);
            slice.clear();
        };
        for (qint32 sprite : group.sprites) {
            const SpriteRow &row = *document.row(sprite);
            for (int i = 0; i < row.entries.size(); ++i) {
                const SpriteEntry &entry = row.entries[i];
                // A sprite may draw from several sheets; only its pictures in this group are
                // taken, the group's index being its place in groups.
                if (!drawn(entry) || groupAt(entry) != int(&group - groups.data()))
                    continue;
                slice.append(pictureOf(document, sprite, row, i, encoderCrops));
                if (!read.ok()) {
                    // One error for the sheet, not one for each of its pictures.
                    problems.append(unreadProblem(group.file, group.listed, slice.first(),
                                                  group.pictures, read));
                    break;
                }
                if (slice.size() >= Slice)
                    flush();
            }
            // An unreadable sheet has had its single error, so the rest of its sprites are
            // skipped.
            if (!read.ok())
                break;
        }
        if (read.ok())
            flush();
        // Frees the list's memory as soon as the sheet is done, which clear would not do for the
        // capacity.
        std::vector<qint32>().swap(group.sprites);
    }
    palettes.finish(problems);
    sortProblems(problems);
    return problems;
}

QList<Problem> checkPictures(const SheetPictures &pictures, const imaging::Sheet &held)
{
    imaging::SheetRead read;
    read.sheet = held;  // shares the pixels, copies none
    read.size = held.image.size();
    read.stored = held.image.format();
    // A held picture that is not usable gets an error text for the one unread problem.
    if (!read.ok())
        read.error = QStringLiteral("the picture could not be read");
    return checkPictures(pictures, read);
}

QList<Problem> checkSheets(const QList<SheetPictures> &sheets, SheetDetail detail,
                           const std::atomic_bool *stop)
{
    QList<Problem> problems;
    // The first sheet's palette serves for all; a list from sheetPictures gives every group the
    // format's declared one.
    PaletteChecks palettes(sheets.isEmpty() ? std::nullopt : sheets.first().palette);
    for (const SheetPictures &sheet : sheets) {
        // The stop flag is read between sheets, so a request takes effect after the sheet being
        // checked.
        if (stop && stop->load())
            break;
        if (sheet.pictures.isEmpty())
            continue;
        // Unlike checkDocumentSheets, the format's own cropping is not asked here: pictures from
        // pictureOf carry it in noCrop.
        const bool crop = detail == SheetDetail::Pixels;
        const bool wantPixels =
            detail != SheetDetail::Size &&
            std::any_of(sheet.pictures.begin(), sheet.pictures.end(), [crop](const Picture &picture) {
                return (crop && !picture.noCrop) || picture.depth == 8;
            });
        // Read, checked and let go before the next sheet is read.
        const imaging::SheetRead read = wantPixels ? imaging::readSheetOnce(sheet.file)
                                                   : imaging::readSheetSize(sheet.file);
        problems += checkPictures(sheet, read, crop);
        palettes.remember(sheet.listed, read.sheet, sheet.pictures.first());
    }
    palettes.finish(problems);
    sortProblems(problems);
    return problems;
}

// The pixels by which the rectangle passes each edge of the sheet, 0 where it stays inside,
// clamped into int. x -3 and width 10 on a sheet 5 wide give left 3 and right 2.
QMargins overhang(qint64 x, qint64 y, qint64 width, qint64 height, const QSize &sheet)
{
    const auto clamp = [](qint64 pixels) { return int(qBound(qint64(0), pixels, qint64(INT_MAX))); };
    return QMargins(clamp(-x), clamp(-y), clamp(x + width - sheet.width()),
                    clamp(y + height - sheet.height()));
}

QString overhangText(const QMargins &outside)
{
    return sidesText(outside);
}

} // namespace checks
