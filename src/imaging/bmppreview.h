#pragma once

#include <QString>

// True when path names a regular file that is a whole uncompressed BMP picture: its length is
// the one its header gives, and that length is what the header's size, depth and colour table
// add up to. A preview cut short by a crash, or left over from an older program, is not whole
// and must be made again.
bool IsWholeBmpPreview(const QString &path);
