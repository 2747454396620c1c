// The main window's editing controls: the twelve arrow buttons, moving between sprites, and
// choosing the background.

#include "shell/frmmain.h"

#include "document/numbers.h"
#include "imaging/sheetloader.h"
#include "shell/frmgrid.h"
#include "shell/appsettings.h"
#include "shell/moddialog.h"
#include "shell/modmain.h"
#include "shell/prompts.h"
#include "shell/widgetutil.h"
#include "viewer/arrowkeys.h"
#include "viewer/entrymenu.h"
#include "viewer/spritetools.h"
#include "viewer/spriteviewer.h"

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

namespace {

// The colours of the background list, entry 1 onwards ("Black" to "Grey").
const QColor listColours[] = {
    QColor(0, 0, 0),     QColor(255, 0, 0),     QColor(0, 255, 0),
    QColor(255, 255, 0), QColor(0, 0, 255),     QColor(255, 0, 255),
    QColor(0, 255, 255), QColor(255, 255, 255), QColor(0x80, 0x80, 0x80),
};

} // namespace

void frmMain::connectEditing()
{
    for (int i = 0; i < 4; ++i) {
        for (QToolButton *button : {cmdPos[i], cmdSize[i], cmdRel[i]}) {
            // Held down, an arrow repeats, so a long nudge needs no twenty clicks.
            button->setAutoRepeat(true);
            button->setAutoRepeatDelay(400);
            button->setAutoRepeatInterval(60);
        }
        connect(cmdPos[i], &QToolButton::clicked, this, [this, i] { cmdPos_Click(i); });
        connect(cmdSize[i], &QToolButton::clicked, this, [this, i] { cmdSize_Click(i); });
        connect(cmdRel[i], &QToolButton::clicked, this, [this, i] { cmdRel_Click(i); });
    }

    connect(hscSprites, &QScrollBar::sliderMoved, this, &frmMain::hscSprites_Scroll);
    connect(hscSprites, &QScrollBar::sliderReleased, this, [this] {
        // Disabling the bar for a conversion ends a drag too; that is no release to act on.
        if (hscSprites->isEnabled())
            LoadSprite();
    });

    txtSprite->installEventFilter(this);
    picJump->installEventFilter(this);
    for (QLabel *tile : picBack)
        tile->installEventFilter(this);
    cmbBackground->installEventFilter(this);
    picPseudo->setMouseTracking(true);
    picPseudo->installEventFilter(this);

    connect(tmrBackground, &QTimer::timeout, this, &frmMain::tmrBackground_Timer);
    connect(cmdCustom, &QPushButton::clicked, this, &frmMain::cmdCustom_Click);

    // The arrow keys act while the surface or an arrow button has the focus; a click on the
    // surface gives it the focus, and so does Tab.
    picTiledBack->setFocusPolicy(Qt::StrongFocus);
    picTiledBack->installEventFilter(this);
    for (int i = 0; i < 4; ++i) {
        for (QToolButton *button : {cmdPos[i], cmdSize[i], cmdRel[i]})
            button->installEventFilter(this);
    }
    m_tools = new SpriteTools(this, findChild<QMenu *>(QStringLiteral("mnuEdit")));
}

void frmMain::documentValueChanged(int sprite)
{
    if (sprite == hscSprites->value()) {
        // Showing the sprite again must not take the sprite table's selection away while
        // an edit of many sprites is under way.
        const bool fromGrid = m_fromGrid;
        m_fromGrid = m_fromGrid || m_holdView;
        LoadSprite();
        m_fromGrid = fromGrid;
    } else if (!m_holdView) {
        hscSprites->setValue(sprite);
    }
}

