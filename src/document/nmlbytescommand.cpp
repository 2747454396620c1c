/*
 * Wraps an NML edit as an undo step. Redo and undo hand the stored after or before state to the
 * format's applyState, together with the primary index. Steps pressed in a row on the same entry
 * and column fold into one.
 */
#include "nmlbytescommand.h"

#include "nmlformat.h"

namespace nfo {

NmlBytesCommand::NmlBytesCommand(NmlFormat *format, State before, State after,
                                 const QString &text, int primary, int entry, int column)
    : m_format(format)
    , m_before(std::move(before))
    , m_after(std::move(after))
    , m_primary(primary)
    , m_entry(entry)
    , m_column(column)
{
    setText(text);
}

bool NmlBytesCommand::mergeWith(const QUndoCommand *other)
{
    // QUndoStack only offers a command whose id equals this one's, so the cast relies on id 2
    // belonging to this class.
    const auto *next = static_cast<const NmlBytesCommand *>(other);
    if (m_column < 0 || next->m_format != m_format || next->m_primary != m_primary ||
        next->m_entry != m_entry || next->m_column != m_column)
        return false;
    m_after = next->m_after;
    // The step becomes obsolete, and QUndoStack drops it, when the merged edits lead back to the
    // starting text and files. The pointer-and-size test skips a byte compare when both texts
    // share their data.
    setObsolete(((m_after.text.constData() == m_before.text.constData() && m_after.text.size() == m_before.text.size()) ||
                 m_after.text == m_before.text) &&
                m_after.files == m_before.files);
    return true;
}

void NmlBytesCommand::apply(const State &state)
{
    m_format->applyState(state, m_primary);
}

} // namespace nfo
