#pragma once

#include <QString>

// The per-user settings store shared with Corvane: one INI file for the application name
// "Veltrane Solutions", sections "PIXTREL" and "KORV", every value kept as text.
namespace appsettings {

// The program's own section, and Corvane's.
inline QString section()
{
    return QStringLiteral("PIXTREL");
}
inline QString korvSection()
{
    return QStringLiteral("KORV");
}

QString read(const QString &section, const QString &key, const QString &defaultValue = {});
void write(const QString &section, const QString &key, const QString &value);
// Whether the key is stored at all.
bool contains(const QString &section, const QString &key);
void remove(const QString &section, const QString &key);
// Removes every stored value of the store.
void clear();
// Writes pending values to disk; returns false when the store cannot be written.
bool sync();

// Writes pending values and lets go of the store: the next use opens the settings file
// again, looking first at what it is.
void close();

// What had to be done about the settings file when the store was opened: one that was not a
// file (a named pipe, a folder) was moved aside and the defaults used. Empty when the file was
// fine; told once.
QString takeStartNote();

// Removes everything that older versions stored under the application name "Pixtrel".
void removeOldStore();

// The leading number of a stored value, or the default when the key is absent.
double readNumber(const QString &section, const QString &key, double defaultValue);
// An on/off value: on exactly when its leading number is 1.
bool readFlag(const QString &section, const QString &key, bool defaultValue);

} // namespace appsettings
