#include "saveprompts.h"

#include "prompts.h"

#include "document/nfodocument.h"
#include "document/safefile.h"
#include "viewer/shorttext.h"

#include <QDateTime>
#include <QLocale>

namespace saveprompts {

Prompts::Button askToSave(QWidget *window, const QString &path, Prompts::Buttons buttons)
{
    return Prompts::current().message(window, Prompts::Icon::Question,
                                      QStringLiteral("Save changes to ") +
                                          shorttext::shownPath(path) +
                                          QStringLiteral(" before proceeding?"),
                                      buttons);
}

bool mayOverwrite(QWidget *window, nfo::NfoDocument &document)
{
    const QString shown = shorttext::shownPath(document.nfoPath());
    QString question;
    switch (document.diskState()) {
    case nfo::NfoDocument::DiskState::Same:
        return true;
    case nfo::NfoDocument::DiskState::Changed:
        question = QStringLiteral("The file %1 was changed by another program. Overwrite it?");
        break;
    case nfo::NfoDocument::DiskState::Gone:
        question = QStringLiteral("%1 was deleted by another program. Save it again?");
        break;
    }
    return Prompts::current().message(window, Prompts::Icon::Question, question.arg(shown),
                                      Prompts::Yes | Prompts::No, Prompts::No) == Prompts::Yes;
}

void offerRecoveryCopy(QWidget *window, const QString &path)
{
    const nfo::RecoveryCopy copy = nfo::findRecoveryCopy(path);
    if (!copy.isValid())
        return;
    const QString when =
        QLocale().toString(QDateTime::fromMSecsSinceEpoch(copy.modifiedMs), QLocale::ShortFormat);
    const Prompts::Button answer = Prompts::current().message(
        window, Prompts::Icon::Warning,
        QStringLiteral("A save of %1 did not finish: Pixtrel stopped while the file was being "
                       "written, and it may hold a mix of old and new lines. A complete copy of "
                       "the file from before that save was kept (%2 bytes, %3).\n\nRestore the "
                       "file from that copy? No keeps the file as it is now.")
            .arg(shorttext::shownPath(path), QLocale().toString(copy.size), when),
        Prompts::Yes | Prompts::No, Prompts::Yes);
    QString reason;
    if (answer == Prompts::Yes ? nfo::restoreRecoveryCopy(path, &reason)
                               : nfo::discardRecoveryCopy(path, &reason))
        return;
    showMessage(window, Prompts::Icon::Critical,
                QStringLiteral("The copy %1 could not be used.\n\n%2").arg(shorttext::shownPath(copy.path), reason));
}

} // namespace saveprompts
