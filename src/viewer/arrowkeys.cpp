/*
 * Builds the table of viewer key bindings once: for each of the three arrow groups, four plain
 * steps and then four big steps, followed by the four keys that move between sprites. The list is
 * a function-local static, so it is made on the first call and every later call returns the same
 * list.
 */
#include "arrowkeys.h"

namespace arrowkeys {

const QList<Binding> &bindings()
{
    static const QList<Binding> all = [] {
        QList<Binding> list;
        const char *directions[] = {"Up", "Right", "Down", "Left"};
        const Qt::Key arrows[] = {Qt::Key_Up, Qt::Key_Right, Qt::Key_Down, Qt::Key_Left};
        const Qt::Key bigSizeKeys[] = {Qt::Key_PageUp, Qt::Key_End, Qt::Key_PageDown, Qt::Key_Home};
        const struct {
            Action action;
            const char *name;
            const char *text;
            Qt::KeyboardModifiers modifiers;
        } groups[] = {
            {Action::Offset, "Offset", "In-game position", Qt::NoModifier},
            {Action::Position, "Pos", "Position in the sheet", Qt::ShiftModifier},
            {Action::Size, "Size", "Size", Qt::AltModifier},
        };
        for (const auto &group : groups) {
            for (int big = 0; big < 2; ++big) {
                for (int i = 0; i < 4; ++i) {
                    // For example, group "Pos", direction "Left" and a big step give
                    // "keyPosLeft8"; the plain step gives "keyPosLeft".
                    const QString id =
                        QStringLiteral("key%1%2%3")
                            .arg(QLatin1String(group.name), QLatin1String(directions[i]),
                                 big ? QStringLiteral("8") : QString());
                    // For example, a big size step up reads "Size: up by 8 px"; the plain step
                    // reads "Size: up".
                    const QString text =
                        QStringLiteral("%1: %2%3")
                            .arg(QLatin1String(group.text),
                                 QString::fromLatin1(directions[i]).toLower(),
                                 big ? QStringLiteral(" by %1 px").arg(BigStep) : QString());
                    QKeySequence keys;
                    // Index i picks the same direction in arrows and bigSizeKeys, so i = 1 (Right)
                    // gives Alt+End for a big size step and Shift+Ctrl+Right for a big position
                    // step.
                    if (!big)
                        keys = QKeySequence(group.modifiers | arrows[i]);
                    else if (group.action == Action::Size)
                        keys = QKeySequence(Qt::AltModifier | bigSizeKeys[i]);
                    else
                        keys = QKeySequence(group.modifiers | Qt::ControlModifier | arrows[i]);
                    // The command's index is the direction's position i, which is also the button
                    // index the window presses; plain keys store step 0 so the button's own step
                    // applies.
                    list.append({id, text, {group.action, i, big ? BigStep : 0}, keys});
                }
            }
        }
        // The sprite commands press no button, so they carry index -1 and step 0.
        list.append({QStringLiteral("keyNextSprite"),
                     QStringLiteral("Next sprite"),
                     {Action::Next, -1, 0},
                     QKeySequence(Qt::Key_PageDown)});
        list.append({QStringLiteral("keyPreviousSprite"),
                     QStringLiteral("Previous sprite"),
                     {Action::Previous, -1, 0},
                     QKeySequence(Qt::Key_PageUp)});
        list.append({QStringLiteral("keyFirstSprite"),
                     QStringLiteral("First sprite"),
                     {Action::First, -1, 0},
                     QKeySequence(Qt::Key_Home)});
        list.append({QStringLiteral("keyLastSprite"),
                     QStringLiteral("Last sprite"),
                     {Action::Last, -1, 0},
                     QKeySequence(Qt::Key_End)});
        return list;
    }();
    return all;
}

} // namespace arrowkeys
