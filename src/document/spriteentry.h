#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QExplicitlySharedDataPointer>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <array>
#include <memory>
#include <vector>

namespace nfo {

enum Column : int {
    ColSprite = 0,
    ColPcxFile,
    ColXPos,
    ColYPos,
    ColComp,
    ColYSize,
    ColXSize,
    ColXRel,
    ColYRel,
    ColPcxNumber,
    ColDepth,
    ColZoom,
    ColFlags,
    ColEntries,
    ColLine,   // an NML sprite's line in its source
    ColumnCount
};

// The game's zoom levels, as the encoder names them: normal, 4x and 2x in, 2x, 4x, 8x out.
enum class Zoom : quint8 { Normal, In4, In2, Out2, Out4, Out8 };
constexpr int ZoomCount = 6;

QByteArrayView zoomName(Zoom zoom);
// Sheet pixels to one normal-zoom pixel, times 8: zi4 is 32, normal 8, zo8 1.
int zoomEighths(Zoom zoom);

// Why a real-sprite line was not fully understood. Such a line is shown, but never rewritten:
// an edit of a line read wrongly would turn its other values into nonsense.
enum class Damage : quint8 {
    None,
    TooFewValues,  // the line ends before the value of damageColumn
    NotANumber,    // the value of damageColumn is no whole number
    BadDepth,      // the word after the sheet is none of 8bpp, 32bpp and mask
    BadZoom,       // the zoom word is none of the encoder's zoom levels
    UnknownFlag,   // a word after the zoom is no flag the encoder knows
    ExtraText,     // text that is no comment follows the last value
    NoSheet,       // a line the encoder takes for a real sprite that names no sheet it reads
    NoPseudoSize,  // a pseudo sprite whose size after "*" is no number
    StrayPicture   // a "|" line with no real sprite before it
};

// What few pictures need: the places of their fields when one is too far from the path or too
// long for a byte, and the place of the word a damaged picture is about. Shared between copies
// of the picture, replaced rather than changed.
struct SpriteEntrySpill;

// One picture of a real sprite: its own line (the sprite's numbered line or an "|" line),
// the sheet rectangle, the offsets and, for version 32 lines, depth, zoom and flags. Its texts
// are kept as places in the line, so reading a large file copies nothing. A large file holds
// millions of pictures: the fields are kept as a byte each for their distance from the end of
// the path and their length while they fit (they do but in lines far from the usual).
struct SpriteEntry {
    qint32 line = -1;
    // Where the rebuilt part of an old-style line starts: everything before it (blanks, the
    // written number or the "|" mark) stays as it was.
    qint32 prefixEnd = 0;
    qint32 pathStart = 0;
    qint32 pathLength = 0;
    qint32 sheet = -1;
    quint8 depth = 8;
    Zoom zoom = Zoom::Normal;
    // A version 32 line: its numbers are edited in place, every other byte stays.
    bool inPlace = false;
    // A mask line: only its sheet position is its own; size and offsets are its image's.
    bool mask = false;
    Damage damage = Damage::None;
    // The column the damage is in; damageStart() and damageLength() give the place of the
    // word it is about (length 0: none).
    qint8 damageColumn = -1;

    SpriteEntry();
    SpriteEntry(const SpriteEntry &other);
    SpriteEntry &operator=(const SpriteEntry &other);
    SpriteEntry(SpriteEntry &&other) noexcept;
    SpriteEntry &operator=(SpriteEntry &&other) noexcept;
    ~SpriteEntry();

    bool isDamaged() const { return damage != Damage::None; }
    qsizetype damageStart() const;
    qsizetype damageLength() const;
    void setDamagePlace(qsizetype start, qsizetype length);
    // The field of a column in the line; the columns with a field of their own are the
    // sheet rectangle, the offsets, the compression, depth, zoom and flags.
    bool hasField(int column) const { return (m_present >> column) & 1u; }
    qsizetype fieldStart(int column) const;    // -1: the line has none
    qsizetype fieldLength(int column) const;   // 0 when none
    // Set after the path: the place is kept relative to the path's end.
    void setField(int column, qsizetype start, qsizetype length);
    QByteArrayView field(QByteArrayView text, int column) const
    {
        return hasField(column) ? text.sliced(fieldStart(column), fieldLength(column))
                                : QByteArrayView();
    }
    QByteArrayView path(QByteArrayView text) const { return text.sliced(pathStart, pathLength); }

