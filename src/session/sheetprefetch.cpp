#include "sheetprefetch.h"

#include <QFile>
#include <QMutex>
#include <QThreadPool>
#include <QTimer>


// The workers post their results through this; the prefetch unhooks it before it goes, so a
// worker that finishes late posts to nobody.
struct SheetPrefetch::Mailbox {
    QMutex mutex;
    SheetPrefetch *target = nullptr;
};

SheetPrefetch::SheetPrefetch(QObject *parent)
    : QObject(parent)
    , m_mailbox(std::make_shared<Mailbox>())
    , m_quiet(new QTimer(this))
{
    m_mailbox->target = this;
    m_quiet->setSingleShot(true);
    m_quiet->setInterval(QuietMs);
    connect(m_quiet, &QTimer::timeout, this, &SheetPrefetch::launch);
}

SheetPrefetch::~SheetPrefetch()
{
    const QMutexLocker lock(&m_mailbox->mutex);
    m_mailbox->target = nullptr;
}

void SheetPrefetch::start(const QString &file)
{
    m_reading = file;
    // Whatever is under way began before this touch and cannot count any more.
    ++m_generation;
    m_quiet->start();
}

void SheetPrefetch::launch()
{
    if (m_reading.isEmpty())
        return;
    const int generation = ++m_generation;
    const QString file = m_reading;
    std::shared_ptr<Mailbox> mailbox = m_mailbox;
    QThreadPool::globalInstance()->start([mailbox, file, generation] {
        // The stamp is taken before the read: a write after it changes the stamp, so a read
        // of a half-written file never passes for the finished one.
        const Stamp stamp = stampOf(file);
        QString error;
        const imaging::Sheet sheet = imaging::PngSheetFormat().read(file, &error);
        const QMutexLocker lock(&mailbox->mutex);
        if (SheetPrefetch *target = mailbox->target)
            QMetaObject::invokeMethod(
                target,
                [target, generation, stamp, sheet, error] {
                    target->finished(generation, stamp, sheet, error);
                },
                Qt::QueuedConnection);
    });
}

void SheetPrefetch::clear()
{
    // A read under way finishes into the void: its generation is gone.
    m_quiet->stop();
    m_reading.clear();
    ++m_generation;
    m_readyFile.clear();
    m_readySheet = imaging::Sheet();
}

void SheetPrefetch::finished(int generation, const Stamp &stamp, const imaging::Sheet &sheet,
                             const QString &error)
{
    if (generation != m_generation || m_reading.isEmpty())
        return;
    const QString file = std::exchange(m_reading, QString());
    if (stampOf(file) != stamp) {
        start(file);
        return;
    }
    m_readyFile = file;
    m_readyStamp = stamp;
    m_readySheet = sheet;
    m_readyError = error;
    emit ready(file);
}

bool SheetPrefetch::take(const QString &file, imaging::Sheet *sheet, QString *error, Stamp *stamp)
{
    if (m_readyFile != file || stampOf(file) != m_readyStamp)
        return false;
    if (stamp)
        *stamp = m_readyStamp;
    *sheet = std::exchange(m_readySheet, imaging::Sheet());
    *error = m_readyError;
    m_readyFile.clear();
    return true;
}
