#include "nfolines.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace nfo {

namespace {

// A record at least this often, so that finding a blank or comment line scans little.
constexpr int RecordEveryLines = 1024;
constexpr qint64 RecordEveryBytes = 64 << 10;

bool isLineBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

// Blank lines and comment lines ('#', ';' or "//" first) say nothing to the reader.
bool isQuiet(const char *p, const char *end)
{
    while (p < end && isLineBlank(*p))
        ++p;
    return p == end || *p == '#' || *p == ';' || (*p == '/' && p + 1 < end && p[1] == '/');
}

// The end of the line that starts at p: the first CR or LF, or end.
const char *lineStop(const char *p, const char *end)
{
    // The CR search stops at the LF so it never runs past this line; in "a\r\nb" the line stops at
    // the CR.
    const char *lf = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
    const char *stop = lf ? lf : end;
    const char *cr = static_cast<const char *>(std::memchr(p, '\r', size_t(stop - p)));
    return cr ? cr : stop;
}

// Past the line end at stop.
const char *pastEnd(const char *stop, const char *end)
{
    if (stop == end)
        return end;
    // CR LF counts as one line end; a lone CR or LF is stepped over by one byte.
    if (*stop == '\r' && stop + 1 < end && stop[1] == '\n')
        return stop + 2;
    return stop + 1;
}

} // namespace

QByteArrayView lineEndBytes(LineEnd end)
{
    switch (end) {
    case LineEnd::CrLf:
        return "\r\n";
    case LineEnd::Lf:
        return "\n";
    case LineEnd::Cr:
        return "\r";
    case LineEnd::None:
        break;
    }
    return {};
}

LineStore::LineStore(QByteArray bytes)
    : m_bytes(std::move(bytes))
{
    Q_ASSERT(m_bytes.size() <= qsizetype(UINT32_MAX));
    const char *const begin = m_bytes.constData();
    const char *const end = begin + m_bytes.size();
    qint64 lastOffset = 0;
    int lastLine = 0;
    int line = 0;
    // The loop ends when p reaches the end, so nothing after a final line end makes a line: "a\n"
    // has one line and an empty text has none.
    for (const char *p = begin; p < end; ++line) {
        const char *stop = lineStop(p, end);
        const bool content = !isQuiet(p, stop);
        const qint64 offset = p - begin;
        if (content || line == 0 || line - lastLine >= RecordEveryLines ||
            offset - lastOffset >= RecordEveryBytes) {
            Record record;
            record.offset = quint32(offset);
            record.line = line;
            // Clamped to fit the 31-bit length field.
            record.length = quint32(qMin<qint64>(stop - p, 0x7fffffff));
            record.content = content ? 1 : 0;
            m_records.append(record);
            m_contentCount += content ? 1 : 0;
            lastOffset = offset;
            lastLine = line;
        }
        p = pastEnd(stop, end);
    }
    m_count = line;
    m_records.squeeze();
}

LineStore::Place LineStore::place(int i) const
{
    // The last record at or before the line, then the lines after it.
    const auto after = std::upper_bound(m_records.cbegin(), m_records.cend(), i,
                                        [](int line, const Record &r) { return line < r.line; });
    const Record &from = *(after - 1);
    if (from.line == i)
        return {from.offset, from.length};
    const char *const begin = m_bytes.constData();
    const char *const end = begin + m_bytes.size();
    // Starts past the record's own line and its end, then steps over each line before i.
    const char *p = pastEnd(begin + from.offset + from.length, end);
    for (int line = from.line + 1; line < i; ++line)
        p = pastEnd(lineStop(p, end), end);
    return {p - begin, lineStop(p, end) - p};
}

QByteArrayView LineStore::line(int i) const
{
    if (i < 0 || i >= m_count)
        return {};
    if (!m_edits.isEmpty()) {
        const auto edit = m_edits.constFind(i);
        if (edit != m_edits.cend())
            return *edit;
    }
    const Place at = place(i);
    return QByteArrayView(m_bytes.constData() + at.offset, at.length);
}

LineEnd LineStore::end(int i) const
{
    if (i < 0 || i >= m_count)
        return LineEnd::None;
    const Place at = place(i);
    const qint64 stop = at.offset + at.length;
    if (stop >= m_bytes.size())
        return LineEnd::None;
    if (m_bytes[stop] == '\n')
        return LineEnd::Lf;
    return stop + 1 < m_bytes.size() && m_bytes[stop + 1] == '\n' ? LineEnd::CrLf : LineEnd::Cr;
}

void LineStore::setLine(int i, const QByteArray &text)
{
    if (i < 0 || i >= m_count)
        return;
    const Place at = place(i);
    // Setting a line back to its text as read removes the edit, so editedLines() lists only real
    // differences.
    if (QByteArrayView(m_bytes.constData() + at.offset, at.length) == text)
        m_edits.remove(i);
    else
        m_edits.insert(i, text);
}

QByteArray LineStore::serialize() const
{
    QByteArray out;
    if (m_edits.isEmpty()) {
        out = m_bytes;
    } else {
        qsizetype size = m_bytes.size();
        for (const QByteArray &text : m_edits)
            size += text.size();
        // Two extra bytes leave room for a line end appended to the last line.
        out.reserve(size + 2);
        qint64 copied = 0;
        // The map iterates in line order, so offsets rise and each gap copies the bytes from the
        // previous edited line's end, its line end included, up to this line.
        for (auto edit = m_edits.cbegin(); edit != m_edits.cend(); ++edit) {
            const Place at = place(edit.key());
            out.append(m_bytes.constData() + copied, at.offset - copied);
            out += edit.value();
            copied = at.offset + at.length;
        }
        out.append(m_bytes.constData() + copied, m_bytes.size() - copied);
    }
    if (m_count > 0 && end(m_count - 1) == LineEnd::None) {
        const char *p = m_bytes.constData();
        const char *const stop = lineStop(p, p + m_bytes.size());
        const char *const past = pastEnd(stop, p + m_bytes.size());
        out += stop == past ? QByteArrayView("\r\n") : QByteArrayView(stop, past - stop);
    }
    return out;
}

// Takes and returns record indexes, not line numbers; -1 starts from the first record, and -1
// comes back after the last.
int LineStore::nextContent(int record) const
{
    for (++record; record < m_records.size(); ++record) {
        if (m_records[record].content)
            return record;
    }
    return -1;
}

} // namespace nfo
