#pragma once

#include <QtGlobal>

// Limits that every sheet reader applies, whatever the sheet's format.
namespace sheetlimits {
// The largest picture a sheet may decode to; a larger one is refused before anything is
// allocated, so that one bad header cannot take the editor's memory.
constexpr qint64 MaxDecodedBytes = qint64(512) * 1024 * 1024;
} // namespace sheetlimits
