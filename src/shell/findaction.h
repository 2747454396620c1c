#pragma once

#include <QDialog>

class KeyMap;
class QAction;
class QLineEdit;
class QListWidget;

// Help > Find action: a search box over every command of the key map, each listed with its
// keys. The words typed must all appear in a command's name or keys; Enter or a double click
// runs the chosen command once the box has closed. Commands not available now are listed
// greyed and are not run.
class FindActionDialog : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FindActionDialog)

public:
    FindActionDialog(const KeyMap &keys, QWidget *window);

    // The command chosen when the box was accepted; nullptr for none.
    QAction *chosen() const { return m_chosen; }

    // Shows the box and runs what was chosen.
    static void run(const KeyMap &keys, QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refilter(const QString &text);
    void choose();

    const KeyMap &m_keys;
    QLineEdit *m_search = nullptr;
    QListWidget *m_list = nullptr;
    QAction *m_chosen = nullptr;
};
