#pragma once

#include <QDockWidget>

class EditSession;
class EntryMenu;
class QCheckBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QMainWindow;
class QMenu;
class QScrollBar;

// The "Problems" panel: what the checks found in the open file, with counts by severity, kept
// up to date as the user edits; a click shows that sprite and picture. A filter by severity
// starts on errors and warnings (notes are suggestions). It also asks before an encoder run
// that would fail or write wrong sprites.
class ProblemsDock : public QDockWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProblemsDock)

public:
    explicit ProblemsDock(EditSession &session, QWidget *parent = nullptr);

    // Puts a panel in the window's bottom area, hidden, with an entry in menu that shows it; a
    // click on a problem sets the entry choice and moves the sprite bar.
    static ProblemsDock *install(QMainWindow *window, EditSession &session, QMenu *menu,
                                 EntryMenu *entries, QScrollBar *sprites);

    // Checks the whole file as the encoder will meet it; with errors, shows them and asks
    // whether to encode anyway (No unless the user says otherwise). True to go on.
    bool confirmEncoding();

signals:
    void pictureRequested(int sprite, int entry);

protected:
    // Watches the window for a sprite table that comes up, to mark its rows.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Marks the rows with problems in every sprite table of the window.
    void markTables();
    void refill();
    void itemChosen(QListWidgetItem *item);

    EditSession &m_session;
    QLabel *lblCounts;
    // Errors, warnings and notes shown or not, each with its count.
    QCheckBox *chkSeverity[3];
    QListWidget *lstProblems;
    bool m_tabbed = false;
};
