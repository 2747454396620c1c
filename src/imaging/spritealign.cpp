/*
 * Finds where a picture's visible pixels lie, the shift that lays one picture best over another,
 * and the sheet rectangle a sprite keeps when cropped to its visible pixels. Both measures read
 * alpha straight from 32-bit ARGB scan lines, converting other formats first. snapOffset packs the
 * reference's opaque pixels into 64-bit row masks; for each horizontal shift it packs the moving
 * picture's opaque pixels into the same columns, then counts the meeting pixels for each vertical
 * shift with AND and popcount. cropRect only adds numbers: its content bounds come from
 * opaqueBounds run on the cut picture.
 */
#include "spritealign.h"

#include <bit>
#include <tuple>
#include <vector>

namespace imaging {

namespace {

// Reads the pixel as a QRgb, so the picture must be in one of the two 32-bit ARGB formats that
// asArgb returns, and x and y must lie inside it.
int alphaAt(const QImage &picture, int x, int y)
{
    return qAlpha(reinterpret_cast<const QRgb *>(picture.constScanLine(y))[x]);
}

// Both accepted formats keep alpha in a QRgb's top byte, so they are returned as they are; any
// other format is converted to premultiplied ARGB32, which keeps each pixel's alpha.
QImage asArgb(const QImage &picture)
{
    if (picture.format() == QImage::Format_ARGB32_Premultiplied ||
        picture.format() == QImage::Format_ARGB32)
        return picture;
    return picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

QRect opaqueBounds(const QImage &picture, int minAlpha)
{
    if (picture.isNull())
        return {};
    const QImage image = asArgb(picture);
    // The bounds start inverted, with left and top past the far edge and right and bottom at -1;
    // right stays -1 only when no pixel reaches minAlpha.
    int left = image.width();
    int right = -1;
    int top = image.height();
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (alphaAt(image, x, y) < minAlpha)
                continue;
            left = qMin(left, x);
            right = qMax(right, x);
            top = qMin(top, y);
            // Rows are scanned from the top down, so the last row with a hit is always the bottom
            // one.
            bottom = y;
        }
    }
    if (right < 0)
        return {};
    // A QRect made from two corners includes both: hits at (2,1) and (5,3) give x 2, y 1, width 4
    // and height 3.
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

SnapResult snapOffset(const QImage &moving, QPoint movingPos, const QImage &reference,
                      QPoint referencePos, int reach)
{
    // The mismatch is every opaque pixel of both minus twice those that meet, so the best
    // shift is the one where most opaque pixels meet. Rows become bit sets so that a shift
    // costs a few AND and popcount operations a row.
    const QImage a = moving.isNull() ? QImage() : asArgb(moving);
    const QImage b = reference.isNull() ? QImage() : asArgb(reference);
    const int aw = a.width(), ah = a.height();
    const int bw = b.width(), bh = b.height();
    // 64 columns per word, rounded up: a width of 100 needs 2 words, and column 70 is bit 6 of
    // word 1.
    const int words = (bw + 63) / 64;

    std::vector<quint64> bRows(size_t(bh) * size_t(words), 0);
    qint64 bCount = 0;
    for (int y = 0; y < bh; ++y) {
        for (int x = 0; x < bw; ++x) {
            if (alphaAt(b, x, y) >= SnapAlpha) {
                bRows[size_t(y) * words + size_t(x / 64)] |= quint64(1) << (x % 64);
                ++bCount;
            }
        }
    }
    // The moving picture is kept as a list of opaque columns per row, because its columns move
    // with every horizontal shift and are packed again each time.
    std::vector<std::vector<int>> aOpaque(static_cast<size_t>(ah));
    qint64 aCount = 0;
    for (int y = 0; y < ah; ++y) {
        for (int x = 0; x < aw; ++x) {
            if (alphaAt(a, x, y) >= SnapAlpha)
                aOpaque[size_t(y)].push_back(x);
        }
        aCount += qint64(aOpaque[size_t(y)].size());
    }

    // Moving pixel (x, y) lands on reference column x + relX + dx and row y + relY + dy; the sums
    // are made in 64 bits so that far-apart int positions cannot overflow.
    const qint64 relX = qint64(movingPos.x()) - referencePos.x();
    const qint64 relY = qint64(movingPos.y()) - referencePos.y();
    // The starting best is no shift with no pixel meeting; the (0,0) candidate is still scored in
    // the loop, and only a strictly smaller key replaces the best.
    SnapResult best{QPoint(0, 0), aCount + bCount};
    const auto key = [](qint64 cost, int dx, int dy) {
        // Tuples compare left to right, cost first: at equal cost, shifts (1,-1) and (2,0) both
        // sum to 2, and the smaller |dy| picks (2,0).
        return std::make_tuple(cost, qAbs(dx) + qAbs(dy), qAbs(dy), dy, dx);
    };
    auto bestKey = key(best.mismatched, 0, 0);

    std::vector<quint64> shifted(size_t(ah) * size_t(words));
    for (int dx = -reach; dx <= reach; ++dx) {
        // The moving picture's rows in the reference's columns at this horizontal shift.
        std::fill(shifted.begin(), shifted.end(), 0);
        const qint64 sx = relX + dx;
        for (int y = 0; y < ah; ++y) {
            for (int x : aOpaque[size_t(y)]) {
                const qint64 column = x + sx;
                // Columns outside the reference are dropped, since they meet nothing; their pixels
                // still count in aCount and so in the cost.
                if (column >= 0 && column < bw)
                    shifted[size_t(y) * words + size_t(column / 64)] |= quint64(1) << (column % 64);
            }
        }
        for (int dy = -reach; dy <= reach; ++dy) {
            const qint64 sy = relY + dy;
            qint64 met = 0;
            for (int y = 0; y < ah; ++y) {
                const qint64 row = y + sy;
                if (row < 0 || row >= bh)
                    continue;
                const quint64 *over = &shifted[size_t(y) * words];
                const quint64 *under = &bRows[size_t(row) * words];
                for (int w = 0; w < words; ++w)
                    met += std::popcount(over[w] & under[w]);
            }
            // With 10 opaque moving pixels, 12 opaque reference pixels and 8 meeting, the cost is
            // 10 + 12 - 16 = 6.
            const qint64 cost = aCount + bCount - 2 * met;
            const auto candidate = key(cost, dx, dy);
            if (candidate < bestKey) {
                bestKey = candidate;
                best = {QPoint(dx, dy), cost};
            }
        }
    }
    // With a negative reach no shift is tried and (0,0) comes back at cost aCount + bCount; two
    // null pictures give zero counts and cost 0.
    return best;
}

SpriteRect cropRect(const SpriteRect &sprite, QPoint cutOffset, const QRect &content)
{
    // A null content rectangle leaves the sprite unchanged.
    if (content.isNull())
        return sprite;
    // With a cut offset of (2,0) and content at (3,4) sized 5×6, left is 5 and top is 4: x, y,
    // xrel and yrel grow by 5 and 4, and the size becomes 5×6.
    const qint32 left = cutOffset.x() + content.x();
    const qint32 top = cutOffset.y() + content.y();
    SpriteRect cropped = sprite;
    cropped.x += left;
    cropped.y += top;
    cropped.width = content.width();
    cropped.height = content.height();
    cropped.xrel += left;
    cropped.yrel += top;
    return cropped;
}

} // namespace imaging
