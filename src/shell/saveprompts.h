#pragma once

class QString;
class QWidget;
namespace nfo {
class NfoDocument;
}

// The questions around the file on disk that a save or an open may need to ask first.
namespace saveprompts {

// Before a save: asks when another program changed or deleted the file since it was read or
// written. False when the user would rather not save.
bool mayOverwrite(QWidget *window, nfo::NfoDocument &document);

// Before a file is opened: a complete copy of it, kept by a save that never finished (its
// process is gone), is offered back. Restored, or dropped when the user keeps the file as it is.
void offerRecoveryCopy(QWidget *window, const QString &path);

} // namespace saveprompts
