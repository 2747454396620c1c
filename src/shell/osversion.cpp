/*
 * Builds the About window's system lines. Windows records and Linux uname data both go through
 * versionFormat into "NAME (version MAJOR.MINOR build BUILD) TAIL". The Linux path reads the
 * kernel name and release from uname and the distribution's name from os-release. The memory line
 * takes the available bytes from /proc/meminfo and writes them in kilobytes as plain decimal. The
 * parsing functions take their texts as arguments, so they work without those files.
 */
#include "osversion.h"

#include "document/numbers.h"

#include <QFile>
#include <QList>

#include <sys/utsname.h>

#include <limits>

namespace {

// The shown name and a numeric code; the code is only compared here, to pick the 9x family.
struct OsName {
    QString name;
    int code = 0;
};

// Chooses by platform, then by major and minor version; any combination not listed gives an
// "Unknown" name with code 0.
OsName nameOf(const OsVersionRecord &record)
{
    switch (record.platformId) {
    case 0:
        return {QStringLiteral("Win 32"), 32};
    case 1:
        switch (record.minorVersion) {
        case 0:
            return {QStringLiteral("Windows 95"), 95};
        case 10:
            return {QStringLiteral("Windows 98"), 98};
        case 90:
            return {QStringLiteral("Windows ME"), 99};
        default:
            return {QStringLiteral("Unknown"), 0};
        }
    case 2:
        switch (record.majorVersion) {
        case 3:
            return {QStringLiteral("Windows NT 3.51"), 351};
        case 4:
            return {QStringLiteral("Windows NT 4.0"), 40};
        case 5:
            switch (record.minorVersion) {
            case 0:
                return {QStringLiteral("Windows 2000"), 2000};
            case 1:
                return {QStringLiteral("Windows XP"), 50};
            case 2:
                return {QStringLiteral("Windows Server 2003 Family"), 2003};
            default:
                return {QStringLiteral("Unknown"), 0};
            }
        default:
            return {QStringLiteral("Unknown"), 0};
        }
    default:
        return {QStringLiteral("Unknown OS"), 0};
    }
}

// Blanks only, as the service-pack text is padded with them.
QString trimBlanks(QString text)
{
    qsizetype start = 0;
    while (start < text.size() && text.at(start) == u' ')
        ++start;
    qsizetype end = text.size();
    while (end > start && text.at(end - 1) == u' ')
        --end;
    return text.mid(start, end - start);
}

QString versionFormat(const QString &name, quint64 major, quint64 minor, quint64 build,
                      const QString &tail)
{
    return name + QStringLiteral(" (version ") + QString::number(major) + u'.' +
           QString::number(minor) + QStringLiteral(" build ") + QString::number(build) +
           QStringLiteral(") ") + tail;
}

QByteArray readWhole(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

QString GetOSVersionText(const std::optional<OsVersionRecord> &record)
{
    if (!record)
        return QStringLiteral("Unknown OS");
    const OsName os = nameOf(*record);
    QString servicePack = record->servicePack;
    // Everything from the first NUL on is padding and is dropped before the blanks are trimmed.
    const qsizetype nul = servicePack.indexOf(QChar(0));
    if (nul >= 0)
        servicePack.truncate(nul);
    // The 9x family keeps its version in the build number's high word.
    const bool nineX = os.code == 95 || os.code == 98 || os.code == 99;
    // Only the low 16 bits stay, e.g. 0x04000457 becomes 0x0457, which is 1111.
    const quint32 build = nineX ? (record->buildNumber & 0xFFFFu) : record->buildNumber;
    return versionFormat(os.name, record->majorVersion, record->minorVersion, build,
                         trimBlanks(servicePack));
}

QString LinuxVersionText(const QString &kernelName, const QString &release,
                         const QString &prettyName)
{
    if (kernelName.isEmpty())
        return QStringLiteral("Unknown OS");
    // "6.1.0-18-amd64" gives 6, 1 and 0. "6.1" gives build 0, as a missing part reads as 0 and a
    // negative reading is raised to 0.
    const QList<QStringView> parts = QStringView(release).split(u'.');
    const auto part = [&parts](qsizetype i) {
        // A release part may carry a suffix ("0-18-amd64" reads as 0).
        return i < parts.size() ? quint64(qMax<qint64>(0, numbers::leadingInteger(parts.at(i))))
                                : quint64(0);
    };
    return versionFormat(kernelName, part(0), part(1), part(2), prettyName);
}

QString PrettyNameFromOsRelease(const QByteArray &osRelease)
{
    // The first PRETTY_NAME line wins; lines are trimmed first, so indented ones count too.
    for (const QByteArray &rawLine : osRelease.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (!line.startsWith("PRETTY_NAME="))
            continue;
        QByteArray value = line.mid(int(sizeof("PRETTY_NAME=") - 1));
        // Quotes are removed only when the same kind opens and closes the value, so 'x" stays as
        // written.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front()) {
            value = value.mid(1, value.size() - 2);
        }
        // Shell-style escapes: a backslash keeps the character after it.
        QByteArray plain;
        for (qsizetype i = 0; i < value.size(); ++i) {
            // A backslash at the very end has nothing after it and is kept.
            if (value.at(i) == '\\' && i + 1 < value.size())
                ++i;
            plain += value.at(i);
        }
        return QString::fromUtf8(plain);
    }
    return {};
}

QString SystemName()
{
    utsname names{};
    if (uname(&names) != 0)
        return QStringLiteral("Linux");
    return QString::fromLocal8Bit(names.sysname);
}

QString GetOSVersionText()
{
    utsname names{};
    if (uname(&names) != 0)
        return QStringLiteral("Unknown OS");
    QByteArray osRelease = readWhole(QStringLiteral("/etc/os-release"));
    // An empty file and a missing one alike fall back to the second location.
    if (osRelease.isEmpty())
        osRelease = readWhole(QStringLiteral("/usr/lib/os-release"));
    return LinuxVersionText(QString::fromLocal8Bit(names.sysname),
                            QString::fromLocal8Bit(names.release),
                            PrettyNameFromOsRelease(osRelease));
}

QString KilobyteText(quint64 bytes)
{
    // Fifteen significant digits, written out in full: "1.8e+16" would not read as a size.
    const double kilobytes = double(bytes) / 1024.0;
    // 1536 bytes is 1.5 KB: "1.50000000000000e+00" gives the digits "150000000000000" and exponent
    // 0.
    const QString scientific = QString::number(kilobytes, 'e', 14);
    const qsizetype e = scientific.indexOf(u'e');
    QString digits = scientific.left(e);
    digits.remove(u'.');
    const int exponent = scientific.mid(e + 1).toInt();

    QString whole;
    QString fraction;
    if (exponent >= 0) {
        const qsizetype wholeDigits = qsizetype(exponent) + 1;
        // When the exponent reaches past the last digit, the whole part is padded with zeros. For
        // example, 2^64-1 bytes, about 1.8e16 KB, has exponent 16 and so gives 17 whole digits,
        // the last two of them zeros.
        if (wholeDigits >= digits.size()) {
            whole = digits + QString(wholeDigits - digits.size(), u'0');
        } else {
            // For 1.5, whole is "1" and fraction "50000000000000", which is later cut to "5".
            whole = digits.left(wholeDigits);
            fraction = digits.mid(wholeDigits);
        }
    } else {
        whole = QStringLiteral("0");
        // Below 1: 512 bytes gives exponent -1, so no zeros lead the digits and the result is
        // "0.5"; exponent -3 would put "00" before them.
        fraction = QString(-exponent - 1, u'0') + digits;
    }
    while (fraction.endsWith(u'0'))
        fraction.chop(1);
    return fraction.isEmpty() ? whole : whole + u'.' + fraction;
}

QString MemoText(const QString &systemName, quint64 freeBytes)
{
    return QStringLiteral("Physical memory available to ") + systemName + QStringLiteral(": ") +
           KilobyteText(freeBytes) + QStringLiteral(" KB");
}

std::optional<quint64> AvailableMemoryFromMeminfo(const QByteArray &meminfo)
{
    std::optional<quint64> available;
    std::optional<quint64> free;
    for (const QByteArray &line : meminfo.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray key = line.left(colon);
        if (key != "MemAvailable" && key != "MemFree")
            continue;
        // "   123456 kB" simplifies to "123456 kB", so the number is the first field; a line
        // without a number is skipped.
        const QList<QByteArray> fields = line.mid(colon + 1).simplified().split(' ');
        bool ok = false;
        const quint64 kilobytes = fields.value(0).toULongLong(&ok);
        if (!ok)
            continue;
        // Counts too large to fit in bytes are held at the largest quint64 instead of wrapping.
        const quint64 limit = std::numeric_limits<quint64>::max() / 1024;
        const quint64 value =
            kilobytes > limit ? std::numeric_limits<quint64>::max() : kilobytes * 1024;
        (key == "MemAvailable" ? available : free) = value;
    }
    // A later line with the same key overwrites an earlier one. MemFree is used only when no
    // MemAvailable line parsed.
    return available ? available : free;
}

std::optional<quint64> AvailableMemory()
{
    return AvailableMemoryFromMeminfo(readWhole(QStringLiteral("/proc/meminfo")));
}
