#include "testmain.h"
#include "encoderfiles.h"
#include "windowfixture.h"

#include "shell/frmmain.h"
#include "viewer/spriteviewer.h"

#include <QAction>
#include <QDirIterator>
#include <QLabel>
#include <QScrollBar>
#include <QToolButton>
#include <QUndoStack>

using namespace fixture;

using encoderfiles::copyTree;
using encoderfiles::runGrfcodec;

#include <sys/stat.h>

namespace {


// The surface's colour where a sheet pixel lies over a background pixel.
QRgb blend(QRgb over, QRgb under)
{
    const int a = qAlpha(over);
    const auto mix = [a](int top, int bottom) { return (top * a + bottom * (255 - a) + 127) / 255; };
    return qRgb(mix(qRed(over), qRed(under)), mix(qGreen(over), qGreen(under)),
                mix(qBlue(over), qBlue(under)));
}

bool near(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) <= 2 && qAbs(qGreen(a) - qGreen(b)) <= 2 &&
           qAbs(qBlue(a) - qBlue(b)) <= 2;
}

} // namespace

// The encoder's own output (version 32, PNG sheets) shown and edited through the real window.
class tst_Sheets : public QObject, private WindowFixture
{
    Q_OBJECT

private:
    SpriteViewer *viewer() { return child<SpriteViewer>("picTiledBack"); }
    QImage surface() { return viewer()->grabSurface(); }
    QString viewing() { return child<QLabel>("lblSpriteNumber")->text(); }
    void trigger(const char *name) { child<QAction>(name)->trigger(); }
    QImage sheet(const char *name)
    {
        return QImage(path(QStringLiteral("sprites/") + QLatin1String(name)));
    }

    void openFixture()
    {
        QVERIFY(copyTree(QStringLiteral(PIXTREL_SOURCE_DIR "/tests/document/fixtures/encoder/v32"),
                         dir->path()));
        makeWindow().openPath(path(QStringLiteral("sprites/parts.nfo")));
        QVERIFY(window->document().isOpen());
        QVERIFY(prompts->shown.isEmpty());
        child<QScrollBar>("hscSprites")->setValue(1);
    }

    // Checks every pixel of a sprite's rectangle on the surface against its sheet, with the
    // top-left corner at (left, top).
    void compareSprite(const QImage &sheetImage, QRect rect, QPoint at, bool alpha)
    {
        const QImage shown = surface();
        const QImage &background = viewer()->background();
        for (int y = 0; y < rect.height(); ++y) {
            for (int x = 0; x < rect.width(); ++x) {
                const QPoint p = at + QPoint(x, y);
                const QRgb sheetPixel = sheetImage.pixel(rect.x() + x, rect.y() + y);
                QRgb expected = background.pixel(p);
                if (alpha)
                    expected = blend(sheetPixel, expected);
                else if (sheetImage.pixelIndex(rect.x() + x, rect.y() + y) != 0)
                    expected = sheetPixel;
                QVERIFY2(near(shown.pixel(p), expected),
                         qPrintable(QStringLiteral("at %1,%2").arg(x).arg(y)));
            }
        }
    }

private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void eightBitSheetIndexZeroTransparent()
    {
        openFixture();
        QCOMPARE(viewing(), QStringLiteral("Sprite #1: normal 8bpp"));
        const QImage png = sheet("parts00.png");
        QCOMPARE(png.format(), QImage::Format_Indexed8);
        // Axis at (95, 160), offsets -8, -6; the notch at the top left is index 0.
        QCOMPARE(png.pixelIndex(34, 8), 0);
        compareSprite(png, QRect(34, 8, 16, 12), QPoint(87, 154), false);
        QVERIFY(surface().pixel(87, 154) == viewer()->background().pixel(87, 154));
        QVERIFY(surface().pixel(95, 160) != viewer()->background().pixel(95, 160));

        // The zi2 picture, one sheet pixel to one screen pixel, placed by its own offsets.
        trigger("mnuZoom_zi2");
        QCOMPARE(viewing(), QStringLiteral("Sprite #1: zi2 8bpp"));
        compareSprite(png, QRect(66, 8, 32, 24), QPoint(79, 148), false);

        // The choice stays; a sprite without that picture shows its normal one and says so.
        child<QScrollBar>("hscSprites")->setValue(3);
        QCOMPARE(viewing(), QStringLiteral("Sprite #3: normal 8bpp (no zi2)"));
        compareSprite(png, QRect(162, 8, 8, 8), QPoint(91, 155), false);
    }

