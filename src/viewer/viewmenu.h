#pragma once

#include <QObject>

class QAction;
class QActionGroup;
class QMenu;
class SpriteViewer;

// The View menu's entries for looking at a sprite: the magnification, the axis in the middle,
// the onion skin with its pinned reference, and the tile grid. Magnification, onion skin and
// grid act on the viewer directly; pinning needs the window.
class ViewMenu : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ViewMenu)

public:
    ViewMenu(QMenu *menu, SpriteViewer *viewer);

    // The sprite pinned as the onion skin's reference; -1 for none.
    int pinnedSprite() const { return m_pinned; }
    void setPinnedSprite(int sprite);

signals:
    // "Pin as reference" was chosen; the window answers with setPinnedSprite.
    void pinRequested(bool pin);
    // The onion skin was switched on or off.
    void onionSkinToggled(bool on);
    // The neighbours the onion skin shows (EditSession::ReferenceSide flags).
    void referenceSidesChosen(int sides);

private:
    void showMagnification(int factor);
    void addOnionChoices(QMenu *menu);

    SpriteViewer *m_viewer;
    QActionGroup *m_factors = nullptr;
    QAction *m_pin = nullptr;
    QAction *m_previous = nullptr;
    QAction *m_next = nullptr;
    int m_pinned = -1;
};
