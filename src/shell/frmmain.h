#pragma once

#include "mainwindowcontrols.h"
#include "sharededits.h"

#include "session/editsession.h"
#include "viewer/spriteviewer.h"

#include <QMainWindow>

class BackgroundChooser;
class EncoderPanel;
class frmGrid;

// The program's one document window: status lines, the sprite viewer with its twelve arrow
// buttons, the background chooser, the sprite selector and the menus. The open file and every
// edit live in its session; the window shows them and turns their problems into messages.
class frmMain : public QMainWindow, private SheetConverter
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmMain)

public:
    explicit frmMain(QWidget *parent = nullptr);
    ~frmMain() override;

    EditSession &session() { return m_session; }
    nfo::NfoDocument &document() { return m_session.document(); }
    const nfo::NfoDocument &document() const { return m_session.document(); }

    // Opens the file as File, Open does once a file was chosen: remembers its folder and
    // reads it. Used for a file named on the command line.
    void openPath(const QString &path);
    // Opens the file in place of the open document, once its unsaved changes were dealt
    // with (a dropped file, a recent file).
    void switchToFile(const QString &path);

    // Reads the file named by the pending path into the document and shows its first sprite.
    void OpenNFO();
    // Writes the document over its file. Returns false (after a message naming the reason)
    // when it could not be written; the file is then untouched and still marked modified.
    // confirm shows the success message.
    bool SaveFile(bool confirm = true);
    // Asks about unsaved changes. True when the caller may go on and close.
    bool PromptForSave();
    // Reads the open file again, dropping unsaved edits, and stays on the same sprite.
    void reloadFromDisk();
    // Empties the document and returns the window to its welcome state.
    void CloseFile();
    // Closes the document after a failure that was already reported; unsaved changes are
    // offered for saving first.
    void CloseFileAfterFailure();

    void EnableControls(bool on) { ui.enableControls(on, document()); }
    void EnableSpriteControls(bool on) { ui.enableSpriteControls(on); }
    // Shows the sprite the sprite scroll bar stands on. False when there is no such sprite.
    bool LoadSprite();

    void CalculateAxisPos();
    void ResetAxis();
    void SetAxisMode();
    void SetFrameMode();
    void MoveAxisX(int offset);
    void MoveAxisY(int offset);
    // Tiles the picture over the viewer's background and shows the sprite again.
    void TileBackground(const QImage &picture);
    int referenceSprite() const { return m_session.referenceSprite(); }

    // Changes one value of the current sprite by amount steps (1 or 10 pixels each, as the
    // step list says) and shows the result.
    void EditSprite(int amount, int column);
    // The question before an edit that moves many sprites at once (presses and drags).
    SharedEditGuard &sharedEdits() { return m_sharedEdits; }
    // Shows the sprite whose number the jump box holds.
    void JumpToSprite();
    void focusJumpBox() { ui.focusJumpBox(); }

    // The sprites that edits of many sprites apply to: the rows selected in the sprite table
    // while it is shown and more than one is selected, else the sprite on view. In ascending
    // order.
    QList<int> selectedSprites() const;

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

    const QString &NfoPath() const { return document().nfoPath(); }
    const QString &TempFolder() const { return m_session.tempFolder(); }
    const QString &OpenFolder() const { return m_openFolder; }
    const QString &CorvanePath() const { return m_corvanePath; }
    int CurrentSprite() const { return m_session.currentSprite(); }
    int AxisPosX() const { return ui.picTiledBack->axisColumn(); }
    int AxisPosY() const { return ui.picTiledBack->axisRow(); }
    double axisXRow() const { return ui.picTiledBack->axisRealRow(); }
    double axisYColumn() const { return ui.picTiledBack->axisRealColumn(); }
    int LoadedSheet() const { return m_session.loadedSheet(); }
    // The picture of the current sprite on view (-1 for a pseudo sprite).
    int shownEntry() const { return m_session.shownEntry(); }
    int ConvertSheet() const { return m_session.convertSheet(); }
    bool isSpriteDrawn() const { return ui.picTiledBack->isSpriteShown(); }

signals:
    // A sprite was shown other than by a double click in the sprite table.
    void spriteSelected(int sprite);

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // SheetConverter: the conversion window makes a PCX sheet's preview.
    QString convert(const ConversionJob &job, QStringList *warnings) override;

    void connectControls();
    void connectSession();
    void loadSettings();
    void unloadSettings();
    // Notes of the start (a settings file moved aside, stored keys dropped) in the status bar.
    void showStartNotes();
    static constexpr int StartNoteMs = 30000;

    void mnuOpen_Click();
    void mnuShowGrid_Click();
    void mnuSaveAndEncode_Click();
    // The title names the open file and shows whether it has unsaved changes.
    void updateCaption();
    void mnuAdjustAxis_Click();
    void arrowClick(int group, int index);
    // The session showed a sprite: the labels, the status bar and the arrows follow.
    void spriteShown(int sprite, int entry, bool exact);
    void reportLoadFailure(const nfo::LoadError &failure);
    void documentOpened();
    // Looks whether another program changed the open file: reloads it when it has no unsaved
    // edits, shows the changed bar when it has.
    void checkDisk();

    EditSession m_session;
    MainControls ui;

    QString m_openFolder;
    QString m_corvanePath;
    QString m_pendingPath;
    SharedEditGuard m_sharedEdits;
    int m_twipsPerPixelX = 15;
    int m_twipsPerPixelY = 15;
    bool m_fromGrid = false;
    bool m_unloaded = false;
    // Pixels a step for a key's press of an arrow button; 0 for the step list's step.
    int m_keyStep = 0;
    BackgroundChooser *m_backgrounds = nullptr;
    frmGrid *m_grid = nullptr;
    EncoderPanel *m_encoderPanel = nullptr;
};
