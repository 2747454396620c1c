#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

// Reading a whole file that another program may have made hostile (a pipe, a device, a file
// larger than memory), and writing one so that a failure never leaves it half written.

namespace nfo {

// What a file held when it was read or written: enough to tell later whether another program
// changed it. A file whose time changed but whose bytes did not counts as the same.
struct FileStamp {
    bool exists = false;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    quint64 inode = 0;
    quint64 device = 0;
    QByteArray hash;

    // Same size, time and inode: the file was not touched since.
    bool sameStatAs(const FileStamp &other) const;

    // The stamp of the file as it is now, without its hash.
    static FileStamp stat(const QString &path);
    static QByteArray hashOf(QByteArrayView bytes);
};

struct FileRead {
    enum Failure { None, NotFound, NotRegular, TooLarge, OpenFailed, ReadFailed, Cancelled };

    QByteArray bytes;
    FileStamp stamp;
    Failure failure = None;
    QString reason;

    bool ok() const { return failure == None; }
};

// Told the bytes read so far and the file's size after each chunk; returning false cancels.
using ReadProgress = std::function<bool(qint64 done, qint64 total)>;

// Reads a whole regular file of at most limit bytes. Anything else (a folder, a named pipe,
// a device, also through a link) is refused before it is opened, so nothing can block or run
// without end.
FileRead readWholeFile(const QString &path, qint64 limit, const ReadProgress &progress = {});

// Replaces the file's bytes. Every write is checked and synced before the new bytes take the
// file's place, so a failure leaves the old file as it was. A new file is written beside it and
// renamed over it, keeping permissions, owner and group; where that would break a hard link or
// lose the owner, or the folder may not be written, the file is written in place and its old
// bytes are put back if that fails. On success stamp (when given) describes the written file.
// On failure returns false and reason names the system's reason.
//
// A file written in place first gets a synced copy of its old bytes: beside it as
// ".NAME.pixtrel-backup-<pid>", or, in a read-only folder, in recoveryFolder() under a hash of
// its path. The copy goes once the new bytes are synced; a crash leaves it for
// findRecoveryCopy(). A normal save's new copy is ".NAME.pixtrel-tmp-<pid>" beside the file.
bool writeFileSafely(const QString &path, QByteArrayView bytes, QString *reason,
                     FileStamp *stamp = nullptr);

// The file a path names, with every link on the way followed (its folder's real path and its
// real name), as the save writes it.
QString realFilePath(const QString &path);

// Makes a write beyond the file-size limit (ulimit -f) fail with EFBIG instead of ending the
// program, so that it goes through the failure paths above. Each program calls it first.
void ignoreFileSizeSignal();

// Where copies of files written in place are kept when their own folder is read-only:
// the cache folder's pixtrel/recovery/, which the preview clean-up never touches. It is used
// only while it and pixtrel/ are real folders of the user's own (see cachefolder.h); else such
// a file is not written in place at all.
QString recoveryFolder();

// The largest file a recovery copy is compared with or restored over.
constexpr qint64 MaxRecoveredSize = qint64(1) << 30;

// A copy of a file's old bytes left by an in-place save whose process is gone: the save was
// cut short, and the file may hold new bytes and an old tail. Beside the copy
// (".intent") the save recorded what it meant to write; copies kept by older versions have
// no record.
struct RecoveryCopy {
    // The file holds the copy's bytes or all the new ones: nothing to restore. Torn: the new
    // bytes up to where a write of that save ended, the old ones after. Changed: anything
    // else, which only a change made after the save explains (or a copy without a record whose
    // bytes differ from the file).
    enum class State { Whole, Torn, Changed };

    QString path;   // the copy itself
    qint64 pid = 0; // the process that made it
    qint64 size = 0;
    qint64 modifiedMs = 0; // when it was written, since the epoch
    State state = State::Changed;
    QString originalPath; // the file's real path as the save recorded it; empty without a record
    bool fileExists = false;
    qint64 fileSize = 0;
    qint64 fileModifiedMs = 0;

    bool isValid() const { return !path.isEmpty(); }
};

// The recovery copy of the file at path left by a process that is gone, if any (the newest
// when there are several), with what the file is now next to it. Copies are found by the file
// itself, whichever path (through linked folders too) names it. Copies of running processes
// are never reported; copies named after this process are, while it is not saving.
RecoveryCopy findRecoveryCopy(const QString &path);
// The free name the file as it is now is kept by before a restore: "NAME.before-restore",
// else "NAME.before-restore-2" and on, beside the file or, when its folder is read-only, in
// the recovery folder.
QString keepingName(const QString &path);
// Keeps the file as it is now (keptAs: where; see keepingName), then writes the recovery
// copy's bytes over it (safely, as writeFileSafely) and removes the copy. False, with reason,
// when there is no copy or it could not be read, kept or written; the copy then stays.
bool restoreRecoveryCopy(const QString &path, QString *reason, QString *keptAs = nullptr);
// Removes the recovery copies of gone processes with their records, keeping the file as it is.
bool discardRecoveryCopy(const QString &path, QString *reason = nullptr);
// Deletes the new copies (".NAME.pixtrel-tmp-<pid>") that saves of gone processes left beside
// the file, also those named after this process while it is not saving (an earlier process
// had its number). They hold partial new bytes while the file itself stayed whole, so they are
// never restored. Returns how many went.
int removeStaleTemporaries(const QString &path);

// Whether a leftover named after process pid, last changed at changedMs (since the epoch), was
// left by a process that is gone (see the leftovers above).
bool leftByGoneProcess(qint64 pid, qint64 changedMs);

// For tests: called at named points of an in-place write ("backup-synced" once the copy of
// the old bytes is on disk, "half-written" once half the new bytes are in place), so a test
// can stop the process there. Null by default.
using WriteHook = void (*)(const char *point);
void setWriteHook(WriteHook hook);

} // namespace nfo
