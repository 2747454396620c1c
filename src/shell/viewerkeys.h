#pragma once

#include <QObject>

struct MainControls;
class QAction;

// The keys of the main window's editing controls, as actions of the window: Page Up/Down,
// Home and End move between sprites and the arrow keys press the arrow buttons wherever the
// focus is (a text box keeps its own editing keys, the clicked sprite table Up and Down). The jump
// box takes digits only, jumps on Enter as a click on its arrow does, and gives the keys back to
// the viewer on Enter and Escape.
class ViewerKeys : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ViewerKeys)

public:
    ViewerKeys(MainControls &ui, QWidget *window);

signals:
    // group 0 position, 1 size, 2 offsets; index 0 up, 1 right, 2 down, 3 left; step pixels.
    void arrowPressed(int group, int index, int step);
    void jumpRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void run(int binding);

    MainControls &ui;
    QWidget *m_window;
};
