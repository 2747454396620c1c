#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

// What the system tells of a running process, read from /proc.
namespace processinfo {

// The fields of /proc/PID/stat after the program's name, the state first ("R", "Z", ...), so
// that field n of the proc(5) page is at index n - 3; empty when there is no such process. The
// name may hold spaces and parentheses: the fields start after its last ')'.
QList<QByteArray> statFields(qint64 pid);

} // namespace processinfo
