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
#include "spritetabledock.h"
#include "windowstate.h"

#include "viewer/spriteviewer.h"

#include <QAction>
#include <QFileInfo>
#include <QDockWidget>
#include <QScrollBar>

frmGrid *frmMain::grid()
{
    if (!m_grid) {
        m_grid = new frmGrid(&document());
        connect(new SpriteTableDock(m_grid, this), &SpriteTableDock::closedByUser, this,
                [this] { ui.mnuShowGrid->setChecked(false); });
        connect(this, &frmMain::spriteSelected, m_grid, &frmGrid::followSprite);
        connect(m_grid, &frmGrid::spritePicked, this, &frmMain::showSpriteFromGrid);
        connect(m_grid, &frmGrid::keysReturned, ui.picTiledBack,
                [this] { ui.picTiledBack->setFocus(Qt::ShortcutFocusReason); });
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
    const bool show = !ui.mnuShowGrid->isChecked();
    ui.mnuShowGrid->setChecked(show);
    if (show)
        windowstate::showDock(static_cast<QDockWidget *>(grid()->parentWidget()));
    else if (m_grid)
        m_grid->parentWidget()->hide();
    if (document().isOpen())
        ui.picTiledBack->setSpriteShown(true);
}

void frmMain::mnuSaveAndEncode_Click()
{
    if (!document().isOpen())
        return;
    if (const QString refusal = handoff::NameRefusal(QStringLiteral("Corvane"), NfoPath());
        !refusal.isEmpty())
        return showMessage(this, Prompts::Icon::Warning, refusal);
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
        windowstate::placeDock(this, m_encoderPanel, Qt::BottomDockWidgetArea);
        m_encoderPanel->hide();
        m_encoderPanel->leadTo(&document(), ui.hscSprites);
        // A message about another file of a set opens that file (unsaved changes asked about
        // first, as Open does) at the sprite of its line.
        connect(
            m_encoderPanel, &EncoderPanel::fileLineRequested, this,
            [this](const QString &file, int line) {
                if (QFileInfo(NfoPath()).absoluteFilePath() != file) {
                    switchToFile(file);
                    if (QFileInfo(NfoPath()).absoluteFilePath() != file)
                        return;
                }
                if (const int sprite = document().spriteAtLine(line); sprite >= 0)
                    ui.hscSprites->setValue(sprite);
            },
            Qt::QueuedConnection);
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
    // What stops the encoder from running at all (a sheet it would not find) is said alone,
    // before any question whether to encode in spite of problems: after Yes it runs.
    const encoder::Plan plan = encoder::planFor(document(), encoder::Settings::load());
    if (!plan.isValid()) {
        showMessage(this, Prompts::Icon::Warning, plan.error);
        return;
    }
    if (!findChild<ProblemsDock *>()->confirmEncoding())
        return;
    encoderPanel()->run(plan);
}

