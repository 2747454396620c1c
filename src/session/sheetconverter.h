#pragma once

#include <QString>
#include <QStringList>

// What one conversion run needs from the open document.
struct ConversionJob {
    QStringList pcxFiles;   // sheet paths as the file lists them (shown in messages)
    QStringList pcxPaths;   // the same sheets resolved for opening
    QStringList bmpFiles;   // the preview file of each sheet
    int convertSheet = 0;   // the sheet the current sprite needs
    bool onLoad = false;    // convert from that sheet to the last one, not just that sheet
};

// Makes the preview files of PCX sheets when a sprite needs one that is missing. The window
// implements it with its conversion window, which shows the progress; the session only asks.
class SheetConverter
{
public:
    virtual ~SheetConverter() = default;

    // Converts what the job names. Returns why the sheet the current sprite needs got no
    // preview (empty when it got one); warnings receives each converted sheet's warnings.
    virtual QString convert(const ConversionJob &job, QStringList *warnings) = 0;
};
