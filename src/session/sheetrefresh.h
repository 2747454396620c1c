#pragma once

#include <QString>

class cPCXread;
namespace imaging {
class SheetLoader;
}
namespace nfo {
class NfoDocument;
}

// A sheet changed on disk: the loader forgets it, and a PCX sheet that had a preview gets a
// new one at once, without the conversion window, so the paint program keeps the focus.
void refreshSheet(nfo::NfoDocument &document, imaging::SheetLoader &sheets, cPCXread &decoder,
                  const QString &resolvedPath);
