#pragma once

#include "keymap.h"

#include <QDialog>

class QKeySequenceEdit;
class QLabel;
class QPushButton;
class QTableWidget;

// Options > Keyboard shortcuts: every command with its keys. A row is chosen and its new key
// pressed; commands that share a key are marked, and OK, which keeps the map (in the settings
// too), waits until none do.
class KeysDialog : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KeysDialog)

public:
    KeysDialog(KeyMap &map, QWidget *parent);

    // The keys as the dialog holds them.
    const keymap::Keys &keys() const { return m_keys; }

private:
    void fill();
    void rowChosen();
    void keyEdited();
    void restoreDefaults();

    KeyMap &m_map;
    keymap::Keys m_keys;
    QTableWidget *m_table = nullptr;
    QKeySequenceEdit *m_edit = nullptr;
    QLabel *m_conflicts = nullptr;
    QPushButton *m_ok = nullptr;
};

// Help > Keyboard shortcuts: the map as a list to read.
void showKeyList(const KeyMap &map, QWidget *parent);
