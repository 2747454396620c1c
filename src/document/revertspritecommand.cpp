/*
 * An undo command that swaps one sprite's row and picture lines between two kept states, each
 * handed whole to the document's restoreRow(): redo applies the after state, undo the before.
 */
#include "revertspritecommand.h"

#include "nfodocument.h"

namespace nfo {

RevertSpriteCommand::RevertSpriteCommand(NfoDocument *document, int sprite, State before,
                                         State after, const QString &text)
    : m_document(document)
    , m_sprite(sprite)
    , m_before(std::move(before))
    , m_after(std::move(after))
{
    setText(text);
}

void RevertSpriteCommand::redo()
{
    m_document->restoreRow(m_sprite, m_after.row, m_after.lines);
}

void RevertSpriteCommand::undo()
{
    m_document->restoreRow(m_sprite, m_before.row, m_before.lines);
}

} // namespace nfo
