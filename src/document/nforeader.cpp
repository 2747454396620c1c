#include "nforeader.h"

#include "numbers.h"

#include <cstdint>
#include <cstring>

namespace nfo {

QByteArrayView zoomName(Zoom zoom)
{
    switch (zoom) {
    case Zoom::In4:
        return "zi4";
    case Zoom::In2:
        return "zi2";
    case Zoom::Out2:
        return "zo2";
    case Zoom::Out4:
        return "zo4";
    case Zoom::Out8:
        return "zo8";
    case Zoom::Normal:
        break;
    }
    return "normal";
}

int zoomEighths(Zoom zoom)
{
    switch (zoom) {
    case Zoom::In4:
        return 32;
    case Zoom::In2:
        return 16;
    case Zoom::Out2:
        return 4;
    case Zoom::Out4:
        return 2;
    case Zoom::Out8:
        return 1;
    case Zoom::Normal:
        break;
    }
    return 8;
}

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

qsizetype skipBlanks(QByteArrayView line, qsizetype pos)
{
    const char *const data = line.constData();
    const qsizetype size = line.size();
    while (pos < size && isBlank(data[pos]))
        ++pos;
    return pos;
}

qsizetype wordEnd(QByteArrayView line, qsizetype pos)
{
    const char *const data = line.constData();
    const qsizetype size = line.size();
    while (pos < size && !isBlank(data[pos]))
        ++pos;
    return pos;
}

bool isCommentAt(QByteArrayView line, qsizetype pos)
{
    if (pos >= line.size())
        return false;
    const char c = line[pos];
    return c == '#' || c == ';' || (c == '/' && pos + 1 < line.size() && line[pos + 1] == '/');
}

// End of a sprite number (an optional sign and digits) starting at pos; pos when none.
qsizetype numberEnd(QByteArrayView line, qsizetype pos)
{
    qsizetype q = pos;
    if (q < line.size() && (line[q] == '-' || line[q] == '+'))
        ++q;
    const qsizetype digits = q;
    while (q < line.size() && isDigit(line[q]))
        ++q;
    return q == digits ? pos : q;
}

// Text that carries a pseudo sprite's data on: hex bytes, or a quoted string (from Info
// version 5), an escape (from version 7) or a comment after them.
bool isPseudoData(QByteArrayView line, qsizetype from, int infoVersion)
{
    static constexpr char valid[] = "0123456789ABCDEFabcdef \t\v\r\n";
    for (qsizetype i = from; i < line.size(); ++i) {
        const char c = line[i];
        if (c != '\0' && std::strchr(valid, c))
            continue;
        return (c == '"' && infoVersion > 4) || (c == '\\' && infoVersion > 6) ||
               isCommentAt(line, i);
    }
    return true;
}

// Whether pseudo data holds a byte yet, as the encoder decides whether the lines after it carry
// it on: a quote, or a character that is neither blank nor hex nor in a comment. Hex digits
// count too, the encoder's own test says so.
bool holdsPseudoData(QByteArrayView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"')
            return true;
        if (c == '/' || c == '#' || c == ';')
            return false; // the rest of the line is a comment
        if (!isBlank(c))
            return true;
    }
    return false;
}

// The first ".pcx" or ".png" in any letter case that a blank follows, or -1.
qsizetype findSheetExtension(QByteArrayView line, qsizetype from)
{
    const char *const begin = line.constData();
    const char *const end = begin + line.size();
    const char *p = begin + from;
    while (end - p >= 5) {
        p = static_cast<const char *>(std::memchr(p, '.', size_t(end - p - 4)));
        if (!p)
            return -1;
        const char a = char(p[1] | 0x20), b = char(p[2] | 0x20), c = char(p[3] | 0x20);
        if (((a == 'p' && b == 'c' && c == 'x') || (a == 'p' && b == 'n' && c == 'g')) &&
            isBlank(p[4]))
            return p - begin;
        ++p;
    }
    return -1;
}

int infoVersionOf(const LineStore &lines)
{
    static constexpr QByteArrayView marker = "(Info version ";
    const int head = qMin(lines.count(), 8);
    for (int i = 0; i < head; ++i) {
        const QByteArrayView line = lines.line(i);
        const qsizetype at = line.indexOf(marker);
        if (at >= 0 && line.trimmed().startsWith("//"))
            return int(qBound(qint64(0), numbers::leadingInteger(line.sliced(at + marker.size())),
                              qint64(1000)));
    }
    return 0;
}

