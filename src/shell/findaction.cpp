/*
 * A dialog listing every key map command that has an action, filtered as the user types: each word
 * must occur, ignoring case, in the command's name or its key text. The search box keeps the
 * focus, and its event filter turns Up and Down into moves over the enabled rows. Enter or
 * activating a row records the action and accepts. run shows the dialog modally and triggers the
 * chosen action only after it has closed, and only if the action is then enabled.
 */
#include "findaction.h"

#include "keymap.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QVBoxLayout>

// m_keys is held by reference, so the KeyMap must outlive the dialog.
FindActionDialog::FindActionDialog(const KeyMap &keys, QWidget *window)
    : QDialog(window)
    , m_keys(keys)
{
    setObjectName(QStringLiteral("dlgFindAction"));
    setWindowTitle(QStringLiteral("Find action"));
    auto *layout = new QVBoxLayout(this);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("txtFindAction"));
    m_search->setPlaceholderText(QStringLiteral("Type part of a command's name or keys"));
    m_search->setClearButtonEnabled(true);
    // The filter on the box lets it steer the list while the focus stays in the box.
    m_search->installEventFilter(this);
    layout->addWidget(m_search);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lstFindAction"));
    m_list->setUniformItemSizes(true);
    layout->addWidget(m_list);
    resize(420, 360);

    connect(m_search, &QLineEdit::textChanged, this, &FindActionDialog::refilter);
    connect(m_search, &QLineEdit::returnPressed, this, &FindActionDialog::choose);
    connect(m_list, &QListWidget::itemActivated, this, &FindActionDialog::choose);
    // Filled once with no words, which match every command.
    refilter(QString());
}

void FindActionDialog::refilter(const QString &text)
{
    // simplified collapses runs of spaces, so "save   as" gives the words "save" and "as"; with no
    // words all_of is true and every command matches.
    const QStringList words = text.simplified().split(u' ', Qt::SkipEmptyParts);
    m_list->clear();
    for (const keymap::Entry &entry : m_keys.entries()) {
        // Entries with no action are left out, since nothing could run them.
        QAction *action = m_keys.action(entry.id);
        if (!action)
            continue;
        const QString keys = KeyMap::text(m_keys.keys(entry.id));
        // Name and keys are joined, so typing part of a shortcut's text finds the command too.
        const QString haystack = entry.text + u' ' + keys;
        const bool matches = std::all_of(words.begin(), words.end(), [&](const QString &word) {
            return haystack.contains(word, Qt::CaseInsensitive);
        });
        if (!matches)
            continue;
        // A tab separates name and keys in the shown text; only the id is stored, and choose looks
        // the action up again by it.
        auto *item = new QListWidgetItem(keys.isEmpty() ? entry.text : entry.text + u'\t' + keys, m_list);
        item->setData(Qt::UserRole, entry.id);
        // Unavailable commands stay listed but greyed, which also keeps them from choose and from
        // the arrow keys.
        if (!action->isEnabled())
            item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
    }
    // The first command that can run is chosen, so Enter runs the best match at once.
    for (int row = 0; row < m_list->count(); ++row) {
        if (m_list->item(row)->flags() & Qt::ItemIsEnabled) {
            m_list->setCurrentRow(row);
            break;
        }
    }
}

void FindActionDialog::choose()
{
    const QListWidgetItem *item = m_list->currentItem();
    // An empty list or a greyed current row does nothing and leaves the box open.
    if (!item || !(item->flags() & Qt::ItemIsEnabled))
        return;
    m_chosen = m_keys.action(item->data(Qt::UserRole).toString());
    accept();
}

bool FindActionDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Up and Down move through the commands that can run while the typing goes on; they are
    // the box's own, never the window's arrow commands.
    if (watched == m_search && (event->type() == QEvent::KeyPress ||
                                event->type() == QEvent::ShortcutOverride)) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Accepting the ShortcutOverride keeps window shortcuts on the arrows from firing; the
        // KeyPress that follows is handled below.
        if ((key == Qt::Key_Up || key == Qt::Key_Down) && event->type() == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            const int step = key == Qt::Key_Down ? 1 : -1;
            // Walks past greyed rows in the direction pressed; at either end the current row
            // stays, with no wrap-around.
            for (int row = m_list->currentRow() + step; row >= 0 && row < m_list->count();
                 row += step) {
                if (m_list->item(row)->flags() & Qt::ItemIsEnabled) {
                    m_list->setCurrentRow(row);
                    break;
                }
            }
            // Consumed even when no row moved, so the line edit never acts on the arrows.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void FindActionDialog::run(const KeyMap &keys, QWidget *window)
{
    FindActionDialog dialog(keys, window);
    // The dialog lives on the stack and is gone when run returns; anything but accept runs
    // nothing.
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Run after the box is gone, so a command that opens a window of its own gets the focus.
    if (QPointer<QAction> action = dialog.chosen(); action && action->isEnabled())
        action->trigger();
}
