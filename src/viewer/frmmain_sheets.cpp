// The main window's side of sheets that change on disk while the document is open: the
// watch follows the document's sheets, and a changed sheet is read again and shown.

#include "shell/frmmain.h"

#include "imaging/cpcxread.h"
#include "imaging/sheetwatcher.h"
#include "viewer/sheetrefresh.h"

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
        refreshSheet(m_document, *m_sheets, PCX(), path);
        if (path == shownPath)
            shownChanged = true;
    }
    // The mask over the shown picture may come from another sheet, so any change redraws;
    // only the shown sheet is read again.
    if (shownChanged)
        m_loadedSheet = 999;
    LoadSprite();
}
