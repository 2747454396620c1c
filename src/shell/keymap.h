#pragma once

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class QAction;
class QWidget;

// The one list of the window's keyboard commands: every menu entry and viewer command that
// has keys, by the name of its action, with its text and default keys. The keys the user
// chose are kept in the settings and put on the actions.
namespace keymap {

struct Entry {
    QString id;
    QString text;
    QList<QKeySequence> defaults;
};

// The registered commands, in the order the key map lists them.
const QList<Entry> &registry();

// Keys of commands: id -> keys. An id missing stands for its defaults.
using Keys = QHash<QString, QList<QKeySequence>>;

// The keys a stored value names: "none" for no keys, else keys as Qt writes them
// ("Ctrl+S; Ctrl+Shift+S"). Nothing when a part names no key or the value is empty.
std::optional<QList<QKeySequence>> parseStored(const QString &stored);

// Which commands share a key: for each command, the texts of the others with one of its keys.
QHash<QString, QStringList> conflicts(const QList<Entry> &entries, const Keys &keys);

} // namespace keymap

class KeyMap : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KeyMap)

public:
    // Finds the window's actions of the registry, and other menu entries with keys of their
    // own (which join the list with those as defaults), and puts the stored keys on them.
    explicit KeyMap(QWidget *window);

    const QList<keymap::Entry> &entries() const { return m_entries; }
    QList<QKeySequence> keys(const QString &id) const;
    // The window's action of a command; nullptr when it has none any more.
    QAction *action(const QString &id) const;
    // Every command's keys as they are now.
    keymap::Keys current() const;
    // Puts the keys on the actions and stores those that differ from the defaults.
    void setKeys(const keymap::Keys &keys);

    // "Ctrl+S" as the menus show it; several keys joined by ", ".
    static QString text(const QList<QKeySequence> &keys);

    // Which stored keys were dropped when the map was made, for the status bar; empty when
    // all were kept.
    const QString &startNote() const { return m_startNote; }

signals:
    void changed();

private:
    void readStoredKeys();
    void apply();

    QList<keymap::Entry> m_entries;
    QHash<QString, QList<QPointer<QAction>>> m_actions;
    keymap::Keys m_keys;
    QString m_startNote;
};
