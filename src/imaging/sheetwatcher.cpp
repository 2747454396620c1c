#include "sheetwatcher.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

#include <sys/stat.h>

namespace imaging {

SheetWatcher::SheetWatcher(QObject *parent)
    : QObject(parent)
    , m_watcher(new QFileSystemWatcher(this))
    , m_settle(new QTimer(this))
{
    m_settle->setSingleShot(true);
    m_settle->setInterval(SettleMs);
    connect(m_settle, &QTimer::timeout, this, &SheetWatcher::settle);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &SheetWatcher::fileTouched);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &SheetWatcher::folderTouched);
}

SheetWatcher::~SheetWatcher() = default;

SheetWatcher::Stamp SheetWatcher::stampOf(const QString &file)
{
    // The inode and the change time catch a rename over the file and a rewrite within the
    // same millisecond, which size and modification time alone can miss.
    Stamp stamp;
    struct stat info {};
    if (::stat(QFile::encodeName(file).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return stamp;
    stamp.exists = true;
    stamp.size = info.st_size;
    stamp.modified = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    stamp.changed = qint64(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    stamp.inode = info.st_ino;
    return stamp;
}

void SheetWatcher::watch(const QStringList &files)
{
    m_settle->stop();
    m_touched.clear();
    if (const QStringList old = m_watcher->files() + m_watcher->directories(); !old.isEmpty())
        m_watcher->removePaths(old);
    m_stamps.clear();
    m_filesInFolder.clear();

    QStringList folders;
    for (const QString &file : files) {
        // A NUL names no file on disk (Qt warns "Broken filename" on it): nothing to watch.
        if (file.isEmpty() || file.contains(QChar(0)) || m_stamps.contains(file))
            continue;
        m_stamps.insert(file, stampOf(file));
        // The folder reports a sheet replaced by a rename, and one that comes back.
        const QString folder = QFileInfo(file).absolutePath();
        if (!m_filesInFolder.contains(folder))
            folders.append(folder);
        m_filesInFolder[folder].append(file);
    }
    QStringList existing;
    for (auto it = m_stamps.cbegin(); it != m_stamps.cend(); ++it)
        if (it->exists)
            existing.append(it.key());
    if (!existing.isEmpty())
        m_watcher->addPaths(existing);
    QStringList realFolders;
    for (const QString &folder : folders)
        if (QFileInfo(folder).isDir())
            realFolders.append(folder);
    if (!realFolders.isEmpty())
        m_watcher->addPaths(realFolders);
}

QStringList SheetWatcher::watchedFiles() const
{
    return m_stamps.keys();
}

void SheetWatcher::fileTouched(const QString &file)
{
    if (!m_stamps.contains(file))
        return;
    m_touched.insert(file);
    m_settle->start();
    emit sheetTouched(file);
}

void SheetWatcher::folderTouched(const QString &folder)
{
    // Something in the folder changed; settle() compares stamps to see whether it was a sheet.
    // Only a sheet whose stamp moved is touched: another file saved beside the sheets (the
    // document itself) must not have them read again.
    for (const QString &file : m_filesInFolder.value(folder)) {
        m_touched.insert(file);
        if (stampOf(file) != m_stamps.value(file))
            emit sheetTouched(file);
    }
    if (!m_touched.isEmpty())
        m_settle->start();
}

void SheetWatcher::rewatch(const QString &file, bool replaced)
{
    // A file replaced by a rename is a new inode; a watch still held on the old one would
    // never hear of the new file's writes.
    const bool watched = m_watcher->files().contains(file);
    if (watched && replaced)
        m_watcher->removePath(file);
    if ((!watched || replaced) && QFileInfo(file).isFile())
        m_watcher->addPath(file);
}

void SheetWatcher::settle()
{
    QStringList changed;
    const QSet<QString> touched = std::exchange(m_touched, {});
    for (const QString &file : touched) {
        auto it = m_stamps.find(file);
        if (it == m_stamps.end())
            continue;
        const Stamp now = stampOf(file);
        rewatch(file, now.inode != it->inode);
        if (now == *it)
            continue;
        *it = now;
        changed.append(file);
    }
    if (!changed.isEmpty()) {
        changed.sort();
        emit sheetsChanged(changed);
    }
}

} // namespace imaging
