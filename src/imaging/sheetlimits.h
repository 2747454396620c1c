#pragma once

#include <QtGlobal>

// Limits every sheet reader keeps, whatever a file's header declares.
namespace sheetlimits {

// The most decoded pixel bytes one sheet may take.
constexpr qint64 MaxDecodedBytes = qint64(512) * 1024 * 1024;

} // namespace sheetlimits
