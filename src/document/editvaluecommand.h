#pragma once

#include "spriteentry.h"

#include <QByteArray>
#include <QUndoCommand>

namespace nfo {

class NfoDocument;

// One click's change of one value of an NFO picture: redo sets the value, undo puts back the
// picture and its line's bytes exactly as they were, so undoing every edit restores the file.
// Presses on the same value in a row merge into one step; presses that went back to where the
// step began leave no step at all.
class EditValueCommand : public QUndoCommand
{
public:
    EditValueCommand(NfoDocument *document, int sprite, int entry, int column, qint32 value,
                     QUndoCommand *parent = nullptr);

    void redo() override;
    void undo() override;
    int id() const override { return 1; }
    bool mergeWith(const QUndoCommand *other) override;

private:
    NfoDocument *m_document;
    int m_sprite;
    int m_entry;
    int m_column;
    qint32 m_value;
    SpriteEntry m_saved;
    QByteArray m_line;
};

} // namespace nfo
