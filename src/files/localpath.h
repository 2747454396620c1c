#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QUrl>

// File names on Linux are bytes, and Qt's are text: Qt 6 turns a name that is not UTF-8 into
// replacement characters and so can neither open nor save such a file by its name. These
// functions carry such names as text that keeps their bytes: each byte that is no part of
// valid UTF-8 becomes the lone surrogate U+DC80..U+DCFF, as Python's "surrogateescape" does.
// Every valid UTF-8 name is the text Qt itself makes of it (but for a byte-order mark at its
// start, which Qt drops and this keeps), so the two meet nowhere else.
namespace localpath {

// The text for a name as the system gives it.
QString fromNative(QByteArrayView bytes);
// The bytes the system knows the name by.
QByteArray toNative(const QString &path);
// True when the name holds bytes that Qt's own file classes cannot name.
bool keepsRawBytes(const QString &path);

// The name for people to read: each byte that is not UTF-8 shown as U+FFFD.
QString shown(const QString &path);

// For settings, which keep text only as UTF-8: a name with raw bytes is stored as "bytes:"
// and its percent-encoded bytes (no absolute path starts so), every other name as it is.
QString toStored(const QString &path);
QString fromStored(const QString &stored);

// The path made absolute against the working folder, "." and ".." worked out, as text; done
// on the text alone, so raw bytes stay as they are.
QString absolute(const QString &path);
// The program's arguments, names among them kept as fromNative keeps them.
QStringList arguments(int argc, char **argv);

// Opens the file of that name for reading, also by a name Qt cannot open: the system opens
// it by its bytes and the file takes the descriptor. False, with the system's reason in error,
// when it cannot be opened.
bool openForReading(QFile &file, const QString &path, QString *error = nullptr);

// The local file a URL names (as a file manager's drag gives it, its bytes percent-encoded),
// kept as fromNative keeps names; empty for a URL that names no local file.
QString fromLocalUrl(const QUrl &url);

// True when something of that name exists, whatever it is (through links).
bool exists(const QString &path);

} // namespace localpath
