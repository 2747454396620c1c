/*
 * Names what non-regular thing a path points to, following links, so that callers can refuse
 * pipes, folders and devices with a readable reason.
 */
#include "files/filekind.h"

#include "files/localpath.h"

#include <sys/stat.h>

namespace filekind {

QString otherThanFile(const QString &path)
{
    struct stat st;
    // A failed stat, such as a missing path or a dangling link, gives the same empty answer as a
    // regular file.
    if (path.isEmpty() || ::stat(localpath::toNative(path).constData(), &st) != 0 ||
        S_ISREG(st.st_mode))
        return {};
    return kindName(st.st_mode);
}

QString kindName(unsigned mode)
{
    const char *kind = S_ISDIR(mode)    ? "a folder"
                       : S_ISFIFO(mode) ? "a named pipe"
                       : S_ISCHR(mode)  ? "a character device"
                       : S_ISBLK(mode)  ? "a block device"
                       : S_ISSOCK(mode) ? "a socket"
                                        : "something other than a file";
    return QLatin1String(kind);
}

} // namespace filekind
