#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QMap>

namespace nfo {

enum class LineEnd : quint8 { None, CrLf, Lf, Cr };

QByteArrayView lineEndBytes(LineEnd end);

// The lines of a text, kept as the text's bytes once. Lines end at CR LF, LF or a lone CR; a
// final piece without a line end is a line only when it is not empty. Only content lines (any
// line whose first non-blank byte starts no comment) have a record of their own: blank and
// comment lines are found by scanning from the record before them, which is at most 1024 lines
// or 64 KiB back. Edited lines are kept beside the bytes, so a copy of the store (the state as
// saved, say) shares everything else. Copies are cheap: the bytes and records are shared.
class LineStore
{
public:
    LineStore() = default;
    explicit LineStore(QByteArray bytes);

    int count() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }
    // The text of line i without its end, edits included; empty when there is no such line.
    // The view holds until the store changes or goes.
    QByteArrayView line(int i) const;
    LineEnd end(int i) const;
    // Replaces the text of line i (its end stays). Text equal to the line as read drops the edit.
    void setLine(int i, const QByteArray &text);
    // Lines that differ from the bytes read, in line order.
    QList<qint32> editedLines() const { return m_edits.keys(); }

    // The text again: every line with its own end; a last line without one gets the first
    // line end of the text (CR LF in a text without any).
    QByteArray serialize() const;

    // The content lines in order, as read (edits aside), for the reader:
    // for (int k = store.nextContent(-1); k >= 0; k = store.nextContent(k)) ...
    int nextContent(int record) const;
    int contentCount() const { return m_contentCount; }
    int recordLine(int record) const { return m_records[record].line; }
    QByteArrayView recordText(int record) const
    {
        const Record &r = m_records[record];
        return QByteArrayView(m_bytes.constData() + r.offset, r.length);
    }

private:
    // The texts kept are files of at most 256 MiB and what an NML file makes: far below 4 GiB.
    struct Record {
        quint32 offset = 0;
        qint32 line = 0;
        quint32 length : 31;
        quint32 content : 1;
    };

    struct Place {
        qint64 offset = 0;
        qint64 length = 0;
    };
    // Where line i's text starts in the bytes and how long it is; i must exist.
    Place place(int i) const;

    QByteArray m_bytes;
    QList<Record> m_records;
    QMap<qint32, QByteArray> m_edits;
    int m_count = 0;
    int m_contentCount = 0;
};

} // namespace nfo
