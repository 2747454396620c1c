/*
 * Adds Save As and Reload to the window's File menu and a confirm-saves toggle to Options, keeping
 * the two new entries enabled exactly when Save is. Save As refuses a document read from a set of
 * files, asks for a path, warns about sheets the new folder would not find, writes the serialized
 * document, and then switches the window to the new file on the same sprite. Reload reads the file
 * again, asking first when unsaved changes would be lost. The static announceSaved and savedText
 * report a save in the status bar and, with the option ticked, in a message box.
 */
#include "filecommands.h"

#include "appsettings.h"
#include "frmmain.h"
#include "modmain.h"
#include "prompts.h"

#include "document/nfodocument.h"
#include "document/spriteformat.h"
#include "files/localpath.h"
#include "files/safefile.h"
#include "viewer/shorttext.h"
#include "viewer/spritestatus.h"

#include <QAction>
#include <QFileInfo>
#include <QLocale>
#include <QMenu>
#include <QScrollBar>

namespace {

// The settings key of the Options toggle: confirmWanted reads it, and the toggle's handler writes
// "1" or "0" under it.
const QString confirmKey = QStringLiteral("ConfirmSaves");
// Long enough to read a file name, short enough not to linger over the next edit.
constexpr int SavedNoticeMs = 5000;

// Read afresh at each save, so ticking the option takes effect at once; false when it was never
// set.
bool confirmWanted()
{
    return appsettings::readFlag(appsettings::section(), confirmKey, false);
}

} // namespace

FileCommands::FileCommands(frmMain &window, MainControls &controls)
    : QObject(&window)
    , m_window(window)
    , ui(controls)
{
    auto *saveAs = new QAction(QStringLiteral("Save &As..."), ui.mnuFile);
    saveAs->setObjectName(QStringLiteral("mnuSaveAs"));
    saveAs->setShortcut(QKeySequence::SaveAs);
    auto *reload = new QAction(QStringLiteral("Re&load"), ui.mnuFile);
    reload->setObjectName(QStringLiteral("mnuReload"));
    reload->setShortcut(QKeySequence::Refresh);
    // Inserted before Save and Encode, so they sit with the other save entries rather than at the
    // menu's end.
    ui.mnuFile->insertAction(ui.mnuSaveAndEncode, saveAs);
    ui.mnuFile->insertAction(ui.mnuSaveAndEncode, reload);
    // Both need an open file, just as Save does.
    const auto follow = [this, saveAs, reload] {
        saveAs->setEnabled(ui.mnuSave->isEnabled());
        reload->setEnabled(ui.mnuSave->isEnabled());
    };
    // Run once now because changed only fires on later changes; without this the new entries would
    // keep their default enabled state while no file is open.
    follow();
    // QAction::changed fires for any property of Save, not only its enabled state; copying the
    // state again is harmless.
    connect(ui.mnuSave, &QAction::changed, this, follow);
    connect(saveAs, &QAction::triggered, this, &FileCommands::saveAs);
    connect(reload, &QAction::triggered, this, &FileCommands::reload);

    QAction *confirm = ui.mnuOptions->addAction(QStringLiteral("Confirm saves with a &message"));
    confirm->setObjectName(QStringLiteral("mnuConfirmSaves"));
    confirm->setCheckable(true);
    confirm->setChecked(confirmWanted());
    // The setting is written as soon as the tick changes, so the choice lasts without a separate
    // save.
    connect(confirm, &QAction::toggled, this, [](bool on) {
        appsettings::write(appsettings::section(), confirmKey,
                           on ? QStringLiteral("1") : QStringLiteral("0"));
    });
}

