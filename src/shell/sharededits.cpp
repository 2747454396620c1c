/*
 * Lets an edit that moves several sprites through one shared template value go ahead only after
 * asking, at most once per opened file. The agreement is tracked by the document's path in
 * m_agreedFor, and a stored setting can switch the question off.
 */
#include "sharededits.h"

#include "appsettings.h"
#include "prompts.h"

#include "document/nfodocument.h"
#include "document/spriteformat.h"

bool SharedEditGuard::allow(QWidget *parent, const nfo::NfoDocument &document, int sprite, int entry,
                            int column, const QString &what)
{
    // Once the user has agreed for this path, every later shared edit passes unasked; opening
    // another path asks again.
    if (m_agreedFor == document.nfoPath())
        return true;
    const QString moves = document.format().movesOthers(sprite, entry, column);
    // Nothing to ask when no other sprite moves (empty text) or the setting is off; a setting
    // never stored counts as on.
    if (moves.isEmpty() || !appsettings::readFlag(appsettings::section(), settingKey(), true))
        return true;
    bool stopAsking = false;
    const Prompts::Button answer = Prompts::current().message(
        parent, Prompts::Icon::Question,
        QStringLiteral("This %1 %2, not sprite %3 alone: their values are one number in the "
                       "template.\n\nGo ahead?")
            .arg(what, moves)
            .arg(sprite),
        Prompts::Yes | Prompts::No, Prompts::Yes, QStringLiteral("Don't ask again"), &stopAsking);
    if (answer != Prompts::Yes)
        return false;
    // Runs only after a Yes, so ticking the box and answering No keeps the question on.
    if (stopAsking)
        appsettings::write(appsettings::section(), settingKey(), QStringLiteral("0"));
    m_agreedFor = document.nfoPath();
    return true;
}
