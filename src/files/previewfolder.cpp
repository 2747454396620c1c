#include "files/previewfolder.h"

#include "files/cachefolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QLockFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Removes a folder and what is in it without following any link inside: a link goes, the
// folder it names stays. Works on descriptors, so a folder swapped for a link while it is
// walked is not followed either.
void removeTreeAt(int parent, const char *name)
{
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        ::unlinkat(parent, name, 0);
        return;
    }
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    while (const dirent *item = ::readdir(dir)) {
        if (std::strcmp(item->d_name, ".") == 0 || std::strcmp(item->d_name, "..") == 0)
            continue;
        struct stat st = {};
        if (::fstatat(fd, item->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            removeTreeAt(fd, item->d_name);
        else
            ::unlinkat(fd, item->d_name, 0);
    }
    ::closedir(dir);
    ::unlinkat(parent, name, AT_REMOVEDIR);
}

void removeTree(const QString &path)
{
    removeTreeAt(AT_FDCWD, QFile::encodeName(path).constData());
}

} // namespace

PreviewFolder::PreviewFolder() = default;

PreviewFolder::~PreviewFolder()
{
    if (!m_path.isEmpty())
        removeTree(QDir::cleanPath(m_path));
}

bool PreviewFolder::isEditorFolderName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^editor-[0-9]+-[0-9a-f]+$"));
    return pattern.match(name).hasMatch();
}

void PreviewFolder::removeAbandoned(const QString &root)
{
    // Only what an editor made is removed: real folders with an editor's name and their
    // locks. A link is never followed (it may lead to the user's own files) and anything
    // else there, the recovery folder above all, stays. A root that is itself a link, or
    // another user's folder, is not looked into at all.
    if (!cachefolder::isPrivate(root))
        return;
    const QDir dir(root);
    QSet<QString> names;
    for (const QFileInfo &item :
         dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        if (isEditorFolderName(item.fileName()))
            names.insert(item.fileName());
    }
    // A lock without its folder: an editor stopped between taking the lock and making it.
    for (const QString &lock :
         dir.entryList({QStringLiteral("*.lock")}, QDir::Files | QDir::Hidden | QDir::System)) {
        if (isEditorFolderName(lock.chopped(LockSuffix.size())))
            names.insert(lock.chopped(LockSuffix.size()));
    }
    for (const QString &name : std::as_const(names)) {
        // The lock is taken before the folder is made, so a folder being made is never seen
        // without its lock.
        const auto lock = folderLock(dir.path() + u'/', name);
        if (!lock->tryLock(0))
            continue;
        const QString path = dir.filePath(name);
        struct stat st = {};
        if (::lstat(QFile::encodeName(path).constData(), &st) == 0) {
            if (S_ISDIR(st.st_mode))
                removeTree(path);
            else if (S_ISLNK(st.st_mode))
                ::unlink(QFile::encodeName(path).constData());
        }
        lock->unlock();
    }
}

bool PreviewFolder::open(const QString &root)
{
    const QString base = root.endsWith(u'/') ? root : root + u'/';
    if (QString reason; !cachefolder::isPrivate(base, &reason)) {
        m_error = QStringLiteral("No preview folder is made there: %1.").arg(reason);
        return false;
    }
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
