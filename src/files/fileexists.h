#pragma once

#include <QString>

// True exactly when the path names an existing regular file. Wildcards are ordinary
// characters, hidden files count, an empty path is false.
bool FileExists(const QString &path);
