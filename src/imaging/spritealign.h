#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>

// Measuring cut sprites for alignment: where their visible pixels lie, and the shift that
// lays one sprite best over another. Pictures are cut sprites (imaging::cutSprite): the
// sheet's transparent pixels have alpha 0.
namespace imaging {

// The smallest rectangle holding every pixel with alpha of at least minAlpha; a null
// rectangle when there is none.
QRect opaqueBounds(const QImage &picture, int minAlpha = 1);

// A pixel counts as opaque for snapping from this alpha on, so soft 32bpp edges weigh as
// the game shows them.
constexpr int SnapAlpha = 128;

struct SnapResult {
    // Added to the moving sprite's offsets.
    QPoint shift;
    // Opaque pixels of either sprite that lie on transparent pixels of the other at that shift.
    qint64 mismatched = 0;
};

// The shift within reach pixels each way at which the fewest opaque pixels of either picture
// fall on transparent pixels of the other; the pictures' top-left pixels lie at the given
// positions, in one coordinate system. Ties go to the smallest |dx| + |dy|, then the smaller
// |dy|, then the lower dy, then the lower dx.
SnapResult snapOffset(const QImage &moving, QPoint movingPos, const QImage &reference,
                      QPoint referencePos, int reach = 16);

// A sprite's sheet rectangle and in-game offsets.
struct SpriteRect {
    qint32 x = 0;
    qint32 y = 0;
    qint32 width = 0;
    qint32 height = 0;
    qint32 xrel = 0;
    qint32 yrel = 0;

    friend bool operator==(const SpriteRect &, const SpriteRect &) = default;
};

// The rectangle shrunk to the content bounds, found in the cut picture that lies at cutOffset
// within the sprite; the offsets move with the top-left corner, so nothing moves on screen.
SpriteRect cropRect(const SpriteRect &sprite, QPoint cutOffset, const QRect &content);

} // namespace imaging
