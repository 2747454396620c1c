#include "nforeader.h"

#include "numbers.h"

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

qsizetype skipBlanks(const QByteArray &line, qsizetype pos)
{
    const char *const data = line.constData();
    const qsizetype size = line.size();
    while (pos < size && isBlank(data[pos]))
        ++pos;
    return pos;
}

qsizetype wordEnd(const QByteArray &line, qsizetype pos)
{
    const char *const data = line.constData();
    const qsizetype size = line.size();
    while (pos < size && !isBlank(data[pos]))
        ++pos;
    return pos;
}

bool isCommentAt(const QByteArray &line, qsizetype pos)
{
    if (pos >= line.size())
        return false;
    const char c = line[pos];
    return c == '#' || c == ';' || (c == '/' && pos + 1 < line.size() && line[pos + 1] == '/');
}

// End of a sprite number (an optional sign and digits) starting at pos; pos when none.
qsizetype numberEnd(const QByteArray &line, qsizetype pos)
{
    qsizetype q = pos;
    if (q < line.size() && (line[q] == '-' || line[q] == '+'))
        ++q;
    const qsizetype digits = q;
    while (q < line.size() && isDigit(line[q]))
        ++q;
    return q == digits ? pos : q;
}

// Text that carries a pseudo sprite's data on: hex bytes, or a quoted string, an escape or
// a comment after them.
bool isPseudoData(const QByteArray &line, qsizetype from)
{
    static constexpr char valid[] = "0123456789ABCDEFabcdef \t\v\r\n";
    for (qsizetype i = from; i < line.size(); ++i) {
        const char c = line[i];
        if (c != '\0' && std::strchr(valid, c))
            continue;
        return c == '"' || c == '\\' || isCommentAt(line, i);
    }
    return true;
}

// The first ".pcx" or ".png" in any letter case that a blank follows, or -1.
qsizetype findSheetExtension(const QByteArray &line, qsizetype from)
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

int infoVersionOf(const QList<QByteArray> &lines)
{
    static constexpr QByteArrayView marker = "(Info version ";
    const qsizetype head = qMin<qsizetype>(lines.size(), 8);
    for (qsizetype i = 0; i < head; ++i) {
        const qsizetype at = lines[i].indexOf(marker);
        if (at >= 0 && lines[i].trimmed().startsWith("//"))
            return int(qBound(qint64(0),
                              numbers::leadingInteger(QByteArrayView(lines[i]).sliced(at + marker.size())),
                              qint64(1000)));
    }
    return 0;
}

bool readOldStyle(const QByteArray &line, qsizetype dot, SpriteEntry *entry)
{
    // Seven values follow the path, each up to the next space; two spaces make an empty one.
    static constexpr int valueColumns[] = {ColXPos, ColYPos, ColComp, ColYSize,
                                           ColXSize, ColXRel, ColYRel};
    qsizetype pos = dot + 5;
    for (int column : valueColumns) {
        if (pos > line.size())
            return false;
        qsizetype space = line.indexOf(' ', pos);
        if (space < 0)
            space = line.size();
        entry->fieldStart[column] = qint32(pos);
        entry->fieldLength[column] = qint32(space - pos);
        pos = space + 1;
    }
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

bool readVersion32(const QByteArray &line, qsizetype pos, SpriteEntry *entry)
{
    // Up to the depth, six values, the zoom level and the flags; a comment ends the fields.
    struct Word {
        qsizetype start = 0;
        qsizetype end = 0;
    };
    constexpr int MaxWords = 12;
    std::array<Word, MaxWords> words;
    int count = 0;
    qsizetype flagsEnd = pos;
    for (pos = skipBlanks(line, pos); pos < line.size() && !isCommentAt(line, pos);
         pos = skipBlanks(line, pos)) {
        const qsizetype end = wordEnd(line, pos);
        if (count < MaxWords)
            words[count++] = {pos, end};
        flagsEnd = end;
        pos = end;
    }
    const QByteArrayView view(line);
    const auto word = [&](int i) { return view.sliced(words[i].start, words[i].end - words[i].start); };
    const auto take = [&](int i, int column) {
        entry->fieldStart[column] = qint32(words[i].start);
        entry->fieldLength[column] = qint32(words[i].end - words[i].start);
    };

    entry->inPlace = true;
    take(0, ColDepth);
    if (equalsNoCase(word(0), "mask")) {
        entry->mask = true;
        if (count < 3)
            return false;
        take(1, ColXPos);
        take(2, ColYPos);
        return true;
    }
    entry->depth = equalsNoCase(word(0), "32bpp") ? 32 : 8;
    static constexpr int valueColumns[] = {ColXPos, ColYPos, ColXSize, ColYSize, ColXRel, ColYRel};
    for (int i = 0; i < 6; ++i) {
        if (count <= i + 1)
            return false;
        take(i + 1, valueColumns[i]);
    }
    if (count < 8)
        return false;
    take(7, ColZoom);
    for (int z = 0; z < ZoomCount; ++z) {
        if (equalsNoCase(word(7), zoomName(Zoom(z))))
            entry->zoom = Zoom(z);
    }
    if (count > 8) {
        entry->fieldStart[ColFlags] = qint32(words[8].start);
        entry->fieldLength[ColFlags] = qint32(flagsEnd - words[8].start);
    }
    return true;
}

} // namespace

