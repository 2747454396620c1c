/*
 * Drops a changed sheet and its previews from the loader and the disk, then, where a preview was
 * removed, decodes the sheet once and writes each missing preview.
 */
#include "sheetrefresh.h"

#include "document/nfodocument.h"
#include "files/fileexists.h"
#include "imaging/cpcxread.h"
#include "imaging/sheetloader.h"

#include <QFile>

void refreshSheet(nfo::NfoDocument &document, imaging::SheetLoader &sheets, cPCXread &decoder,
                  const QString &path)
{
    sheets.forget(path);
    // The old preview goes, even where a rewrite kept the sheet's size and time and so the
    // preview's name.
    bool hadPreview = false;
    for (qsizetype i = 0; i < document.pcxPaths().size(); ++i) {
        if (document.pcxPaths().at(i) != path || document.bmpFiles().at(i).isEmpty())
            continue;
        const QString preview = document.bmpFiles().at(i);
        sheets.forget(preview);
        if (FileExists(preview) && QFile::remove(preview))
            hadPreview = true;
    }
    document.renamePreviews(path);
    // Nothing is decoded unless a preview was actually removed, the sheet still exists and the
    // decoder loads it.
    if (!hadPreview || !FileExists(path) || !decoder.LoadPCXFile(path))
        return;
    // Preview names are read again after renamePreviews; every line on this sheet shares the one
    // decode.
    for (qsizetype i = 0; i < document.pcxPaths().size(); ++i) {
        const QString preview = document.bmpFiles().at(i);
        if (document.pcxPaths().at(i) == path && !FileExists(preview))
            decoder.SaveToBmp(preview);
    }
}
