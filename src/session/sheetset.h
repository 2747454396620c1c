#pragma once

#include "imaging/sheetloader.h"
#include "session/sheetconverter.h"
#include "session/sheetprefetch.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class PreviewFolder;
class QTemporaryDir;
class cPCXread;
namespace imaging {
class SheetWatcher;
}
namespace nfo {
class NfoDocument;
}

// The sheets of the open document as the session uses them: read and kept, watched on disk and
// read again when they change (a PNG sheet off the window's thread), PCX sheets through
// preview files in this editor's preview folder, made by the SheetConverter the window hands
// over. It holds the sheet the picture on view is cut from; the session decides what is on view
// and is told through redrawNeeded() when that must be cut again.
class SheetSet : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SheetSet)

public:
    // The document must outlive the set.
    explicit SheetSet(nfo::NfoDocument &document, QObject *parent = nullptr);
    ~SheetSet() override;

    // Makes this editor's preview folder below cacheRoot, after removing what editors that are
    // gone left there. Where cacheRoot is no real folder of the user's own (a link, say), the
    // folder is made in a private temporary folder instead and previewNotice() says so.
    // False, with the reason, when no folder could be made; previews then go to cacheRoot.
    bool openPreviewFolder(const QString &cacheRoot, QString *error);
    // Why previews are not kept in the cache folder; empty when they are.
    const QString &previewNotice() const { return m_previewNotice; }
    // Where previews are written, ending in '/'.
    const QString &tempFolder() const { return m_tempFolder; }

    void setConverter(SheetConverter *converter) { m_converter = converter; }
    // Whether a conversion makes every sheet's preview from the needed one on, or only that one.
    void setConvertOnLoad(bool onLoad) { m_convertOnLoad = onLoad; }
    bool isConverting() const { return m_converting; }
    // The sheet the last conversion run was started for.
    int convertSheet() const { return m_convertSheet; }
    // The one sheet decoder, made on first use.
    cPCXread &decoder();
    // The sheets read and kept while the document is open.
    const imaging::SheetLoader &loader() const { return *m_loader; }

    // A file was read into the document: the sheets read for the last one are forgotten.
    void fileOpened();
    // The document is closing: forgets every sheet and read, and deletes the previews.
    void close();
    // Deletes the previews of the last file that the file read since no longer uses.
    void dropPreviewsNotIn(const QStringList &previewsBefore);

    // The sheet the picture on view was cut from; 999 before any.
    int loadedSheet() const { return m_loadedSheet; }
    // Makes the sheet the one on view, reading it (or converting its preview) unless it already
    // is. False when it cannot be shown, after sheetProblem() said why.
    bool bringToView(int sheet);
    // Nothing is cut from a sheet now; the next sheet brought to view is read afresh.
    void forgetShown() { m_loadedSheet = 999; }
    // The pixels of the sheet on view; a null image when it could not be read.
    const imaging::Sheet &shownSheet() const { return m_shownSheet; }
    // A sheet already read, or one whose preview is made: never a conversion. nullptr, with
    // the reason, when it is not at hand.
    const imaging::Sheet *sheetAtHand(int sheet, QString *why = nullptr);

signals:
    // The sheet on view cannot be shown (the message says which and why); an empty message
    // when a sheet is about to be read.
    void sheetProblem(const QString &message);
    // A PCX conversion starts (true) or ends (false).
    void conversionRunning(bool running);
    // What the last conversion said of its sheets.
    void sheetWarnings(const QString &text);
    // Sheets changed on disk were dropped or read again.
    void sheetsChanged(const QStringList &files);
    // The picture on view must be cut again from the sheets as they are now.
    void redrawNeeded();
    // A changed sheet of the picture on view was read again and is drawn.
    void sheetReloaded();

private:
    bool loadSheet(int sheet);
    void watchSheets();
    void reloadSheets(const QStringList &changed);
    // Shows the read of a changed sheet on view once the read is done: early (before the
    // watch reports the change) only when it decoded whole; true when it was shown.
    bool finishReload(const QString &file, bool early);
    void deletePreviews();

    nfo::NfoDocument &m_document;
    QString m_tempFolder;
    QString m_previewNotice;
    std::unique_ptr<QTemporaryDir> m_privateRoot;   // outlives m_previewFolder, which it holds
    std::unique_ptr<PreviewFolder> m_previewFolder; // holds m_tempFolder while the set lives
    std::unique_ptr<cPCXread> m_pcx;
    std::unique_ptr<imaging::SheetLoader> m_loader;
    imaging::SheetWatcher *m_watcher = nullptr;
    SheetPrefetch *m_prefetch = nullptr;
    QString m_pendingReload; // the changed sheet on view whose read is awaited
    QString m_earlyFile;     // a sheet shown from a read finished before its change was reported
    SheetPrefetch::Stamp m_earlyStamp;
    SheetConverter *m_converter = nullptr;
    imaging::Sheet m_shownSheet;
    bool m_convertOnLoad = false;
    bool m_converting = false;
    int m_loadedSheet = 999;
    int m_convertSheet = 0;
};
