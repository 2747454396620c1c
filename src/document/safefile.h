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
bool writeFileSafely(const QString &path, QByteArrayView bytes, QString *reason,
                     FileStamp *stamp = nullptr);

} // namespace nfo
