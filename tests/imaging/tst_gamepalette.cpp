#include "testmain.h"

#include "imaging/gamepalette.h"

#include <QImage>

using imaging::GamePalette;

namespace {

// A 4 x 1 picture of the given indices, with a colour table that is none of the game's.
QImage indexed(std::initializer_list<int> indices)
{
    QImage image(int(indices.size()), 1, QImage::Format_Indexed8);
    QList<QRgb> colours;
    for (int i = 0; i < 256; ++i)
        colours.append(qRgb(255 - i, i, 7)); // a palette an image editor scrambled
    image.setColorTable(colours);
    int x = 0;
    for (int index : indices)
        image.setPixel(x++, 0, uint(index));
    return image;
}

QRgb opaque(GamePalette palette, int index)
{
    return imaging::paletteColours(palette)[std::size_t(index)];
}

} // namespace

// Facts of the game's palettes and the drawing rules of its 8-bit and 32-bit blitters.
class tst_GamePalette : public QObject
{
    Q_OBJECT

private slots:
    void paletteFacts()
    {
        // Spot values of the game's tables: index 0 is the blue the sheets leave out, the
        // Windows palette keeps its pinks where DOS has greys, and the last entry is white.
        QCOMPARE(opaque(GamePalette::Dos, 0), qRgb(0, 0, 255));
        QCOMPARE(opaque(GamePalette::Dos, 1), qRgb(16, 16, 16));
        QCOMPARE(opaque(GamePalette::Windows, 1), qRgb(238, 0, 238));
        QCOMPARE(opaque(GamePalette::Dos, 198), qRgb(8, 24, 88));
        QCOMPARE(opaque(GamePalette::Dos, 255), qRgb(255, 255, 255));
        const imaging::PaletteColours &dos = imaging::paletteColours(GamePalette::Dos);
        QCOMPARE(imaging::knownPalette(QList<QRgb>(dos.begin(), dos.end())), GamePalette::Dos);
        QList<QRgb> moved(dos.begin(), dos.end());
        std::swap(moved[10], moved[11]);
        QCOMPARE(imaging::knownPalette(moved), std::nullopt);
        QCOMPARE(imaging::knownPalette(QList<QRgb>(dos.begin(), dos.begin() + 255)), std::nullopt);
    }

    void drawByIndex_data()
    {
        QTest::addColumn<int>("palette");
        QTest::addColumn<bool>("recolour");
        QTest::newRow("DOS") << int(GamePalette::Dos) << false;
        QTest::newRow("Windows") << int(GamePalette::Windows) << false;
        QTest::newRow("DOS, company colours") << int(GamePalette::Dos) << true;
    }
    // The sheet's own colours never show: every pixel is the game palette's colour of its
    // index, company ranges going to the chosen colours' ramps, index 0 clear.
    void drawByIndex()
    {
        QFETCH(int, palette);
        QFETCH(bool, recolour);
        const GamePalette game = GamePalette(palette);
        // red (4) as first colour, yellow (3) as second.
        const imaging::IndexMap remap = imaging::companyRemap({4, 3});
        const QImage picture = indexed({0, 1, 198, 205, 80, 87, 120});
        const QImage drawn = imaging::drawByIndex(picture, game, recolour ? &remap : nullptr);
        QCOMPARE(drawn.size(), picture.size());
        const QList<int> plain = {0, 1, 198, 205, 80, 87, 120};
        // The ramps of the base graphics' recolour sprites: red 0xB3..0xA6, yellow 0x3E..0x45.
        const QList<int> company = {0, 1, 0xB3, 0xA6, 0x3E, 0x45, 120};
        const QList<int> &expected = recolour ? company : plain;
        QCOMPARE(drawn.pixel(0, 0), 0u);
        for (int x = 1; x < expected.size(); ++x)
            QCOMPARE(drawn.pixel(x, 0), opaque(game, expected[x]));
    }

    void maskedPixel_data()
    {
        QTest::addColumn<QRgb>("pixel");
        QTest::addColumn<int>("mask");
        QTest::addColumn<QRgb>("expected");
        // Mask index 198 recoloured to red's darkest, 0xB3 = (92, 0, 0) in DOS.
        QTest::newRow("no mask keeps the pixel") << qRgba(10, 20, 30, 200) << 0
                                                 << qRgba(10, 20, 30, 200);
        QTest::newRow("brightness 128 keeps the colour")
            << qRgba(128, 40, 0, 255) << 198 << qRgba(92, 0, 0, 255);
        QTest::newRow("black counts as 128") << qRgba(0, 0, 0, 90) << 198 << qRgba(92, 0, 0, 90);
        QTest::newRow("darker scales down") << qRgb(64, 64, 64) << 198 << qRgb(46, 0, 0);
        // 120 is (224, 168, 128): at 160 red reaches 280, 25 over white, and half of that lifts
        // the others by 12 * (255 - c) / 256.
        QTest::newRow("overbright spills into the others")
            << qRgb(160, 0, 0) << 120 << qRgb(255, 212, 164);
        QTest::newRow("outside the ranges no recolour")
            << qRgb(128, 128, 128) << 120 << opaque(GamePalette::Dos, 120);
    }
    // The 32-bit rule: the mask's index (recoloured) in the palette, scaled by the pixel's
    // brightest channel over 128, keeping the pixel's alpha.
    void maskedPixel()
    {
        QFETCH(QRgb, pixel);
        QFETCH(int, mask);
        QFETCH(QRgb, expected);
        const imaging::IndexMap remap = imaging::companyRemap({4, 3});
        QCOMPARE(imaging::maskedPixel(pixel, uchar(mask), GamePalette::Dos, &remap), expected);
    }

    // A 32-bit picture through an 8-bit mask of both company ranges.
    void drawMasked()
    {
        QImage picture(3, 1, QImage::Format_ARGB32);
        picture.setPixel(0, 0, qRgba(100, 0, 0, 255));
        picture.setPixel(1, 0, qRgba(128, 128, 128, 255));
        picture.setPixel(2, 0, qRgba(1, 2, 3, 255));
        QImage mask(3, 1, QImage::Format_Indexed8);
        mask.setColorTable(QList<QRgb>(256, qRgb(0, 0, 0)));
        mask.setPixel(0, 0, 199);
        mask.setPixel(1, 0, 84);
        mask.setPixel(2, 0, 0);
        const imaging::IndexMap remap = imaging::companyRemap({8, 1}); // blue, pale green
        const QImage drawn = imaging::drawMasked(
            picture.convertToFormat(QImage::Format_ARGB32_Premultiplied), mask,
            GamePalette::Windows, &remap);
        const QRgb blue = opaque(GamePalette::Windows, 0x93);
        QCOMPARE(drawn.pixel(0, 0), qRgb(qRed(blue) * 100 / 128, qGreen(blue) * 100 / 128,
                                         qBlue(blue) * 100 / 128));
        QCOMPARE(drawn.pixel(1, 0), opaque(GamePalette::Windows, 0x64));
        QCOMPARE(drawn.pixel(2, 0), qRgb(1, 2, 3));
    }
};

PIXTREL_TEST_MAIN_CORE(tst_GamePalette)
#include "tst_gamepalette.moc"
