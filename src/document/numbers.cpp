/*
 * Reads the leading integer or decimal of a byte or UTF-16 text; the at() and isBlank() overloads
 * let one parser template serve both kinds, beside rounding and 32-bit clamping helpers.
 */
#include "numbers.h"

#include <cmath>
#include <limits>

namespace numbers {

namespace {

char16_t at(QByteArrayView text, qsizetype i)
{
    // Through uchar, bytes from 0x80 up read as positive code units, never negative.
    return uchar(text[i]);
}

char16_t at(QStringView text, qsizetype i)
{
    return text[i].unicode();
}

bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

// Only spaces and tabs are skipped and one sign is taken; digits run to the first non-digit, and
// text without any reads as 0.
template <typename Text> qint64 parseInteger(Text text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && isBlank(at(text, i)))
        ++i;
    bool negative = false;
    if (i < n && (at(text, i) == u'-' || at(text, i) == u'+')) {
        negative = at(text, i) == u'-';
        ++i;
    }
    // Accumulate as a negative number so that the full 64-bit minimum fits.
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    qint64 value = 0;
    for (; i < n && at(text, i) >= u'0' && at(text, i) <= u'9'; ++i) {
        const int digit = int(at(text, i) - u'0');
        // A digit that would go below the minimum pins the value there while the rest of the
        // digits are still consumed.
        if (value < (lowest + digit) / 10) {
            value = lowest;
            continue;
        }
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    // The minimum has no positive counterpart: "9223372036854775808" and longer pin to lowest and
    // come back as the maximum, while "-9223372036854775808" is exact.
    return value == lowest ? std::numeric_limits<qint64>::max() : -value;
}

} // namespace

qint64 leadingInteger(QByteArrayView text)
{
    return parseInteger(text);
}

qint64 leadingInteger(QStringView text)
{
    return parseInteger(text);
}

double leadingNumber(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && isBlank(at(text, i)))
        ++i;
    const qsizetype start = i;
    if (i < n && (text[i] == u'-' || text[i] == u'+'))
        ++i;
    const auto isDigit = [&](qsizetype k) { return k < n && text[k] >= u'0' && text[k] <= u'9'; };
    qsizetype digits = 0;
    for (; isDigit(i); ++i)
        ++digits;
    if (i < n && text[i] == u'.') {
        for (++i; isDigit(i); ++i)
            ++digits;
    }
    // At least one digit is needed on either side of the point, so "." and "-" read 0 while ".5"
    // reads 0.5; no exponent is taken, so "1e5" reads 1.
    if (digits == 0)
        return 0.0;
    bool ok = false;
    const double value = text.mid(start, i - start).toDouble(&ok);
    return ok ? value : 0.0;
}

double roundHalfEven(double value)
{
    const double floor = std::floor(value);
    const double diff = value - floor;
    if (diff < 0.5)
        return floor;
    if (diff > 0.5)
        return floor + 1.0;
    // Only an exact half reaches here; negatives work too: -2.5 has floor -3, which is odd, giving
    // -2.
    return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
}

qint32 clampToInt32(qint64 value)
{
    if (value < std::numeric_limits<qint32>::min())
        return std::numeric_limits<qint32>::min();
    if (value > std::numeric_limits<qint32>::max())
        return std::numeric_limits<qint32>::max();
    return qint32(value);
}

} // namespace numbers
