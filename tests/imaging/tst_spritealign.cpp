#include "testmain.h"

#include "imaging/sheetloader.h"
#include "imaging/spritealign.h"

#include <QPainter>

using namespace imaging;

namespace {

QImage clear(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// A lopsided shape with no symmetry, so that only one shift lays it over itself.
QImage shape()
{
    QImage image = clear(24, 20);
    QPainter painter(&image);
    painter.fillRect(2, 3, 15, 6, Qt::red);
    painter.fillRect(5, 9, 4, 9, Qt::darkGreen);
    painter.fillRect(17, 4, 5, 2, Qt::yellow);
    painter.fillRect(11, 12, 3, 3, Qt::blue);
    return image;
}

QImage pixels(int width, int height, const QList<QPoint> &opaque, int alpha = 255)
{
    QImage image = clear(width, height);
    for (const QPoint &p : opaque)
        image.setPixel(p, qPremultiply(qRgba(200, 30, 30, alpha)));
    return image;
}

} // namespace

class tst_SpriteAlign : public QObject
{
    Q_OBJECT

private slots:
    void bounds_data()
    {
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<QRect>("bounds");
        QImage margins = clear(20, 10);
        margins.setPixel(3, 2, qRgb(1, 2, 3));
        margins.setPixel(15, 7, qRgb(1, 2, 3));
        QTest::newRow("margins on every side") << margins << QRect(3, 2, 13, 6);
        QTest::newRow("touching left and top") << pixels(8, 8, {{0, 0}, {4, 5}}) << QRect(0, 0, 5, 6);
        QTest::newRow("touching right and bottom") << pixels(8, 8, {{7, 7}, {6, 3}}) << QRect(6, 3, 2, 5);
        QTest::newRow("one pixel") << pixels(8, 8, {{5, 1}}) << QRect(5, 1, 1, 1);
        // Soft 32bpp edges are part of the picture, however faint.
        QTest::newRow("soft alpha kept") << pixels(10, 10, {{1, 8}, {8, 1}}, 3) << QRect(1, 1, 8, 8);
        QTest::newRow("fully transparent") << clear(8, 8) << QRect();
        QTest::newRow("no picture") << QImage() << QRect();
    }
    void bounds()
    {
        QFETCH(QImage, picture);
        QFETCH(QRect, bounds);
        QCOMPARE(opaqueBounds(picture), bounds);
    }

    // Cut from a PCX-style sheet, pure blue is no content.
    void boundsOfCutSprite()
    {
        Sheet sheet;
        sheet.image = QImage(30, 30, QImage::Format_RGB32);
        sheet.image.fill(qRgb(0, 0, 255));
        sheet.image.setPixel(12, 14, qRgb(0, 0, 254));
        sheet.image.setPixel(17, 11, qRgb(255, 0, 0));
        QPoint offset;
        const QImage cut = cutSprite(sheet, 10, 10, 10, 10, &offset);
        QCOMPARE(opaqueBounds(cut), QRect(2, 1, 6, 4));
        const SpriteRect cropped = cropRect({10, 10, 10, 10, -5, -7}, offset, opaqueBounds(cut));
        QCOMPARE(cropped, (SpriteRect{12, 11, 6, 4, -3, -6}));

        // A rectangle reaching left of the sheet: the cut part starts inside the sprite.
        const QImage partial = cutSprite(sheet, -4, 10, 30, 10, &offset);
        QCOMPARE(offset, QPoint(4, 0));
        QCOMPARE(cropRect({-4, 10, 30, 10, -20, 0}, offset, opaqueBounds(partial)),
                 (SpriteRect{12, 11, 6, 4, -4, 1}));
    }

