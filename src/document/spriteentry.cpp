#include "spriteentry.h"

#include <QAtomicInt>

#include <utility>

namespace nfo {

struct SpriteEntrySpill {
    QAtomicInt ref = 1;
    bool wideFields = false;   // the places below hold the fields, not the entry's bytes
    std::array<qint32, SpriteEntry::FieldSlots> start{};
    std::array<qint32, SpriteEntry::FieldSlots> length{};
    qint32 damageStart = 0;
    qint32 damageLength = 0;
};

static_assert(sizeof(SpriteEntry) <= 56, "millions of pictures are kept: keep SpriteEntry small");

namespace {

void release(SpriteEntrySpill *spill)
{
    if (spill && !spill->ref.deref())
        delete spill;
}

SpriteEntrySpill *share(SpriteEntrySpill *spill)
{
    if (spill)
        spill->ref.ref();
    return spill;
}

} // namespace

SpriteEntry::SpriteEntry(const SpriteEntry &other)
    : line(other.line)
    , prefixEnd(other.prefixEnd)
    , pathStart(other.pathStart)
    , pathLength(other.pathLength)
    , sheet(other.sheet)
    , depth(other.depth)
    , zoom(other.zoom)
    , inPlace(other.inPlace)
    , mask(other.mask)
    , damage(other.damage)
    , damageColumn(other.damageColumn)
    , m_start(other.m_start)
    , m_length(other.m_length)
    , m_present(other.m_present)
    , m_spill(share(other.m_spill))
{
}

SpriteEntry &SpriteEntry::operator=(const SpriteEntry &other)
{
    if (this != &other) {
        SpriteEntry copy(other);
        *this = std::move(copy);
    }
    return *this;
}

SpriteEntry::SpriteEntry(SpriteEntry &&other) noexcept
    : line(other.line)
    , prefixEnd(other.prefixEnd)
    , pathStart(other.pathStart)
    , pathLength(other.pathLength)
    , sheet(other.sheet)
    , depth(other.depth)
    , zoom(other.zoom)
    , inPlace(other.inPlace)
    , mask(other.mask)
    , damage(other.damage)
    , damageColumn(other.damageColumn)
    , m_start(other.m_start)
    , m_length(other.m_length)
    , m_present(other.m_present)
    , m_spill(std::exchange(other.m_spill, nullptr))
{
}

SpriteEntry &SpriteEntry::operator=(SpriteEntry &&other) noexcept
{
    if (this == &other)
        return *this;
    release(m_spill);
    line = other.line;
    prefixEnd = other.prefixEnd;
    pathStart = other.pathStart;
    pathLength = other.pathLength;
    sheet = other.sheet;
    depth = other.depth;
    zoom = other.zoom;
    inPlace = other.inPlace;
    mask = other.mask;
    damage = other.damage;
    damageColumn = other.damageColumn;
    m_start = other.m_start;
    m_length = other.m_length;
    m_present = other.m_present;
    m_spill = std::exchange(other.m_spill, nullptr);
    return *this;
}

SpriteEntry::~SpriteEntry()
{
    release(m_spill);
}

SpriteEntrySpill &SpriteEntry::ownSpill()
{
    if (!m_spill) {
        m_spill = new SpriteEntrySpill;
    } else if (m_spill->ref.loadRelaxed() > 1) {
        auto *own = new SpriteEntrySpill;
        own->wideFields = m_spill->wideFields;
        own->start = m_spill->start;
        own->length = m_spill->length;
        own->damageStart = m_spill->damageStart;
        own->damageLength = m_spill->damageLength;
        release(m_spill);
        m_spill = own;
    }
    return *m_spill;
}

qsizetype SpriteEntry::fieldStart(int column) const
{
    if (!hasField(column))
        return -1;
    const int slot = slotOf(column);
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
    if (wide || start < pathEnd || start - pathEnd > Narrow || length > Narrow) {
        SpriteEntrySpill &spill = ownSpill();
        if (!wide) {
            // Every place moves to 32 bits at once.
            spill.wideFields = true;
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
    return m_spill ? m_spill->damageStart : 0;
}

qsizetype SpriteEntry::damageLength() const
{
    return m_spill ? m_spill->damageLength : 0;
}

void SpriteEntry::setDamagePlace(qsizetype start, qsizetype length)
{
    SpriteEntrySpill &spill = ownSpill();
    spill.damageStart = qint32(start);
    spill.damageLength = qint32(length);
}

} // namespace nfo