void markDamage(SpriteEntry *entry, Damage damage, int column, qsizetype start, qsizetype end)
{
    // The first fault found is the one told.
    if (entry->isDamaged())
        return;
    entry->damage = damage;
    entry->damageColumn = qint8(column);
    entry->setDamagePlace(start, end - start);
}

// A whole number as the encoder reads one: an optional minus sign and decimal digits that fit
// in 32 bits. The compression column is written in hex.
bool isWholeNumber(QByteArrayView text, bool hex = false)
{
    qsizetype i = 0;
    if (!hex && i < text.size() && text[i] == '-')
        ++i;
    if (i == text.size())
        return false;
    for (qsizetype j = i; j < text.size(); ++j) {
        const char c = text[j];
        if (!isDigit(c) && !(hex && ((c | 0x20) >= 'a' && (c | 0x20) <= 'f')))
            return false;
    }
    const qsizetype digits = text.size() - i;
    // Leading zeros aside, at most ten digits; the value itself must fit as well.
    qsizetype first = i;
    while (first < text.size() - 1 && text[first] == '0')
        ++first;
    if (text.size() - first > (hex ? 8 : 10))
        return false;
    if (hex)
        return digits > 0;
    const qint64 value = numbers::leadingInteger(text);
    return value >= INT32_MIN && value <= INT32_MAX;
}

// After the last value only blanks or a comment may follow.
void checkRest(QByteArrayView line, qsizetype pos, SpriteEntry *entry, int column)
{
    pos = skipBlanks(line, pos);
    if (pos < line.size() && !isCommentAt(line, pos))
        markDamage(entry, Damage::ExtraText, column, pos, line.size());
}

bool readOldStyle(QByteArrayView line, qsizetype dot, SpriteEntry *entry)
{
    // Seven values follow the path, each up to the next space; two spaces make an empty one.
    static constexpr int valueColumns[] = {ColXPos, ColYPos, ColComp, ColYSize,
                                           ColXSize, ColXRel, ColYRel};
    qsizetype pos = dot + 5;
    for (int column : valueColumns) {
        if (pos > line.size()) {
            markDamage(entry, Damage::TooFewValues, column, line.size(), line.size());
            return false;
        }
        qsizetype space = line.indexOf(' ', pos);
        if (space < 0)
            space = line.size();
        entry->setField(column, pos, space - pos);
        if (!isWholeNumber(QByteArrayView(line).sliced(pos, space - pos), column == ColComp))
            markDamage(entry, Damage::NotANumber, column, pos, space);
        pos = space + 1;
    }
    if (pos <= line.size())
        checkRest(line, pos, entry, ColYRel);
    return true;
}

// ASCII letters only, as the encoder's keywords are.
bool equalsNoCase(QByteArrayView text, QByteArrayView word)
{
    if (text.size() != word.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if ((text[i] | 0x20) != (word[i] | 0x20))
            return false;
    }
    return true;
}

bool isDepthWord(QByteArrayView word)
{
    return equalsNoCase(word, "8bpp") || equalsNoCase(word, "32bpp") || equalsNoCase(word, "mask");
}

