#include "appsettings.h"

#include "document/numbers.h"

#include <QFile>
#include <QSettings>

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

QSettings &store()
{
    // Made on first use, after main() has set up the environment (tests move the
    // configuration folder before that).
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("ini"), readIni, writeIni);
    static QSettings settings(format, QSettings::UserScope, QStringLiteral("Veltrane Solutions"));
    return settings;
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

void removeOldStore()
{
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
