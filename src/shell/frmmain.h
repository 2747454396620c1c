#pragma once

#include "document/nfodocument.h"
#include "imaging/sheetloader.h"
#include "viewer/spriteviewer.h"

#include <QMainWindow>

#include <array>
#include <memory>

class ChangedBar;
class ChangeWatcher;
class ElidedLabel;
class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;
class QPushButton;
class QScrollBar;
class QTimer;
class cPCXread;
class EntryMenu;
class SpriteStatus;
class ViewMenu;
namespace imaging {
class SheetLoader;
class SheetWatcher;
}
class frmGrid;
class QKeyEvent;
class EncoderPanel;
class QUndoStack;
class SpriteTools;
class RecentFiles;
class PreviewFolder;

// The program's one document window: status lines, the sprite viewer with its twelve arrow
// buttons, the background chooser, the sprite selector and the menus. It owns the open
// document and the program's settings.
class frmMain : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmMain)

public:
    explicit frmMain(QWidget *parent = nullptr);
    ~frmMain() override;

    nfo::NfoDocument &document() { return m_document; }
    const nfo::NfoDocument &document() const { return m_document; }

    // Opens the file as File, Open does once a file was chosen: remembers its folder and
    // reads it. Used for a file named on the command line.
    void openPath(const QString &path);

    // Opens the file in place of the open document, once its unsaved changes were dealt
    // with (a dropped file, a recent file).
    void switchToFile(const QString &path);

    // Reads the file named by NfoPath into the document and shows its first sprite.
    void OpenNFO();
    // Writes the document over its file. Returns false (after a message naming the reason)
    // when it could not be written; the file is then untouched and still marked modified.
    // confirm shows the success message.
    bool SaveFile(bool confirm = true);
    // Asks about unsaved changes. True when the caller may go on and close.
    bool PromptForSave();
    // Empties the document and returns the window to its welcome state.
    void CloseFile();
    // Closes the document after a failure that was already reported; unsaved changes are
    // offered for saving first.
    void CloseFileAfterFailure();

    void EnableControls(bool on);
    void EnableSpriteControls(bool on);

    // Shows the sprite the sprite scroll bar stands on. False when there is no such sprite.
    bool LoadSprite();

    void CalculateAxisPos();
    void ResetAxis();
    void SetAxisMode();
    void SetFrameMode();
    void MoveAxisX(int offset);
    void MoveAxisY(int offset);
    void AxisColor(const LineColour &colour);
    void AxisSprColor(const LineColour &colour);
    // Tiles the picture over the viewer's background and shows the sprite again.
    void TileBackground(const QImage &picture);
    // Puts the axis in the middle of the viewer's surface.
    void centreAxis();
    // The onion skin's reference: the pinned sprite, else the nearest real sprite before the
    // shown one; -1 for none.
    int referenceSprite() const;

    // Changes one value of the current sprite by amount steps (1 or 10 pixels each, as the
    // step list says) and shows the result.
    void EditSprite(int amount, int column);
    // Shows the sprite whose number the jump box holds.
    void JumpToSprite();
    // Puts the cursor in the jump box with its text selected.
    void focusJumpBox();

    // The sprites that edits of many sprites apply to: the rows selected in the sprite table
    // while it is shown and more than one is selected, else the sprite on view. In ascending
    // order.
    QList<int> selectedSprites() const;
    // The picture of a sprite that the View menu's choice shows (-1 for none).
    int entryFor(int sprite) const;
    // A picture of a sprite cut from its sheet (see imaging::cutSprite); a null image, with
    // the reason in why, when its sheet cannot be read. A PCX sheet is read only through a
    // preview that is already made.
    QImage cutEntry(int sprite, int entry, QPoint *offset, QString *why);
    // While held, value changes of other sprites leave the sprite on view, and the sprite
    // table's selection, as they are (edits of many sprites at once).
    void setHoldView(bool hold) { m_holdView = hold; }

    // The one sheet decoder, made on first use.
    cPCXread &PCX();

    // The sprite table window, made with the first load or the first "Show grid window".
    frmGrid *grid();
    // Shows a sprite picked in the sprite table: the table keeps the selection the user made.
    void showSpriteFromGrid(int sprite);
    void setOpenFolder(const QString &folder) { m_openFolder = folder; }
    // Starts Corvane, or says that it cannot be found.
    void LaunchCorvane();
    // File, "Encode GRF": saves unsaved edits, then runs grfcodec in the "Encoder" panel.
    void EncodeGrf();
    EncoderPanel *encoderPanel();

    const QString &NfoPath() const { return m_document.nfoPath(); }
    const QString &TempFolder() const { return m_tempFolder; }
    const QString &OpenFolder() const { return m_openFolder; }
    const QString &CorvanePath() const { return m_corvanePath; }
    int CurrentSprite() const { return m_currentSprite; }
    int AxisPosX() const { return m_axisPosX; }
    int AxisPosY() const { return m_axisPosY; }
    double axisXRow() const { return m_axisXRow; }
    double axisYColumn() const { return m_axisYColumn; }
    int LoadedSheet() const { return m_loadedSheet; }
    // The picture of the current sprite on view (-1 for a pseudo sprite).
    int shownEntry() const { return m_shownEntry; }
    imaging::SheetLoader &sheets() { return *m_sheets; }
    int ConvertSheet() const { return m_convertSheet; }
    bool isSpriteDrawn() const;

