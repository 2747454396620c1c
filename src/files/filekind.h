#pragma once

#include <QString>

// What a path names, for the places that must not open anything but a regular file: a named
// pipe blocks its reader until a writer comes, and a folder or device is no file to read.
namespace filekind {

// "a named pipe", "a folder", "a character device", "a block device", "a socket" or
// "something other than a file" for what the path names, links followed; empty for a regular
// file, for nothing at all and for a link that leads nowhere.
QString otherThanFile(const QString &path);
// The same words for a file mode (st_mode) that is no regular file.
QString kindName(unsigned mode);

} // namespace filekind
