/*
 * Describes what a path is when it exists but is not a regular file, in words for a message. An
 * empty result covers a regular file, a missing path and a failed stat.
 */
#include "filekind.h"

#include "localpath.h"

#include <sys/stat.h>

namespace filekind {

QString otherThanFile(const QString &path)
{
    // stat follows symbolic links, so a link to a regular file counts as a file.
    struct stat st;
    if (path.isEmpty() || ::stat(localpath::toNative(path).constData(), &st) != 0 ||
        S_ISREG(st.st_mode))
        return {};
    const char *kind = S_ISDIR(st.st_mode)    ? "a folder"
                       : S_ISFIFO(st.st_mode) ? "a named pipe"
                       : S_ISCHR(st.st_mode)  ? "a character device"
                       : S_ISBLK(st.st_mode)  ? "a block device"
                       : S_ISSOCK(st.st_mode) ? "a socket"
                                              : "something other than a file";
    return QLatin1String(kind);
}

} // namespace filekind
