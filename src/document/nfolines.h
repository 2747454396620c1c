#pragma once

#include "nfodocument.h"

namespace nfo {

// Splits file bytes into lines at CR LF, LF or a lone CR, keeping each line's end. A final
// piece without a line end is a line only when it is not empty.
void splitLines(const QByteArray &bytes, QList<QByteArray> &lines, QList<LineEnd> &ends);

} // namespace nfo
