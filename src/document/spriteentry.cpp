#include "spriteentry.h"

#include <QAtomicInt>

#include <utility>

namespace nfo {

struct WideFieldPlaces {
    QAtomicInt ref = 1;
    std::array<qint32, SpriteEntry::FieldSlots> start{};
    std::array<qint32, SpriteEntry::FieldSlots> length{};
};

static_assert(sizeof(SpriteEntry) <= 64, "millions of pictures are kept: keep SpriteEntry small");

namespace {

void release(WideFieldPlaces *wide)
{
    if (wide && !wide->ref.deref())
        delete wide;
}

WideFieldPlaces *share(WideFieldPlaces *wide)
{
    if (wide)
        wide->ref.ref();
    return wide;
}

} // namespace

SpriteEntry::SpriteEntry(const SpriteEntry &other)
    : line(other.line)
    , prefixEnd(other.prefixEnd)
    , pathStart(other.pathStart)
    , pathLength(other.pathLength)
    , sheet(other.sheet)
    , damageStart(other.damageStart)
    , damageLength(other.damageLength)
    , depth(other.depth)
    , zoom(other.zoom)
    , inPlace(other.inPlace)
    , mask(other.mask)
    , damage(other.damage)
    , damageColumn(other.damageColumn)
    , m_start(other.m_start)
    , m_length(other.m_length)
    , m_present(other.m_present)
    , m_wide(share(other.m_wide))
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
    , damageStart(other.damageStart)
    , damageLength(other.damageLength)
    , depth(other.depth)
    , zoom(other.zoom)
    , inPlace(other.inPlace)
    , mask(other.mask)
    , damage(other.damage)
    , damageColumn(other.damageColumn)
    , m_start(other.m_start)
    , m_length(other.m_length)
    , m_present(other.m_present)
    , m_wide(std::exchange(other.m_wide, nullptr))
{
}

SpriteEntry &SpriteEntry::operator=(SpriteEntry &&other) noexcept
{
    if (this == &other)
        return *this;
    release(m_wide);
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
    damageStart = other.damageStart;
    damageLength = other.damageLength;
    m_start = other.m_start;
    m_length = other.m_length;
    m_present = other.m_present;
    m_wide = std::exchange(other.m_wide, nullptr);
    return *this;
}

SpriteEntry::~SpriteEntry()
{
    release(m_wide);
}

qsizetype SpriteEntry::fieldStart(int column) const
{
    if (!hasField(column))
        return -1;
    const int slot = slotOf(column);
    return m_wide ? m_wide->start[slot] : qsizetype(pathStart) + pathLength + m_start[slot];
}

qsizetype SpriteEntry::fieldLength(int column) const
{
    if (!hasField(column))
        return 0;
    const int slot = slotOf(column);
    return m_wide ? m_wide->length[slot] : m_length[slot];
}

void SpriteEntry::setField(int column, qsizetype start, qsizetype length)
{
    const int slot = slotOf(column);
    if (slot < 0)
        return;
    constexpr qsizetype Narrow = 0xFF;
    const qsizetype pathEnd = qsizetype(pathStart) + pathLength;
    if (!m_wide && (start < pathEnd || start - pathEnd > Narrow || length > Narrow)) {
        // Every place moves to 32 bits at once.
        m_wide = new WideFieldPlaces;
        for (int i = 0; i < FieldSlots; ++i) {
            m_wide->start[i] = qint32(pathEnd + m_start[i]);
            m_wide->length[i] = m_length[i];
        }
    }
    if (m_wide) {
        if (m_wide->ref.loadRelaxed() > 1) {
            auto *own = new WideFieldPlaces;
            own->start = m_wide->start;
            own->length = m_wide->length;
            release(m_wide);
            m_wide = own;
        }
        m_wide->start[slot] = qint32(start);
        m_wide->length[slot] = qint32(length);
    } else {
        m_start[slot] = quint8(start - pathEnd);
        m_length[slot] = quint8(length);
    }
    m_present |= quint16(1u << column);
}

} // namespace nfo
