#pragma once

#include <QObject>

class KeyMap;
class SpriteStripDock;
class frmMain;
struct MainControls;

// What the main window offers for aligning all day, beside its controls: the key map (Options
// and Help > Keyboard shortcuts), the onion skin's sides, the strip of neighbouring sprites
// and the note that a changed sheet was read again. Made once every menu entry exists.
class Workbench : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Workbench)

public:
    Workbench(frmMain *window, MainControls &ui);

    KeyMap *keyMap() const { return m_keys; }
    // Options > Keyboard shortcuts.
    void editKeys();

private:
    frmMain *m_window;
    KeyMap *m_keys = nullptr;
    SpriteStripDock *m_stripDock = nullptr;
};
