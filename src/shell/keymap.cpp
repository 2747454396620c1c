/*
 * Keeps the window's keyboard shortcuts. A fixed registry of commands with default keys is
 * extended with the arrow-key commands, and the user's choices are stored in the settings under
 * "Key_" plus the command id. KeyMap is built on a window: it collects the actions whose object
 * names match registry ids, plus any other named menu action that has shortcuts, reads and checks
 * the stored keys, then puts the result on the actions. m_keys holds the stored choices, and every
 * lookup falls back to an entry's defaults when its id is absent. setKeys replaces the whole set,
 * writes or removes the settings and emits changed.
 */
#include "keymap.h"

#include "appsettings.h"

#include "viewer/arrowkeys.h"

#include <QAction>
#include <QMenu>
#include <QMultiHash>
#include <QSet>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace keymap {

namespace {

QKeySequence keys(QKeyCombination combination)
{
    return QKeySequence(combination);
}

// Example: the id "mnuSave" is stored under "Key_mnuSave".
QString settingKey(const QString &id)
{
    return QStringLiteral("Key_") + id;
}

// What the settings hold for a command the user left without keys.
QString noKeys()
{
    return QStringLiteral("none");
}

} // namespace

// A trimmed "none" gives an empty list, meaning a command deliberately left without keys. That
// differs from nullopt, which means the value cannot be used. A value such as "Ctrl+S;
// Ctrl+Shift+S" gives two sequences. A part that is empty or holds Key_unknown rejects the whole
// value rather than keeping the readable parts.
std::optional<QList<QKeySequence>> parseStored(const QString &stored)
{
    if (stored.trimmed() == noKeys())
        return QList<QKeySequence>();
    const QList<QKeySequence> keys =
        QKeySequence::listFromString(stored.trimmed(), QKeySequence::PortableText);
    for (const QKeySequence &key : keys) {
        if (key.isEmpty())
            return std::nullopt;
        for (int i = 0; i < key.count(); ++i)
            if (key[i].key() == Qt::Key_unknown)
                return std::nullopt;
    }
    // If nothing parsed, the value is rejected, so that only "none" can stand for no keys.
    if (keys.isEmpty())
        return std::nullopt;
    return keys;
}

const QList<Entry> &registry()
{
    // A function-local static builds the list once on the first call, so the returned reference
    // stays valid for the program's life. Its order is the order KeyMap keeps in m_entries.
    static const QList<Entry> all = [] {
        using Qt::ALT;
        using Qt::CTRL;
        using Qt::SHIFT;
        QList<Entry> list{
            // The desktop's own keys for the standard commands.
            {QStringLiteral("mnuOpen"), QStringLiteral("Open"), {QKeySequence(QKeySequence::Open)}},
            {QStringLiteral("mnuSave"), QStringLiteral("Save"), {QKeySequence(QKeySequence::Save)}},
            {QStringLiteral("mnuClose"),
             QStringLiteral("Close"),
             {QKeySequence(QKeySequence::Close)}},
            {QStringLiteral("mnuEncodeGrf"),
             QStringLiteral("Encode GRF"),
             {keys(CTRL | Qt::Key_B)}},
            {QStringLiteral("mnuExit"), QStringLiteral("Exit"), {keys(CTRL | Qt::Key_Q)}},
            {QStringLiteral("mnuUndo"), QStringLiteral("Undo"), {QKeySequence(QKeySequence::Undo)}},
            {QStringLiteral("mnuRedo"),
             QStringLiteral("Redo"),
             {keys(CTRL | SHIFT | Qt::Key_Z), keys(CTRL | Qt::Key_Y)}},
            {QStringLiteral("mnuCopyOffsets"),
             QStringLiteral("Copy offsets"),
             {keys(CTRL | SHIFT | Qt::Key_C)}},
            {QStringLiteral("mnuPasteOffsets"),
             QStringLiteral("Paste offsets"),
             {keys(CTRL | SHIFT | Qt::Key_V)}},
            {QStringLiteral("mnuPasteXOffset"), QStringLiteral("Paste X offset only"), {}},
            {QStringLiteral("mnuPasteYOffset"), QStringLiteral("Paste Y offset only"), {}},
            {QStringLiteral("mnuRevertSprite"), QStringLiteral("Revert sprite"), {}},
            {QStringLiteral("mnuSnapToReference"),
             QStringLiteral("Snap to reference"),
             {keys(CTRL | SHIFT | Qt::Key_R)}},
            {QStringLiteral("mnuCropToContent"),
             QStringLiteral("Crop to content"),
             {keys(CTRL | SHIFT | Qt::Key_X)}},
            {QStringLiteral("mnuShiftOffsets"), QStringLiteral("Shift offsets"), {}},
            {QStringLiteral("mnuJumpToSprite"),
             QStringLiteral("Jump to sprite"),
             {keys(CTRL | Qt::Key_G)}},
            {QStringLiteral("mnuMagnifyMore"),
             QStringLiteral("Magnify more"),
             {keys(CTRL | Qt::Key_Plus), keys(CTRL | Qt::Key_Equal)}},
            {QStringLiteral("mnuMagnifyLess"),
             QStringLiteral("Magnify less"),
             {keys(CTRL | Qt::Key_Minus)}},
            {QStringLiteral("mnuMagnify_1"),
             QStringLiteral("Magnify 1x"),
             {keys(CTRL | Qt::Key_0)}},
            {QStringLiteral("mnuFitSprite"),
             QStringLiteral("Fit sprite"),
             {keys(CTRL | Qt::Key_9)}},
            {QStringLiteral("mnuCentreAxis"), QStringLiteral("Centre axis"), {}},
            {QStringLiteral("mnuOnionSkin"),
             QStringLiteral("Onion skin"),
             {keys(CTRL | Qt::Key_K)}},
            {QStringLiteral("mnuPinReference"),
             QStringLiteral("Pin as reference"),
             {keys(CTRL | Qt::Key_P)}},
            {QStringLiteral("mnuTileGrid"), QStringLiteral("Tile grid"), {}},
            {QStringLiteral("mnuFindAction"),
             QStringLiteral("Find action"),
             {keys(CTRL | SHIFT | Qt::Key_A)}},
        };
        for (const arrowkeys::Binding &binding : arrowkeys::bindings())
            list.append({binding.id, binding.text, {binding.keys}});
        return list;
    }();
    return all;
}

