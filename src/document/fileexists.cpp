/*
 * True only for an existing regular file at a non-empty path.
 */
#include "fileexists.h"

#include <QFileInfo>

bool FileExists(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.exists() && info.isFile();
}
