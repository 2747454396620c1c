#include "files/safefile.h"

#include "files/filekind.h"
#include "files/localpath.h"
#include "files/posixio.h"
#include "files/processinfo.h"

#include "files/cachefolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nfo {

using namespace posixio;

namespace {

FileStamp stampOf(const struct stat &st)
{
    FileStamp stamp;
    stamp.exists = true;
    stamp.size = st.st_size;
    stamp.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.inode = st.st_ino;
    stamp.device = st.st_dev;
    return stamp;
}

QString notAFile(mode_t mode)
{
    return QStringLiteral("The path names %1, not a regular file.").arg(filekind::kindName(mode));
}

QString sizeText(qint64 bytes)
{
    if (bytes % (1 << 20) == 0)
        return QStringLiteral("%1 MiB").arg(bytes >> 20);
    return QStringLiteral("%1 bytes").arg(bytes);
}

QString tooLarge(qint64 limit)
{
    return QStringLiteral("The file is larger than %1, the most Pixtrel reads.")
        .arg(sizeText(limit));
}

WriteHook writeHook = nullptr;

// Saves of this process under way: a leftover named after this process while none is, was
// left by an earlier process that had the same number (after a restart, or in a sandbox that
// numbers its processes anew).
int writesUnderway = 0;

void hookAt(const char *point)
{
    if (writeHook)
        writeHook(point);
}

int readAll(int fd, QByteArray &into, qint64 size)
{
    into.resize(size);
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, into.data() + done, size_t(size - done), done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            break;
        done += n;
    }
    into.resize(done);
    return 0;
}

bool writable(const QByteArray &path, const struct stat &st)
{
    // Without any write permission the user marked it read-only; a superuser, who could
    // write it anyway, respects that too.
    return ::access(path.constData(), W_OK) == 0 && (st.st_mode & 0222) != 0;
}

const QByteArray TempMark = ".pixtrel-tmp-";
const QByteArray BackupMark = ".pixtrel-backup-";

