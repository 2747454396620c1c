#pragma once

#include <QDockWidget>

class QMainWindow;
class frmGrid;

// The main window's "Grid" dock around the sprite table: left, right or bottom, tabbed with
// other docks or floating. "Attach to main window" in the table says docked (checked) or
// floating; hiding the table by its "Hide" button, Escape or the dock's close box is told as
// closedByUser, so the menu entry that shows it can follow.
class SpriteTableDock : public QDockWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SpriteTableDock)

public:
    // Takes the table, docks itself on the window's right side (or where the window's saved
    // state last had it) and stays hidden until shown.
    SpriteTableDock(frmGrid *table, QMainWindow *window);

    frmGrid *table() const { return m_table; }

signals:
    void closedByUser();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    frmGrid *m_table;
};
