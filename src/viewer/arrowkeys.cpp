#include "arrowkeys.h"

namespace arrowkeys {

Command commandFor(int key, Qt::KeyboardModifiers modifiers)
{
    // Keypad arrows act as the others do.
    modifiers &= ~Qt::KeypadModifier;
    const Qt::KeyboardModifiers kinds = Qt::ShiftModifier | Qt::AltModifier;
    const Qt::KeyboardModifiers known = kinds | Qt::ControlModifier;
    if (modifiers & ~known)
        return {};

    int index = -1;
    switch (key) {
    case Qt::Key_Up:
        index = 0;
        break;
    case Qt::Key_Right:
        index = 1;
        break;
    case Qt::Key_Down:
        index = 2;
        break;
    case Qt::Key_Left:
        index = 3;
        break;
    default:
        break;
    }
    if (index >= 0) {
        const int step = (modifiers & Qt::ControlModifier) ? BigStep : 0;
        switch (modifiers & kinds) {
        case Qt::NoModifier:
            return {Action::Offset, index, step};
        case Qt::ShiftModifier:
            return {Action::Position, index, step};
        case Qt::AltModifier:
            return {Action::Size, index, step};
        default:
            return {};
        }
    }

    if (modifiers != Qt::NoModifier)
        return {};
    switch (key) {
    case Qt::Key_PageDown:
        return {Action::Next, -1, 0};
    case Qt::Key_PageUp:
        return {Action::Previous, -1, 0};
    case Qt::Key_Home:
        return {Action::First, -1, 0};
    case Qt::Key_End:
        return {Action::Last, -1, 0};
    default:
        return {};
    }
}

} // namespace arrowkeys
