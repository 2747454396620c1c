// The main window's side of building the GRF with grfcodec: the menu entries, saving first,
// and the "Encoder" panel whose messages lead back to their sprites.

#include "shell/frmmain.h"

#include "shell/appsettings.h"
#include "shell/encoderpanel.h"
#include "shell/encoderrun.h"
#include "shell/prompts.h"

#include <QAction>
#include <QMenu>
#include <QScrollBar>

void frmMain::buildEncoderMenus(QMenu *file, QAction *before, QMenu *options)
{
    mnuEncodeGrf = new QAction(QStringLiteral("Encode &GRF"), this);
    mnuEncodeGrf->setObjectName(QStringLiteral("mnuEncodeGrf"));
    mnuEncodeGrf->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    mnuEncodeGrf->setEnabled(false);
    file->insertAction(before, mnuEncodeGrf);
    connect(mnuEncodeGrf, &QAction::triggered, this, &frmMain::EncodeGrf);

    EncoderPanel::addOptionsMenu(options, this);
}

EncoderPanel *frmMain::encoderPanel()
{
    if (!m_encoderPanel) {
        m_encoderPanel = new EncoderPanel(this);
        addDockWidget(Qt::BottomDockWidgetArea, m_encoderPanel);
        m_encoderPanel->hide();
        connect(m_encoderPanel, &EncoderPanel::spriteRequested, this, [this](int sprite) {
            if (m_document.isOpen() && sprite <= m_document.lastSprite())
                hscSprites->setValue(sprite);
        });
        connect(m_encoderPanel, &EncoderPanel::lineRequested, this, [this](int line) {
            if (const int sprite = m_document.spriteAtLine(line); sprite >= 0)
                hscSprites->setValue(sprite);
        });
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
    if (!m_document.isOpen())
        return;
    // One run at a time; asking again brings its panel back.
    if (encoderPanel()->isRunning()) {
        encoderPanel()->show();
        encoderPanel()->raise();
        return;
    }
    // A failed save has said why; the encoder would read the old file.
    if (m_document.isModified() && !SaveFile(false))
        return;
    const encoder::Plan plan = encoder::planRun(NfoPath(), m_document.sheetPathsAsWritten(),
                                                encoder::Settings::load());
    if (!plan.isValid()) {
        showMessage(this, Prompts::Icon::Warning, plan.error);
        return;
    }
    encoderPanel()->run(plan);
}

