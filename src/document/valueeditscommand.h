#pragma once

#include "nfodocument.h"

#include <QList>
#include <QUndoCommand>

namespace nfo {

// Several value edits of NFO pictures as one step (a crop, a shift of many sprites, a paste),
// named by what the user did. Each edit is a value step of its own inside it, made when the step
// is first done, so each one keeps its picture as the edits before it left it. Never merged.
class ValueEditsCommand : public QUndoCommand
{
public:
    ValueEditsCommand(NfoDocument *document, const QString &text, const QList<ValueEdit> &edits);

    void redo() override;

private:
    NfoDocument *m_document;
    QList<ValueEdit> m_edits;
    bool m_done = false;
};

} // namespace nfo
