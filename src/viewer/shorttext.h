#pragma once

#include <QString>

class QFontMetrics;

// Paths read from a file may run to megabytes, and laying out a text takes time in proportion
// to its length: texts are shortened cheaply before anything measures or draws them.
namespace shorttext {

// The first and the last keep characters with "..." between; a shorter text stays whole.
QString cutMiddle(const QString &text, qsizetype keep = 300);

// The text shortened in its middle to fit the width in the metrics' font.
QString elideMiddle(const QString &text, const QFontMetrics &metrics, int width);

// A path as a message shows it: shortened in its middle to about the width of a message box.
QString shownPath(const QString &path);

// A message's text with every run of characters without a blank that is longer than a line of
// a message box, and every line of more than a few hundred characters, shortened in the
// middle; both ends of each stay readable.
QString forMessage(const QString &text);

} // namespace shorttext
