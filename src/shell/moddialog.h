#pragma once

#include <QString>

class QWidget;

// The open-file dialog. filter is a bar-separated list of description and pattern pairs
// ("NFO Files|*.nfo"); returns the chosen file's full path, or an empty text on cancel.
QString ShowOpenDialog(QWidget *owner, const QString &filter, const QString &title,
                       const QString &initialFolder);

// "NFO Files|*.nfo" becomes "NFO Files (*.nfo)"; several pairs are joined by ";;" and the
// ';' between patterns becomes a blank.
QString dialogFilter(const QString &barFilter);

// The open dialog's filter for sprite files: NFO and NML together, each alone, and any file.
QString spriteFileFilter();
