/*
 * Checks and prepares cache folders with lstat, open and fstat rather than Qt's link-following
 * file calls, so that a link or a folder owned by someone else is refused. judge holds the shared
 * test: not a link, a directory, and owned by the effective user. makePrivate creates the folder
 * with mode 0700, reopens it without following links, and strips any group or other permission
 * bits.
 */
#include "files/cachefolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cachefolder {

namespace {

QByteArray withoutSlash(const QString &path)
{
    QByteArray native = QFile::encodeName(path);
    // A trailing slash would make lstat follow a link to its target, so the slashes are dropped; a
    // lone "/" is kept.
    while (native.size() > 1 && native.endsWith('/'))
        native.chop(1);
    return native;
}

bool judge(const QString &path, const struct stat &st, QString *reason)
{
    QString why;
    // The message keeps %1 so that the path is filled in only when a reason is wanted.
    if (S_ISLNK(st.st_mode))
        why = QStringLiteral("%1 is a link");
    else if (!S_ISDIR(st.st_mode))
        why = QStringLiteral("%1 is not a folder");
    else if (st.st_uid != ::geteuid())
        why = QStringLiteral("%1 belongs to another user");
    if (why.isEmpty())
        return true;
    if (reason)
        *reason = why.arg(QDir::toNativeSeparators(QDir::cleanPath(path)));
    return false;
}

} // namespace

QString pixtrelRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/pixtrel/");
}

bool isPrivate(const QString &path, QString *reason)
{
    struct stat st = {};
    if (::lstat(withoutSlash(path).constData(), &st) != 0) {
        if (reason)
            *reason = QStringLiteral("%1 does not exist").arg(QDir::cleanPath(path));
        return false;
    }
    return judge(path, st, reason);
}

bool makePrivate(const QString &path, QString *reason)
{
    const QByteArray native = withoutSlash(path);
    // The folders above are the user's own choice, links among them.
    QDir().mkpath(QFileInfo(QFile::decodeName(native)).path());
    // EEXIST is accepted, so an existing path goes on to the same checks as a new one.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        if (reason)
            *reason = QStringLiteral("%1 could not be made: %2")
                          .arg(QDir::cleanPath(path), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // Opened without following a link, so the folder checked is the folder closed.
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st = {};
    if (fd < 0) {
        // When the open fails but the path judges fine, or cannot even be lstat-ed, the generic
        // message is given; otherwise judge's own reason (a link, not a folder, another user's)
        // stands.
        if (::lstat(native.constData(), &st) != 0 || judge(path, st, reason)) {
            if (reason)
                *reason = QStringLiteral("%1 cannot be opened").arg(QDir::cleanPath(path));
        }
        return false;
    }
    const bool ok = ::fstat(fd, &st) == 0 && judge(path, st, reason);
    // Mode 0755 becomes 0700, while 0700 is left untouched.
    if (ok && (st.st_mode & 0077) != 0)
        ::fchmod(fd, st.st_mode & 0700);
    ::close(fd);
    return ok;
}

} // namespace cachefolder
