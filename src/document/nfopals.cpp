/*
 * Finds the palette an Action 14's PALS field declares by turning pseudo sprite text into bytes.
 * palsPalette walks the document's rows and gathers each pseudo sprite's text from its first line
 * up to the next row's line. It hands that text to pseudoBytes, which decodes hex pairs, quoted
 * strings and \b \w \d escapes. The first pseudo sprite whose bytes start with 0x14 and hold a
 * PALS letter decides the result.
 */
#include "nfopals.h"

#include "nfodocument.h"

#include <algorithm>

namespace nfo {

namespace {

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

void appendLittleEndian(QByteArray &bytes, quint32 value, int size)
{
    // Least significant byte first: 0x1234 with size 2 gives 0x34, 0x12; a size below the value's
    // width drops its high bytes.
    for (int i = 0; i < size; ++i)
        bytes.append(char((value >> (8 * i)) & 0xFF));
}

} // namespace

QByteArray pseudoBytes(QByteArrayView text)
{
    QByteArray bytes;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const char c = text[i];
        if (c == '"') {
            // An unclosed quote takes the rest of the text; stop + 1 steps past the closing quote.
            const qsizetype end = text.indexOf('"', i + 1);
            const qsizetype stop = end < 0 ? n : end;
            bytes.append(text.sliced(i + 1, stop - i - 1).toByteArray());
            i = stop + 1;
            continue;
        }
        qsizetype end = i;
        while (end < n && text[end] != ' ' && text[end] != '\t' && text[end] != '"')
            ++end;
        const QByteArrayView token = text.sliced(i, end - i);
        // end equals i only at a blank, since quotes are handled above; the blank is stepped over
        // by one.
        i = end == i ? i + 1 : end;
        if (token.isEmpty())
            continue;
        if (token.startsWith("//") || token.startsWith('#'))
            break; // the rest of the line is a comment
        if (token.size() >= 3 && token[0] == '\\' &&
            (token[1] == 'b' || token[1] == 'w' || token[1] == 'd')) {
            const int size = token[1] == 'b' ? 1 : token[1] == 'w' ? 2 : 4;
            bool ok = false;
            // "\wx1234" reads hex after the x, and "\d100" reads decimal. Decimal goes through
            // toLongLong, so "\b-1" wraps to 0xFFFFFFFF and adds the byte 0xFF.
            const quint32 value = token[2] == 'x' ? token.sliced(3).toUInt(&ok, 16)
                                                  : quint32(token.sliced(2).toLongLong(&ok));
            if (ok)
                appendLittleEndian(bytes, value, size);
            continue;
        }
        // Odd-length or non-hex tokens are skipped whole, so "ABC" adds no byte.
        if (token.size() % 2 != 0 || !std::all_of(token.begin(), token.end(), isHexDigit))
            continue;
        for (qsizetype k = 0; k < token.size(); k += 2)
            bytes.append(char(token.sliced(k, 2).toUInt(nullptr, 16)));
    }
    return bytes;
}

std::optional<imaging::GamePalette> palsPalette(const NfoDocument &document)
{
    for (int sprite = 0; sprite < document.rowCount(); ++sprite) {
        const SpriteRow *row = document.row(sprite);
        if (!row || row->kind != SpriteRow::Kind::Pseudo || row->line < 0)
            continue;
        const SpriteRow *next = document.row(sprite + 1);
        // With no later row starting below this one, the text runs to the document's last line.
        const int last = next && next->line > row->line ? next->line : document.lineCount();
        QByteArray text;
        for (int line = row->line; line < last; ++line) {
            const QByteArrayView view = document.lineView(line);
            if (line == row->line) {
                // The data follows the number, the '*' and the length.
                qsizetype star = view.indexOf('*');
                if (star < 0)
                    break;
                // Skips the blanks after the '*' and then the length word, so only the data is
                // kept.
                qsizetype at = star + 1;
                while (at < view.size() && (view[at] == ' ' || view[at] == '\t'))
                    ++at;
                while (at < view.size() && view[at] != ' ' && view[at] != '\t')
                    ++at;
                text += view.sliced(at).toByteArray();
            } else {
                text += view.toByteArray();
            }
            text += ' ';
        }
        // A plain text check spares decoding for sprites that cannot hold the field.
        if (!text.contains("PALS"))
            continue;
        const QByteArray bytes = pseudoBytes(text);
        if (bytes.isEmpty() || uchar(bytes[0]) != 0x14)
            continue;
        // B "PALS", a size of one byte, then the palette's letter.
        const qsizetype at = bytes.indexOf("BPALS");
        if (at < 0 || at + 7 >= bytes.size())
            continue;
        switch (bytes[at + 7]) {
        case 'D':
            return imaging::GamePalette::Dos;
        case 'W':
            return imaging::GamePalette::Windows;
        // Any other letter, "A" included, returns none at once instead of looking at later
        // sprites.
        default:
            return std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace nfo