bool frmMain::viewerKey(const QKeyEvent *key)
{
    using arrowkeys::Action;
    const arrowkeys::Command command = arrowkeys::commandFor(key->key(), key->modifiers());
    const auto press = [&](const std::array<QToolButton *, 4> &buttons, void (frmMain::*click)(int)) {
        // A key does what its button does, and nothing while that button is disabled.
        if (!buttons[command.index]->isEnabled())
            return;
        m_keyStep = command.step;
        (this->*click)(command.index);
        m_keyStep = 0;
    };
    switch (command.action) {
    case Action::None:
        return false;
    case Action::Position:
        press(cmdPos, &frmMain::cmdPos_Click);
        return true;
    case Action::Size:
        press(cmdSize, &frmMain::cmdSize_Click);
        return true;
    case Action::Offset:
        press(cmdRel, &frmMain::cmdRel_Click);
        return true;
    default:
        break;
    }
    if (!hscSprites->isEnabled())
        return true;
    // A pseudo sprite disables the arrow buttons; the keys go on working from the surface
    // rather than falling to whatever control Qt gives the focus to.
    QWidget *const focused = focusWidget();
    hscSprites->triggerAction(command.action == Action::Next       ? QAbstractSlider::SliderSingleStepAdd
                              : command.action == Action::Previous ? QAbstractSlider::SliderSingleStepSub
                              : command.action == Action::First    ? QAbstractSlider::SliderToMinimum
                                                                   : QAbstractSlider::SliderToMaximum);
    if (focused && focused != picTiledBack && !focused->isEnabled())
        picTiledBack->setFocus(Qt::OtherFocusReason);
    return true;
}

void frmMain::focusJumpBox()
{
    if (!txtSprite->isEnabled())
        return;
    txtSprite->setFocus(Qt::ShortcutFocusReason);
    txtSprite->selectAll();
}

QList<int> frmMain::selectedSprites() const
{
    // A selection the user cannot see is no choice of theirs.
    if (m_grid && m_grid->isVisible()) {
        const QList<int> rows = m_grid->selectedSprites();
        if (rows.size() > 1)
            return rows;
    }
    return {m_currentSprite};
}

int frmMain::entryFor(int sprite) const
{
    const nfo::SpriteRow *row = m_document.row(sprite);
    if (!row || row->isPseudo())
        return -1;
    return m_document.chooseEntry(sprite, m_entryMenu->choice());
}

QImage frmMain::cutEntry(int sprite, int entry, QPoint *offset, QString *why)
{
    if (!m_document.entry(sprite, entry)) {
        *why = QStringLiteral("Sprite %1 has no such picture.").arg(sprite);
        return {};
    }
    const imaging::Sheet *read = sheetAtHand(m_document.entryValue(sprite, entry, nfo::ColPcxNumber), why);
    if (!read)
        return {};
    *offset = QPoint();
    const auto value = [&](int column) { return m_document.entryValue(sprite, entry, column); };
    return imaging::cutSprite(*read, value(nfo::ColXPos), value(nfo::ColYPos),
                              value(nfo::ColXSize), value(nfo::ColYSize), offset);
}

