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
    while (pos < line.size() && isBlank(line[pos]))
        ++pos;
    return pos;
}

qsizetype wordEnd(const QByteArray &line, qsizetype pos)
{
    while (pos < line.size() && !isBlank(line[pos]))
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

// Spaces only, as the file's fields are padded with spaces; tabs are content.
QByteArray trimSpaces(QByteArrayView text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && text[from] == ' ')
        ++from;
    while (to > from && text[to - 1] == ' ')
        --to;
    return text.sliced(from, to - from).toByteArray();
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
    // Seven values follow the path, each up to the next space.
    static constexpr int valueColumns[] = {ColXPos, ColYPos, ColComp, ColYSize,
                                           ColXSize, ColXRel, ColYRel};
    const QByteArrayView view(line);
    qsizetype pos = dot + 5;
    for (int column : valueColumns) {
        if (pos > view.size())
            return false;
        qsizetype space = view.indexOf(' ', pos);
        if (space < 0)
            space = view.size();
        entry->cells[column] = trimSpaces(view.sliced(pos, space - pos));
        pos = space + 1;
    }
    return true;
}

bool readVersion32(const QByteArray &line, qsizetype pos, SpriteEntry *entry)
{
    struct Word {
        qsizetype start;
        qsizetype end;
    };
    QList<Word> words;
    for (pos = skipBlanks(line, pos); pos < line.size() && !isCommentAt(line, pos);
         pos = skipBlanks(line, pos)) {
        const qsizetype end = wordEnd(line, pos);
        words.append({pos, end});
        pos = end;
    }
    const auto text = [&](int i) { return line.mid(words[i].start, words[i].end - words[i].start); };
    const auto take = [&](int i, int column) {
        entry->cells[column] = text(i);
        entry->fieldStart[column] = qint32(words[i].start);
        entry->fieldLength[column] = qint32(words[i].end - words[i].start);
    };

    entry->inPlace = true;
    const QByteArray kind = text(0).toLower();
    entry->cells[ColDepth] = text(0);
    if (kind == "mask") {
        entry->mask = true;
        if (words.size() < 3)
            return false;
        take(1, ColXPos);
        take(2, ColYPos);
        return true;
    }
    entry->depth = kind == "32bpp" ? 32 : 8;
    static constexpr int valueColumns[] = {ColXPos, ColYPos, ColXSize, ColYSize, ColXRel, ColYRel};
    for (int i = 0; i < 6; ++i) {
        if (words.size() <= i + 1)
            return false;
        take(i + 1, valueColumns[i]);
    }
    if (words.size() < 8)
        return false;
    entry->cells[ColZoom] = text(7);
    const QByteArray zoom = text(7).toLower();
    for (int z = 0; z < ZoomCount; ++z) {
        if (zoom == zoomName(Zoom(z)))
            entry->zoom = Zoom(z);
    }
    QByteArrayList flags;
    for (int i = 8; i < words.size(); ++i)
        flags.append(text(i));
    entry->cells[ColFlags] = flags.join(' ');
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
    entry->pathAsWritten = line.mid(from, pathEnd - from);
    entry->pathStart = qint32(from);
    entry->prefixEnd = qint32(prefixEnd);
    QByteArray shown = entry->pathAsWritten;
    shown.replace('/', '\\');
    entry->cells[ColPcxFile] = shown;

    const qsizetype next = skipBlanks(line, pathEnd);
    const QByteArray word = line.mid(next, wordEnd(line, next) - next).toLower();
    const bool version32 = word == "8bpp" || word == "32bpp" || word == "mask";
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
    if (!out.isEmpty())
        out += ' ';
    out += entry.pathAsWritten;
    for (int c = ColXPos; c <= ColYRel; ++c) {
        out += ' ';
        out += c == column ? text : entry.cells[c];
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
    out.rows.reserve(lineCount / 2 + 1);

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
        const QByteArray written = line.mid(pos, numEnd - pos);
        SpriteRow row;
        row.line = i;

        if (after < line.size() && line[after] == '*') {
            const bool include = after + 1 < line.size() && line[after + 1] == '*';
            const qsizetype size = skipBlanks(line, after + 1);
            if (!include && (size >= line.size() || !isDigit(line[size])))
                continue;
            row.kind = include ? SpriteRow::Kind::Include : SpriteRow::Kind::Pseudo;
            row.cells[ColPcxFile] =
                include ? QByteArrayLiteral("    [include] ") + line.mid(skipBlanks(line, after + 2))
                        : QByteArrayLiteral("    [pseudo sprite]");
            pseudoData = !include;
            lastReal = -1;
            ++out.pseudoCount;
        } else {
            if (pseudoData && isPseudoData(line, after))
                continue;
            SpriteEntry entry;
            bool isShort = false;
            // Without a number, the blanks before the path stay as they were.
            const qsizetype prefixEnd = numEnd > pos ? numEnd : qMax<qsizetype>(0, pos - 1);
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
        row.cells[ColSprite] = written.isEmpty() ? QByteArray::number(position) : written;
        if (!written.isEmpty()) {
            const qint64 number = numbers::leadingInteger(QByteArrayView(written));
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