bool FileCommands::saveAs()
{
    const nfo::NfoDocument &document = m_window.document();
    // With nothing open there is nothing to copy; false, the same as a cancel.
    if (!document.isOpen())
        return false;
    // A copy of one file would leave the edits made in the set's other files behind.
    if (!document.format().otherFiles().isEmpty()) {
        showMessage(&m_window, Prompts::Icon::Information,
                    QStringLiteral("%1 is read as part of a set of files, and edits may be in any of "
                                   "them: it cannot be saved as a copy on its own. Save keeps every file "
                                   "of the set where it is.")
                        .arg(shorttext::shownPath(document.nfoPath())));
        return false;
    }
    const QString chosen = Prompts::current().saveFile(
        &m_window, QStringLiteral("NFO files (*.nfo *.NFO);;All files (*)"),
        QStringLiteral("Save NFO File As"), document.nfoPath());
    // An empty path means the file picker was cancelled.
    if (chosen.isEmpty())
        return false;
    // Choosing the open file itself is only a Save and takes that path; the choice is made
    // absolute before it is compared.
    const QString path = QFileInfo(chosen).absoluteFilePath();
    if (path == document.nfoPath())
        return m_window.SaveFile();

    // Only sheets found now and lost from the new folder are listed; a sheet already missing is
    // not counted against the move.
    if (const QStringList lost = sheetsLostBy(document, path); !lost.isEmpty()) {
        const QString text =
            QStringLiteral("From the folder of %1 these sheets will not be found:\n\n%2\n\nSave "
                           "there anyway?")
                .arg(shorttext::shownPath(path), lost.join(u'\n'));
        if (Prompts::current().message(&m_window, Prompts::Icon::Warning, text,
                                       Prompts::Ok | Prompts::Cancel,
                                       Prompts::Cancel) != Prompts::Ok)
            return false;
    }
    QString reason;
    // On failure reason holds why, and the document stays modified and open, so no edit is lost.
    if (!nfo::writeFileSafely(path, document.serialize(), &reason)) {
        showMessage(&m_window, Prompts::Icon::Critical,
                    QStringLiteral("The file %1 could not be saved.\n\n%2\n\nYour changes are "
                                   "still open in Pixtrel.")
                        .arg(shorttext::shownPath(path), reason));
        return false;
    }
    // The new file holds every change; it is opened in place of the old one, which finds its
    // sheets from the new folder, on the same sprite.
    const int sprite = m_window.CurrentSprite();
    // Every edit is in the new file now, so the old document is marked unmodified before it is
    // replaced.
    m_window.document().setModified(false);
    m_window.switchToFile(path);
    // The new file may fail to open; the sprite scroll bar is moved only when a document is there.
    if (m_window.document().isOpen())
        ui.hscSprites->setValue(sprite);
    // true asks for the message box as well, which shows only while the option is ticked.
    announceSaved(&m_window, ui.status, path, true);
    return true;
}

void FileCommands::reload()
{
    const nfo::NfoDocument &document = m_window.document();
    if (!document.isOpen())
        return;
    // An unmodified document is reloaded without asking; No is the default answer, so Enter keeps
    // the changes.
    if (document.isModified() &&
        Prompts::current().message(&m_window, Prompts::Icon::Question,
                                   QStringLiteral("Reload %1 from disk? Your unsaved changes "
                                                  "will be lost.")
                                       .arg(shorttext::shownPath(document.nfoPath())),
                                   Prompts::Yes | Prompts::No, Prompts::No) != Prompts::Yes)
        return;
    m_window.reloadFromDisk();
}

void FileCommands::announceSaved(QWidget *window, SpriteStatus *status, const QString &path,
                                 bool confirm)
{
    // The notice stays for SavedNoticeMs, five seconds, whatever confirm is.
    status->showNotice(savedText(path), SavedNoticeMs);
    if (confirm && confirmWanted())
        showMessage(window, Prompts::Icon::Information,
                    QStringLiteral("The file ") + shorttext::shownPath(path) +
                        QStringLiteral(" was saved successfully."));
}

QString FileCommands::savedText(const QString &path)
{
    // The message is English, and so are its thousands separators.
    return QStringLiteral("Saved %1, %2 bytes")
        .arg(localpath::shown(QFileInfo(path).fileName()),
             QLocale(QLocale::English).toString(nfo::FileStamp::stat(path).size));
}

QStringList FileCommands::sheetsLostBy(const nfo::NfoDocument &document, const QString &path)
{
    QStringList lost;
    for (const QString &sheet : document.sheetPathsAsWritten()) {
        // Each sheet is resolved twice, against the current NFO and against the new path; a
        // relative sheet found beside the old file but not beside the new one is listed.
        if (FileExists(nfo::NfoDocument::resolveSheetPath(document.nfoPath(), sheet)) &&
            !FileExists(nfo::NfoDocument::resolveSheetPath(path, sheet)))
            lost.append(sheet);
    }
    return lost;
}
