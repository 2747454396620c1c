#include "sheetprefetch.h"

#include <QFile>
#include <QMutex>
#include <QThreadPool>

#include <sys/stat.h>

// The workers post their results through this; the prefetch unhooks it before it goes, so a
// worker that finishes late posts to nobody.
struct SheetPrefetch::Mailbox {
    QMutex mutex;
    SheetPrefetch *target = nullptr;
};

SheetPrefetch::Stamp SheetPrefetch::stampOf(const QString &file)
{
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

SheetPrefetch::SheetPrefetch(QObject *parent)
    : QObject(parent)
    , m_mailbox(std::make_shared<Mailbox>())
{
    m_mailbox->target = this;
}

SheetPrefetch::~SheetPrefetch()
{
    const QMutexLocker lock(&m_mailbox->mutex);
    m_mailbox->target = nullptr;
}

void SheetPrefetch::start(const QString &file)
{
    if (!m_reading.isEmpty()) {
        m_again = m_again || m_reading == file;
        if (m_reading == file)
            return;
    }
    m_reading = file;
    m_again = false;
    std::shared_ptr<Mailbox> mailbox = m_mailbox;
    QThreadPool::globalInstance()->start([mailbox, file] {
        // The stamp is taken before the read: a write after it changes the stamp, so a read
        // of a half-written file never passes for the finished one.
        const Stamp stamp = stampOf(file);
        QString error;
        const imaging::Sheet sheet = imaging::PngSheetFormat().read(file, &error);
        const QMutexLocker lock(&mailbox->mutex);
        if (SheetPrefetch *target = mailbox->target)
            QMetaObject::invokeMethod(
                target, [target, file, stamp, sheet, error] { target->finished(file, stamp, sheet, error); },
                Qt::QueuedConnection);
    });
}

void SheetPrefetch::clear()
{
    // A read under way finishes into the void: its file no longer matches m_reading.
    m_reading.clear();
    m_again = false;
    m_readyFile.clear();
    m_readySheet = imaging::Sheet();
}

void SheetPrefetch::finished(const QString &file, const Stamp &stamp, const imaging::Sheet &sheet,
                             const QString &error)
{
    if (file != m_reading)
        return;
    m_reading.clear();
    if (m_again || stampOf(file) != stamp) {
        start(file);
        return;
    }
    m_readyFile = file;
    m_readyStamp = stamp;
    m_readySheet = sheet;
    m_readyError = error;
    emit ready(file);
}

bool SheetPrefetch::take(const QString &file, imaging::Sheet *sheet, QString *error)
{
    if (m_readyFile != file || stampOf(file) != m_readyStamp)
        return false;
    *sheet = std::exchange(m_readySheet, imaging::Sheet());
    *error = m_readyError;
    m_readyFile.clear();
    return true;
}