bool frmMain::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const bool viewerTarget =
            watched == picTiledBack ||
            std::any_of(cmdRel.begin(), cmdRel.end(), [&](QObject *b) { return b == watched; }) ||
            std::any_of(cmdPos.begin(), cmdPos.end(), [&](QObject *b) { return b == watched; }) ||
            std::any_of(cmdSize.begin(), cmdSize.end(), [&](QObject *b) { return b == watched; });
        if (viewerTarget && viewerKey(static_cast<QKeyEvent *>(event)))
            return true;
    }
    if (watched == txtSprite && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            JumpToSprite();
            return true;
        }
        // Only digits are typed; keys that type no character (arrows, Backspace, Delete, Tab)
        // and shortcuts keep working.
        const QString text = key->text();
        if (text.isEmpty() || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return false;
        const QChar c = text.front();
        return !(c.category() == QChar::Other_Control || (c >= u'0' && c <= u'9'));
    }
    if (event->type() == QEvent::MouseButtonPress) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (watched == picJump) {
            if (mouse->button() == Qt::LeftButton && picJump->isEnabled())
                JumpToSprite();
            return true;
        }
        for (int i = 0; i < 6; ++i) {
            if (watched == picBack[i]) {
                if (picBack[i]->isEnabled())
                    picBack_MouseDown(i, mouse->button());
                return true;
            }
        }
    }
    if (watched == cmbBackground) {
        // The list is polled while it has the focus; its own pop-up does not take that away.
        if (event->type() == QEvent::FocusIn)
            tmrBackground->start();
        else if (event->type() == QEvent::FocusOut &&
                 static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
            tmrBackground->stop();
    }
    if (watched == picPseudo && event->type() == QEvent::MouseMove)
        setTextColour(lblMoreInfo, QColor(0xC0, 0xC0, 0xFF));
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

void frmMain::cmdPos_Click(int index)
{
    m_document.setModified(true);
    if (index < 0 || index > 3)
        return;
    if (mnuAdjustAxis->isChecked()) {
        // The axis moves one pixel in the arrow's direction, whatever the step.
        if (index % 2 == 0)
            MoveAxisX(index == 0 ? -1 : 1);
        else
            MoveAxisY(index == 1 ? 1 : -1);
        return;
    }
    EditSprite(posArrows[index].amount, posArrows[index].column);
}

void frmMain::cmdSize_Click(int index)
{
    m_document.setModified(true);
    if (index >= 0 && index <= 3)
        EditSprite(sizeArrows[index].amount, sizeArrows[index].column);
}

void frmMain::cmdRel_Click(int index)
{
    m_document.setModified(true);
    if (index >= 0 && index <= 3)
        EditSprite(relArrows[index].amount, relArrows[index].column);
}

void frmMain::EditSprite(int amount, int column)
{
    const qint64 step = m_keyStep > 0                     ? qint64(amount) * m_keyStep
                        : cmbScroll->currentIndex() == 1 ? amount * 10
                                                          : amount;
    const int entry = qMax(0, m_shownEntry);
    qint64 value = qint64(m_document.entryValue(m_currentSprite, entry, column)) + step;
    if ((column == nfo::ColXPos || column == nfo::ColYPos) && value < 0)
        value = 0;
    // The document redraws the sprite through its change signal; a value that stays the
    // same changes nothing.
    m_document.editEntryValue(m_currentSprite, entry, column, numbers::clampToInt32(value));
}

void frmMain::hscSprites_Scroll(int value)
{
    // The sprite under the thumb follows at once; its own text then replaces this one.
    m_currentSprite = value;
    lblSpriteNumber->setText(QStringLiteral("Viewing sprite number %1.").arg(value));
    hscSprites2->setValue(value);
}

void frmMain::JumpToSprite()
{
    const int last = m_document.lastSprite();
    qint64 number = numbers::leadingInteger(QStringView(txtSprite->text()));
    if (number > last) {
        txtSprite->setText(QString::number(last));
        number = last;
    }
    // Pasted text may hold a sign or no number at all: stay inside the bar's range.
    hscSprites->setValue(int(qBound(qint64(0), number, qint64(qMax(0, last)))));
}

void frmMain::tmrBackground_Timer()
{
    const int index = cmbBackground->currentIndex();
    if (index < 0 || index == m_lastBackgroundIndex)
        return;
    m_lastBackgroundIndex = index;
    if (index == 0) {
        TileBackground(picBack[0]->pixmap().toImage());
    } else {
        m_backColour = listColours[qBound(1, index, 9) - 1];
        picTiledBack->clearBackground(m_backColour);
    }
    LoadSprite();
}

void frmMain::picBack_MouseDown(int index, Qt::MouseButton button)
{
    if (button != Qt::LeftButton)
        return;
    TileBackground(picBack[index]->pixmap().toImage());
}

void frmMain::cmdCustom_Click()
{
    const QString section = appsettings::section();
    const QString start =
        appsettings::read(section, QStringLiteral("BackgroundsPath"), ProgramFolder());
    const QString path =
        ShowOpenDialog(this, QStringLiteral("Image files (bmp; gif; jpg)|*.bmp;*.gif;*.jpg"),
                       QStringLiteral("Load custom (64x32 pixels) background"), start);
    if (path.isEmpty())
        return;
    QImageReader reader(path);
    const QImage picture = reader.read();
    if (picture.isNull()) {
        showMessage(
            this, Prompts::Icon::Warning,
            QStringLiteral("The file %1 could not be read as a picture (%2). The background "
                           "stays as it was.")
                .arg(path, reader.errorString()));
        return;
    }
    m_customPicture = picture;
    // Gaps left by a picture smaller than a tile show the button face.
    m_backColour = palette().color(QPalette::Button);
    picTiledBack->clearBackground(m_backColour);
    TileBackground(m_customPicture);
    appsettings::write(section, QStringLiteral("BackgroundsPath"), GetFolder(path));
}
