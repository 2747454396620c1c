#pragma once

#include <QObject>
#include <QPoint>

class QAction;
class QMenu;
class frmMain;

// The Edit menu's commands on whole sprites: putting a sprite back as saved, snapping it to
// its reference, cropping pictures to their content and shifting the offsets of many sprites.
// Each is one step of the document's undo history.
class SpriteTools : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SpriteTools)

public:
    // Adds the commands to the menu (the window's Edit menu).
    SpriteTools(frmMain *window, QMenu *menu);

    // Puts the lines of the sprite on view back as last loaded or saved.
    void revertSprite();
    // Moves the shown picture's offsets to where it covers its reference best.
    void snapToReference();
    // Shrinks the shown picture of the selected sprites to their visible pixels.
    void cropToContent();
    // Moves the offsets of the shown picture of the selected sprites.
    void shiftOffsets(QPoint by);
    // Keeps the shown picture's offsets; pastes them (or their X or Y) on the selected sprites.
    void copyOffsets();
    void pasteOffsets();
    void pasteXOffset();
    void pasteYOffset();

private:
    void updateEnabled();
    void askShift();

    frmMain *m_window;
    QAction *mnuRevertSprite = nullptr;
    QAction *mnuSnapToReference = nullptr;
    QAction *mnuCropToContent = nullptr;
    QAction *mnuShiftOffsets = nullptr;
    QAction *mnuJumpToSprite = nullptr;
    QAction *mnuCopyOffsets = nullptr;
    QAction *mnuPasteOffsets = nullptr;
    QAction *mnuPasteXOffset = nullptr;
    QAction *mnuPasteYOffset = nullptr;
};