// When the system started, in seconds since the epoch; 0 when unknown.
qint64 bootTime()
{
    QFile stat(QStringLiteral("/proc/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : stat.readAll().split('\n')) {
        if (line.startsWith("btime "))
            return line.mid(6).trimmed().toLongLong();
    }
    return 0;
}

// Whether the process that made a leftover last changed at changedMs is gone. Its number may
// belong to another process by now: one started after the leftover was last written cannot
// have written it (after a restart, or in a sandbox that numbers processes anew, that is even
// likely), nor can this process while it is not saving. A killed process its parent has not
// waited for yet is gone too.
bool processGone(qint64 pid, qint64 changedMs)
{
    if (pid <= 0)
        return false;
    if (pid == ::getpid())
        return writesUnderway == 0;
    if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
        return true;
    const QList<QByteArray> fields = processinfo::statFields(pid);
    if (fields.isEmpty())
        return false;
    if (fields[0] == "Z")
        return true;
    // The start time, in clock ticks after the boot, is the 22nd field, the 20th after the name.
    const qint64 boot = bootTime();
    const long ticks = ::sysconf(_SC_CLK_TCK);
    if (fields.size() < 20 || boot <= 0 || ticks <= 0)
        return false;
    const qint64 startedMs = boot * 1000 + fields[19].toLongLong() * 1000 / ticks;
    // The boot time has whole seconds only.
    return startedMs > changedMs + 2000;
}

// Regular files (never links) in folder named prefix followed by a process id.
struct Leftover {
    QByteArray path;
    qint64 pid = 0;
    qint64 changedMs = 0;

    bool processGone() const { return nfo::processGone(pid, changedMs); }
};
QList<Leftover> leftovers(const QByteArray &folder, const QByteArray &prefix)
{
    QList<Leftover> found;
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return found;
    while (const dirent *item = ::readdir(dir)) {
        const QByteArrayView name(item->d_name);
        if (!name.startsWith(prefix) || name.size() == prefix.size())
            continue;
        const QByteArrayView digits = name.sliced(prefix.size());
        if (digits.size() > 9 || !std::all_of(digits.begin(), digits.end(),
                                               [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const QByteArray path = folder + '/' + name.toByteArray();
        struct stat st = {};
        if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        found.append({path, digits.toByteArray().toLongLong(),
                      qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000});
    }
    ::closedir(dir);
    return found;
}

// The file a path names, absolute: a link's target is what is written.
QByteArray realTarget(const QString &path)
{
    const QByteArray native = localpath::toNative(localpath::absolute(path));
    struct stat st = {};
    if (::lstat(native.constData(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char *real = ::realpath(native.constData(), nullptr)) {
            const QByteArray target(real);
            ::free(real);
            return target;
        }
    }
    return native;
}

// The file itself, whichever path reaches it: the real path of its folder and its name.
QByteArray canonicalTarget(const QByteArray &target)
{
    char *real = ::realpath(folderOf(target).constData(), nullptr);
    if (!real)
        return target;
    QByteArray folder(real);
    ::free(real);
    return (folder == "/" ? QByteArray() : folder) + '/' + fileNameOf(target);
}

// The name a copy in the recovery folder has: a hash of the file's whole path, so that files
// of the same name in different folders keep apart.
QByteArray recoveryPrefix(const QByteArray &target)
{
    return QCryptographicHash::hash(target, QCryptographicHash::Sha256).toHex().left(32) +
           BackupMark;
}

// The recovery folder when it is a real folder of the user's own, without the final '/'.
QByteArray usableRecoveryFolder(bool make, QString *reason = nullptr)
{
    QString why;
    if (!(make ? cachefolder::makePrivate(cachefolder::pixtrelRoot(), &why)
               : cachefolder::isPrivate(cachefolder::pixtrelRoot(), &why)) ||
        !(make ? cachefolder::makePrivate(recoveryFolder(), &why)
               : cachefolder::isPrivate(recoveryFolder(), &why))) {
        if (reason)
            *reason = why;
        return {};
    }
    QByteArray recovery = localpath::toNative(recoveryFolder());
    recovery.chop(1);
    return recovery;
}

QList<Leftover> backupsOf(const QByteArray &target)
{
    const QByteArray canonical = canonicalTarget(target);
    QList<Leftover> found =
        leftovers(folderOf(canonical), '.' + fileNameOf(canonical) + BackupMark);
    if (const QByteArray recovery = usableRecoveryFolder(false); !recovery.isEmpty()) {
        found += leftovers(recovery, recoveryPrefix(canonical));
        // Copies made before they were kept by the real path went by the path as opened.
        if (canonical != target)
            found += leftovers(recovery, recoveryPrefix(target));
    }
    return found;
}

// What an in-place save meant to write, kept beside its copy of the old bytes: the file's path,
// the new bytes' size and a hash of each of their blocks, and of the bytes of a block before the
// half-way point where the writer pauses. A file can then be told torn by that save from one
// changed later.
constexpr qint64 RecordBlock = 64 * 1024;
const QByteArray RecordSuffix = ".intent";
const QByteArray RecordMagic = "pixtrel save intent 1";

QByteArray blockHash(QByteArrayView bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

qint64 halfWay(qint64 size)
{
    return size / 2;
}

struct SaveIntent {
    bool valid = false;
    QByteArray path;
    qint64 size = 0;
    QByteArray halfHash;
    QList<QByteArray> blocks;
};

QByteArray intentRecord(const QByteArray &target, QByteArrayView bytes)
{
    const qint64 half = halfWay(bytes.size());
    const qint64 halfStart = half - half % RecordBlock;
    QByteArray record = RecordMagic + "\npath " + target.toPercentEncoding("/") + "\nsize " +
                        QByteArray::number(bytes.size()) + "\nhalf " +
                        blockHash(bytes.sliced(halfStart, half - halfStart)).toHex() + '\n';
    for (qint64 at = 0; at < bytes.size(); at += RecordBlock)
        record += blockHash(bytes.sliced(at, qMin(RecordBlock, bytes.size() - at))).toHex() + '\n';
    return record;
}

SaveIntent readIntent(const QByteArray &copy)
{
    SaveIntent intent;
    QFile file(localpath::fromNative(copy + RecordSuffix));
    if (!file.open(QIODevice::ReadOnly) || file.size() > (qint64(1) << 24))
        return intent;
    const QList<QByteArray> lines = file.readAll().split('\n');
    if (lines.size() < 5 || lines[0] != RecordMagic || !lines[1].startsWith("path ") ||
        !lines[2].startsWith("size ") || !lines[3].startsWith("half "))
        return intent;
    bool ok = false;
    intent.path = QByteArray::fromPercentEncoding(lines[1].mid(5));
    intent.size = lines[2].mid(5).toLongLong(&ok);
    intent.halfHash = QByteArray::fromHex(lines[3].mid(5));
    for (qsizetype i = 4; i < lines.size() && !lines[i].isEmpty(); ++i)
        intent.blocks.append(QByteArray::fromHex(lines[i]));
    intent.valid = ok && intent.size >= 0 &&
                   intent.blocks.size() == (intent.size + RecordBlock - 1) / RecordBlock;
    return intent;
}

// The first offset from which now and old hold the same bytes up to length.
qint64 agreeFrom(const QByteArray &now, const QByteArray &old, qint64 length)
{
    qint64 at = length;
    while (at > 0 && now[at - 1] == old[at - 1])
        --at;
    return at;
}

// What the file is now, next to the copy of its old bytes and what the save meant to write.
// The writer stops only after whole writes, each ending at a block boundary, at the half-way
// point or at the end: torn means the file holds the new bytes up to such a point and the old
// bytes after it (or the space the writer claimed, zeros, or nothing beyond the old end).
RecoveryCopy::State judgeCopy(const QByteArray &now, const QByteArray &old,
                              const SaveIntent &intent)
{
    if (now == old)
        return RecoveryCopy::State::Whole;
    if (!intent.valid)
        return RecoveryCopy::State::Changed;
    const qint64 size = intent.size;
    qint64 same = 0; // leading blocks of the file that hold the new bytes
    while (same < intent.blocks.size()) {
        const qint64 at = same * RecordBlock;
        const qint64 length = qMin(RecordBlock, size - at);
        if (now.size() < at + length ||
            blockHash(QByteArrayView(now).sliced(at, length)) != intent.blocks[same])
            break;
        ++same;
    }
    if (same == intent.blocks.size() && now.size() == size)
        return RecoveryCopy::State::Whole;

    // From which offset on the rest of the file is still as the save found it: the old bytes,
    // and past their end the zeros of the space the writer claimed.
    qint64 oldFrom = -1;
    if (now.size() == old.size()) {
        oldFrom = agreeFrom(now, old, old.size());
    } else if (size > old.size() && now.size() == size) {
        qint64 zerosFrom = size;
        while (zerosFrom > old.size() && now[zerosFrom - 1] == 0)
            --zerosFrom;
        oldFrom = zerosFrom > old.size() ? zerosFrom : agreeFrom(now, old, old.size());
    }
    const auto tornAt = [&](qint64 cut) {
        return (oldFrom >= 0 && cut >= oldFrom) || (now.size() == cut && cut >= old.size());
    };
    for (qint64 block = 0; block <= same; ++block) {
        if (tornAt(qMin(block * RecordBlock, size)))
            return RecoveryCopy::State::Torn;
    }
    const qint64 half = halfWay(size);
    const qint64 halfStart = half - half % RecordBlock;
    if (halfStart / RecordBlock <= same && now.size() >= half &&
        blockHash(QByteArrayView(now).sliced(halfStart, half - halfStart)) == intent.halfHash &&
        tornAt(half))
        return RecoveryCopy::State::Torn;
    return RecoveryCopy::State::Changed;
}

// Writes and syncs a whole new file; 0 or the error. A leftover of this process's own is
// replaced.
int writeCopy(const QByteArray &path, QByteArrayView bytes)
{
    if (const int error = writeNewFile(path, bytes, true))
        return error;
    syncFolder(folderOf(path));
    return 0;
}

// The copy and, beside it, the record of what the save means to write, both synced.
int writeCopyWithIntent(const QByteArray &copy, QByteArrayView old, const QByteArray &intent)
{
    if (const int error = writeCopy(copy, old))
        return error;
    if (const int error = writeCopy(copy + RecordSuffix, intent)) {
        ::unlink(copy.constData());
        return error;
    }
    return 0;
}

// Puts a synced copy of the old bytes, with the record of the new ones, where a crash in the
// middle of writing in place leaves them to be found: beside the file, else in the recovery
// folder while it is a real folder of the user's own. Returns its path, or empty with reason.
QByteArray makeBackup(const QByteArray &target, QByteArrayView old, QByteArrayView bytes,
                      bool besideIt, QString *reason)
{
    const QByteArray pid = QByteArray::number(qint64(::getpid()));
    const QByteArray canonical = canonicalTarget(target);
    const QByteArray intent = intentRecord(canonical, bytes);
    const QByteArray beside = folderOf(target) + "/." + fileNameOf(target) + BackupMark + pid;
    // A folder marked read-only is left alone, even by a superuser who could write it.
    int error = besideIt ? writeCopyWithIntent(beside, old, intent) : EACCES;
    if (!error)
        return beside;
    QString why;
    if (const QByteArray folder = usableRecoveryFolder(true, &why); !folder.isEmpty()) {
        const QByteArray there = folder + '/' + recoveryPrefix(canonical) + pid;
        const int second = writeCopyWithIntent(there, old, intent);
        if (!second)
            return there;
        // A read-only folder says little; what stopped the second place says more.
        if (error == EACCES || error == EPERM || error == EROFS)
            error = second;
    } else if (error == EACCES || error == EPERM || error == EROFS) {
        *reason = QStringLiteral("A copy of the file's old contents could not be made before "
                                 "writing it in place: its folder is read-only, and the "
                                 "recovery folder is not used because %1.")
                      .arg(why);
        return {};
    }
    *reason = QStringLiteral("A copy of the file's old contents could not be made before "
                             "writing it in place: %1.")
                  .arg(systemReason(error));
    return {};
}

void removeBackup(const QByteArray &backup)
{
    ::unlink(backup.constData());
    ::unlink((backup + RecordSuffix).constData());
    syncFolder(folderOf(backup));
}

enum class Outcome { Done, Failed, InPlace };

Outcome replaceFile(const QByteArray &target, const QByteArray &folder, QByteArrayView bytes,
                    const struct stat *old, QString *reason, FileStamp *stamp)
{
    const auto fail = [&](const QString &what, int error) {
        *reason = QStringLiteral("%1: %2.").arg(what, systemReason(error));
        return Outcome::Failed;
    };
    // Named after this process: once it is gone, a copy it left is known to be stale.
    const QByteArray temp =
        folder + "/." + fileNameOf(target) + TempMark + QByteArray::number(qint64(::getpid()));
    int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                    old ? 0600 : 0666);
    if (fd < 0 && errno == EEXIST) {
        // Only this process makes that name: what is there is its own failed attempt.
        ::unlink(temp.constData());
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                    old ? 0600 : 0666);
    }
    if (fd < 0) {
        const int error = errno;
        if (old && (error == EACCES || error == EPERM))
            return Outcome::InPlace;
        return fail(QStringLiteral("The new copy could not be made"), error);
    }
    const auto abandon = [&](const QString &what, int error) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(temp.constData());
        return fail(what, error);
    };

    if (old) {
        struct stat made = {};
        if (::fstat(fd, &made) != 0)
            return abandon(QStringLiteral("The new copy could not be made"), errno);
        // A new file belongs to whoever saves it; one that cannot be given back to the
        // file's owner and group is not used.
        if ((made.st_uid != old->st_uid || made.st_gid != old->st_gid) &&
            ::fchown(fd, old->st_uid, old->st_gid) != 0) {
            ::close(fd);
            ::unlink(temp.constData());
            return Outcome::InPlace;
        }
        if (::fchmod(fd, old->st_mode & 07777) != 0)
            return abandon(QStringLiteral("The new copy could not get the file's permissions"),
                           errno);
    }
    if (const int error = writeAll(fd, bytes.data(), bytes.size()))
        return abandon(QStringLiteral("The new copy could not be written"), error);
    if (::fsync(fd) != 0)
        return abandon(QStringLiteral("The new copy could not be written to the disk"), errno);
    struct stat written = {};
    ::fstat(fd, &written);
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0)
        return abandon(QStringLiteral("The new copy could not be written"), errno);
    if (::rename(temp.constData(), target.constData()) != 0) {
        const int error = errno;
        ::unlink(temp.constData());
        if (old && (error == EACCES || error == EPERM))
            return Outcome::InPlace;
        return fail(QStringLiteral("The new copy could not take the file's place"), error);
    }
    syncFolder(folder);
    if (stamp) {
        *stamp = stampOf(written);
        stamp->hash = FileStamp::hashOf(bytes);
    }
    return Outcome::Done;
}

bool writeInPlace(const QByteArray &target, QByteArrayView bytes, bool folderWritable,
                  QString *reason, FileStamp *stamp)
{
    const int fd = ::open(target.constData(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        *reason = QStringLiteral("The file could not be opened for writing: %1.")
                      .arg(systemReason(errno));
        return false;
    }
    struct stat st = {};
    QByteArray old;
    if (::fstat(fd, &st) != 0 || readAll(fd, old, st.st_size) != 0) {
        *reason = QStringLiteral("The file could not be read before writing: %1.")
                      .arg(systemReason(errno));
        ::close(fd);
        return false;
    }
    // Killed while writing, the file would hold new bytes and an old tail: first the old
    // bytes go to a copy of their own, on disk before a single byte here changes.
    const QByteArray backup = makeBackup(target, old, bytes, folderWritable, reason);
    if (backup.isEmpty()) {
        ::close(fd);
        return false;
    }
    hookAt("backup-synced");

    // Where the file system can, the space is claimed first: a full disk then fails before a
    // single byte changed.
    int error = 0;
    if (bytes.size() > old.size() && ::fallocate(fd, 0, 0, bytes.size()) != 0 &&
        errno != EOPNOTSUPP) {
        error = errno;
        [[maybe_unused]] const int undone = ::ftruncate(fd, old.size()); // fallocate's error wins
    } else {
        // Each write ends at a block boundary of the save's record or at the half-way
        // point, so that a process killed between two writes leaves a file the record tells
        // apart from one changed later.
        const qint64 half = halfWay(bytes.size());
        const auto writeSpan = [&](qint64 from, qint64 to) {
            while (from < to) {
                const qint64 end = qMin(to, from - from % RecordBlock + RecordBlock);
                if (const int failed = writeAll(fd, bytes.data() + from, end - from, off_t(from)))
                    return failed;
                from = end;
            }
            return 0;
        };
        error = writeSpan(0, half);
        if (!error) {
            hookAt("half-written");
            error = writeSpan(half, bytes.size());
        }
        if (!error && ::ftruncate(fd, bytes.size()) != 0)
            error = errno;
        if (!error && ::fsync(fd) != 0)
            error = errno;
        if (error) {
            int back = writeAll(fd, old.constData(), old.size());
            if (!back && ::ftruncate(fd, old.size()) != 0)
                back = errno;
            if (!back && ::fsync(fd) != 0)
                back = errno;
            ::close(fd);
            *reason =
                QStringLiteral("The file could not be written: %1. ").arg(systemReason(error));
            if (back) {
                // The copy is then the only whole one: it stays.
                *reason += QStringLiteral("Its old contents could not be put back either: %1. "
                                          "They are kept in %2.")
                               .arg(systemReason(back), localpath::shown(localpath::fromNative(backup)));
            } else {
                removeBackup(backup);
                *reason += QStringLiteral("Its old contents were put back.");
            }
            return false;
        }
    }
    if (error) {
        ::close(fd);
        removeBackup(backup);
        *reason = QStringLiteral("The file could not be written: %1.").arg(systemReason(error));
        return false;
    }
    // The new bytes are synced: the copy of the old ones has done its work.
    removeBackup(backup);
    struct stat written = {};
    ::fstat(fd, &written);
    if (::close(fd) != 0) {
        *reason = QStringLiteral("The file could not be written: %1.").arg(systemReason(errno));
        return false;
    }
    if (stamp) {
        *stamp = stampOf(written);
        stamp->hash = FileStamp::hashOf(bytes);
    }
    return true;
}

} // namespace

bool FileStamp::sameStatAs(const FileStamp &other) const
{
    return exists == other.exists && size == other.size && modifiedNs == other.modifiedNs &&
           inode == other.inode && device == other.device;
}

FileStamp FileStamp::stat(const QString &path)
{
    struct stat st = {};
    if (::stat(localpath::toNative(path).constData(), &st) != 0)
        return {};
    return stampOf(st);
}

QByteArray FileStamp::hashOf(QByteArrayView bytes)
{
    // Only compared within one run of the editor, to tell a changed file from a touched one:
    // two seeded 64-bit hashes are plenty, and far quicker than a cryptographic digest.
    const size_t first = qHash(bytes, size_t(0x9E3779B97F4A7C15ull));
    const size_t second = qHash(bytes, size_t(0xC2B2AE3D27D4EB4Full));
    QByteArray out(2 * sizeof(size_t), Qt::Uninitialized);
    std::memcpy(out.data(), &first, sizeof first);
    std::memcpy(out.data() + sizeof first, &second, sizeof second);
    return out;
}

FileRead readWholeFile(const QString &path, qint64 limit, const ReadProgress &progress)
{
    FileRead result;
    const auto fail = [&](FileRead::Failure failure, const QString &reason) {
        result.bytes.clear();
        result.failure = failure;
        result.reason = reason;
        return result;
    };
    const QByteArray native = localpath::toNative(path);
    struct stat st = {};
    if (::stat(native.constData(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return fail(FileRead::NotFound, QStringLiteral("The file was not found."));
        return fail(FileRead::OpenFailed, systemReason(errno) + u'.');
    }
    if (!S_ISREG(st.st_mode))
        return fail(FileRead::NotRegular, notAFile(st.st_mode));
    if (st.st_size > limit)
        return fail(FileRead::TooLarge, tooLarge(limit));

    // Not blocking: the name may have become a pipe since it was looked at.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return fail(FileRead::OpenFailed, systemReason(errno) + u'.');
    const auto failClosed = [&](FileRead::Failure failure, const QString &reason) {
        ::close(fd);
        return fail(failure, reason);
    };
    if (::fstat(fd, &st) != 0)
        return failClosed(FileRead::ReadFailed, systemReason(errno) + u'.');
    if (!S_ISREG(st.st_mode))
        return failClosed(FileRead::NotRegular, notAFile(st.st_mode));
    if (st.st_size > limit)
        return failClosed(FileRead::TooLarge, tooLarge(limit));
    // The time before reading: a change made while reading counts as a change later on.
    result.stamp = stampOf(st);

    constexpr qint64 chunk = 1 << 20;
    const qint64 total = st.st_size;
    qint64 done = 0;
    // Room for the last read's extra chunk as well: growing past the reserve would double it.
    result.bytes.reserve(total + chunk);
    for (;;) {
        // One byte past the limit tells a file that grew while it was read.
        const qint64 want = qMin(chunk, limit + 1 - done);
        result.bytes.resize(done + want);
        const ssize_t n = ::read(fd, result.bytes.data() + done, size_t(want));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return failClosed(FileRead::ReadFailed, systemReason(errno) + u'.');
        }
        if (n == 0)
            break;
        done += n;
        if (done > limit)
            return failClosed(FileRead::TooLarge, tooLarge(limit));
        if (progress && !progress(done, qMax(done, total)))
            return failClosed(FileRead::Cancelled, QStringLiteral("Reading was cancelled."));
    }
    ::close(fd);
    result.bytes.resize(done);
    result.stamp.hash = FileStamp::hashOf(result.bytes);
    return result;
}

bool writeFileSafely(const QString &path, QByteArrayView bytes, QString *reason, FileStamp *stamp)
{
    QString ignored;
    if (!reason)
        reason = &ignored;
    ++writesUnderway;
    const auto done = qScopeGuard([] { --writesUnderway; });
    // Through a link, the file it names is written and the link stays a link.
    const QByteArray target = realTarget(path);
    const QByteArray folder = folderOf(target);
    const QString folderPath = localpath::shown(localpath::fromNative(folder));
    removeStaleTemporaries(localpath::fromNative(target));

    struct stat dir = {};
    if (::stat(folder.constData(), &dir) != 0 || !S_ISDIR(dir.st_mode)) {
        *reason = QStringLiteral("The folder %1 does not exist.").arg(folderPath);
        return false;
    }
    struct stat old = {};
    const bool exists = ::stat(target.constData(), &old) == 0;
    if (!exists && errno != ENOENT) {
        *reason = systemReason(errno) + u'.';
        return false;
    }
    if (exists && !S_ISREG(old.st_mode)) {
        *reason = notAFile(old.st_mode);
        return false;
    }
    if (exists && !writable(target, old)) {
        *reason = QStringLiteral("The file is read-only.");
        return false;
    }
    const bool folderWritable = writable(folder, dir);
    if (!exists && !folderWritable) {
        *reason = QStringLiteral("The folder %1 is read-only.").arg(folderPath);
        return false;
    }

    // A second name of the same file would keep the old bytes after a rename.
    if (!exists || (old.st_nlink <= 1 && folderWritable)) {
        switch (replaceFile(target, folder, bytes, exists ? &old : nullptr, reason, stamp)) {
        case Outcome::Done:
            return true;
        case Outcome::Failed:
            return false;
        case Outcome::InPlace:
            break;
        }
    }
    return writeInPlace(target, bytes, folderWritable, reason, stamp);
}

QString realFilePath(const QString &path)
{
    return localpath::fromNative(canonicalTarget(realTarget(path)));
}

void ignoreFileSizeSignal()
{
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}

QString recoveryFolder()
{
    return cachefolder::pixtrelRoot() + QStringLiteral("recovery/");
}

RecoveryCopy findRecoveryCopy(const QString &path)
{
    const QByteArray target = realTarget(path);
    RecoveryCopy newest;
    QByteArray newestNative;
    for (const Leftover &left : backupsOf(target)) {
        if (!left.processGone())
            continue;
        struct stat st = {};
        if (::lstat(left.path.constData(), &st) != 0)
            continue;
        const qint64 ms = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
        if (newest.isValid() && ms < newest.modifiedMs)
            continue;
        newest = RecoveryCopy();
        newest.path = localpath::fromNative(left.path);
        newest.pid = left.pid;
        newest.size = st.st_size;
        newest.modifiedMs = ms;
        newestNative = left.path;
    }
    if (!newest.isValid())
        return newest;

    const SaveIntent intent = readIntent(newestNative);
    if (intent.valid)
        newest.originalPath = localpath::fromNative(intent.path);
    const FileRead now = readWholeFile(localpath::fromNative(target), MaxRecoveredSize);
    const FileRead old = readWholeFile(newest.path, MaxRecoveredSize);
    if (now.failure == FileRead::NotFound) {
        newest.state = RecoveryCopy::State::Changed;
        return newest;
    }
    newest.fileExists = true;
    newest.fileSize = now.stamp.size;
    newest.fileModifiedMs = now.stamp.modifiedNs / 1000000;
    if (!now.ok() || !old.ok())
        newest.state = RecoveryCopy::State::Changed;
    else
        newest.state = judgeCopy(now.bytes, old.bytes, intent);
    return newest;
}

QString keepingName(const QString &path)
{
    const QByteArray target = realTarget(path);
    QByteArray base = target + ".before-restore";
    // A read-only folder takes no second file: the recovery folder keeps it then.
    struct stat dir = {};
    const QByteArray folder = folderOf(target);
    if (::stat(folder.constData(), &dir) == 0 && !writable(folder, dir)) {
        if (const QByteArray recovery = usableRecoveryFolder(true); !recovery.isEmpty())
            base = recovery + '/' + fileNameOf(target) + ".before-restore";
    }
    QByteArray name = base;
    struct stat st = {};
    for (int n = 2; ::lstat(name.constData(), &st) == 0; ++n)
        name = base + '-' + QByteArray::number(n);
    return localpath::fromNative(name);
}

bool restoreRecoveryCopy(const QString &path, QString *reason, QString *keptAs)
{
    QString ignored;
    if (!reason)
        reason = &ignored;
    const RecoveryCopy copy = findRecoveryCopy(path);
    if (!copy.isValid()) {
        *reason = QStringLiteral("There is no copy of the file's old contents to restore.");
        return false;
    }
    const FileRead read = readWholeFile(copy.path, qMax<qint64>(copy.size, 1));
    if (!read.ok()) {
        *reason = QStringLiteral("The copy %1 could not be read: %2").arg(localpath::shown(copy.path), read.reason);
        return false;
    }
    // What the file holds now is kept beside it: a restore never loses bytes.
    const QByteArray target = realTarget(path);
    if (const FileRead now = readWholeFile(localpath::fromNative(target), MaxRecoveredSize);
        now.ok()) {
        const QString kept = keepingName(path);
        const QByteArray keptNative = localpath::toNative(kept);
        if (const int error = writeNewFile(keptNative, now.bytes, false)) {
            *reason = QStringLiteral("The file as it is now could not be kept as %1 before "
                                     "restoring: %2.")
                          .arg(localpath::shown(kept), systemReason(error));
            return false;
        }
        syncFolder(folderOf(keptNative));
        if (keptAs)
            *keptAs = kept;
    } else if (now.failure != FileRead::NotFound) {
        *reason = QStringLiteral("The file as it is now could not be read before restoring: %1")
                      .arg(now.reason);
        return false;
    }
    if (!writeFileSafely(path, read.bytes, reason))
        return false;
    return discardRecoveryCopy(path, reason);
}

bool discardRecoveryCopy(const QString &path, QString *reason)
{
    bool ok = true;
    for (const Leftover &left : backupsOf(realTarget(path))) {
        if (!left.processGone())
            continue;
        if (::unlink(left.path.constData()) != 0 && errno != ENOENT) {
            ok = false;
            if (reason)
                *reason = QStringLiteral("The copy %1 could not be removed: %2.")
                              .arg(localpath::shown(localpath::fromNative(left.path)),
                                   systemReason(errno));
            continue;
        }
        ::unlink((left.path + RecordSuffix).constData());
    }
    return ok;
}

int removeStaleTemporaries(const QString &path)
{
    const QByteArray target = realTarget(path);
    int removed = 0;
    for (const Leftover &left :
         leftovers(folderOf(target), '.' + fileNameOf(target) + TempMark)) {
        if (left.processGone() && ::unlink(left.path.constData()) == 0)
            ++removed;
    }
    return removed;
}

bool leftByGoneProcess(qint64 pid, qint64 changedMs)
{
    return processGone(pid, changedMs);
}

void setWriteHook(WriteHook hook)
{
    writeHook = hook;
}

} // namespace nfo
