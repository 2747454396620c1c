#pragma once

#include <QObject>

struct MainControls;
class QKeyEvent;

// The keys of the main window's editing controls: while the viewer or an arrow button has the
// focus, the arrow keys press the arrow buttons and Page Up/Down, Home and End move between
// sprites; the jump box takes digits only and jumps on Enter, as a click on its arrow does.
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
    // Acts on a key pressed on the viewer or an arrow button; false when it is no viewer key.
    bool viewerKey(const QKeyEvent *key);
    bool isViewerTarget(const QObject *watched) const;

    MainControls &ui;
    QWidget *m_window;
};
