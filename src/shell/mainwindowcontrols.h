#pragma once

#include <QString>

#include <array>

class ChangedBar;
namespace nfo {
class NfoDocument;
}
class QColor;
class ElidedLabel;
class EntryMenu;
class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMainWindow;
class QMenu;
class QPushButton;
class QScrollBar;
class QTimer;
class QToolButton;
class QUndoStack;
class QWidget;
class RecentFiles;
class SpriteStatus;
class SpriteViewer;
class ViewMenu;

// The main window's controls and menus, named as the rest of the program knows them, placed
// as the window's layout gives them. build() makes them; the window connects them.
struct MainControls {
    void build(QMainWindow *window, QUndoStack *undo);
    // Marks the menus, places the axis and sets the magnification as the settings say; the
    // reason when the stored values cannot be used.
    QString loadSettings();
    void saveSettings() const;

    // Controls that need an open file; open says whether one is (the File menu follows it).
    // open: the document is open. File > Encode GRF becomes Compile GRF for an NML source,
    // off (its tip says why) for one whose '#' lines nmlc would not expand.
    void enableControls(bool on, const nfo::NfoDocument &document);
    // The arrows and the background choice, which need a real sprite.
    void enableSpriteControls(bool on);
    // The sprite number labels and the pseudo-sprite panel; viewing is the label of a real
    // sprite's picture.
    void showSpriteLabels(int sprite, const QString &viewing, bool pseudo);
    // Adjust mode on or off: the position arrows move the axis, size and offsets wait.
    void toggleAdjustAxis(bool open);
    // Puts the cursor in the jump box with its text selected.
    void focusJumpBox();
    // The welcome state without a file, on the given background colour.
    void showClosed(const QColor &background);

    QWidget *client = nullptr;
    QFrame *fraStatus = nullptr;
    ElidedLabel *lblFile = nullptr;
    QLabel *lblInfo = nullptr;
    QWidget *picIco = nullptr;
    QFrame *fraSprite = nullptr;
    QWidget *picSpriteContainer = nullptr;
    SpriteViewer *picTiledBack = nullptr;
    QLabel *lblSprite = nullptr;
    QLabel *picWelcome = nullptr;
    QLabel *picPseudo = nullptr;
    QLabel *lblMoreInfo = nullptr;
    std::array<QToolButton *, 4> cmdPos{};
    std::array<QToolButton *, 4> cmdSize{};
    std::array<QToolButton *, 4> cmdRel{};
    QComboBox *cmbScroll = nullptr;
    QFrame *fraBackground = nullptr;
    std::array<QLabel *, 6> picBack{};
    QComboBox *cmbBackground = nullptr;
    QPushButton *cmdCustom = nullptr;
    QFrame *fraTips = nullptr;
    QFrame *fraCurrSpr = nullptr;
    QLabel *lblSpriteNumber = nullptr;
    QLabel *lblJump = nullptr;
    QLineEdit *txtSprite = nullptr;
    QLabel *picJump = nullptr;
    QScrollBar *hscSprites = nullptr;
    QScrollBar *hscSprites2 = nullptr;
    QTimer *tmrBackground = nullptr;
    ChangedBar *changedBar = nullptr;
    SpriteStatus *status = nullptr;

    QMenu *mnuFile = nullptr;
    QAction *mnuOpen = nullptr;
    RecentFiles *recentFiles = nullptr;
    QAction *mnuClose = nullptr;
    QAction *mnuSave = nullptr;
    QAction *mnuSaveAndEncode = nullptr;
    QAction *mnuEncodeGrf = nullptr;
    QAction *mnuLine0 = nullptr;
    QAction *mnuLaunchCorvane = nullptr;
    QAction *mnuExit = nullptr;
    QMenu *mnuEdit = nullptr;
    QAction *mnuUndo = nullptr;
    QAction *mnuRedo = nullptr;
    EntryMenu *entryMenu = nullptr;
    ViewMenu *viewMenu = nullptr;
    QMenu *mnuOptions = nullptr;
    QAction *mnuShowGrid = nullptr;
    QAction *mnuConvertOnLoad = nullptr;
    QAction *mnuConvertOnDemand = nullptr;
    QMenu *mnuAxis = nullptr;
    QAction *mnuShowAxis = nullptr;
    QAction *mnuAdjustAxis = nullptr;
    QAction *mnuResetAxis = nullptr;
    QAction *mnuAxisBlack = nullptr;
    QAction *mnuAxisWhite = nullptr;
    QAction *mnuAxisSystem = nullptr;
    QMenu *mnuGrid = nullptr;
    QAction *mnuShowFrame = nullptr;
    QAction *mnuSAxisBlack = nullptr;
    QAction *mnuSAxisWhite = nullptr;
    QAction *mnuSAxisSystem = nullptr;
    QMenu *mnuHelp = nullptr;
    QAction *mnuForums = nullptr;
    QAction *mnuSpritesWiki = nullptr;
    QAction *mnuVeltraneTTDS = nullptr;
    QAction *mnuGrfcodecsite = nullptr;
    QAction *mnuWebsitemain = nullptr;
    QAction *mnuAbout = nullptr;

private:
    void buildControls(QMainWindow *window);
    void buildMenus(QMainWindow *window, QUndoStack *undo);
    // The menus that act on the viewer alone, and the Help menu's links.
    void connectViewMenus();
};
