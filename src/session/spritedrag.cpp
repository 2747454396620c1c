#include "spritedrag.h"

#include "editsession.h"

#include "document/numbers.h"

#include <QUndoStack>

namespace {

qint32 keptInRange(int column, qint64 value)
{
    if ((column == nfo::ColXPos || column == nfo::ColYPos) && value < 0)
        return 0;
    if ((column == nfo::ColXSize || column == nfo::ColYSize) && value < 1)
        return 1;
    return numbers::clampToInt32(value);
}

} // namespace

std::pair<int, int> SpriteDrag::columns(Kind kind)
{
    switch (kind) {
    case SpriteDrag::Kind::Offsets:
        return {nfo::ColXRel, nfo::ColYRel};
    case SpriteDrag::Kind::SheetPlace:
        return {nfo::ColXPos, nfo::ColYPos};
    case SpriteDrag::Kind::Size:
        return {nfo::ColXSize, nfo::ColYSize};
    case SpriteDrag::Kind::Width:
        return {nfo::ColXSize, -1};
    case SpriteDrag::Kind::Height:
        return {-1, nfo::ColYSize};
    }
    return {-1, -1};
}

bool SpriteDrag::moveTo(Kind kind, QPoint total)
{
    nfo::NfoDocument &document = m_session.document();
    QUndoStack *history = document.undoStack();
    const auto [across, down] = columns(kind);
    if (!m_active) {
        if (total.isNull())
            return true;
        const int sprite = m_session.currentSprite();
        const int entry = qMax(0, m_session.shownEntry());
        if (!document.entry(sprite, entry))
            return false;
        if (const QString damage = document.spriteDamageReason(sprite); !damage.isEmpty()) {
            document.refuse(damage);
            return false;
        }
        m_active = true;
        m_kind = kind;
        m_sprite = sprite;
        m_entry = entry;
        m_start = QPoint(across < 0 ? 0 : document.entryValue(sprite, entry, across),
                         down < 0 ? 0 : document.entryValue(sprite, entry, down));
        m_step = nullptr;
    }
    if (kind != m_kind)
        return true;

    // Take back this drag's own step, while nothing came after it, so the edit below is made
    // from the values the drag began with.
    if (m_step && history->index() == m_stepIndex && history->command(m_stepIndex - 1) == m_step)
        history->undo();
    m_step = nullptr;

    QList<nfo::ValueEdit> edits;
    QStringList names;
    const auto add = [&](int column, qint64 value) {
        if (column < 0)
            return;
        const qint32 kept = keptInRange(column, value);
        if (kept == document.entryValue(m_sprite, m_entry, column))
            return;
        edits.append({m_sprite, m_entry, column, kept});
        names.append(nfo::columnTitles().value(column));
    };
    add(across, qint64(m_start.x()) + total.x());
    add(down, qint64(m_start.y()) + total.y());
    if (edits.isEmpty())
        return true;

    // A format that cannot write a value says why through the document; the drag ends there.
    bool refused = false;
    const QMetaObject::Connection watch = QObject::connect(
        &document, &nfo::NfoDocument::editRefused, [&refused](const QString &) { refused = true; });
    const int before = history->index();
    document.editValues(QStringLiteral("Drag ") + names.join(u'/'), edits);
    QObject::disconnect(watch);
    if (refused) {
        finish();
        return false;
    }
    if (history->index() == before + 1) {
        m_stepIndex = history->index();
        m_step = history->command(m_stepIndex - 1);
    }
    return true;
}

void SpriteDrag::finish()
{
    m_active = false;
    m_step = nullptr;
    m_stepIndex = -1;
}