    void thirtyTwoBitSheetBlendsByAlpha()
    {
        openFixture();
        trigger("mnuDepth_32bpp");
        QCOMPARE(viewing(), QStringLiteral("Sprite #1: normal 32bpp"));
        const QImage rgba = sheet("parts00.32.png");
        QVERIFY(rgba.hasAlphaChannel());
        // The left half fades out: alpha 0 at the left edge, soft values, then opaque.
        QCOMPARE(qAlpha(rgba.pixel(18, 8)), 0);
        QCOMPARE(qAlpha(rgba.pixel(22, 8)), 128);
        compareSprite(rgba, QRect(18, 8, 16, 12), QPoint(87, 154), true);

        // On request the mask shows over its picture.
        trigger("mnuShowMask");
        const QImage png = sheet("parts00.png");
        const QPoint opaque(87 + 12, 154 + 3);
        QCOMPARE(surface().pixel(opaque), png.pixel(114 + 12, 8 + 3));
        QVERIFY(near(surface().pixel(87 + 2, 154 + 3),
                     blend(rgba.pixel(18 + 2, 8 + 3), viewer()->background().pixel(89, 157))));
    }

    // The arrows edit the picture on view, one undo step each; only that number's characters
    // change.
    // A sheet that is a pipe or a folder is named where it is and said to be no regular file:
    // it used to be "The file does not exist." under a doubled path (sprites/sprites/...).
    void sheetThatIsNoFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("sheet");
        QTest::newRow("named pipe, PNG") << QStringLiteral("fifo") << QStringLiteral("odd.png");
        QTest::newRow("folder, PNG") << QStringLiteral("folder") << QStringLiteral("odd.png");
        QTest::newRow("named pipe, PCX") << QStringLiteral("fifo") << QStringLiteral("odd.pcx");
    }
    void sheetThatIsNoFile()
    {
        QFETCH(QString, kind);
        QFETCH(QString, sheet);
        QVERIFY(QDir(dir->path()).mkpath(QStringLiteral("sprites")));
        const QString odd = path(QStringLiteral("sprites/") + sheet);
        if (kind == QStringLiteral("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(odd).constData(), 0600), 0);
        else
            QVERIFY(QDir().mkpath(odd));
        const QByteArray line = sheet.endsWith(QStringLiteral(".png"))
                                    ? " sprites/odd.png 8bpp 0 0 8 8 0 0 normal\n"
                                    : " sprites/odd.pcx 0 0 01 8 8 0 0\n";
        QVERIFY(writeFile(path(QStringLiteral("sprites/odd.nfo")),
                          (sheet.endsWith(QStringLiteral(".png")) ? QByteArray("// (Info version 32)\n")
                                                                  : QByteArray()) +
                              "    0" + line));
        makeWindow().openPath(path(QStringLiteral("sprites/odd.nfo")));
        QVERIFY(window->document().isOpen());
        const QString message = viewer()->message() + prompts->texts().join(u' ');
        QVERIFY2(message.contains(odd), qPrintable(message));
        QVERIFY2(!message.contains(QStringLiteral("sprites/sprites")), qPrintable(message));
        QVERIFY2(!message.contains(QStringLiteral("does not exist")), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("not a regular file")), qPrintable(message));
    }

    void arrowsEditTheShownPicture()
    {
        openFixture();
        trigger("mnuZoom_zi2");
        const QByteArray before = window->document().line(8);
        QCOMPARE(before, QByteArray("    | sprites/parts00.png  8bpp   66    8   32   24  -16  -12 zi2"));
        QTest::mouseClick(child<QToolButton>("cmdRel_1"), Qt::LeftButton);
        QCOMPARE(window->document().line(8),
                 QByteArray("    | sprites/parts00.png  8bpp   66    8   32   24  -15  -12 zi2"));
        compareSprite(sheet("parts00.png"), QRect(66, 8, 32, 24), QPoint(80, 148), false);
        window->document().undoStack()->undo();
        QCOMPARE(window->document().line(8), before);
    }
};

PIXTREL_TEST_MAIN(tst_Sheets)
#include "tst_sheets.moc"