bool readVersion32(QByteArrayView line, qsizetype pos, SpriteEntry *entry)
{
    // Up to the depth, six values, the zoom level and the flags; a comment ends the fields.
    struct Word {
        qsizetype start = 0;
        qsizetype end = 0;
    };
    // A valid line has at most ten words: the last one kept stands for any beyond.
    constexpr int MaxWords = 11;
    std::array<Word, MaxWords> words;
    int count = 0;
    qsizetype flagsEnd = pos;
    const qsizetype fieldsFrom = skipBlanks(line, pos);
    for (pos = fieldsFrom; pos < line.size() && !isCommentAt(line, pos);
         pos = skipBlanks(line, pos)) {
        const qsizetype end = wordEnd(line, pos);
        if (count < MaxWords)
            words[count++] = {pos, end};
        flagsEnd = end;
        pos = end;
    }
    entry->inPlace = true;
    if (count == 0) {
        markDamage(entry, Damage::TooFewValues, ColDepth, line.size(), line.size());
        return false;
    }
    const QByteArrayView view(line);
    const auto word = [&](int i) { return view.sliced(words[i].start, words[i].end - words[i].start); };
    const auto take = [&](int i, int column) {
        entry->setField(column, words[i].start, words[i].end - words[i].start);
        if (column != ColDepth && column != ColZoom && !isWholeNumber(word(i)))
            markDamage(entry, Damage::NotANumber, column, words[i].start, words[i].end);
    };
    const auto tooFew = [&](int column) {
        markDamage(entry, Damage::TooFewValues, column, line.size(), line.size());
        return false;
    };

    take(0, ColDepth);
    if (equalsNoCase(word(0), "mask")) {
        entry->mask = true;
        if (count < 2)
            return tooFew(ColXPos);
        take(1, ColXPos);
        if (count < 3)
            return tooFew(ColYPos);
        take(2, ColYPos);
        if (count > 3)
            markDamage(entry, Damage::ExtraText, ColYPos, words[3].start, flagsEnd);
        return true;
    }
    if (!isDepthWord(word(0)))
        markDamage(entry, Damage::BadDepth, ColDepth, words[0].start, words[0].end);
    entry->depth = equalsNoCase(word(0), "32bpp") ? 32 : 8;
    static constexpr int valueColumns[] = {ColXPos, ColYPos, ColXSize, ColYSize, ColXRel, ColYRel};
    for (int i = 0; i < 6; ++i) {
        if (count <= i + 1)
            return tooFew(valueColumns[i]);
        take(i + 1, valueColumns[i]);
    }
    if (count < 8)
        return tooFew(ColZoom);
    take(7, ColZoom);
    bool knownZoom = false;
    for (int z = 0; z < ZoomCount; ++z) {
        if (equalsNoCase(word(7), zoomName(Zoom(z)))) {
            entry->zoom = Zoom(z);
            knownZoom = true;
        }
    }
    if (!knownZoom)
        markDamage(entry, Damage::BadZoom, ColZoom, words[7].start, words[7].end);
    if (count > 8) {
        entry->setField(ColFlags, words[8].start, flagsEnd - words[8].start);
        for (int i = 8; i < count; ++i) {
            // Beyond two flags the line holds more than the encoder reads.
            if (i >= 10 || (!equalsNoCase(word(i), "nocrop") && !equalsNoCase(word(i), "chunked")))
                markDamage(entry, Damage::UnknownFlag, ColFlags, words[i].start,
                           i + 1 < MaxWords ? words[i].end : flagsEnd);
        }
    }
    return true;
}

} // namespace

bool readEntry(QByteArrayView line, qsizetype from, qsizetype prefixEnd, SpriteEntry *entry,
               bool *shortLine, LineForm form)
{
    *shortLine = false;
    const qsizetype dot = findSheetExtension(line, from);
    if (dot <= from)
        return false;
    const qsizetype pathEnd = dot + 4;
    entry->pathStart = qint32(from);
    entry->pathLength = qint32(pathEnd - from);
    entry->prefixEnd = qint32(prefixEnd);

    const qsizetype next = skipBlanks(line, pathEnd);
    const QByteArrayView word = QByteArrayView(line).sliced(next, wordEnd(line, next) - next);
    // In a version 32 file a word that is no number (a mistyped depth) makes a damaged
    // version 32 line, never an old-style one read from the wrong columns.
    const bool numberFirst = isWholeNumber(word);
    const bool version32 = form == LineForm::Version32 ||
                           (form != LineForm::OldStyle && isDepthWord(word)) ||
                           (form == LineForm::InVersion32File && !numberFirst);
    *shortLine = !(version32 ? readVersion32(line, next, entry) : readOldStyle(line, dot, entry));
    return true;
}

QByteArray rewriteLine(QByteArrayView line, const SpriteEntry &entry, int column,
                       const QByteArray &text)
{
    if (entry.inPlace) {
        if (!entry.hasField(column))
            return line.toByteArray();
        const qsizetype start = entry.fieldStart(column);
        const qsizetype length = entry.fieldLength(column);
        // The field reaches back over the spaces before the number, but for one separator.
        qsizetype begin = start;
        while (begin > 0 && line[begin - 1] == ' ')
            --begin;
        if (begin < start)
            ++begin;
        const qsizetype width = start + length - begin;
        QByteArray out = line.toByteArray();
        if (text.size() <= width)
            out.replace(begin, width, QByteArray(width - text.size(), ' ') + text);
        else
            out.replace(start, length, text);
        return out;
    }

    QByteArray out = line.first(entry.prefixEnd).toByteArray();
    out.reserve(line.size() + 8);
    if (!out.isEmpty() && !isBlank(out.back()))
        out += ' ';
    out += entry.path(line);
    for (int c = ColXPos; c <= ColYRel; ++c) {
        out += ' ';
        out += c == column ? QByteArrayView(text) : entry.field(line, c);
    }
    while (out.endsWith(' '))
        out.chop(1);
    return out;
}

