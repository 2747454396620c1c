#include "sheetpath.h"

#include "files/localpath.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sheetpath {

namespace {

bool isFile(const QByteArray &path)
{
    struct stat st {};
    return !path.contains('\0') && ::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool exists(const QByteArray &path)
{
    struct stat st {};
    return !path.contains('\0') && ::stat(path.constData(), &st) == 0;
}

QByteArray parentOf(const QByteArray &folder)
{
    const qsizetype slash = folder.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : folder.left(slash);
}

// The path with "." and ".." worked out and doubled slashes gone.
QByteArray clean(const QByteArray &path)
{
    QList<QByteArray> kept;
    for (const QByteArray &part : path.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == ".." && !kept.isEmpty() && kept.last() != "..")
            kept.removeLast();
        else if (!(part == ".." && path.startsWith('/')))
            kept.append(part);
    }
    const QByteArray joined = kept.join('/');
    return path.startsWith('/') ? '/' + joined : joined;
}

bool sameLetterCaseAside(const QByteArray &a, const char *b)
{
    return qstricmp(a.constData(), b) == 0;
}

// Follows the parts from folder, each matched letter case aside; empty when one is missing.
QByteArray followNoCase(QByteArray folder, const QList<QByteArray> &parts)
{
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QByteArray &part = parts[i];
        if (part == "..") {
            folder = parentOf(folder);
            continue;
        }
        QByteArray found;
        if (DIR *dir = ::opendir(folder.constData())) {
            while (const dirent *entry = ::readdir(dir)) {
                if (sameLetterCaseAside(part, entry->d_name)) {
                    found = entry->d_name;
                    break;
                }
            }
            ::closedir(dir);
        }
        if (found.isEmpty())
            return {};
        folder = (folder == "/" ? QByteArray() : folder) + '/' + found;
    }
    return isFile(folder) ? folder : QByteArray();
}

} // namespace

QByteArray resolve(const QByteArray &nfoFolder, const QByteArray &listed, bool *caseFolded)
{
    if (caseFolded)
        *caseFolded = false;
    QByteArray relative = listed;
    relative.replace('\\', '/');
    // A NUL can name no file: nothing is looked up for it.
    if (relative.contains('\0'))
        return clean(nfoFolder + '/' + relative);
    if (relative.startsWith('/')) {
        const QByteArray path = clean(relative);
        if (isFile(path))
            return path;
        const QByteArray folded = followNoCase("/", clean(relative).mid(1).split('/'));
        if (!folded.isEmpty() && caseFolded)
            *caseFolded = true;
        return folded.isEmpty() ? path : folded;
    }

    // An exact match anywhere wins over one letter case aside.
    for (QByteArray folder = nfoFolder;; folder = parentOf(folder)) {
        const QByteArray candidate = clean(folder + '/' + relative);
        if (isFile(candidate))
            return candidate;
        if (folder == "/" || folder.isEmpty())
            break;
    }
    QList<QByteArray> parts;
    for (const QByteArray &part : relative.split('/')) {
        if (!part.isEmpty() && part != ".")
            parts.append(part);
    }
    for (QByteArray folder = nfoFolder;; folder = parentOf(folder)) {
        const QByteArray folded = followNoCase(folder, parts);
        if (!folded.isEmpty()) {
            if (caseFolded)
                *caseFolded = true;
            return clean(folded);
        }
        if (folder == "/" || folder.isEmpty())
            break;
    }
    // No regular file anywhere: something else of that name (a pipe, a folder, a device) is
    // still the sheet the line means, and reading it says what it is.
    for (QByteArray folder = nfoFolder;; folder = parentOf(folder)) {
        const QByteArray candidate = clean(folder + '/' + relative);
        if (exists(candidate))
            return candidate;
        if (folder == "/" || folder.isEmpty())
            break;
    }
    return clean(nfoFolder + '/' + relative);
}

QString openable(const QByteArray &path, const QString &aliasFolder)
{
    // Without a folder for links, the name keeps its bytes for the readers that open by them.
    const QString name = localpath::fromNative(path);
    if (!localpath::keepsRawBytes(name) || aliasFolder.isEmpty())
        return name;
    // Qt's file names are text; a name in another encoding is reached through a link of our own.
    const qsizetype dot = path.lastIndexOf('.');
    const QString alias = aliasFolder + QStringLiteral("names/") +
                          QString::fromLatin1(QCryptographicHash::hash(path, QCryptographicHash::Sha1)
                                                  .left(8)
                                                  .toHex()) +
                          (dot > path.lastIndexOf('/') ? QString::fromLatin1(path.mid(dot)) : QString());
    QDir().mkpath(aliasFolder + QStringLiteral("names"));
    const QByteArray aliasBytes = QFile::encodeName(alias);
    ::unlink(aliasBytes.constData());
    if (::symlink(path.constData(), aliasBytes.constData()) != 0)
        return name;
    return alias;
}

} // namespace sheetpath
