/*
 * Turns the bar-separated filter texts into Qt's file-dialog filter form and opens the dialog
 * through the current Prompts object. spriteFileFilter builds such a text from every sprite format
 * that nfo::SpriteFormat lists.
 */
#include "moddialog.h"

#include "prompts.h"

#include "document/spriteformat.h"

#include <QStringList>

QString dialogFilter(const QString &barFilter)
{
    const QStringList parts = barFilter.split(u'|');
    QStringList filters;
    // Reads whole pairs only, so a lone trailing description without patterns is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty() && parts[i + 1].isEmpty())
            continue;
        QString patterns = parts[i + 1];
        patterns.replace(u';', u' ');
        filters.append(parts[i] + QStringLiteral(" (") + patterns + u')');
    }
    return filters.join(QStringLiteral(";;"));
}

QString ShowOpenDialog(QWidget *owner, const QString &filter, const QString &title,
                       const QString &initialFolder)
{
    return Prompts::current().openFile(owner, dialogFilter(filter), title, initialFolder);
}

QString spriteFileFilter()
{
    QStringList every;
    QString each;
    for (const nfo::SpriteFormat::Entry &format : nfo::SpriteFormat::formats()) {
        every += format.patterns;
        // The leading '|' of each pair joins it to the combined pair before it.
        each += u'|' + format.name + QStringLiteral(" files|") + format.patterns.join(u';');
    }
    return QStringLiteral("Sprite files|") + every.join(u';') + each + QStringLiteral("|All files|*");
}
