#pragma once

#include <QKeySequence>
#include <QList>

// The viewer's keyboard commands: each arrow does what the arrow button of its direction
// does, and the page and end keys move between sprites. Their keys are defaults the user may
// change; the window binds them through its key map.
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

struct Binding {
    QString id;   // the name of the window's action, also the key in the settings
    QString text; // what the key map lists
    Command command;
    QKeySequence keys; // the default
};

// Every command with its default key. Plain arrows press the in-game offset buttons,
// Shift+arrows the position buttons and Alt+arrows the size buttons; Ctrl makes the offset
// and position step BigStep. Desktops take Ctrl+Alt+arrows (workspaces) and Alt+Shift+arrows
// (moving windows there), so the size's big steps are Alt with Page Up, End, Page Down and
// Home (up, right, down, left). Page Down and Page Up go to the next and previous sprite,
// Home and End to the first and last.
const QList<Binding> &bindings();

} // namespace arrowkeys
