#include "appsettings.h"

#include "document/numbers.h"

#include <QFile>
#include <QSettings>

namespace appsettings {

namespace {

QSettings &store()
{
    // Made on first use, after main() has set up the environment (tests move the
    // configuration folder before that).
    static QSettings settings(QSettings::IniFormat, QSettings::UserScope,
                              QStringLiteral("Veltrane Solutions"));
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
    if (!value.isValid())
        return defaultValue;
    // An INI value with an unquoted comma, as another program may write it, reads as a list.
    if (value.userType() == QMetaType::QStringList)
        return value.toStringList().join(QStringLiteral(", "));
    return value.toString();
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
