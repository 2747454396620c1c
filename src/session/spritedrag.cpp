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

// Forgets the steps that could be redone: a command that is obsolete from the start goes in
// and out of the history at once, taking them with it.
void dropRedo(QUndoStack *history)
{
    if (history->canRedo()) {
        auto *nothing = new QUndoCommand;
        nothing->setObsolete(true);
        history->push(nothing);
    }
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
    const bool tookBack =
        m_step && history->index() == m_stepIndex && history->command(m_stepIndex - 1) == m_step;
    if (tookBack)
        history->undo();
    m_step = nullptr;
    if (!push(total, tookBack)) {
        // What the drag reached before stays: those values were written once already.
        if (!m_reached.isNull())
            push(m_reached, false);
        finish();
        return false;
    }
    m_reached = total;
    return true;
}

bool SpriteDrag::push(QPoint total, bool tookBack)
{
    nfo::NfoDocument &document = m_session.document();
    QUndoStack *history = document.undoStack();
    const auto [across, down] = columns(m_kind);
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
    if (edits.isEmpty()) {
        // Back where it began: the step taken back is not left to be redone.
        if (tookBack)
            dropRedo(history);
        return true;
    }

    // One macro for the step: a macro never merges with the step before it (an arrow press,
    // another drag) nor takes one after it. A format that cannot write a value says why
    // through the document; the drag ends there.
    bool refused = false;
    const QMetaObject::Connection watch = QObject::connect(
        &document, &nfo::NfoDocument::editRefused, [&refused](const QString &) { refused = true; });
    const QString text = QStringLiteral("Drag ") + names.join(u'/');
    history->beginMacro(text);
    document.editValues(text, edits);
    history->endMacro();
    QObject::disconnect(watch);
    const QUndoCommand *step = history->command(history->index() - 1);
    if (step && step->childCount() == 0) {
        history->undo();
        dropRedo(history);
        step = nullptr;
    }
    if (refused)
        return false;
    if (step) {
        m_stepIndex = history->index();
        m_step = step;
    }
    return true;
}

void SpriteDrag::finish()
{
    m_active = false;
    m_reached = QPoint();
    m_step = nullptr;
    m_stepIndex = -1;
}