SpriteList readSprites(const LineStore &lines, const LineProgress &progress)
{
    SpriteList out;
    const int lineCount = lines.count();
    out.infoVersion = infoVersionOf(lines);
    out.rows.reserve(lines.contentCount());

    const auto shortLine = [&](int i) {
        out.failure = {ErrorShortLine,
                       QStringLiteral("The real sprite on line %1 has too few values after its "
                                      "sheet file.")
                           .arg(i + 1)};
    };
    const LineForm form = out.infoVersion >= 32 ? LineForm::InVersion32File : LineForm::ByWord;
    bool pseudoData = false; // lines of pseudo data may follow
    int lastReal = -1;       // the row that "|" lines add pictures to

    // Blank and comment lines say nothing: only the content lines are read.
    int read = 0;
    for (int k = lines.nextContent(-1); k >= 0; k = lines.nextContent(k), ++read) {
        const int i = lines.recordLine(k);
        // Millions of lines take seconds: say how far the reading came, and stop when asked.
        if (progress && (read & 0xFFFF) == 0 && !progress(i, lineCount)) {
            out.cancelled = true;
            return out;
        }
        const QByteArrayView line = lines.recordText(k);
        const qsizetype pos = skipBlanks(line, 0);

        // A line the encoder takes for a sprite but cannot read keeps its place: a damaged
        // picture, so that the sprites after it are numbered as the encoder numbers them.
        const auto damaged = [&](SpriteEntry &entry, Damage damage, qsizetype from) {
            entry.line = i;
            entry.inPlace = true;
            entry.pathStart = qint32(from);
            entry.prefixEnd = qint32(from);
            qsizetype end = line.size();
            while (end > from && isBlank(line[end - 1]))
                --end;
            markDamage(&entry, damage, ColDepth, from, end);
        };

        if (line[pos] == '|') {
            pseudoData = false;
            SpriteEntry entry;
            bool isShort = false;
            const qsizetype from = skipBlanks(line, pos + 1);
            if (lastReal >= 0) {
                if (!readEntry(line, from, pos + 1, &entry, &isShort, form))
                    damaged(entry, Damage::NoSheet, from);
                entry.line = i;
                out.rows[lastReal].entries.append(std::move(entry));
                if (isShort)
                    shortLine(i);
                continue;
            }
            // Before any real sprite the encoder cannot place the picture at all.
            SpriteRow row;
            row.line = i;
            row.numberStart = qint32(pos);
            row.kind = SpriteRow::Kind::Real;
            damaged(entry, Damage::StrayPicture, pos);
            row.entries.append(std::move(entry));
            out.rows.append(std::move(row));
            continue;
        }

        const qsizetype numEnd = numberEnd(line, pos);
        const qsizetype after = skipBlanks(line, numEnd);
        SpriteRow row;
        row.line = i;
        row.numberStart = qint32(pos);
        row.numberLength = qint32(numEnd - pos);

        if (after < line.size() && line[after] == '*') {
            const bool include = after + 1 < line.size() && line[after + 1] == '*';
            const qsizetype size = skipBlanks(line, after + 1);
            if (!include && (size >= line.size() || !isDigit(line[size]))) {
                // No size: the encoder reads no data and fails on an empty pseudo sprite.
                SpriteEntry entry;
                damaged(entry, Damage::NoPseudoSize, after);
                row.kind = SpriteRow::Kind::Real;
                row.entries.append(std::move(entry));
                pseudoData = false;
                lastReal = -1;
            } else {
                row.kind = include ? SpriteRow::Kind::Include : SpriteRow::Kind::Pseudo;
                qsizetype data = size;
                while (data < line.size() && isDigit(line[data]))
                    ++data;
                pseudoData = !include && holdsPseudoData(QByteArrayView(line).sliced(data));
                lastReal = -1;
                ++out.pseudoCount;
            }
        } else {
            // A pseudo sprite's size line without bytes takes none from the lines after it.
            if (pseudoData && isPseudoData(line, after, out.infoVersion))
                continue;
            SpriteEntry entry;
            bool isShort = false;
            // Without a number, the blanks before the path stay as they were.
            const qsizetype prefixEnd = numEnd > pos ? numEnd : pos;
            if (readEntry(line, after, prefixEnd, &entry, &isShort, form)) {
                if (isShort)
                    shortLine(i);
                entry.line = i;
            } else {
                damaged(entry, Damage::NoSheet, after);
            }
            row.kind = SpriteRow::Kind::Real;
            row.entries.append(std::move(entry));
            pseudoData = false;
            lastReal = int(out.rows.size());
        }

        const int position = int(out.rows.size());
        if (numEnd > pos) {
            const qint64 number = numbers::leadingInteger(QByteArrayView(line).sliced(pos, numEnd - pos));
            if (number != position)
                ++out.numberMismatches;
        }
        out.rows.append(std::move(row));
    }
    return out;
}

} // namespace nfo
