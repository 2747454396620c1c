#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

// The operating system's name and version, and the free physical memory, as the About
// window shows them.

// A Windows version record: the fields the version text is made of.
struct OsVersionRecord {
    quint32 majorVersion = 0;
    quint32 minorVersion = 0;
    quint32 buildNumber = 0;
    quint32 platformId = 0;
    // Fixed-size text as the system fills it: may carry padding after a NUL.
    QString servicePack;
};

// The text for a Windows version record, e.g. "Windows XP (version 5.1 build 2600) Service
// Pack 2"; "Unknown OS" when the system refused to fill the record.
QString GetOSVersionText(const std::optional<OsVersionRecord> &record);

// The same format for Linux: kernel name, major.minor of the release, its patch number as the
// build and the distribution's name, e.g. "Linux (version 6.1 build 0) Debian GNU/Linux 12".
QString LinuxVersionText(const QString &kernelName, const QString &release,
                         const QString &prettyName);

// PRETTY_NAME of an os-release file, unquoted; empty when it names none.
QString PrettyNameFromOsRelease(const QByteArray &osRelease);

// The text for the running system; "Unknown OS" when it cannot be told.
QString GetOSVersionText();

// The name the running system goes by ("Linux").
QString SystemName();

// A byte count shown in kilobytes: bytes / 1024 in plain decimal, at most 15 significant digits,
// decimals only when there is a fraction, never an exponent.
QString KilobyteText(quint64 bytes);

// The memory line of the About window for that many free bytes.
QString MemoText(const QString &systemName, quint64 freeBytes);

// MemAvailable of a /proc/meminfo text, in bytes (MemFree on kernels without it).
std::optional<quint64> AvailableMemoryFromMeminfo(const QByteArray &meminfo);

// The physical memory available now, in bytes; nothing when the system does not say.
std::optional<quint64> AvailableMemory();
