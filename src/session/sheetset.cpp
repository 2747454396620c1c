#include "sheetset.h"

#include "sheetrefresh.h"

#include "document/nfodocument.h"
#include "files/cachefolder.h"
#include "files/fileexists.h"
#include "files/localpath.h"
#include "files/previewfolder.h"
#include "imaging/bmppreview.h"
#include "imaging/cpcxread.h"
#include "imaging/sheetwatcher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QScopedValueRollback>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

SheetSet::SheetSet(nfo::NfoDocument &document, QObject *parent)
    : QObject(parent)
    , m_document(document)
    , m_loader(std::make_unique<imaging::SheetLoader>())
{
    m_watcher = new imaging::SheetWatcher(this);
    connect(&m_document, &nfo::NfoDocument::documentReset, this, &SheetSet::watchSheets);
    connect(m_watcher, &imaging::SheetWatcher::sheetsChanged, this, &SheetSet::reloadSheets);
    m_prefetch = new SheetPrefetch(this);
    // The sheet on view starts decoding as soon as it is touched, while the watch waits for
    // it to settle; the old pixels stay on view meanwhile.
    connect(m_watcher, &imaging::SheetWatcher::sheetTouched, this, [this](const QString &file) {
        const QString listed = m_document.pcxFiles().value(m_loadedSheet);
        if (m_document.isOpen() && nfo::NfoDocument::isPngSheet(listed) &&
            file == m_document.pcxPaths().value(m_loadedSheet))
            m_prefetch->start(file);
    });
    connect(m_prefetch, &SheetPrefetch::ready, this, [this](const QString &file) {
        if (file == m_pendingReload)
            finishReload(file, false);
        else if (file == m_document.pcxPaths().value(m_loadedSheet))
            finishReload(file, true);
    });
}

SheetSet::~SheetSet() = default;

bool SheetSet::openPreviewFolder(const QString &cacheRoot, QString *error)
{
    m_previewFolder.reset();
    m_privateRoot.reset();
    m_tempFolder = cacheRoot;
    m_previewNotice.clear();
    QString root = cacheRoot;
    // Never through a link or in another user's folder: what is cleaned there would be theirs.
    if (QString reason; !cachefolder::makePrivate(cacheRoot, &reason)) {
        m_privateRoot = std::make_unique<QTemporaryDir>(QDir::tempPath() +
                                                        QStringLiteral("/pixtrel-previews-XXXXXX"));
        if (!m_privateRoot->isValid()) {
            *error = QStringLiteral("The preview folder could not be made: %1.").arg(reason);
            return false;
        }
        root = m_privateRoot->path() + u'/';
        m_tempFolder = root;
        // Short enough for the status bar: where the previews went is of little use there.
        m_previewNotice = QStringLiteral("Previews go to a temporary folder: %1.").arg(reason);
    }
    m_previewFolder = std::make_unique<PreviewFolder>();
    if (!m_previewFolder->open(root)) {
        *error = m_previewFolder->errorString();
        return false;
    }
    m_tempFolder = m_previewFolder->path();
    return true;
}

cPCXread &SheetSet::decoder()
{
    if (!m_pcx)
        m_pcx = std::make_unique<cPCXread>();
    return *m_pcx;
}

void SheetSet::fileOpened()
{
    m_loader->clear();
    m_loadedSheet = 999;
    m_convertSheet = 0;
}

void SheetSet::close()
{
    m_shownSheet = imaging::Sheet();
    m_loader->clear();
    m_prefetch->clear();
    m_pendingReload.clear();
    m_earlyFile.clear();
    deletePreviews();
}

void SheetSet::dropPreviewsNotIn(const QStringList &previewsBefore)
{
    for (const QString &preview : previewsBefore)
        if (!m_document.bmpFiles().contains(preview) && FileExists(preview))
            QFile::remove(preview);
}

void SheetSet::deletePreviews()
{
    QSet<QString> done;
    for (const QString &preview : m_document.bmpFiles()) {
        if (done.contains(preview))
            continue;
        done.insert(preview);
        if (FileExists(preview))
            QFile::remove(preview);
    }
}

bool SheetSet::bringToView(int sheet)
{
    if (sheet == m_loadedSheet)
        return true;
    m_loadedSheet = sheet;
    return loadSheet(sheet);
}

const imaging::Sheet *SheetSet::sheetAtHand(int sheet, QString *why)
{
    if (sheet == m_loadedSheet && !m_shownSheet.image.isNull())
        return &m_shownSheet;
    const QString resolved = m_document.pcxPaths().value(sheet);
    const QString file = m_document.sheetReadFile(sheet);
    if (!FileExists(file)) {
        if (why)
            *why = QStringLiteral("The sheet %1 has no preview yet; show one of its sprites first.")
                       .arg(resolved);
        return nullptr;
    }
    QString reason;
    const imaging::Sheet *read =
        m_loader->sheet(file, imaging::formatFor(m_document.pcxFiles().value(sheet)), &reason);
    if (!read && why)
        *why = QStringLiteral("The sheet %1 cannot be read: %2").arg(resolved, reason);
    return read;
}

