/*
 * Saves several files as one group. Each file's bytes first go to a hidden sibling copy, and a
 * failure then removes every copy so that no file changes. With more than one copy, a journal of
 * copy/target pairs is synced before the renames begin. Files that a rename would alter in owner,
 * link count or folder rights are written in place afterwards. After a crash,
 * finishInterruptedGroupSaves reads the journals of gone processes and completes the renames it
 * still safely can.
 */
#include "files/groupsave.h"

#include "files/localpath.h"
#include "files/posixio.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nfo {

using namespace posixio;

namespace {

// Both names end in the writing process's pid, which lets recovery tell whose journal and copies
// they are.
const QByteArray JournalPrefix(".pixtrel-group-save-");
const QByteArray NewCopyMark(".pixtrel-group-");

void (*groupHook)(const char *) = nullptr;

void groupHookAt(const char *point)
{
    if (groupHook)
        groupHook(point);
}

// Whether a new file renamed over the old keeps everything the old one was: its owner and
// group, its single name, and a folder that may be written.
bool renameKeepsIt(const QByteArray &target, const struct stat &st)
{
    // A rename gives the file a new inode, so hard links, another owner's file or an unwritable
    // folder send the file to the in-place path instead.
    return st.st_nlink <= 1 && st.st_uid == ::geteuid() && ::access(folderOf(target).constData(), W_OK) == 0;
}

struct Step {
    QByteArray target;
    QByteArray copy;
};

QByteArray journalText(const QList<Step> &steps)
{
    QByteArray text;
    for (const Step &step : steps)
        text += step.copy.toPercentEncoding("/") + '\t' + step.target.toPercentEncoding("/") + '\n';
    return text;
}

} // namespace

bool writeFilesTogether(const QList<GroupWrite> &files, const QString &journalFolder,
                        QString *reason, QList<FileStamp> *stamps)
{
    const QByteArray pid = QByteArray::number(qint64(::getpid()));
    QList<Step> steps;
    QList<qsizetype> inPlace;
    // Only used before the first rename: it deletes the copies written so far.
    const auto abandon = [&](const QString &why) {
        for (const Step &step : std::as_const(steps))
            ::unlink(step.copy.constData());
        if (reason)
            *reason = why + QStringLiteral(" No file was changed.");
        return false;
    };
    // Every new copy is on disk before any file changes.
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QByteArray target = localpath::toNative(realFilePath(files[i].path));
        struct stat st = {};
        const bool exists = ::stat(target.constData(), &st) == 0;
        if (exists && !S_ISREG(st.st_mode))
            return abandon(QStringLiteral("%1 is not a regular file.").arg(localpath::shown(files[i].path)));
        if (exists && !renameKeepsIt(target, st)) {
            inPlace.append(i);
            continue;
        }
        const qsizetype slash = target.lastIndexOf('/');
        // For /data/a.nfo with pid 1234, the copy is /data/.a.nfo.pixtrel-group-1234.
        const QByteArray copy = target.left(slash + 1) + '.' + target.mid(slash + 1) + NewCopyMark + pid;
        // A replaced file keeps its old mode; a new one gets 0644.
        if (const int error = writeNewFile(copy, files[i].bytes, true, exists ? int(st.st_mode) : 0644)) {
            return abandon(QStringLiteral("The new copy of %1 could not be written: %2.")
                               .arg(localpath::shown(files[i].path), systemReason(error)));
        }
        steps.append({target, copy});
    }
    // The journal says which renames are still to do, for a crash among them.
    const QByteArray journal = localpath::toNative(journalFolder) + '/' + JournalPrefix + pid;
    // A single rename is atomic by itself, so only two or more need a journal.
    if (steps.size() > 1) {
        if (const int error = writeNewFile(journal, journalText(steps), true))
            return abandon(QStringLiteral("The save's journal could not be written: %1.").arg(systemReason(error)));
        syncFolder(folderOf(journal));
        groupHookAt("journal-synced");
    }
    for (const Step &step : std::as_const(steps)) {
        // Earlier targets are already replaced, so nothing is undone; the journal and the
        // remaining copies stay for the next open to finish.
        if (::rename(step.copy.constData(), step.target.constData()) != 0) {
            const int error = errno;
            if (reason)
                *reason = QStringLiteral("%1 could not take its new contents: %2. The other files "
                                         "are finished at the next open.")
                              .arg(localpath::shown(localpath::fromNative(step.target)), systemReason(error));
            return false;
        }
        syncFolder(folderOf(step.target));
        groupHookAt("renamed");
    }
    ::unlink(journal.constData());
    syncFolder(folderOf(journal));
    // Files only writing in place keeps whole come last, each saved safely on its own.
    for (qsizetype i : std::as_const(inPlace)) {
        if (!writeFileSafely(files[i].path, files[i].bytes, reason))
            return false;
    }
    if (stamps) {
        stamps->clear();
        // One stamp per input file, in input order, hashed from the bytes meant to be written.
        for (const GroupWrite &file : files) {
            FileStamp stamp = FileStamp::stat(file.path);
            stamp.hash = FileStamp::hashOf(file.bytes);
            stamps->append(stamp);
        }
    }
    return true;
}