    // The slot of a column with a field, -1 for the others.
    static constexpr int slotOf(int column)
    {
        return column >= ColXPos && column <= ColYRel ? column - ColXPos
               : column >= ColDepth && column <= ColFlags ? column - ColDepth + 7
                                                          : -1;
    }
    static constexpr int FieldSlots = 10;

private:
    std::array<quint8, FieldSlots> m_start{};   // after the path's end
    std::array<quint8, FieldSlots> m_length{};
    quint16 m_present = 0;   // a bit per column that has a field
    QExplicitlySharedDataPointer<SpriteEntrySpill> m_spill;

    SpriteEntrySpill &ownSpill();
};

// The pictures of a real sprite. Nearly every sprite has one picture: it is held in place and
// only the pictures after it go to the heap, so a file of millions of sprites makes no heap
// block for each.
class SpriteEntries
{
public:
    template <typename List, typename Entry> class Iterator
    {
    public:
        Iterator(List *list, qsizetype index)
            : m_list(list)
            , m_index(index)
        {}
        Entry &operator*() const { return (*m_list)[m_index]; }
        Entry *operator->() const { return &(*m_list)[m_index]; }
        Iterator &operator++()
        {
            ++m_index;
            return *this;
        }
        bool operator==(const Iterator &other) const { return m_index == other.m_index; }

    private:
        List *m_list;
        qsizetype m_index;
    };
    using iterator = Iterator<SpriteEntries, SpriteEntry>;
    using const_iterator = Iterator<const SpriteEntries, const SpriteEntry>;

    SpriteEntries() = default;
    SpriteEntries(const SpriteEntries &other);
    SpriteEntries &operator=(const SpriteEntries &other);
    SpriteEntries(SpriteEntries &&other) noexcept;
    SpriteEntries &operator=(SpriteEntries &&other) noexcept;
    ~SpriteEntries() = default;

    qsizetype size() const { return m_more ? qsizetype(m_more->size()) + 1 : (m_hasFirst ? 1 : 0); }
    bool isEmpty() const { return !m_hasFirst; }
    SpriteEntry &operator[](qsizetype i) { return i == 0 ? m_first : (*m_more)[size_t(i - 1)]; }
    const SpriteEntry &operator[](qsizetype i) const
    {
        return i == 0 ? m_first : (*m_more)[size_t(i - 1)];
    }
    void append(SpriteEntry entry);

    iterator begin() { return {this, 0}; }
    iterator end() { return {this, size()}; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    SpriteEntry m_first;
    std::unique_ptr<std::vector<SpriteEntry>> m_more;   // null while there is one picture
    bool m_hasFirst = false;
};

struct SpriteRow {
    enum class Kind : quint8 { Pseudo, Include, Real };

    Kind kind = Kind::Pseudo;
    // Index of the sprite's numbered line.
    qint32 line = -1;
    // The written sprite number's place in that line; length 0 when none is written.
    qint32 numberStart = 0;
    qint32 numberLength = 0;
    // The real sprite's pictures in file order: its own line first, then its "|" lines.
    SpriteEntries entries;

    bool isPseudo() const { return kind != Kind::Real; }
    // A picture of the sprite is on a line the editor did not fully understand.
    bool isDamaged() const
    {
        for (const SpriteEntry &entry : entries)
            if (entry.isDamaged())
                return true;
        return false;
    }
};

// A failure met while reading; code 0 means none.
struct LoadError {
    int code = 0;
    QString description;

    bool isError() const { return code != 0; }
};

// Failure codes shown after "Error code: ".
enum ErrorCode : int {
    ErrorBadNumber = 6,       // a sprite number outside the lines of the file
    ErrorTooLarge = 7,        // the file is larger than the most the editor reads
    ErrorNoSprite = 9,        // there is no sprite row to show
    ErrorNoSpriteLines = 10,  // the file is text without a single sprite description
    ErrorCancelled = 18,      // the user stopped the reading
    ErrorFileNotFound = 53,   // the file does not exist
    ErrorReadFailed = 57,     // the file could not be read to its end
    ErrorShortLine = 62,      // a real-sprite line ends before its values
    ErrorOpenFailed = 75      // the file exists but cannot be opened
};

} // namespace nfo
