// The main window's editing controls: the twelve arrow buttons, moving between sprites, and
// choosing the background.

#include "frmmain.h"

#include "backgroundchooser.h"
#include "filecommands.h"
#include "frmabout.h"
#include "frmgrid.h"
#include "spritetools.h"
#include "viewerkeys.h"
#include "workbench.h"

#include "document/numbers.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

void frmMain::connectControls()
{
    connect(ui.hscSprites, &QScrollBar::valueChanged, this, [this] { LoadSprite(); });
    connect(ui.mnuOpen, &QAction::triggered, this, &frmMain::mnuOpen_Click);
    connect(ui.mnuClose, &QAction::triggered, this, [this] {
        if (document().isOpen() && PromptForSave())
            CloseFile();
    });
    connect(ui.mnuSave, &QAction::triggered, this, [this] {
        if (document().isOpen())
            SaveFile();
    });
    connect(ui.mnuExit, &QAction::triggered, this, &QWidget::close);
    connect(ui.mnuShowGrid, &QAction::triggered, this, [this] {
        // The entry toggles its own mark; the handler decides from the mark it had before.
        ui.mnuShowGrid->setChecked(!ui.mnuShowGrid->isChecked());
        mnuShowGrid_Click();
    });
    connect(ui.mnuSaveAndEncode, &QAction::triggered, this, &frmMain::mnuSaveAndEncode_Click);
    connect(ui.mnuLaunchCorvane, &QAction::triggered, this, &frmMain::LaunchCorvane);
    connect(ui.mnuEncodeGrf, &QAction::triggered, this, &frmMain::EncodeGrf);
    connect(ui.mnuAbout, &QAction::triggered, this, [this] { frmAbout(this).exec(); });
    connect(ui.mnuConvertOnLoad, &QAction::toggled, &m_session, &EditSession::setConvertOnLoad);
    connect(ui.mnuShowAxis, &QAction::triggered, this, [this] { SetAxisMode(); });
    connect(ui.mnuShowFrame, &QAction::triggered, this, [this] { SetFrameMode(); });
    connect(ui.mnuAdjustAxis, &QAction::triggered, this, [this] {
        ui.mnuAdjustAxis->setChecked(!ui.mnuAdjustAxis->isChecked());
        mnuAdjustAxis_Click();
    });
    connect(ui.mnuResetAxis, &QAction::triggered, this, [this] { ResetAxis(); });

    for (int i = 0; i < 4; ++i) {
        connect(ui.cmdPos[i], &QToolButton::clicked, this, [this, i] { arrowClick(0, i); });
        connect(ui.cmdSize[i], &QToolButton::clicked, this, [this, i] { arrowClick(1, i); });
        connect(ui.cmdRel[i], &QToolButton::clicked, this, [this, i] { arrowClick(2, i); });
    }

    connect(ui.hscSprites, &QScrollBar::sliderMoved, this, [this](int value) {
        // The sprite under the thumb follows at once; its own text then replaces this one.
        m_session.setCurrentSprite(value);
        ui.lblSpriteNumber->setText(QStringLiteral("Viewing sprite number %1.").arg(value));
        ui.hscSprites2->setValue(value);
    });
    connect(ui.hscSprites, &QScrollBar::sliderReleased, this, [this] {
        // Disabling the bar for a conversion ends a drag too; that is no release to act on.
        if (ui.hscSprites->isEnabled())
            LoadSprite();
    });

    m_backgrounds = new BackgroundChooser(ui, this);
    connect(m_backgrounds, &BackgroundChooser::changed, this, &frmMain::LoadSprite);

    auto *keys = new ViewerKeys(ui, this);
    connect(keys, &ViewerKeys::jumpRequested, this, &frmMain::JumpToSprite);
    connect(keys, &ViewerKeys::arrowPressed, this, [this](int group, int index, int step) {
        m_keyStep = step;
        arrowClick(group, index);
        m_keyStep = 0;
    });
    new SpriteTools(this, ui.mnuEdit);
    new FileCommands(*this, ui);
    new Workbench(this, ui);
}

QList<int> frmMain::selectedSprites() const
{
    // A selection the user cannot see is no choice of theirs.
    if (m_grid && m_grid->isVisible()) {
        const QList<int> rows = m_grid->selectedSprites();
        if (rows.size() > 1)
            return rows;
    }
    return {CurrentSprite()};
}

void frmMain::arrowClick(int group, int index)
{
    document().setModified(true);
    if (index < 0 || index > 3)
        return;
    if (group == 0 && ui.mnuAdjustAxis->isChecked()) {
        // The axis moves one pixel in the arrow's direction, whatever the step.
        if (index % 2 == 0)
            MoveAxisX(index == 0 ? -1 : 1);
        else
            MoveAxisY(index == 1 ? 1 : -1);
        return;
    }
    const EditSession::Arrow arrow = EditSession::arrow(group, index);
    EditSprite(arrow.amount, arrow.column);
}

void frmMain::EditSprite(int amount, int column)
{
    const qint64 step = m_keyStep > 0                       ? qint64(amount) * m_keyStep
                        : ui.cmbScroll->currentIndex() == 1 ? amount * 10
                                                            : amount;
    if (!m_sharedEdits.allow(this, document(), m_session.currentSprite(), qMax(0, m_session.shownEntry()),
                             column))
        return;
    m_session.editStep(column, step);
}

void frmMain::JumpToSprite()
{
    const int last = document().lastSprite();
    qint64 number = numbers::leadingInteger(QStringView(ui.txtSprite->text()));
    if (number > last) {
        ui.txtSprite->setText(QString::number(last));
        number = last;
    }
    // Pasted text may hold a sign or no number at all: stay inside the bar's range.
    ui.hscSprites->setValue(int(qBound(qint64(0), number, qint64(qMax(0, last)))));
}
