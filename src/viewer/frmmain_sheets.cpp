// The main window's side of sheets that change on disk while the document is open: the
// watch follows the document's sheets, and a changed sheet is read again and shown.

#include "shell/frmmain.h"

#include "imaging/cpcxread.h"
#include "imaging/sheetwatcher.h"
#include "shell/modmain.h"

#include <QFile>
#include <QScrollBar>
#include <QTimer>

void frmMain::watchSheets()
{
    QStringList files;
    if (m_document.isOpen())
        files = m_document.pcxPaths();
    m_sheetWatcher->watch(files);
}

void frmMain::reloadSheets(const QStringList &changed)
{
    if (!m_document.isOpen())
        return;
    // A conversion run holds the window; the change is taken up once it is over.
    if (m_converting) {
        QTimer::singleShot(imaging::SheetWatcher::SettleMs, this,
                           [this, changed] { reloadSheets(changed); });
        return;
    }
    bool shownChanged = false;
    const QString shownPath = m_document.pcxPaths().value(m_loadedSheet);
    for (const QString &path : changed) {
        m_sheets->forget(path);
        // A PCX sheet's preview is made afresh: the old one goes, even where a rewrite kept
        // its size and time and so its name.
        bool hadPreview = false;
        for (qsizetype i = 0; i < m_document.pcxPaths().size(); ++i) {
            if (m_document.pcxPaths().at(i) != path || m_document.bmpFiles().at(i).isEmpty())
                continue;
            const QString preview = m_document.bmpFiles().at(i);
            m_sheets->forget(preview);
            if (FileExists(preview) && QFile::remove(preview))
                hadPreview = true;
        }
        m_document.renamePreviews(path);
        // The new preview is made here, without the conversion window: the artist is saving
        // from another program, which should keep the focus.
        if (hadPreview && FileExists(path) && PCX().LoadPCXFile(path)) {
            for (qsizetype i = 0; i < m_document.pcxPaths().size(); ++i) {
                const QString preview = m_document.bmpFiles().at(i);
                if (m_document.pcxPaths().at(i) == path && !FileExists(preview))
                    PCX().SaveToBmp(preview);
            }
        }
        if (path == shownPath)
            shownChanged = true;
    }
    // The mask over the shown picture may come from another sheet, so any change redraws;
    // only the shown sheet is read again.
    if (shownChanged)
        m_loadedSheet = 999;
    LoadSprite();
}