// Maps each non-empty key to the entries using it; an id missing from keys uses its defaults. For
// every key with two or more users, each entry gets the texts of the others, each text once.
// Example: with Open and Jump to sprite both on Ctrl+G, found["mnuOpen"] is ["Jump to sprite"] and
// found["mnuJumpToSprite"] is ["Open"]. Commands without a clash get no item, so an empty hash
// means no conflicts.
QHash<QString, QStringList> conflicts(const QList<Entry> &entries, const Keys &keys)
{
    QHash<QKeySequence, QList<const Entry *>> users;
    for (const Entry &entry : entries)
        for (const QKeySequence &key : keys.value(entry.id, entry.defaults))
            if (!key.isEmpty())
                users[key].append(&entry);
    QHash<QString, QStringList> found;
    for (const QList<const Entry *> &sharing : std::as_const(users)) {
        if (sharing.size() < 2)
            continue;
        for (const Entry *entry : sharing)
            for (const Entry *other : sharing)
                if (other != entry && !found[entry->id].contains(other->text))
                    found[entry->id].append(other->text);
    }
    return found;
}

} // namespace keymap

// Actions that carry a menu are submenu entries and are skipped. Several actions may share one id,
// and all of them get the same keys. Registry commands the window lacks stay out of m_entries, so
// entries() lists only what this window has.
KeyMap::KeyMap(QWidget *window)
    : QObject(window)
{
    using appsettings::section;
    QSet<QString> known;
    for (const keymap::Entry &entry : keymap::registry()) {
        known.insert(entry.id);
        QList<QPointer<QAction>> actions;
        for (QAction *action : window->findChildren<QAction *>(entry.id))
            if (!action->menu())
                actions.append(action);
        if (actions.isEmpty())
            continue; // a command this window does not have
        m_entries.append(entry);
        m_actions.insert(entry.id, actions);
    }
    // Menu entries others added with keys of their own are listed and changed as well.
    for (QAction *action : window->findChildren<QAction *>()) {
        const QString id = action->objectName();
        // Known ids are skipped, so of several extra actions with the same name only the first is
        // listed. The text loses its '&' and "...", so "&Find..." is listed as "Find".
        if (id.isEmpty() || known.contains(id) || action->menu() || action->shortcuts().isEmpty())
            continue;
        known.insert(id);
        m_entries.append(
            {id, action->text().remove(u'&').remove(QStringLiteral("...")), action->shortcuts()});
        m_actions.insert(id, {action});
    }
    // Stored keys are read before apply so the actions get them at once. readStoredKeys may also
    // remove settings it cannot use.
    readStoredKeys();
    apply();
}

QAction *KeyMap::action(const QString &id) const
{
    // QPointer turns null when an action is deleted, so the first action still alive is returned.
    for (const QPointer<QAction> &action : m_actions.value(id))
        if (action)
            return action;
    return nullptr;
}

