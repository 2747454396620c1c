/*
 * Turns file system reports about the open file, a list of other files and their folders into one
 * delayed checkNeeded signal. Every report and every poke() restarts a 150 ms single-shot timer,
 * so a burst of reports gives one signal after the last of them. watch() forgets all earlier
 * watches before taking the new file, watchAlso() adds files until the next watch(), and changed()
 * watches again any file whose watch ended when it was replaced.
 */
#include "changewatcher.h"

#include "document/sheetpath.h"
#include "files/localpath.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

ChangeWatcher::ChangeWatcher(QObject *parent)
    : QObject(parent)
    , m_watcher(new QFileSystemWatcher(this))
    , m_delay(new QTimer(this))
{
    // Being single-shot, each start() pushes the timeout back, so checkNeeded comes 150 ms after
    // the last report.
    m_delay->setSingleShot(true);
    m_delay->setInterval(150);
    connect(m_delay, &QTimer::timeout, this, &ChangeWatcher::checkNeeded);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &ChangeWatcher::changed);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &ChangeWatcher::changed);
}

namespace {

// The name Qt watches the file or folder by: its own, else a link to it in aliasFolder;
// empty when there is none.
QString watchable(const QString &path, const QString &aliasFolder)
{
    // A path for which keepsRawBytes is false is watched under its own name; otherwise it is
    // watched under the name openable gives within aliasFolder, and only if that name lies in
    // aliasFolder.
    if (!localpath::keepsRawBytes(path))
        return path;
    if (aliasFolder.isEmpty())
        return {};
    const QString alias = sheetpath::openable(localpath::toNative(path), aliasFolder);
    return alias.startsWith(aliasFolder) ? alias : QString();
}

} // namespace

bool ChangeWatcher::watch(const QString &path, const QString &aliasFolder)
{
    // Every earlier file and folder is dropped and a pending timeout stopped, so nothing about the
    // previous file arrives after this call.
    if (!m_watcher->files().isEmpty())
        m_watcher->removePaths(m_watcher->files());
    if (!m_watcher->directories().isEmpty())
        m_watcher->removePaths(m_watcher->directories());
    m_delay->stop();
    m_path.clear();
    m_others.clear();
    // With an empty path nothing is watched and m_path stays empty, so both poke() and changed()
    // do nothing.
    if (path.isEmpty())
        return true;
    const QString absolute = localpath::absolute(path);
    const QString file = watchable(absolute, aliasFolder);
    const QString folder = watchable(QFileInfo(absolute).path(), aliasFolder);
    // poke() still asks for checks of a file that cannot be watched.
    m_path = file.isEmpty() || folder.isEmpty() ? path : file;
    if (file.isEmpty() || folder.isEmpty())
        return false;
    m_watcher->addPath(folder);
    m_watcher->addPath(file);
    return true;
}

void ChangeWatcher::watchAlso(const QStringList &paths, const QString &aliasFolder)
{
    for (const QString &path : paths) {
        const QString absolute = localpath::absolute(path);
        const QString file = watchable(absolute, aliasFolder);
        const QString folder = watchable(QFileInfo(absolute).path(), aliasFolder);
        if (file.isEmpty() || folder.isEmpty())
            continue;
        // A folder shared by several files is added only once.
        if (!m_watcher->directories().contains(folder))
            m_watcher->addPath(folder);
        m_watcher->addPath(file);
        m_others.append(file);
    }
}

void ChangeWatcher::poke()
{
    if (!m_path.isEmpty())
        m_delay->start();
}

void ChangeWatcher::changed()
{
    if (m_path.isEmpty())
        return;
    // A file replaced by a rename is a new file; the watch of the old one has ended.
    const QStringList watched = m_watcher->files();
    // A replaced file that does not exist yet is skipped here; the next folder report tries again.
    if (!watched.contains(m_path) && QFileInfo::exists(m_path))
        m_watcher->addPath(m_path);
    for (const QString &other : std::as_const(m_others)) {
        if (!watched.contains(other) && QFileInfo::exists(other))
            m_watcher->addPath(other);
    }
    // Any report restarts the delay, including a folder report about a file that is not watched.
    m_delay->start();
}
