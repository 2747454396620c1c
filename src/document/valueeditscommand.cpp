/*
 * Groups a list of value edits into one undo step. The first redo turns each edit into an
 * EditValueCommand child, in list order, and applies it at once. Later redos only replay those
 * children through QUndoCommand.
 */
#include "valueeditscommand.h"

#include "editvaluecommand.h"

namespace nfo {

ValueEditsCommand::ValueEditsCommand(NfoDocument *document, const QString &text,
                                     const QList<ValueEdit> &edits)
    : m_document(document)
    , m_edits(edits)
{
    setText(text);
}

void ValueEditsCommand::redo()
{
    if (m_done) {
        QUndoCommand::redo();
        return;
    }
    m_done = true;
    for (const ValueEdit &edit : std::as_const(m_edits)) {
        auto *step = new EditValueCommand(m_document, edit.sprite, edit.entry, edit.column,
                                          edit.value, this);
        step->redo();
    }
    m_edits.clear();
}

} // namespace nfo
