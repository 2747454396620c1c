// The viewer side of the main window: showing the current sprite, the origin axis and the
// sprite frame, and the background the sprite lies on.

#include "frmmain.h"

#include "backgroundchooser.h"

#include "viewer/spritestatus.h"

#include <QAction>
#include <QLabel>
#include <QScrollBar>
#include <QToolButton>

void frmMain::CalculateAxisPos()
{
    ui.picTiledBack->placeAxis(axisXRow(), axisYColumn());
}

void frmMain::ResetAxis()
{
    // With the default 15 twips a pixel on both axes, the resting axis is placed at 2400/15 = 160
    // and 1425/15 = 95, and the sprite is then shown again against it.
    ui.picTiledBack->placeRestingAxis(2400.0 / m_twipsPerPixelY, 1425.0 / m_twipsPerPixelX);
    LoadSprite();
}

void frmMain::MoveAxisX(int offset)
{
    ui.picTiledBack->placeAxis(axisXRow() + offset, axisYColumn());
    LoadSprite();
}

void frmMain::MoveAxisY(int offset)
{
    ui.picTiledBack->placeAxis(axisXRow(), axisYColumn() + offset);
    LoadSprite();
}

void frmMain::SetAxisMode()
{
    ui.picTiledBack->setAxisVisible(ui.mnuShowAxis->isChecked());
}

void frmMain::SetFrameMode()
{
    ui.picTiledBack->setFrameVisible(ui.mnuShowFrame->isChecked());
}

void frmMain::mnuAdjustAxis_Click()
{
    ui.toggleAdjustAxis(document().isOpen());
}

void frmMain::TileBackground(const QImage &picture)
{
    m_backgrounds->tile(picture);
}

bool frmMain::LoadSprite()
{
    const int sprite = ui.hscSprites->value();
    const nfo::SpriteRow *row = document().row(sprite);
    // The sprite table follows only rows that exist. It is not told of a pick it made itself
    // (m_fromGrid is set by showSpriteFromGrid), so its selection stays, nor while the session
    // closes or converts. The session shows the sprite regardless.
    if (row && !m_fromGrid && !m_session.isClosing() && !m_session.isConverting())
        emit spriteSelected(sprite);
    return m_session.showSprite(sprite);
}

void frmMain::spriteShown(int sprite, int entry, bool exact)
{
    // A picture entry enables the sprite controls unless axis adjusting is on, which leaves them
    // as they are. A pseudo sprite (entry -1) disables them and gets empty viewing text.
    if (entry >= 0 && !ui.mnuAdjustAxis->isChecked())
        EnableSpriteControls(true);
    else if (entry < 0)
        EnableSpriteControls(false);
    ui.showSpriteLabels(sprite,
                        entry < 0 ? QString()
                                  : pictures::viewingText(document(), sprite, entry, exact,
                                                          m_session.entryChoice()),
                        entry < 0);
    ui.status->showSprite(document(), sprite, entry);
}
