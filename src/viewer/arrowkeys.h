#pragma once

#include <Qt>

// The viewer's keys: each arrow does what the arrow button of its direction does, and the
// page and end keys move between sprites.
namespace arrowkeys {

enum class Action { None, Position, Size, Offset, Next, Previous, First, Last };

struct Command {
    Action action = Action::None;
    // For the three button groups: the button's index (0 up, 1 right, 2 down, 3 left).
    int index = -1;
    // Pixels a step, or 0 for the step list's step.
    int step = 0;
};

// The game's own aligner moves by this much at a time.
constexpr int BigStep = 8;

// Plain arrows press the in-game offset buttons, Shift+arrows the position buttons and
// Alt+arrows the size buttons; Ctrl makes the step BigStep. Page Down and Page Up go to the
// next and previous sprite, Home and End to the first and last. Anything else is no command.
Command commandFor(int key, Qt::KeyboardModifiers modifiers);

} // namespace arrowkeys