QStringList finishInterruptedGroupSaves(const QString &journalFolder)
{
    QStringList finished;
    const QByteArray folder = localpath::toNative(journalFolder);
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return finished;
    QList<QByteArray> journals;
    while (const dirent *item = ::readdir(dir)) {
        const QByteArrayView name(item->d_name);
        if (name.startsWith(JournalPrefix))
            journals.append(name.toByteArray());
    }
    ::closedir(dir);
    for (const QByteArray &name : std::as_const(journals)) {
        const QByteArray path = folder + '/' + name;
        struct stat st = {};
        // Links and non-files in the folder are not treated as journals.
        if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        const qint64 pid = name.mid(JournalPrefix.size()).toLongLong();
        // The journal's mtime in milliseconds, e.g. 5 s and 250000000 ns gives 5250; journals of
        // live processes are left alone.
        if (!leftByGoneProcess(pid, qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000))
            continue;
        QFile file(localpath::fromNative(path));
        // A journal over 1 MiB is skipped untouched.
        if (!file.open(QIODevice::ReadOnly) || file.size() > (1 << 20))
            continue;
        const QList<QByteArray> lines = file.readAll().split('\n');
        bool whole = true;
        for (const QByteArray &line : lines) {
            const QList<QByteArray> fields = line.split('\t');
            // Lines without exactly two fields, such as the empty one after the last newline, are
            // ignored.
            if (fields.size() != 2)
                continue;
            const QByteArray copy = QByteArray::fromPercentEncoding(fields[0]);
            const QByteArray target = QByteArray::fromPercentEncoding(fields[1]);
            // Only this save's own copies are moved, and only over their own files.
            const qsizetype slash = target.lastIndexOf('/');
            // The copy's name is rebuilt from the target and the pid, so a journal cannot move any
            // other file over a target.
            if (copy != target.left(slash + 1) + '.' + target.mid(slash + 1) + NewCopyMark + QByteArray::number(pid))
                continue;
            struct stat cs = {};
            // A copy already gone was renamed before the crash, so it counts as done and leaves
            // the journal removable.
            if (::lstat(copy.constData(), &cs) != 0 || !S_ISREG(cs.st_mode))
                continue;
            // A file changed after the save was cut short holds newer work: it stays, and so
            // do the copy and the journal.
            struct stat ts = {};
            // The comparison uses seconds, then nanoseconds on a tie.
            if (::stat(target.constData(), &ts) == 0 &&
                (ts.st_mtim.tv_sec > st.st_mtim.tv_sec ||
                 (ts.st_mtim.tv_sec == st.st_mtim.tv_sec && ts.st_mtim.tv_nsec > st.st_mtim.tv_nsec))) {
                whole = false;
                continue;
            }
            if (::rename(copy.constData(), target.constData()) == 0) {
                syncFolder(folderOf(target));
                finished.append(localpath::fromNative(target));
            } else {
                whole = false;
            }
        }
        // The journal goes only when no line was held back by a newer target or a failed rename.
        if (whole)
            ::unlink(path.constData());
    }
    return finished;
}

void setGroupSaveHook(void (*hook)(const char *point))
{
    // A global hook that stays set for every later group save until it is replaced.
    groupHook = hook;
}

} // namespace nfo
