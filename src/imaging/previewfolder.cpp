#include "imaging/previewfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QLockFile>
#include <QRandomGenerator>
#include <QSet>

namespace {

const QString LockSuffix = QStringLiteral(".lock");

// A lock whose owner is judged by its process alone: a live editor's lock never ages into a
// stale one, however long the editor runs.
std::unique_ptr<QLockFile> folderLock(const QString &root, const QString &name)
{
    auto lock = std::make_unique<QLockFile>(root + name + LockSuffix);
    lock->setStaleLockTime(0);
    return lock;
}

} // namespace

PreviewFolder::PreviewFolder() = default;

PreviewFolder::~PreviewFolder()
{
    if (!m_path.isEmpty())
        QDir(m_path).removeRecursively();
}

void PreviewFolder::removeAbandoned(const QString &root)
{
    const QDir dir(root);
    QSet<QString> names;
    for (const QString &name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
        names.insert(name);
    // A lock without its folder: an editor stopped between taking the lock and making it.
    for (const QString &lock :
         dir.entryList({QStringLiteral("*.lock")}, QDir::Files | QDir::Hidden))
        names.insert(lock.chopped(LockSuffix.size()));
    for (const QString &name : std::as_const(names)) {
        // The lock is taken before the folder is made, so a folder being made is never seen
        // without its lock.
        const auto lock = folderLock(dir.path() + u'/', name);
        if (!lock->tryLock(0))
            continue;
        QDir(dir.filePath(name)).removeRecursively();
        lock->unlock();
    }
}

bool PreviewFolder::open(const QString &root)
{
    const QString base = root.endsWith(u'/') ? root : root + u'/';
    removeAbandoned(base);
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString name =
            QStringLiteral("editor-%1-%2")
                .arg(QCoreApplication::applicationPid())
                .arg(qulonglong(QRandomGenerator::global()->generate()), 8, 16, QChar(u'0'));
        auto lock = folderLock(base, name);
        if (!lock->tryLock(0))
            continue;
        const QString folder = base + name;
        if (!QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
            m_error = QStringLiteral("The preview folder %1 could not be made.").arg(folder);
            return false;
        }
        m_lock = std::move(lock);
        m_path = folder + u'/';
        m_error.clear();
        return true;
    }
    m_error = QStringLiteral("No lock could be taken in the preview folder %1.").arg(base);
    return false;
}
