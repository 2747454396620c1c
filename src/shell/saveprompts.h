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
// written. False when the user would rather not save.
bool mayOverwrite(QWidget *window, nfo::NfoDocument &document);

// Before a file is opened: a complete copy of it, kept by a save that never finished (its
// process is gone), is offered back. Restored, or dropped when the user keeps the file as it is.
void offerRecoveryCopy(QWidget *window, const QString &path);

} // namespace saveprompts
