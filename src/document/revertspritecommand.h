#pragma once

#include "spriteentry.h"

#include <QByteArray>
#include <QList>
#include <QUndoCommand>

namespace nfo {

class NfoDocument;

// A whole real sprite's row and the lines of its pictures replaced at once: reverting the
// sprite to its saved lines, and undoing that.
class RevertSpriteCommand : public QUndoCommand
{
public:
    struct State {
        SpriteRow row;
        QList<QByteArray> lines;
    };

    RevertSpriteCommand(NfoDocument *document, int sprite, State before, State after,
                        const QString &text);

    void redo() override;
    void undo() override;

private:
    NfoDocument *m_document;
    int m_sprite;
    State m_before;
    State m_after;
};

} // namespace nfo
