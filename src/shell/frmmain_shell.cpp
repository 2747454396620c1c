// The main window's side of the sprite table window, the Corvane hand-off, the About
// window, and of the desktop: its title, dropped and recent files.

#include "shell/frmmain.h"

#include "shell/frmabout.h"
#include "shell/frmgrid.h"
#include "shell/handoff.h"
#include "shell/modmain.h"
#include "shell/prompts.h"

#include <QAction>
#include <QScrollBar>
#include <QTimer>

frmGrid *frmMain::grid()
{
    if (!m_grid) {
        m_grid = new frmGrid(&m_document, this);
        connect(this, &frmMain::spriteSelected, m_grid, &frmGrid::followSprite);
        connect(m_grid, &frmGrid::spritePicked, this, &frmMain::showSpriteFromGrid);
        connect(m_grid, &frmGrid::hiddenByUser, this, [this] {
            tmrAttach->stop();
            mnuShowGrid->setChecked(false);
        });
        connect(m_grid, &frmGrid::attachToggled, this, [this](bool attached) {
            if (attached)
                tmrAttach->start();
            else
                tmrAttach->stop();
        });
    }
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
    if (mnuShowGrid->isChecked()) {
        tmrAttach->stop();
        mnuShowGrid->setChecked(false);
        if (m_grid)
            m_grid->hide();
    } else {
        mnuShowGrid->setChecked(true);
        frmGrid *window = grid();
        window->show();
        window->raise();
        if (window->isAttached())
            tmrAttach->start();
    }
    if (m_document.isOpen())
        picTiledBack->setSpriteShown(true);
}

void frmMain::tmrAttach_Timer()
{
    // A minimized main window has no edge to follow; the table stays where it was.
    if (m_grid && !isMinimized())
        m_grid->placeBeside();
}

void frmMain::mnuSaveAndEncode_Click()
{
    if (!m_document.isOpen())
        return;
    const QString grf = handoff::GrfPathFor(NfoPath());
    if (!grf.isEmpty() && FileExists(grf)) {
        m_openFolder = handoff::WithoutTrailingSeparator(m_openFolder);
        handoff::WriteEncodeSettings(grf, m_openFolder);
    }
    if (!SaveFile())
        return;
    LaunchCorvane();
}

void frmMain::LaunchCorvane()
{
    if (handoff::StartCorvane(CorvanePath(), handoff::WithoutTrailingSeparator(AppFolder())))
        return;
    showMessage(this, Prompts::Icon::Critical,
                QStringLiteral("The Corvane or its registry entry was not found. This feature "
                               "requires the Corvane version 1.7 or above."));
}

void frmMain::mnuAbout_Click()
{
    frmAbout about(this);
    about.exec();
}

void frmMain::unloadGrid()
{
    // The window refuses to go and only hides; it ends with the main window.
    if (m_grid)
        m_grid->close();
}

void frmMain::updateCaption()
{
    setWindowTitle(MainCaption(NfoPath()));
    setWindowFilePath(NfoPath());
    // A document closed without the prompt may still carry the flag; without a file there
    // is nothing to mark.
    setWindowModified(m_document.isOpen() && m_document.isModified());
}

void frmMain::switchToFile(const QString &path)
{
    if (m_document.isOpen()) {
        if (!PromptForSave())
            return;
        CloseFile();
    }
    openPath(path);
}
