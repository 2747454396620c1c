#pragma once

#include <QByteArrayView>
#include <QStringView>
#include <QtGlobal>

// Numbers in NFO cells and in the settings are kept as text and read the forgiving way:
// leading blanks are skipped, an optional sign and the longest numeric prefix are taken,
// and text without one reads as 0 ("1.0" and " 1" are 1, "yes" is 0).
namespace numbers {

// The whole-number prefix, saturated to the 64-bit range so that no text can overflow.
qint64 leadingInteger(QByteArrayView text);
qint64 leadingInteger(QStringView text);

// The decimal prefix, fraction included ("150.5" reads as 150.5).
double leadingNumber(QStringView text);

// Nearest whole number, an exact half going to the even neighbour (150.5 -> 150, 151.5 -> 152).
double roundHalfEven(double value);

// Clamps into the signed 32-bit range.
qint32 clampToInt32(qint64 value);

} // namespace numbers