bool SheetSet::loadSheet(int sheet)
{
    m_shownSheet = imaging::Sheet();
    emit sheetProblem(QString());
    const auto problem = [this](int sheet, const QString &reason) {
        // The document stays open with every edit; only this sheet's sprites cannot be drawn.
        emit sheetProblem(QStringLiteral("The sheet %1 cannot be shown.\n\n%2")
                              .arg(m_document.pcxPaths().value(sheet), reason));
    };
    const QString listed = m_document.pcxFiles().value(sheet);
    QString file = m_document.pcxPaths().value(sheet);
    if (!nfo::NfoDocument::isPngSheet(listed)) {
        // PCX sheets are shown through a preview, made by the converter when missing.
        file = m_document.bmpFiles().value(sheet);
        QString failureReason;
        // A preview cut short or left from an older sheet is made again; a sheet that is gone
        // has nothing to convert and is reported below.
        if (!IsWholeBmpPreview(file) && localpath::exists(m_document.pcxPaths().value(sheet)) &&
            m_converter) {
            m_convertSheet = sheet;
            const ConversionJob job{m_document.pcxFiles(), m_document.pcxPaths(),
                                    m_document.bmpFiles(), sheet, m_convertOnLoad};
            QStringList warnings;
            emit conversionRunning(true);
            {
                const QScopedValueRollback converting(m_converting, true);
                failureReason = m_converter->convert(job, &warnings);
            }
            if (!warnings.isEmpty())
                emit sheetWarnings(warnings.join(QStringLiteral("; ")));
            emit conversionRunning(false);
        }
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (!m_document.isOpen())
            return false;
        if (!IsWholeBmpPreview(file)) {
            QString reason = QStringLiteral("The file does not exist.");
            if (!failureReason.isEmpty())
                reason = QStringLiteral("Failed to create file ") + file + QStringLiteral(": ") +
                         failureReason;
            problem(sheet, reason);
            return false;
        }
    }
    QString why;
    const imaging::Sheet *read = m_loader->sheet(file, imaging::formatFor(listed), &why);
    if (!read) {
        problem(sheet, why);
        return false;
    }
    m_shownSheet = *read;
    return true;
}

void SheetSet::watchSheets()
{
    QStringList files;
    if (m_document.isOpen())
        files = m_document.pcxPaths();
    m_watcher->watch(files);
}

void SheetSet::reloadSheets(const QStringList &changed)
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
    const bool shownPng = nfo::NfoDocument::isPngSheet(m_document.pcxFiles().value(m_loadedSheet));
    for (const QString &path : changed) {
        // Already shown from a read that finished before the change was reported.
        if (path == m_earlyFile && SheetPrefetch::stampOf(path) == m_earlyStamp)
            continue;
        refreshSheet(m_document, *m_loader, decoder(), path);
        if (path == shownPath)
            shownChanged = true;
    }
    emit sheetsChanged(changed);
    m_earlyFile.clear();
    if (shownChanged && shownPng) {
        // The PNG on view is read off the window's thread (perhaps already, since it was
        // touched); until then the old pixels stay.
        m_pendingReload = shownPath;
        if (!finishReload(shownPath, false) && !m_prefetch->isReading(shownPath))
            m_prefetch->start(shownPath);
        return;
    }
    // The mask over the shown picture may come from another sheet, so any change redraws;
    // only the shown sheet is read again.
    if (shownChanged)
        m_loadedSheet = 999;
    emit redrawNeeded();
    if (shownChanged && !m_shownSheet.image.isNull())
        emit sheetReloaded();
}

bool SheetSet::finishReload(const QString &file, bool early)
{
    // Before the watch reports the change, only a whole picture is shown: a file still being
    // written does not decode. The report then finds the file as it was read.
    if (early && !m_prefetch->hasPicture(file))
        return false;
    imaging::Sheet sheet;
    QString error;
    SheetPrefetch::Stamp stamp;
    if (!m_document.isOpen() || !m_prefetch->take(file, &sheet, &error, &stamp))
        return false;
    if (early) {
        m_earlyFile = file;
        m_earlyStamp = stamp;
    }
    m_pendingReload.clear();
    // A sheet that could not be read is read once more here, which reports why.
    m_loader->forget(file);
    const bool read = !sheet.image.isNull();
    if (read)
        m_loader->put(file, std::move(sheet));
    if (file == m_document.pcxPaths().value(m_loadedSheet))
        m_loadedSheet = 999;
    emit redrawNeeded();
    if (read)
        emit sheetReloaded();
    return true;
}
