/*
 * Tests whether a path, links followed, is a regular file, refusing empty paths and paths with
 * embedded NUL bytes.
 */
#include "files/fileexists.h"

#include "files/localpath.h"

#include <sys/stat.h>

bool FileExists(const QString &path)
{
    const QByteArray native = localpath::toNative(path);
    struct stat st {};
    return !native.isEmpty() && !native.contains('\0') && ::stat(native.constData(), &st) == 0 &&
           S_ISREG(st.st_mode);
}
