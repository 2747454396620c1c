#include "viewerkeys.h"

#include "mainwindowcontrols.h"

#include "viewer/arrowkeys.h"
#include "viewer/spriteviewer.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QToolButton>

ViewerKeys::ViewerKeys(MainControls &controls, QWidget *window)
    : QObject(window)
    , ui(controls)
    , m_window(window)
{
    ui.txtSprite->installEventFilter(this);
    ui.picJump->installEventFilter(this);
    // The arrow keys act while the surface or an arrow button has the focus; a click on the
    // surface gives it the focus, and so does Tab.
    ui.picTiledBack->setFocusPolicy(Qt::StrongFocus);
    ui.picTiledBack->installEventFilter(this);
    for (const auto *buttons : {&ui.cmdPos, &ui.cmdSize, &ui.cmdRel})
        for (QToolButton *button : *buttons)
            button->installEventFilter(this);
}

bool ViewerKeys::isViewerTarget(const QObject *watched) const
{
    if (watched == ui.picTiledBack)
        return true;
    for (const auto *buttons : {&ui.cmdPos, &ui.cmdSize, &ui.cmdRel})
        for (const QToolButton *button : *buttons)
            if (watched == button)
                return true;
    return false;
}

bool ViewerKeys::viewerKey(const QKeyEvent *key)
{
    using arrowkeys::Action;
    const arrowkeys::Command command = arrowkeys::commandFor(key->key(), key->modifiers());
    const auto press = [&](const std::array<QToolButton *, 4> &buttons, int group) {
        // A key does what its button does, and nothing while that button is disabled.
        if (buttons[command.index]->isEnabled())
            emit arrowPressed(group, command.index, command.step);
        return true;
    };
    switch (command.action) {
    case Action::None:
        return false;
    case Action::Position:
        return press(ui.cmdPos, 0);
    case Action::Size:
        return press(ui.cmdSize, 1);
    case Action::Offset:
        return press(ui.cmdRel, 2);
    default:
        break;
    }
    if (!ui.hscSprites->isEnabled())
        return true;
    // A pseudo sprite disables the arrow buttons; the keys go on working from the surface
    // rather than falling to whatever control Qt gives the focus to.
    QWidget *const focused = m_window->focusWidget();
    ui.hscSprites->triggerAction(command.action == Action::Next ? QAbstractSlider::SliderSingleStepAdd
                                 : command.action == Action::Previous
                                     ? QAbstractSlider::SliderSingleStepSub
                                 : command.action == Action::First ? QAbstractSlider::SliderToMinimum
                                                                   : QAbstractSlider::SliderToMaximum);
    if (focused && focused != ui.picTiledBack && !focused->isEnabled())
        ui.picTiledBack->setFocus(Qt::OtherFocusReason);
    return true;
}

bool ViewerKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && isViewerTarget(watched) &&
        viewerKey(static_cast<QKeyEvent *>(event)))
        return true;
    if (watched == ui.txtSprite && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            emit jumpRequested();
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
    if (watched == ui.picJump && event->type() == QEvent::MouseButtonPress) {
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && ui.picJump->isEnabled())
            emit jumpRequested();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
