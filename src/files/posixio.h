#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <sys/types.h>

// Small pieces of writing files through the system's calls, shared by the savers.
namespace nfo::posixio {

// The system's words for an errno value.
QString systemReason(int error);
// Writes every byte at offset, going on after short writes and interruptions. Returns 0 or
// the error.
int writeAll(int fd, const char *data, qint64 size, off_t offset = 0);
// Makes a file of the bytes, synced, never through a link: replaceOld removes what has the
// name first, else a taken name fails with EEXIST. mode (when not -1) is given to the file,
// else it is the owner's alone. A file that fails half-way is removed. Returns 0 or the error.
int writeNewFile(const QByteArray &path, QByteArrayView bytes, bool replaceOld, int mode = -1);
// Syncs a folder's entries, so that a rename in it lasts.
void syncFolder(const QByteArray &folder);
// The last part of a path, and the folder before it ("." for none, "/" for the root).
QByteArray fileNameOf(const QByteArray &target);
QByteArray folderOf(const QByteArray &target);

} // namespace nfo::posixio
