/*
 * Keeps where each field of a picture sits in its line while spending as little memory per picture
 * as the usual line allows. While a field starts no more than 255 bytes after the path's end and
 * is at most 255 long, setField stores it in the entry's byte arrays. The first field that does
 * not fit moves all ten slots at once into a spill with 32-bit absolute places, and fieldStart and
 * fieldLength read whichever form wideFields names. The spill also holds the damage place and is
 * copy-on-write through ownSpill. SpriteEntries keeps the first picture inline and allocates its
 * vector only on the second append.
 */
#include "spriteentry.h"

#include <QSharedData>

#include <utility>

namespace nfo {

struct SpriteEntrySpill : QSharedData {
    bool wideFields = false;   // the places below hold the fields, not the entry's bytes
    std::array<qint32, SpriteEntry::FieldSlots> start{};
    std::array<qint32, SpriteEntry::FieldSlots> length{};
    qint32 damageStart = 0;
    qint32 damageLength = 0;
};

static_assert(sizeof(SpriteEntry) <= 56, "millions of pictures are kept: keep SpriteEntry small");

// Out of line, where the spill is a complete type.
SpriteEntry::SpriteEntry() = default;
SpriteEntry::SpriteEntry(const SpriteEntry &other) = default;
SpriteEntry &SpriteEntry::operator=(const SpriteEntry &other) = default;
SpriteEntry::SpriteEntry(SpriteEntry &&other) noexcept = default;
SpriteEntry &SpriteEntry::operator=(SpriteEntry &&other) noexcept = default;
SpriteEntry::~SpriteEntry() = default;

// Returns a spill this entry alone holds: a new, zeroed one the first time, else a detached copy,
// so writing through it never changes other copies.
SpriteEntrySpill &SpriteEntry::ownSpill()
{
    // Copies of the picture share the spill until one of them changes it.
    if (!m_spill)
        m_spill.reset(new SpriteEntrySpill);
    else
        m_spill.detach();
    return *m_spill;
}

qsizetype SpriteEntry::fieldStart(int column) const
{
    // setField sets a bit only for columns with a slot, so past this check slotOf never gives -1.
    if (!hasField(column))
        return -1;
    const int slot = slotOf(column);
    // A narrow place counts from the path's end: pathStart 10, pathLength 20 and a stored 3 give
    // 33. A wide place is absolute.
    return m_spill && m_spill->wideFields ? m_spill->start[slot]
                                          : qsizetype(pathStart) + pathLength + m_start[slot];
}

qsizetype SpriteEntry::fieldLength(int column) const
{
    if (!hasField(column))
        return 0;
    const int slot = slotOf(column);
    return m_spill && m_spill->wideFields ? m_spill->length[slot] : m_length[slot];
}

void SpriteEntry::setField(int column, qsizetype start, qsizetype length)
{
    const int slot = slotOf(column);
    if (slot < 0)
        return;
    constexpr qsizetype Narrow = 0xFF;
    const qsizetype pathEnd = qsizetype(pathStart) + pathLength;
    const bool wide = m_spill && m_spill->wideFields;
    // Once wide, an entry stays wide. A start before the path's end has no byte offset. A distance
    // or length over 255 does not fit: with pathEnd 40, start 300 is 260 away and spills, while
    // start 295 fits.
    if (wide || start < pathEnd || start - pathEnd > Narrow || length > Narrow) {
        SpriteEntrySpill &spill = ownSpill();
        if (!wide) {
            // Every place moves to 32 bits at once.
            spill.wideFields = true;
            // Slots never set convert to start pathEnd and length 0, which stay hidden because
            // their m_present bit is clear.
            for (int i = 0; i < FieldSlots; ++i) {
                spill.start[i] = qint32(pathEnd + m_start[i]);
                spill.length[i] = m_length[i];
            }
        }
        spill.start[slot] = qint32(start);
        spill.length[slot] = qint32(length);
    } else {
        m_start[slot] = quint8(start - pathEnd);
        m_length[slot] = quint8(length);
    }
    m_present |= quint16(1u << column);
}

qsizetype SpriteEntry::damageStart() const
{
    // Without a spill there is no damage place: length 0 means no word.
    return m_spill ? m_spill->damageStart : 0;
}

qsizetype SpriteEntry::damageLength() const
{
    return m_spill ? m_spill->damageLength : 0;
}

void SpriteEntry::setDamagePlace(qsizetype start, qsizetype length)
{
    // Only pictures given a damage place pay for a spill here.
    SpriteEntrySpill &spill = ownSpill();
    spill.damageStart = qint32(start);
    spill.damageLength = qint32(length);
}

// The vector is copied deeply, so two SpriteEntries never share their later pictures.
SpriteEntries::SpriteEntries(const SpriteEntries &other)
    : m_first(other.m_first)
    , m_more(other.m_more ? std::make_unique<std::vector<SpriteEntry>>(*other.m_more) : nullptr)
    , m_hasFirst(other.m_hasFirst)
{}

SpriteEntries &SpriteEntries::operator=(const SpriteEntries &other)
{
    if (this != &other)
        *this = SpriteEntries(other);
    return *this;
}

// The moved-from list is left empty: m_more is null and m_hasFirst false, so its size is 0.
SpriteEntries::SpriteEntries(SpriteEntries &&other) noexcept
    : m_first(std::move(other.m_first))
    , m_more(std::move(other.m_more))
    , m_hasFirst(std::exchange(other.m_hasFirst, false))
{}

SpriteEntries &SpriteEntries::operator=(SpriteEntries &&other) noexcept
{
    m_first = std::move(other.m_first);
    m_more = std::move(other.m_more);
    m_hasFirst = std::exchange(other.m_hasFirst, false);
    return *this;
}

void SpriteEntries::append(SpriteEntry entry)
{
    // Three appends leave one picture in m_first and two in the vector, for a size of 3.
    if (!m_hasFirst) {
        m_first = std::move(entry);
        m_hasFirst = true;
        return;
    }
    if (!m_more)
        m_more = std::make_unique<std::vector<SpriteEntry>>();
    m_more->push_back(std::move(entry));
}

} // namespace nfo
