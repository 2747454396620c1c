#pragma once

#include <QDockWidget>

class EditSession;
class SpriteStrip;
class SpriteViewer;

// "Neighbouring sprites": the strip of sprites around the one on view, as a dock under the
// viewer by default. Hidden until asked for; its toggle action is the View menu's entry.
class SpriteStripDock : public QDockWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SpriteStripDock)

public:
    SpriteStripDock(EditSession *session, SpriteViewer *viewer, QWidget *parent);

    SpriteStrip *strip() const { return m_strip; }

private:
    SpriteStrip *m_strip;
};
