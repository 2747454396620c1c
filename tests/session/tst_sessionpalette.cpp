#include "testmain.h"

#include "imaging/gamepalette.h"
#include "session/editsession.h"

#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>

using imaging::GamePalette;

namespace {

// The indices of the fixture's 8-bit sprite: two plain ones, the first company colour's
// darkest and the second's lightest.
const QList<int> spriteIndices = {10, 11, 198, 87};

// Sprite 1 is drawn from a palette sheet, sprite 2 is a 32-bit picture with a mask on the
// same sheet's second row; a PALS line in front when the file declares a palette.
QByteArray nfoText(const QByteArray &pals)
{
    QByteArray text = "// (Info version 32)\n";
    text += pals.isEmpty() ? QByteArray("    0 * 1\t 00\n")
                           : "    0 * 16\t 14 \"C\" \"INFO\" \"B\" \"PALS\" \\w1 \"" + pals +
                                 "\" 00 00\n";
    text += "    1 pal.png 8bpp 0 0 4 1 0 0 normal\n"
            "    2 rgb.png 32bpp 0 0 3 1 0 0 normal\n"
            "    | pal.png mask 0 1\n";
    return text;
}

QRgb gameColour(GamePalette palette, int index)
{
    return imaging::paletteColours(palette)[std::size_t(index)];
}

} // namespace

// Pictures on view drawn as the game draws them: 8-bit ones by index in the palette the file
// declares (or the one chosen), company colours recoloured, 32-bit ones through their mask.
class tst_SessionPalette : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    QList<QRgb> sheetColours;

    SpritePicture shown(EditSession &session, int sprite)
    {
        QSignalSpy ready(&session, &EditSession::pictureReady);
        if (!session.showSprite(sprite) || ready.isEmpty())
            return {};
        return ready.last().first().value<SpritePicture>();
    }

    void open(EditSession &session, const QByteArray &pals)
    {
        QFile file(dir.filePath(QStringLiteral("set.nfo")));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(nfoText(pals));
        file.close();
        nfo::LoadError failure;
        QVERIFY(session.open(file.fileName(), &failure));
    }

private slots:
    void initTestCase()
    {
        // The DOS palette with two colours swapped, as an image editor that sorts a palette
        // leaves it: index 10 shows index 11's colour and the other way round.
        const imaging::PaletteColours &dos = imaging::paletteColours(GamePalette::Dos);
        sheetColours = QList<QRgb>(dos.begin(), dos.end());
        std::swap(sheetColours[10], sheetColours[11]);
        QImage sheet(4, 2, QImage::Format_Indexed8);
        sheet.setColorTable(sheetColours);
        for (int x = 0; x < 4; ++x)
            sheet.setPixel(x, 0, uint(spriteIndices[x]));
        // The mask: the first colour's second step, the second colour's first, none.
        sheet.setPixel(0, 1, 199);
        sheet.setPixel(1, 1, 80);
        sheet.setPixel(2, 1, 0);
        sheet.setPixel(3, 1, 0);
        QVERIFY(sheet.save(dir.filePath(QStringLiteral("pal.png"))));
        QImage rgb(3, 1, QImage::Format_ARGB32);
        rgb.setPixel(0, 0, qRgba(64, 32, 0, 255)); // half the neutral brightness
        rgb.setPixel(1, 0, qRgba(128, 128, 128, 255));
        rgb.setPixel(2, 0, qRgba(10, 20, 30, 255));
        QVERIFY(rgb.save(dir.filePath(QStringLiteral("rgb.png"))));
    }

    void eightBit_data()
    {
        QTest::addColumn<QByteArray>("pals");
        QTest::addColumn<int>("view");
        QTest::addColumn<bool>("company");
        QTest::addColumn<int>("palette"); // -1: the sheet's own colours
        using P = PaletteView::Palette;
        QTest::newRow("nothing declared: DOS") << QByteArray() << int(P::Declared) << false
                                               << int(GamePalette::Dos);
        QTest::newRow("Windows declared") << QByteArray("W") << int(P::Declared) << false
                                          << int(GamePalette::Windows);
        QTest::newRow("DOS chosen over Windows declared")
            << QByteArray("W") << int(P::Dos) << false << int(GamePalette::Dos);
        QTest::newRow("the sheet's own colours") << QByteArray() << int(P::Sheet) << false << -1;
        QTest::newRow("company colours, Windows declared")
            << QByteArray("W") << int(P::Declared) << true << int(GamePalette::Windows);
    }
    void eightBit()
    {
        QFETCH(QByteArray, pals);
        QFETCH(int, view);
        QFETCH(bool, company);
        QFETCH(int, palette);
        EditSession session;
        open(session, pals);
        PaletteView choice;
        choice.palette = PaletteView::Palette(view);
        choice.companyColours = company;
        choice.colours = {4, 3}; // red, yellow
        session.setPaletteView(choice);
        const SpritePicture picture = shown(session, 1);
        QCOMPARE(picture.cut.size(), QSize(4, 1));
        for (int x = 0; x < 4; ++x) {
            int index = spriteIndices[x];
            if (company && index >= imaging::FirstColourStart)
                index = imaging::companyRamp(4)[std::size_t(index - imaging::FirstColourStart)];
            else if (company && index >= imaging::SecondColourStart && index < 88)
                index = imaging::companyRamp(3)[std::size_t(index - imaging::SecondColourStart)];
            const QRgb expected = palette < 0 ? sheetColours[index]
                                              : gameColour(GamePalette(palette), index);
            QCOMPARE(picture.cut.pixel(x, 0), expected);
        }
    }

    // A 32-bit picture with its mask, in two company colours: the mask's indices recoloured,
    // scaled by each pixel's brightness; where the mask is 0 the pixel stays.
    void thirtyTwoBitWithMask()
    {
        EditSession session;
        open(session, QByteArray("W"));
        PaletteView choice;
        choice.palette = PaletteView::Palette::Declared;
        choice.companyColours = true;
        choice.colours = {8, 1}; // blue, pale green
        session.setPaletteView(choice);
        const SpritePicture picture = shown(session, 2);
        QCOMPARE(picture.cut.size(), QSize(3, 1));
        const QRgb blue = gameColour(GamePalette::Windows, imaging::companyRamp(8)[1]);
        QCOMPARE(picture.cut.pixel(0, 0),
                 qRgb(qRed(blue) * 64 / 128, qGreen(blue) * 64 / 128, qBlue(blue) * 64 / 128));
        QCOMPARE(picture.cut.pixel(1, 0),
                 gameColour(GamePalette::Windows, imaging::companyRamp(1)[0]));
        QCOMPARE(picture.cut.pixel(2, 0), qRgb(10, 20, 30));
    }
};

PIXTREL_TEST_MAIN_CORE(tst_SessionPalette)
#include "tst_sessionpalette.moc"
