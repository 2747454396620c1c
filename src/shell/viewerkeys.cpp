#include "viewerkeys.h"

#include "mainwindowcontrols.h"

#include "viewer/arrowkeys.h"
#include "viewer/spriteviewer.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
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
    // Lists, boxes and fields of other kinds keep their own navigation keys (see eventFilter).
    qApp->installEventFilter(this);
    // A click on the surface gives it the focus, and so does Tab.
    ui.picTiledBack->setFocusPolicy(Qt::StrongFocus);
    const QList<arrowkeys::Binding> &all = arrowkeys::bindings();
    for (int i = 0; i < all.size(); ++i) {
        const arrowkeys::Binding &binding = all.at(i);
        auto *action = new QAction(binding.text, window);
        action->setObjectName(binding.id);
        action->setShortcut(binding.keys);
        // The keys work anywhere in the window and its floating docks: a text box keeps its
        // own editing keys, and the sprite table its Up and Down once clicked.
        action->setShortcutContext(Qt::WindowShortcut);
        window->addAction(action);
        connect(action, &QAction::triggered, this, [this, i] { run(i); });
    }
}

void ViewerKeys::run(int binding)
{
    using arrowkeys::Action;
    const arrowkeys::Command command = arrowkeys::bindings().at(binding).command;
    const auto press = [&](const std::array<QToolButton *, 4> &buttons, int group) {
        // A key does what its button does, and nothing while that button is disabled.
        if (buttons[command.index]->isEnabled())
            emit arrowPressed(group, command.index, command.step);
    };
    switch (command.action) {
    case Action::None:
        return;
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
        return;
    // A pseudo sprite disables the arrow buttons; the keys go on working from the surface
    // rather than falling to whatever control Qt gives the focus to.
    QWidget *const focused = m_window->focusWidget();
    ui.hscSprites->triggerAction(
        command.action == Action::Next       ? QAbstractSlider::SliderSingleStepAdd
        : command.action == Action::Previous ? QAbstractSlider::SliderSingleStepSub
        : command.action == Action::First    ? QAbstractSlider::SliderToMinimum
                                             : QAbstractSlider::SliderToMaximum);
    if (focused && focused != ui.picTiledBack && !focused->isEnabled())
        ui.picTiledBack->setFocus(Qt::OtherFocusReason);
}

bool ViewerKeys::eventFilter(QObject *watched, QEvent *event)
{
    // A list (the Problems panel's, the encoder's messages), a drop-down or a number box with
    // the focus moves through its own items with the arrow and page keys, as everywhere on the
    // desktop; the window's arrow commands would otherwise take them and edit the sprite. The
    // sprite table says itself which keys it keeps.
    if (event->type() == QEvent::ShortcutOverride && watched->isWidgetType() &&
        (qobject_cast<QAbstractItemView *>(watched) || qobject_cast<QComboBox *>(watched) ||
         qobject_cast<QAbstractSpinBox *>(watched)) &&
        watched != ui.picTiledBack && !watched->property("keepsOwnKeys").toBool()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
            if (modifiers == Qt::NoModifier) {
                event->accept();
                return true;
            }
            break;
        default:
            break;
        }
    }
    if (watched == ui.txtSprite && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
            key->key() == Qt::Key_Escape) {
            if (key->key() != Qt::Key_Escape)
                emit jumpRequested();
            // The number was typed to get somewhere: the keys go back to the sprite.
            ui.picTiledBack->setFocus(Qt::OtherFocusReason);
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
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton &&
            ui.picJump->isEnabled())
            emit jumpRequested();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
