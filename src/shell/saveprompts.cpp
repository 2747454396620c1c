/*
 * Asks the questions around saving: whether to save unsaved changes, whether to overwrite a file
 * that changed on disk or became a link, and what to do with a recovery copy left by an unfinished
 * save. Every question goes through Prompts::current(), so installed replacements answer it. Every
 * path is shortened with shorttext::shownPath() before it is shown.
 */
#include "saveprompts.h"

#include "prompts.h"

#include "document/nfodocument.h"
#include "files/localpath.h"
#include "files/safefile.h"
#include "viewer/shorttext.h"

#include <QDateTime>
#include <QLocale>

#include <sys/stat.h>

namespace saveprompts {

Prompts::Button askToSave(QWidget *window, const QString &path, Prompts::Buttons buttons)
{
    // No default button is set, and the pressed button is returned as is, so the caller decides
    // what each of buttons means.
    return Prompts::current().message(window, Prompts::Icon::Question,
                                      QStringLiteral("Save changes to ") +
                                          shorttext::shownPath(path) +
                                          QStringLiteral(" before proceeding?"),
                                      buttons);
}

// True when the save may go ahead; each question defaults to No.
bool mayOverwrite(QWidget *window, nfo::NfoDocument &document, const QString &openedFile)
{
    const QString shown = shorttext::shownPath(document.nfoPath());
    // A link put in the file's place leads the save elsewhere: the question names that file.
    struct stat st = {};
    // lstat() looks at the name itself, not at its target, so only a link standing in the file's
    // place is noticed. The check is skipped when openedFile is empty.
    if (!openedFile.isEmpty() &&
        ::lstat(localpath::toNative(document.nfoPath()).constData(), &st) == 0 &&
        S_ISLNK(st.st_mode)) {
        const QString target = nfo::realFilePath(document.nfoPath());
        // A link that leads back to the opened file changes nothing; the disk-state check below
        // then decides.
        if (target != openedFile) {
            const QString shownTarget = shorttext::shownPath(target);
            return Prompts::current().message(
                       window, Prompts::Icon::Warning,
                       QStringLiteral("%1 is now a link to %2: overwrite %2?")
                           .arg(shown, shownTarget),
                       Prompts::Yes | Prompts::No, Prompts::No) == Prompts::Yes;
        }
    }
    QString question;
    switch (document.diskState()) {
    // An unchanged file needs no question.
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
    // The file holds the old bytes or all the new ones: the copy has done its work.
    if (copy.state == nfo::RecoveryCopy::State::Whole) {
        nfo::discardRecoveryCopy(path);
        return;
    }
    const auto when = [](qint64 ms) {
        return QLocale().toString(QDateTime::fromMSecsSinceEpoch(ms), QLocale::ShortFormat);
    };
    const QString shown = shorttext::shownPath(path);
    const QString kept = shorttext::shownPath(nfo::keepingName(path));
    // Torn means the file was left half written, so restoring is the default. In any other state
    // the file changed after the failed save, so restoring would lose those changes, and No is the
    // default.
    const bool torn = copy.state == nfo::RecoveryCopy::State::Torn;
    QString text;
    if (torn) {
        text = QStringLiteral("A save of %1 did not finish: Pixtrel stopped while the file was "
                              "being written, and it holds new lines up to where the save "
                              "stopped and old ones after. A complete copy of the file from "
                              "before that save was kept (%2 bytes, %3).\n\nRestore the file "
                              "from that copy? The file as it is now is kept as %4. No keeps "
                              "the file as it is now and deletes the copy.")
                   .arg(shown, QLocale().toString(copy.size), when(copy.modifiedMs), kept);
    } else {
        // A missing file is shown as missing instead of a size and time.
        const QString now =
            copy.fileExists ? QStringLiteral("%1 bytes, %2")
                                  .arg(QLocale().toString(copy.fileSize), when(copy.fileModifiedMs))
                            : QStringLiteral("missing");
        text = QStringLiteral("A save of %1 did not finish, and the file was changed after "
                              "that: it is not what the unfinished save left.\n\nCopy from "
                              "before that save: %2 bytes, %3.\nThe file now: %4.\n\nRestore "
                              "the file from the older copy anyway? The file as it is now is "
                              "kept as %5. No keeps the file as it is now and deletes the copy.")
                   .arg(shown, QLocale().toString(copy.size), when(copy.modifiedMs), now, kept);
    }
    const Prompts::Button answer =
        Prompts::current().message(window, Prompts::Icon::Warning, text, Prompts::Yes | Prompts::No,
                                   torn ? Prompts::Yes : Prompts::No);
    QString reason;
    if (answer == Prompts::Yes) {
        QString keptAs;
        if (nfo::restoreRecoveryCopy(path, &reason, &keptAs)) {
            // On success a message appears only when the replaced file was kept under another
            // name; otherwise the restore is silent.
            if (!keptAs.isEmpty())
                showMessage(window, Prompts::Icon::Information,
                            QStringLiteral("%1 was restored from the copy. The file as it was "
                                           "is kept as %2.")
                                .arg(shown, shorttext::shownPath(keptAs)));
            return;
        }
    } else if (nfo::discardRecoveryCopy(path, &reason)) {
        return;
    }
    showMessage(window, Prompts::Icon::Critical,
                QStringLiteral("The copy %1 could not be used.\n\n%2").arg(shorttext::shownPath(copy.path), reason));
}

} // namespace saveprompts
