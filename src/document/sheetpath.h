#pragma once

#include <QByteArray>
#include <QString>

// Finding a sheet named in an NFO file. Paths are worked on as the bytes the file holds, so a
// name in any 8-bit encoding is found as it is.
namespace sheetpath {

// Where a sheet path of an NFO file is opened: against the NFO file's folder, then each folder
// above it, nearest first; the first that holds the file wins. Both '/' and '\' separate
// folders. When no folder holds the exact path, the first that holds it letter case aside,
// folder by folder, is used and *caseFolded is set (a project written where names ignore
// case). Without any match, the path against the NFO file's own folder.
QByteArray resolve(const QByteArray &nfoFolder, const QByteArray &listed, bool *caseFolded = nullptr);

// A name for the file that Qt's file classes open as exactly these bytes: the path itself when
// it survives the round trip through QString, else a link to it made in aliasFolder. Without
// a link, the name as localpath keeps it: the sheet readers still open it by its bytes, but
// Qt cannot watch it.
QString openable(const QByteArray &path, const QString &aliasFolder);

} // namespace sheetpath
