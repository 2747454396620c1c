// The main window's side of the sprite table window, the Corvane hand-off, building the GRF
// with grfcodec in the "Encoder" panel, and of the desktop: its title, dropped and recent files.

#include "frmmain.h"

#include "encoderpanel.h"
#include "encoderrun.h"
#include "frmgrid.h"
#include "handoff.h"
#include "modmain.h"
#include "problemsdock.h"
#include "prompts.h"

#include <QAction>
#include <QScrollBar>
#include <QTimer>

frmGrid *frmMain::grid()
{
    if (!m_grid) {
        m_grid = new frmGrid(&document(), this);
        connect(this, &frmMain::spriteSelected, m_grid, &frmGrid::followSprite);
        connect(m_grid, &frmGrid::spritePicked, this, &frmMain::showSpriteFromGrid);
        connect(m_grid, &frmGrid::hiddenByUser, this, [this] {
            ui.tmrAttach->stop();
            ui.mnuShowGrid->setChecked(false);
        });
        connect(m_grid, &frmGrid::attachToggled, this, [this](bool attached) {
            if (attached)
                ui.tmrAttach->start();
            else
                ui.tmrAttach->stop();
        });
    }
    return m_grid;
}

void frmMain::showSpriteFromGrid(int sprite)
{
    if (sprite == CurrentSprite())
        return;
    m_fromGrid = true;
    ui.hscSprites->setValue(sprite);
    m_fromGrid = false;
}

void frmMain::mnuShowGrid_Click()
{
    if (ui.mnuShowGrid->isChecked()) {
        ui.tmrAttach->stop();
        ui.mnuShowGrid->setChecked(false);
        if (m_grid)
            m_grid->hide();
    } else {
        ui.mnuShowGrid->setChecked(true);
        frmGrid *window = grid();
        window->show();
        window->raise();
        if (window->isAttached())
            ui.tmrAttach->start();
    }
    if (document().isOpen())
        ui.picTiledBack->setSpriteShown(true);
}

void frmMain::tmrAttach_Timer()
{
    // A minimized main window has no edge to follow; the table stays where it was.
    if (m_grid && !isMinimized())
        m_grid->placeBeside();
}

void frmMain::mnuSaveAndEncode_Click()
{
    if (!document().isOpen())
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
    handoff::LaunchCorvane(this, CorvanePath());
}

void frmMain::updateCaption()
{
    setWindowTitle(MainCaption(NfoPath()));
    setWindowFilePath(NfoPath());
    // A document closed without the prompt may still carry the flag; without a file there
    // is nothing to mark.
    setWindowModified(document().isOpen() && document().isModified());
}

void frmMain::switchToFile(const QString &path)
{
    if (document().isOpen()) {
        if (!PromptForSave())
            return;
        CloseFile();
    }
    openPath(path);
}

EncoderPanel *frmMain::encoderPanel()
{
    if (!m_encoderPanel) {
        m_encoderPanel = new EncoderPanel(this);
        addDockWidget(Qt::BottomDockWidgetArea, m_encoderPanel);
        m_encoderPanel->hide();
        m_encoderPanel->leadTo(&document(), ui.hscSprites);
        connect(m_encoderPanel, &EncoderPanel::runFinished, this,
                [this](encoder::EncoderRun::Outcome outcome, const QString &summary) {
                    if (outcome == encoder::EncoderRun::Outcome::NotStarted)
                        showMessage(this, Prompts::Icon::Critical, summary);
                });
    }
    return m_encoderPanel;
}

void frmMain::EncodeGrf()
{
    if (!document().isOpen())
        return;
    // One run at a time; asking again brings its panel back.
    if (encoderPanel()->isRunning()) {
        encoderPanel()->show();
        encoderPanel()->raise();
        return;
    }
    // A failed save has said why; the encoder would read the old file.
    if (document().isModified() && !SaveFile(false))
        return;
    if (!findChild<ProblemsDock *>()->confirmEncoding())
        return;
    const encoder::Plan plan = encoder::planFor(document(), encoder::Settings::load());
    if (!plan.isValid()) {
        showMessage(this, Prompts::Icon::Warning, plan.error);
        return;
    }
    encoderPanel()->run(plan);
}

