/*
 * Shows two dialogs over a KeyMap. The first is an editor that works on a copy of the map's
 * current keys and writes them back only on OK, and only when no two commands share a key. The
 * second is a read-only list of the keys in force. In the editor, choosing a row loads its first
 * key into the key edit. Editing that key updates the copy, redraws the whole table with conflicts
 * marked, and selects the row again. Restore Defaults resets the copy rather than the map, so
 * Cancel still throws everything away.
 */
#include "keysdialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Cells cannot be edited, so the keys change only through the key edit below the table. The
// command column stretches and the key column fits its contents.
QTableWidget *keyTable(QWidget *parent, const char *name)
{
    auto *table = new QTableWidget(0, 2, parent);
    table->setObjectName(QLatin1String(name));
    table->setHorizontalHeaderLabels({QStringLiteral("Command"), QStringLiteral("Keys")});
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    table->verticalHeader()->hide();
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setMinimumSize(460, 380);
    return table;
}

} // namespace

KeysDialog::KeysDialog(KeyMap &map, QWidget *parent)
    : QDialog(parent)
    , m_map(map)
    , m_keys(map.current())
{
    setObjectName(QStringLiteral("dlgKeyboardShortcuts"));
    setWindowTitle(QStringLiteral("Keyboard shortcuts"));
    auto *layout = new QVBoxLayout(this);
    m_table = keyTable(this, "tblKeys");
    layout->addWidget(m_table);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("&Key:"), this));
    m_edit = new QKeySequenceEdit(this);
    m_edit->setObjectName(QStringLiteral("kseKeys"));
    // The label was the first widget added to the row, so item 0 is that label; as the edit's
    // buddy, its K mnemonic moves focus to the edit.
    static_cast<QLabel *>(row->itemAt(0)->widget())->setBuddy(m_edit);
    row->addWidget(m_edit, 1);
    auto *clear = new QPushButton(QStringLiteral("&None"), this);
    clear->setObjectName(QStringLiteral("cmdNoKey"));
    row->addWidget(clear);
    layout->addLayout(row);
    m_conflicts = new QLabel(this);
    m_conflicts->setObjectName(QStringLiteral("lblConflicts"));
    m_conflicts->setWordWrap(true);
    layout->addWidget(m_conflicts);
    auto *buttons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::RestoreDefaults, this);
    buttons->button(QDialogButtonBox::RestoreDefaults)
        ->setObjectName(QStringLiteral("cmdRestoreDefaults"));
    layout->addWidget(buttons);

    m_ok = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // Two commands on one key: only one of them would ever run.
        if (!keymap::conflicts(m_map.entries(), m_keys).isEmpty())
            return;
        m_map.setKeys(m_keys);
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons->button(QDialogButtonBox::RestoreDefaults), &QPushButton::clicked, this,
            &KeysDialog::restoreDefaults);
    connect(m_table, &QTableWidget::itemSelectionChanged, this, &KeysDialog::rowChosen);
    connect(m_edit, &QKeySequenceEdit::keySequenceChanged, this, &KeysDialog::keyEdited);
    connect(clear, &QPushButton::clicked, m_edit, &QKeySequenceEdit::clear);
    fill();
    // Selecting row 0 fires rowChosen, which loads the first command's key into the edit.
    m_table->selectRow(0);
}

// Every item is created anew, so colours and "(conflict)" marks never linger from an earlier
// state. Example: Open and Jump to sprite both on Ctrl+G give two red rows marked "(conflict)", a
// line for each naming the other, and the closing instruction. OK is enabled only when no command
// shares a key.
void KeysDialog::fill()
{
    const QList<keymap::Entry> &entries = m_map.entries();
    const QHash<QString, QStringList> clashes = keymap::conflicts(entries, m_keys);
    m_table->setRowCount(int(entries.size()));
    QStringList lines;
    for (int i = 0; i < entries.size(); ++i) {
        const keymap::Entry &entry = entries.at(i);
        auto *name = new QTableWidgetItem(entry.text);
        auto *keys = new QTableWidgetItem(KeyMap::text(m_keys.value(entry.id)));
        const QStringList others = clashes.value(entry.id);
        if (!others.isEmpty()) {
            keys->setForeground(Qt::red);
            keys->setText(keys->text() + QStringLiteral("  (conflict)"));
            lines.append(QStringLiteral("%1 shares its key with %2.")
                             .arg(entry.text, others.join(QStringLiteral(", "))));
        }
        m_table->setItem(i, 0, name);
        m_table->setItem(i, 1, keys);
    }
    if (!lines.isEmpty())
        lines.append(QStringLiteral("Give each its own key to save the map."));
    m_conflicts->setText(lines.join(u'\n'));
    m_ok->setEnabled(clashes.isEmpty());
}

void KeysDialog::rowChosen()
{
    const int row = m_table->currentRow();
    // A row of -1 means nothing is selected.
    if (row < 0 || row >= m_map.entries().size())
        return;
    const QList<QKeySequence> keys = m_keys.value(m_map.entries().at(row).id);
    // Signals are blocked so that loading the row's key is not taken for an edit, which would
    // write it back and redraw the table.
    const QSignalBlocker quiet(m_edit);
    // Only the first key is shown; value(0) gives an empty sequence for a command without keys.
    m_edit->setKeySequence(keys.value(0));
}

void KeysDialog::keyEdited()
{
    const int row = m_table->currentRow();
    if (row < 0 || row >= m_map.entries().size())
        return;
    QKeySequence key = m_edit->keySequence();
    // The edit records up to four chords; one key press is a command's key.
    if (key.count() > 1) {
        // Example: typing Ctrl+K then Ctrl+L keeps only Ctrl+K. The edit is set back with signals
        // blocked, so this does not call keyEdited again.
        key = QKeySequence(key[0]);
        const QSignalBlocker quiet(m_edit);
        m_edit->setKeySequence(key);
    }
    const QString id = m_map.entries().at(row).id;
    QList<QKeySequence> keys = m_keys.value(id);
    // The key edited is the first; further defaults (Ctrl+= beside Ctrl++) stay.
    if (key.isEmpty())
        keys.clear();
    else if (keys.isEmpty())
        keys = {key};
    else
        keys[0] = key;
    // An empty key has cleared the whole list, extra defaults included.
    m_keys.insert(id, keys);
    fill();
    // Selecting the row again keeps the edited command selected after fill has replaced the items.
    m_table->selectRow(row);
}

// Only the copy is reset, since the map and the settings change on OK alone. rowChosen then loads
// the selected row's default into the edit.
void KeysDialog::restoreDefaults()
{
    for (const keymap::Entry &entry : m_map.entries())
        m_keys.insert(entry.id, entry.defaults);
    fill();
    rowChosen();
}

void showKeyList(const KeyMap &map, QWidget *parent)
{
    // The dialog is non-modal and deleted on close, so the caller keeps no pointer to it. It shows
    // the keys as they are when it opens and does not follow later changes. The Close button emits
    // rejected.
    auto *dialog = new QDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("dlgKeyList"));
    dialog->setWindowTitle(QStringLiteral("Keyboard shortcuts"));
    auto *layout = new QVBoxLayout(dialog);
    QTableWidget *table = keyTable(dialog, "tblKeyList");
    const QList<keymap::Entry> &entries = map.entries();
    table->setRowCount(int(entries.size()));
    for (int i = 0; i < entries.size(); ++i) {
        table->setItem(i, 0, new QTableWidgetItem(entries.at(i).text));
        table->setItem(i, 1, new QTableWidgetItem(KeyMap::text(map.keys(entries.at(i).id))));
    }
    layout->addWidget(table);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog->show();
}
