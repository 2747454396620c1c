/*
 * One undoable change to one value of a picture. The constructor snapshots the picture and its
 * line's bytes before any change; redo has the document set the value, and undo restores the
 * snapshot through restoreEntry(). Merging keeps the first snapshot and the latest value.
 */
#include "editvaluecommand.h"

#include "nfodocument.h"

namespace nfo {

EditValueCommand::EditValueCommand(NfoDocument *document, int sprite, int entry, int column,
                                   qint32 value, QUndoCommand *parent)
    : QUndoCommand(parent)
    , m_document(document)
    , m_sprite(sprite)
    , m_entry(entry)
    , m_column(column)
    , m_value(value)
    , m_saved(*document->entry(sprite, entry))
    , m_line(document->line(m_saved.line))
{
    setText(columnTitles().value(column));
}

void EditValueCommand::redo()
{
    m_document->setEntryValue(m_sprite, m_entry, m_column, m_value);
}

void EditValueCommand::undo()
{
    m_document->restoreEntry(m_sprite, m_entry, m_column, m_saved, m_line);
}

bool EditValueCommand::mergeWith(const QUndoCommand *other)
{
    const auto *next = static_cast<const EditValueCommand *>(other);
    if (next->m_document != m_document || next->m_sprite != m_sprite ||
        next->m_entry != m_entry || next->m_column != m_column)
        return false;
    m_value = next->m_value;
    // QUndoStack redoes a new command before it merges it, so the line already holds the latest
    // value here. When those bytes equal the ones saved at the first press, the stack drops the
    // step.
    setObsolete(m_document->lineView(m_saved.line) == m_line);
    return true;
}

} // namespace nfo
