#include "changewatcher.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

ChangeWatcher::ChangeWatcher(QObject *parent)
    : QObject(parent)
    , m_watcher(new QFileSystemWatcher(this))
    , m_delay(new QTimer(this))
{
    m_delay->setSingleShot(true);
    m_delay->setInterval(150);
    connect(m_delay, &QTimer::timeout, this, &ChangeWatcher::checkNeeded);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &ChangeWatcher::changed);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &ChangeWatcher::changed);
}

void ChangeWatcher::watch(const QString &path)
{
    if (!m_watcher->files().isEmpty())
        m_watcher->removePaths(m_watcher->files());
    if (!m_watcher->directories().isEmpty())
        m_watcher->removePaths(m_watcher->directories());
    m_delay->stop();
    m_path = path;
    if (path.isEmpty())
        return;
    m_watcher->addPath(QFileInfo(path).absolutePath());
    m_watcher->addPath(path);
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
    if (!m_watcher->files().contains(m_path) && QFileInfo::exists(m_path))
        m_watcher->addPath(m_path);
    m_delay->start();
}
