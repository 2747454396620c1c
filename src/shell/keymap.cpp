#include "keymap.h"

#include "appsettings.h"

#include "viewer/arrowkeys.h"

#include <QAction>
#include <QMenu>
#include <QSet>
#include <QWidget>

namespace keymap {

namespace {

QKeySequence keys(QKeyCombination combination)
{
    return QKeySequence(combination);
}

QString settingKey(const QString &id)
{
    return QStringLiteral("Key_") + id;
}

} // namespace

const QList<Entry> &registry()
{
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
             {keys(CTRL | SHIFT | Qt::Key_A)}},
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
        };
        for (const arrowkeys::Binding &binding : arrowkeys::bindings())
            list.append({binding.id, binding.text, {binding.keys}});
        return list;
    }();
    return all;
}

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
        if (id.isEmpty() || known.contains(id) || action->menu() || action->shortcuts().isEmpty())
            continue;
        known.insert(id);
        m_entries.append(
            {id, action->text().remove(u'&').remove(QStringLiteral("...")), action->shortcuts()});
        m_actions.insert(id, {action});
    }
    for (const keymap::Entry &entry : std::as_const(m_entries)) {
        const QString stored = appsettings::read(section(), keymap::settingKey(entry.id));
        if (appsettings::contains(section(), keymap::settingKey(entry.id)))
            m_keys.insert(entry.id,
                          QKeySequence::listFromString(stored, QKeySequence::PortableText));
    }
    apply();
}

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
            appsettings::write(section(), keymap::settingKey(entry.id),
                               QKeySequence::listToString(chosen, QKeySequence::PortableText));
        }
    }
    apply();
    emit changed();
}

void KeyMap::apply()
{
    for (const keymap::Entry &entry : std::as_const(m_entries)) {
        const QList<QKeySequence> keys = m_keys.value(entry.id, entry.defaults);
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

QString KeyMap::text(const QList<QKeySequence> &keys)
{
    QStringList parts;
    for (const QKeySequence &key : keys)
        parts.append(key.toString(QKeySequence::NativeText));
    return parts.join(QStringLiteral(", "));
}
