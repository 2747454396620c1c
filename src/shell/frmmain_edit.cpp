// The main window's editing controls: the twelve arrow buttons, moving between sprites, and
// choosing the background.

#include "frmmain.h"

#include "backgroundchooser.h"
#include "frmabout.h"
#include "frmgrid.h"
#include "moddialog.h"
#include "modmain.h"
#include "prompts.h"
#include "spritetools.h"
#include "viewerkeys.h"

#include "document/numbers.h"
#include "viewer/widgetutil.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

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
    connect(ui.tmrAttach, &QTimer::timeout, this, &frmMain::tmrAttach_Timer);
    const auto convertOnLoad = [this](bool onLoad) {
        ui.mnuConvertOnLoad->setChecked(onLoad);
        ui.mnuConvertOnDemand->setChecked(!onLoad);
        m_session.setConvertOnLoad(onLoad);
    };
    connect(ui.mnuConvertOnLoad, &QAction::triggered, this, [convertOnLoad] { convertOnLoad(true); });
    connect(ui.mnuConvertOnDemand, &QAction::triggered, this, [convertOnLoad] { convertOnLoad(false); });
    connect(ui.mnuShowAxis, &QAction::triggered, this, [this] { SetAxisMode(); });
    connect(ui.mnuShowFrame, &QAction::triggered, this, [this] { SetFrameMode(); });
    connect(ui.mnuAdjustAxis, &QAction::triggered, this, [this] {
        ui.mnuAdjustAxis->setChecked(!ui.mnuAdjustAxis->isChecked());
        mnuAdjustAxis_Click();
    });
    connect(ui.mnuResetAxis, &QAction::triggered, this, [this] { ResetAxis(); });

    for (int i = 0; i < 4; ++i) {
        for (QToolButton *button : {ui.cmdPos[i], ui.cmdSize[i], ui.cmdRel[i]}) {
            // Held down, an arrow repeats, so a long nudge needs no twenty clicks.
            button->setAutoRepeat(true);
            button->setAutoRepeatDelay(400);
            button->setAutoRepeatInterval(60);
        }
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

    ui.picPseudo->setMouseTracking(true);
    ui.picPseudo->installEventFilter(this);

    m_backgrounds = new BackgroundChooser(ui, this);
    connect(m_backgrounds, &BackgroundChooser::changed, this, &frmMain::LoadSprite);

    auto *keys = new ViewerKeys(ui, this);
    connect(keys, &ViewerKeys::jumpRequested, this, &frmMain::JumpToSprite);
    connect(keys, &ViewerKeys::arrowPressed, this, [this](int group, int index, int step) {
        m_keyStep = step;
        arrowClick(group, index);
        m_keyStep = 0;
    });
    m_tools = new SpriteTools(this, ui.mnuEdit);
}

void frmMain::focusJumpBox()
{
    if (!ui.txtSprite->isEnabled())
        return;
    ui.txtSprite->setFocus(Qt::ShortcutFocusReason);
    ui.txtSprite->selectAll();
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

bool frmMain::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui.picPseudo && event->type() == QEvent::MouseMove)
        setTextColour(ui.lblMoreInfo, QColor(0xC0, 0xC0, 0xFF));
    return QMainWindow::eventFilter(watched, event);
}

namespace {

// What each arrow changes, by index (0 up, 1 right, 2 down, 3 left). Every arrow moves what
// the user sees its way: the position arrows move the picture inside its frame (a larger XPOS
// shows what lies further right), the size arrows the right or bottom edge, the in-game
// arrows the whole sprite.
struct Arrow {
    int column;
    int amount;
};
constexpr Arrow posArrows[4] = {
    {nfo::ColYPos, 1}, {nfo::ColXPos, -1}, {nfo::ColYPos, -1}, {nfo::ColXPos, 1}};
constexpr Arrow sizeArrows[4] = {
    {nfo::ColYSize, -1}, {nfo::ColXSize, 1}, {nfo::ColYSize, 1}, {nfo::ColXSize, -1}};
constexpr Arrow relArrows[4] = {
    {nfo::ColYRel, -1}, {nfo::ColXRel, 1}, {nfo::ColYRel, 1}, {nfo::ColXRel, -1}};

} // namespace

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
    const Arrow &arrow = (group == 0 ? posArrows : group == 1 ? sizeArrows : relArrows)[index];
    EditSprite(arrow.amount, arrow.column);
}

void frmMain::EditSprite(int amount, int column)
{
    const qint64 step = m_keyStep > 0                       ? qint64(amount) * m_keyStep
                        : ui.cmbScroll->currentIndex() == 1 ? amount * 10
                                                            : amount;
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
