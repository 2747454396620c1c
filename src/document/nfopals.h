#pragma once

#include "imaging/gamepalette.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// The palette an NFO file tells the game its 8-bit graphics use: the PALS field of its
// Action 14 (INFO), "D" for DOS and "W" for Windows.
namespace nfo {

class NfoDocument;

// The bytes a pseudo sprite's text stands for: hex pairs, quoted text and the \b \w \d
// escapes (decimal or, after x, hex); what is not understood is passed over.
QByteArray pseudoBytes(QByteArrayView text);

// The palette the first Action 14 with a PALS field names; none when no such field is there
// (or it says "A", any).
std::optional<imaging::GamePalette> palsPalette(const NfoDocument &document);

} // namespace nfo
