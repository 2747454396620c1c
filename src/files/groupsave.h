#pragma once

#include "safefile.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Saving several files as one: a set of sources edited together is either saved whole or, after
// a crash part-way, made whole at the next open.
namespace nfo {

struct GroupWrite {
    QString path;
    QByteArray bytes;
};

// Writes every file's new bytes beside it and syncs them first, so a failure before the first
// rename changes nothing. Then a journal in journalFolder lists the renames still to do, and
// they follow in turn; the journal goes once they are done. A file a rename cannot replace (a
// hard link, another owner, a read-only folder) is written after the others by
// writeFileSafely. stamps (when given) gets each written file's stamp, in order.
bool writeFilesTogether(const QList<GroupWrite> &files, const QString &journalFolder,
                        QString *reason, QList<FileStamp> *stamps = nullptr);

// Finishes the group saves of gone processes whose journals are in the folder: every new copy
// still beside its file takes its place, unless the file changed after the journal was written
// (then the copy and the journal stay). Returns the files finished; empty when there was none.
QStringList finishInterruptedGroupSaves(const QString &journalFolder);

// For tests: called with "journal-synced" once the journal is on disk and after each rename
// ("renamed"), so a test can stop the process there. Null by default.
void setGroupSaveHook(void (*hook)(const char *point));

} // namespace nfo