signals:
    // A sprite was shown other than by a double click in the sprite table.
    void spriteSelected(int sprite);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildControls();
    void buildMenus();
    void loadSettings();
    void unloadSettings();
    void placeAxis(double row, double column);

    void mnuOpen_Click();
    void mnuSave_Click();
    void mnuClose_Click();
    void mnuShowGrid_Click();
    void tmrAttach_Timer();
    void mnuSaveAndEncode_Click();
    void mnuAbout_Click();
    void buildEncoderMenus(QMenu *file, QAction *before, QMenu *options);
    // Asks the sprite table window to go away at the program's end (it hides itself).
    void unloadGrid();
    // The title names the open file and shows whether it has unsaved changes.
    void updateCaption();
    void mnuAdjustAxis_Click();
    void cmdPos_Click(int index);
    void cmdSize_Click(int index);
    void cmdRel_Click(int index);
    void hscSprites_Scroll(int value);
    void tmrBackground_Timer();
    void picBack_MouseDown(int index, Qt::MouseButton button);
    void cmdCustom_Click();
    void connectEditing();
    // A value of the document changed: the sprite it belongs to is shown.
    void documentValueChanged(int sprite);
    // Acts on a key pressed on the viewer or an arrow button; false when it is no viewer key.
    bool viewerKey(const QKeyEvent *key);
    void setConvertOnLoad(bool onLoad);
    void reportLoadFailure(const nfo::LoadError &failure);
    void deletePreviews();
    // Reads the sheet the current sprite needs; false (with a message on the surface) when it
    // cannot be shown.
    bool loadSheet(int sheet);
    void showSheetProblem(const QString &path, const QString &reason);
    // A sheet already read, or one whose preview is made: never a conversion. nullptr when
    // it is not at hand.
    const imaging::Sheet *sheetAtHand(int sheet, QString *why = nullptr);
    // Hands the onion skin its reference picture, cut when its sheet is at hand.
    void showReference();
    // Sheets changed on disk are read again and the shown sprite drawn again.
    void watchSheets();
    void reloadSheets(const QStringList &changed);
    void documentOpened();
    // Looks whether another program changed the open file: reloads it when it has no unsaved
    // edits, shows the changed bar when it has.
    void checkDisk();
    // Reads the open file again, dropping unsaved edits, and stays on the same sprite.
    void reloadFromDisk();

    nfo::NfoDocument m_document;

    QString m_tempFolder;
    std::unique_ptr<PreviewFolder> m_previewFolder; // holds m_tempFolder while the window lives
    QString m_openFolder;
    QString m_corvanePath;
    int m_twipsPerPixelX = 15;
    int m_twipsPerPixelY = 15;
    int m_currentSprite = 0;
    bool m_fromGrid = false;
    int m_loadedSheet = 999;
    int m_convertSheet = 0;
    int m_lastBackgroundIndex = 0;
    // The axis lines stand at real positions; the renderer uses them rounded.
    double m_axisXRow = 160.0;
    double m_axisYColumn = 95.0;
    int m_axisPosX = 95;
    int m_axisPosY = 160;
    bool m_closing = false;
    bool m_converting = false;
    std::unique_ptr<cPCXread> m_pcx;
    std::unique_ptr<imaging::SheetLoader> m_sheets;
    imaging::SheetWatcher *m_sheetWatcher = nullptr;
    imaging::Sheet m_shownSheet; // LoadedSheet, the whole sheet
    int m_shownEntry = -1;
    EntryMenu *m_entryMenu = nullptr;
    ViewMenu *m_viewMenu = nullptr;
    SpriteStatus *m_status = nullptr;
    QColor m_backColour{0x80, 0x80, 0x80};
    QImage m_customPicture;   // the last custom background picture
    QString m_pendingPath;
    frmGrid *m_grid = nullptr;
    EncoderPanel *m_encoderPanel = nullptr;
    RecentFiles *m_recentFiles = nullptr;
    bool m_unloaded = false;
    // While the file is read or written, its watcher's reports wait.
    bool m_diskBusy = false;
    ChangeWatcher *m_changeWatcher = nullptr;
    ChangedBar *m_changedBar = nullptr;
    bool m_holdView = false;
    // Pixels a step for a key's press of an arrow button; 0 for the step list's step.
    int m_keyStep = 0;
    SpriteTools *m_tools = nullptr;

    // Controls, named as the rest of the program knows them.
    QWidget *m_client = nullptr;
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
    QTimer *tmrAttach = nullptr;
    QTimer *tmrBackground = nullptr;

    QAction *mnuOpen = nullptr;
    QAction *mnuClose = nullptr;
    QAction *mnuSave = nullptr;
    QAction *mnuSaveAndEncode = nullptr;
    QAction *mnuEncodeGrf = nullptr;
    QAction *mnuLaunchCorvane = nullptr;
    QAction *mnuExit = nullptr;
    QAction *mnuShowGrid = nullptr;
    QAction *mnuConvertOnLoad = nullptr;
    QAction *mnuConvertOnDemand = nullptr;
    QMenu *mnuAxis = nullptr;
    QAction *mnuShowAxis = nullptr;
    QAction *mnuAdjustAxis = nullptr;
    QAction *mnuResetAxis = nullptr;
    QMenu *mnuGrid = nullptr;
    QAction *mnuShowFrame = nullptr;
    QAction *mnuAbout = nullptr;
};