    void snapFindsKnownShift_data()
    {
        QTest::addColumn<QPoint>("moved");
        QTest::addColumn<QPoint>("shift");
        QTest::newRow("in place") << QPoint(0, 0) << QPoint(0, 0);
        QTest::newRow("right 3") << QPoint(3, 0) << QPoint(-3, 0);
        QTest::newRow("up 7 left 11") << QPoint(-11, -7) << QPoint(11, 7);
        QTest::newRow("at the reach") << QPoint(16, -16) << QPoint(-16, 16);
        // Out of reach: the nearest shift that still covers most.
        QTest::newRow("beyond the reach") << QPoint(0, 19) << QPoint(0, -16);
    }
    void snapFindsKnownShift()
    {
        QFETCH(QPoint, moved);
        QFETCH(QPoint, shift);
        const QPoint origin(-12, -30);
        const SnapResult snap = snapOffset(shape(), origin + moved, shape(), origin);
        QCOMPARE(snap.shift, shift);
        if (moved == -shift)
            QCOMPARE(snap.mismatched, 0);
    }

    // Pictures of other sizes, overlapping only in part, placed by their own corners.
    void snapAcrossSizes()
    {
        const QImage reference = shape();
        QImage bigger = clear(40, 35);
        QPainter(&bigger).drawImage(9, 6, reference);
        const SnapResult snap = snapOffset(bigger, QPoint(-9 + 5, -6 - 2), reference, QPoint(0, 0));
        QCOMPARE(snap.shift, QPoint(-5, 2));
        QCOMPARE(snap.mismatched, 0);
    }

    void snapTies_data()
    {
        QTest::addColumn<QList<QPoint>>("reference");
        QTest::addColumn<QPoint>("shift");
        // A single pixel over a two-pixel bar: both ends fit; the nearer wins.
        QTest::newRow("nearer end") << QList<QPoint>{{0, 5}, {1, 5}} << QPoint(-4, 0);
        // Two fits four pixels away: the one with less vertical movement.
        QTest::newRow("less vertical") << QList<QPoint>{{8, 6}, {6, 8}} << QPoint(3, 1);
        // Equal in every way but sign: up and left first.
        QTest::newRow("above before below") << QList<QPoint>{{5, 8}, {5, 2}} << QPoint(0, -3);
    }
    void snapTies()
    {
        QFETCH(QList<QPoint>, reference);
        QFETCH(QPoint, shift);
        // The moving pixel sits at (5, 5) of the reference's frame.
        const SnapResult snap =
            snapOffset(pixels(1, 1, {{0, 0}}), QPoint(5, 5), pixels(10, 10, reference), QPoint(0, 0));
        QCOMPARE(snap.shift, shift);
        QCOMPARE(snap.mismatched, reference.size() - 1);
    }

    // A faint halo (alpha under 128) counts as transparent: only the solid core lines up.
    void snapIgnoresFaintPixels()
    {
        QImage reference = clear(30, 30);
        {
            QPainter painter(&reference);
            painter.fillRect(0, 0, 30, 30, QColor(0, 0, 0, 100));
            painter.fillRect(10, 10, 6, 4, Qt::red);
        }
        const QImage moving = pixels(6, 4, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0},
                                           {0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1},
                                           {0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2},
                                           {0, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}});
        const SnapResult snap = snapOffset(moving, QPoint(14, 7), reference, QPoint(0, 0));
        QCOMPARE(snap.shift, QPoint(-4, 3));
        QCOMPARE(snap.mismatched, 0);
    }

    // Pictures wider than one 64-bit word a row.
    void snapWidePictures()
    {
        QImage wide = clear(200, 12);
        {
            QPainter painter(&wide);
            painter.fillRect(3, 2, 150, 3, Qt::red);
            painter.fillRect(60, 5, 70, 6, Qt::blue);
            painter.fillRect(190, 0, 4, 12, Qt::green);
        }
        const SnapResult snap = snapOffset(wide, QPoint(-87, 4), wide, QPoint(-100, 0));
        QCOMPARE(snap.shift, QPoint(-13, -4));
        QCOMPARE(snap.mismatched, 0);
    }
};

PIXTREL_TEST_MAIN_CORE(tst_SpriteAlign)
#include "tst_spritealign.moc"
