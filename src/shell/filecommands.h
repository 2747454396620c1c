#pragma once

#include <QObject>
#include <QStringList>

class QAction;
class SpriteStatus;
class frmMain;
struct MainControls;

namespace nfo {
class NfoDocument;
}

// The File menu's "Save As..." and "Reload", and how a save is confirmed: its file name and
// size in the status bar, and with Options, "Confirm saves with a message" also a message box.
class FileCommands : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileCommands)

public:
    // Adds the entries to the window's File and Options menus.
    FileCommands(frmMain &window, MainControls &controls);

    // Writes the open document's lines unchanged, sheet paths as written, to a file the user
    // picks, after naming the sheets the new folder would not find; the new file then is the
    // open one. False when nothing was written.
    bool saveAs();
    // Reads the open file again; asks first when that drops unsaved changes.
    void reload();

    // Tells of a successful save of the file at path; confirm asks for the message box too,
    // which shows only while the option is ticked.
    static void announceSaved(QWidget *window, SpriteStatus *status, const QString &path,
                              bool confirm);
    // "Saved NAME, 385,081 bytes": the file's name and its size on disk.
    static QString savedText(const QString &path);
    // The sheets of the document, as written, that its own folder finds and that the folder
    // of path would not.
    static QStringList sheetsLostBy(const nfo::NfoDocument &document, const QString &path);

private:
    frmMain &m_window;
    MainControls &ui;
};