bool readEntry(const QByteArray &line, qsizetype from, qsizetype prefixEnd, SpriteEntry *entry,
               bool *shortLine)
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
    const bool version32 =
        equalsNoCase(word, "8bpp") || equalsNoCase(word, "32bpp") || equalsNoCase(word, "mask");
    *shortLine = !(version32 ? readVersion32(line, next, entry) : readOldStyle(line, dot, entry));
    return true;
}

QByteArray rewriteLine(const QByteArray &line, const SpriteEntry &entry, int column,
                       const QByteArray &text)
{
    if (entry.inPlace) {
        if (!entry.hasField(column))
            return line;
        const qsizetype start = entry.fieldStart[column];
        const qsizetype length = entry.fieldLength[column];
        // The field reaches back over the spaces before the number, but for one separator.
        qsizetype begin = start;
        while (begin > 0 && line[begin - 1] == ' ')
            --begin;
        if (begin < start)
            ++begin;
        const qsizetype width = start + length - begin;
        QByteArray out = line;
        if (text.size() <= width)
            out.replace(begin, width, QByteArray(width - text.size(), ' ') + text);
        else
            out.replace(start, length, text);
        return out;
    }

    QByteArray out = line.left(entry.prefixEnd);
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

SpriteList readSprites(const QList<QByteArray> &lines)
{
    SpriteList out;
    const int lineCount = int(lines.size());
    out.spriteLine = QList<qint32>(lineCount + 1, 0);
    out.infoVersion = infoVersionOf(lines);
    out.rows.reserve(lineCount);

    const auto shortLine = [&](int i) {
        out.failure = {ErrorShortLine,
                       QStringLiteral("The real sprite on line %1 has too few values after its "
                                      "sheet file.")
                           .arg(i + 1)};
    };
    bool pseudoData = false; // lines of pseudo data may follow
    int lastReal = -1;       // the row that "|" lines add pictures to

    for (int i = 0; i < lineCount; ++i) {
        const QByteArray &line = lines[i];
        const qsizetype pos = skipBlanks(line, 0);
        if (pos == line.size() || isCommentAt(line, pos))
            continue;

        if (line[pos] == '|') {
            pseudoData = false;
            SpriteEntry entry;
            bool isShort = false;
            if (lastReal >= 0 &&
                readEntry(line, skipBlanks(line, pos + 1), pos + 1, &entry, &isShort)) {
                entry.line = i;
                out.rows[lastReal].entries.append(std::move(entry));
                if (isShort)
                    shortLine(i);
            }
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
            if (!include && (size >= line.size() || !isDigit(line[size])))
                continue;
            row.kind = include ? SpriteRow::Kind::Include : SpriteRow::Kind::Pseudo;
            pseudoData = !include;
            lastReal = -1;
            ++out.pseudoCount;
        } else {
            if (pseudoData && isPseudoData(line, after))
                continue;
            SpriteEntry entry;
            bool isShort = false;
            // Without a number, the blanks before the path stay as they were.
            const qsizetype prefixEnd = numEnd > pos ? numEnd : pos;
            if (!readEntry(line, after, prefixEnd, &entry, &isShort))
                continue;
            if (isShort)
                shortLine(i);
            entry.line = i;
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
            if (row.kind == SpriteRow::Kind::Real && number >= 0 && number <= lineCount)
                out.spriteLine[qsizetype(number)] = i;
        }
        out.rows.append(std::move(row));
    }
    return out;
}

} // namespace nfo
