// The main window's side of the sprite table window, the Corvane hand-off and the About
// window.

#include "shell/frmmain.h"

#include <QAction>
#include <QScrollBar>

frmGrid *frmMain::grid()
{
    return m_grid;
}

void frmMain::showSpriteFromGrid(int sprite)
{
    if (sprite == m_currentSprite)
        return;
    m_fromGrid = true;
    hscSprites->setValue(sprite);
    m_fromGrid = false;
}

void frmMain::mnuShowGrid_Click()
{
    mnuShowGrid->setChecked(!mnuShowGrid->isChecked());
    if (m_document.isOpen())
        tmrSprite = true;
}

void frmMain::tmrAttach_Timer()
{
}

void frmMain::mnuSaveAndEncode_Click()
{
    if (m_document.isOpen() && SaveFile())
        LaunchCorvane();
}

void frmMain::LaunchCorvane()
{
}

void frmMain::mnuAbout_Click()
{
}

void frmMain::unloadGrid()
{
}
