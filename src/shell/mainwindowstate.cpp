// How the main window's controls show the state of the open file: enabled or not, the labels
// of the sprite on view, and the welcome state without a file.

#include "mainwindowcontrols.h"

#include "changedbar.h"

#include "document/nfodocument.h"
#include "document/spriteformat.h"

#include "viewer/elidedlabel.h"
#include "viewer/spritestatus.h"
#include "viewer/spriteviewer.h"
#include "viewer/viewmenu.h"
#include "viewer/widgetutil.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>

void MainControls::enableControls(bool on, const nfo::NfoDocument &document)
{
    // on drives the viewing controls and the welcome panel, while the File entries follow
    // document.isOpen(), so the two can differ.
    const bool open = document.isOpen();
    cmbScroll->setEnabled(on);
    fraBackground->setEnabled(on);
    hscSprites->setEnabled(on);
    hscSprites2->setVisible(on);
    lblSprite->setVisible(on);
    lblSpriteNumber->setEnabled(on);
    lblJump->setEnabled(on);
    mnuAxis->menuAction()->setEnabled(on);
    mnuGrid->menuAction()->setEnabled(on);
    picJump->setEnabled(on);
    txtSprite->setEnabled(on);
    picWelcome->setVisible(!on);
    // Showing the pseudo panel is left to showSpriteLabels; this only hides it.
    if (!on)
        picPseudo->hide();

    // Another file may be opened at any time; its prompt deals with unsaved changes.
    mnuOpen->setEnabled(true);
    mnuClose->setEnabled(open);
    mnuSave->setEnabled(open);
    mnuSaveAndEncode->setEnabled(open);
    const nfo::FormatBuild build = document.format().build();
    // A refusal counts only with a file open. With none, the entry is off anyway and its tips are
    // emptied, yet its text still follows the format's action text.
    const QString refusal = open ? build.refusal : QString();
    mnuEncodeGrf->setText(build.actionText);
    mnuEncodeGrf->setEnabled(open && refusal.isEmpty());
    mnuEncodeGrf->setToolTip(refusal);
    mnuEncodeGrf->setStatusTip(refusal);
}

void MainControls::enableSpriteControls(bool on)
{
    // The sets are walked through pointers, so the arrays are not copied.
    for (const auto *buttons : {&cmdPos, &cmdSize, &cmdRel})
        for (QToolButton *button : *buttons)
            button->setEnabled(on);
    for (QLabel *tile : picBack)
        tile->setEnabled(on);
    cmbBackground->setEnabled(on);
    cmdCustom->setEnabled(on);
}

void MainControls::showSpriteLabels(int sprite, const QString &viewing, bool pseudo)
{
    const QString number = QString::number(sprite);
    picPseudo->setVisible(pseudo);
    if (pseudo)
        picPseudo->raise();
    lblSprite->setEnabled(!pseudo);
    // A pseudo sprite's number is shown in red.
    setTextColour(lblSpriteNumber, pseudo ? QColor(0xFF, 0, 0) : QColor(Qt::black));
    lblSprite->setText(pseudo ? QStringLiteral("P:") + number : number);
    lblSpriteNumber->setText(pseudo ? number + QStringLiteral(" is a pseudo sprite.") : viewing);
}

void MainControls::showClosed(const QColor &background)
{
    // Through the two-way connection, this also sets hscSprites to 0.
    hscSprites2->setValue(0);
    picTiledBack->clearBackground(background);
    picTiledBack->clearSprite();
    picTiledBack->setSpriteShown(false);
    picTiledBack->setMessage(QString());
    viewMenu->setPinnedSprite(-1);
    status->clear();
    changedBar->hide();
    lblFile->setText(QStringLiteral("No file loaded."));
    lblInfo->setText(QStringLiteral("Open an NFO file to edit from the File menu."));
    lblSpriteNumber->clear();
    txtSprite->clear();
}

void MainControls::toggleAdjustAxis(bool open)
{
    // Adjust mode hands the position arrows to the axis; size and offsets wait meanwhile.
    const bool turnOn = !mnuAdjustAxis->isChecked();
    // A real sprite means the pseudo panel is hidden and a file is open. Turning adjust mode on
    // always disables the size and in-game arrows; turning it off re-enables them only over a real
    // sprite. The position arrows are left as they are.
    const bool realSprite = picPseudo->isHidden() && open;
    for (int i = 0; i < 4; ++i) {
        if (turnOn || realSprite) {
            cmdSize[i]->setEnabled(!turnOn);
            cmdRel[i]->setEnabled(!turnOn);
        }
    }
    // The mark flips last, because turnOn is read from the state before the toggle.
    mnuAdjustAxis->setChecked(turnOn);
}

void MainControls::focusJumpBox()
{
    // Without an open file the box is disabled and keeps its focus state.
    if (!txtSprite->isEnabled())
        return;
    txtSprite->setFocus(Qt::ShortcutFocusReason);
    txtSprite->selectAll();
}
