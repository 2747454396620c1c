#include "appsettings.h"

#include "document/numbers.h"
#include "files/fileexists.h"
#include "files/filekind.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include <sys/stat.h>

namespace appsettings {

namespace {

// Values are kept as the text between "=" and the line's end, as Windows programs such as
// Corvane write them: Qt's own INI format splits a value at its commas and writes it back
// altered.
bool readIni(QIODevice &device, QSettings::SettingsMap &map)
{
    QString section;
    const QList<QByteArray> lines = device.readAll().split('\n');
    for (const QByteArray &raw : lines) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            const qsizetype end = line.indexOf(']');
            section = QString::fromUtf8(line.mid(1, end < 0 ? -1 : end - 1)).trimmed();
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            continue;
        const QString key = QString::fromUtf8(line.left(equals).trimmed());
        QString value = QString::fromUtf8(line.mid(equals + 1).trimmed());
        // Quotes around the whole value only keep its blanks (and Qt's format wrote them).
        if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
            value = value.mid(1, value.size() - 2);
        map.insert(section.isEmpty() ? key : section + u'/' + key, value);
    }
    return true;
}

bool writeIni(QIODevice &device, const QSettings::SettingsMap &map)
{
    QByteArray out;
    QString current;
    bool first = true;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const qsizetype slash = it.key().indexOf(u'/');
        const QString section = slash < 0 ? QString() : it.key().left(slash);
        if (first || section != current) {
            if (!first)
                out += '\n';
            if (!section.isEmpty())
                out += '[' + section.toUtf8() + "]\n";
            current = section;
            first = false;
        }
        QString value = it.value().toString();
        value.replace(u'\r', u' ').replace(u'\n', u' ');
        if (value != value.trimmed() ||
            (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"')))
            value = u'"' + value + u'"';
        out += it.key().mid(slash + 1).toUtf8() + '=' + value.toUtf8() + '\n';
    }
    return device.write(out) == out.size();
}

struct Store {
    // Stands in for a settings file that could not be moved aside, for this run only; goes
    // after the settings have been written there.
    std::unique_ptr<QTemporaryDir> scratch;
    std::unique_ptr<QSettings> settings;
    QString startNote;
};

Store &openStore()
{
    static Store store;
    return store;
}

// Where Qt keeps the store of an organisation without an application name.
QString storeFile(const QString &organisation)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' +
           organisation + QStringLiteral(".ini");
}

// A settings file that is a named pipe blocks its reading for good, and one that is a folder
// can never be written. Such a thing is renamed to NAME.not-a-file-<n>, so that the next save
// writes a file in its place. Returns the note for the user, or nothing when the path names a
// regular file (through a link too) or nothing at all. *stuck tells whether it is still there.
QString setAsideOddFile(const QString &path, bool *stuck)
{
    *stuck = false;
    const QString kind = filekind::otherThanFile(path);
    if (kind.isEmpty())
        return {};
    const QByteArray from = QFile::encodeName(path);
    int saved = 0;
    for (int n = 1; n < 1000; ++n) {
        const QString aside = path + QStringLiteral(".not-a-file-%1").arg(n);
        const QByteArray to = QFile::encodeName(aside);
        struct stat taken;
        if (::lstat(to.constData(), &taken) == 0)
            continue;
        if (::rename(from.constData(), to.constData()) == 0)
            return QStringLiteral("Started with default settings: %1 was %2, not a file (now %3).")
                .arg(path, kind, QFileInfo(aside).fileName());
        saved = errno;
        break;
    }
    *stuck = true;
    return QStringLiteral("The settings file %1 is %2, not a file, and could not be moved aside "
                          "(%3): Pixtrel started with its default settings and cannot keep them.")
        .arg(path, kind,
             saved ? QString::fromLocal8Bit(std::strerror(saved))
                   : QStringLiteral("too many were moved aside before"));
}

QSettings &store()
{
    // Made on first use, after main() has set up the environment (tests move the
    // configuration folder before that).
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("ini"), readIni, writeIni);
    Store &open = openStore();
    if (!open.settings) {
        const QString organisation = QStringLiteral("Veltrane Solutions");
        bool stuck = false;
        open.startNote = setAsideOddFile(storeFile(organisation), &stuck);
        if (stuck) {
            open.scratch = std::make_unique<QTemporaryDir>();
            open.settings = std::make_unique<QSettings>(
                open.scratch->filePath(organisation + QStringLiteral(".ini")), format);
        } else {
            open.settings = std::make_unique<QSettings>(format, QSettings::UserScope, organisation);
        }
    }
    return *open.settings;
}

QString fullKey(const QString &section, const QString &key)
{
    return section + u'/' + key;
}

} // namespace

QString read(const QString &section, const QString &key, const QString &defaultValue)
{
    const QVariant value = store().value(fullKey(section, key));
    return value.isValid() ? value.toString() : defaultValue;
}

void write(const QString &section, const QString &key, const QString &value)
{
    store().setValue(fullKey(section, key), value);
}

bool contains(const QString &section, const QString &key)
{
    return store().contains(fullKey(section, key));
}

void remove(const QString &section, const QString &key)
{
    store().remove(fullKey(section, key));
}

void clear()
{
    store().clear();
}

bool sync()
{
    store().sync();
    return store().status() == QSettings::NoError;
}

void close()
{
    Store &open = openStore();
    open.settings.reset();
    open.scratch.reset();
    open.startNote.clear();
}

QString takeStartNote()
{
    store();
    return std::exchange(openStore().startNote, QString());
}

void removeOldStore()
{
    // Nothing to remove, or no file of ours: a named pipe would block the reading.
    if (!FileExists(storeFile(QStringLiteral("Pixtrel"))))
        return;
    QSettings old(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Pixtrel"));
    const QString path = old.fileName();
    old.clear();
    old.sync();
    QFile::remove(path);
}

double readNumber(const QString &section, const QString &key, double defaultValue)
{
    if (!contains(section, key))
        return defaultValue;
    return numbers::leadingNumber(read(section, key));
}

bool readFlag(const QString &section, const QString &key, bool defaultValue)
{
    return readNumber(section, key, defaultValue ? 1.0 : 0.0) == 1.0;
}

} // namespace appsettings
