#pragma once

#include "prompts.h"

class QString;
class QWidget;
namespace nfo {
class NfoDocument;
}

// The questions around the file on disk that a save or an open may need to ask first.
namespace saveprompts {

// "Save changes to NAME before proceeding?" with the buttons given.
Prompts::Button askToSave(QWidget *window, const QString &path, Prompts::Buttons buttons);

// Before a save: asks when another program changed or deleted the file since it was read or
// written, or put a link in its place that leads elsewhere than openedFile (the real path of
// the file read or written last). False when the user would rather not save.
bool mayOverwrite(QWidget *window, nfo::NfoDocument &document, const QString &openedFile);

// Before a file is opened: a complete copy of it, kept by a save that never finished (its
// process is gone), is offered back. A file the save tore is offered with Yes as the default;
// one changed since with No; one that holds either whole version drops the copy unasked.
// Restored (the file as it was kept beside it), or dropped when the user keeps the file.
void offerRecoveryCopy(QWidget *window, const QString &path);

} // namespace saveprompts