void KeyMap::readStoredKeys()
{
    using appsettings::section;
    // A stored value that names no key would leave its command without one, and a key the
    // viewer's arrow commands use would take them away: such a value is dropped from the
    // settings and the command keeps its default.
    QStringList dropped;
    const auto drop = [&dropped](const keymap::Entry &entry, const QString &why) {
        appsettings::remove(section(), keymap::settingKey(entry.id));
        dropped.append(QStringLiteral("%1 (%2)").arg(entry.text, why));
    };
    for (const keymap::Entry &entry : std::as_const(m_entries)) {
        // Only ids with a stored value are touched. An absent setting stands for the defaults,
        // while an empty one is removed.
        if (!appsettings::contains(section(), keymap::settingKey(entry.id)))
            continue;
        const QString stored = appsettings::read(section(), keymap::settingKey(entry.id));
        if (stored.trimmed().isEmpty()) {
            drop(entry, QStringLiteral("empty"));
            continue;
        }
        const std::optional<QList<QKeySequence>> keys = keymap::parseStored(stored);
        if (!keys)
            drop(entry, QStringLiteral("\"%1\" is no key").arg(stored));
        else
            m_keys.insert(entry.id, *keys);
    }

    // Dropping one stored value brings back a default, which may meet another: again until
    // no stored key is one an arrow command uses.
    QSet<QString> arrowCommands;
    for (const arrowkeys::Binding &binding : arrowkeys::bindings())
        arrowCommands.insert(binding.id);
    // Each pass that repeats has removed at least one stored value, so the loop ends. Example: if
    // an arrow command's stored value is dropped and its restored default equals a key some other
    // command has stored, the next pass drops that command's value too.
    for (bool again = true; again;) {
        again = false;
        // Rebuilt on every pass, because the previous pass may have put defaults back.
        QMultiHash<QKeySequence, const keymap::Entry *> arrowKeys;
        for (const keymap::Entry &entry : std::as_const(m_entries))
            if (arrowCommands.contains(entry.id))
                for (const QKeySequence &key : m_keys.value(entry.id, entry.defaults))
                    arrowKeys.insert(key, &entry);
        QList<std::pair<const keymap::Entry *, QString>> clashes;
        for (const keymap::Entry &entry : std::as_const(m_entries)) {
            // Only stored keys are checked; a default that meets an arrow key is left alone.
            if (!m_keys.contains(entry.id))
                continue;
            for (const QKeySequence &key : m_keys.value(entry.id)) {
                const QList<const keymap::Entry *> users = arrowKeys.values(key);
                const auto other =
                    std::find_if(users.cbegin(), users.cend(), [&entry](const keymap::Entry *user) {
                        // A command never clashes with itself, but an arrow command's stored key
                        // still clashes with another arrow command that uses it.
                        return user->id != entry.id;
                    });
                if (other != users.cend()) {
                    clashes.append(
                        {&entry, QStringLiteral("%1 is the key of %2")
                                     .arg(key.toString(QKeySequence::NativeText), (*other)->text)});
                    // One clashing key is enough to drop the command's whole stored value.
                    break;
                }
            }
        }
        // Removals wait until the scan is over so m_keys does not change while the entries are
        // being walked.
        for (const auto &[entry, why] : clashes) {
            m_keys.remove(entry->id);
            drop(*entry, why);
            again = true;
        }
    }
    if (!dropped.isEmpty())
        m_startNote = QStringLiteral("Stored keyboard shortcuts were dropped and their commands "
                                     "keep their default keys: %1.")
                          .arg(dropped.join(QStringLiteral("; ")));
}

// Only m_entries is searched, so an id this window lacks gives an empty list even if the registry
// has a default for it.
QList<QKeySequence> KeyMap::keys(const QString &id) const
{
    for (const keymap::Entry &entry : m_entries)
        if (entry.id == id)
            return m_keys.value(id, entry.defaults);
    return {};
}

keymap::Keys KeyMap::current() const
{
    keymap::Keys all;
    for (const keymap::Entry &entry : m_entries)
        all.insert(entry.id, m_keys.value(entry.id, entry.defaults));
    return all;
}

// Keys equal to a command's defaults are removed from the settings, since an absent setting
// already means the defaults. A list the user emptied is stored as "none" so it is not read back
// as missing. Any id absent from keys returns to its defaults, because m_keys is cleared first.
void KeyMap::setKeys(const keymap::Keys &keys)
{
    using appsettings::section;
    m_keys.clear();
    for (const keymap::Entry &entry : std::as_const(m_entries)) {
        const QList<QKeySequence> chosen = keys.value(entry.id, entry.defaults);
        if (chosen == entry.defaults) {
            appsettings::remove(section(), keymap::settingKey(entry.id));
        } else {
            m_keys.insert(entry.id, chosen);
            appsettings::write(
                section(), keymap::settingKey(entry.id),
                chosen.isEmpty() ? keymap::noKeys()
                                 : QKeySequence::listToString(chosen, QKeySequence::PortableText));
        }
    }
    apply();
    emit changed();
}

void KeyMap::apply()
{
    for (const keymap::Entry &entry : std::as_const(m_entries)) {
        const QList<QKeySequence> keys = m_keys.value(entry.id, entry.defaults);
        // Actions deleted since the map was made are skipped through their QPointer.
        for (QAction *action : m_actions.value(entry.id)) {
            if (!action)
                continue;
            action->setShortcuts(keys);
            // Menu entries act wherever the focus is in the window; viewer commands keep
            // the context they were given.
            if (action->shortcutContext() == Qt::WidgetShortcut)
                action->setShortcutContext(Qt::WindowShortcut);
        }
    }
}

// An empty list gives an empty string; NativeText shows keys the way the platform's menus do.
QString KeyMap::text(const QList<QKeySequence> &keys)
{
    QStringList parts;
    for (const QKeySequence &key : keys)
        parts.append(key.toString(QKeySequence::NativeText));
    return parts.join(QStringLiteral(", "));
}
