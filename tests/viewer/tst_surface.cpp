/*
 * Drives the main window with small generated sheets and NFO lines and checks the sprite viewer's
 * surface pixel by pixel. Each test writes a sheet and an NFO through the fixture, opens it,
 * triggers menu actions by object name, and compares grabSurface() with colours worked out from
 * patternSheet, the viewer's background and the axis at (95, 160). Screen positions follow from
 * the axis plus each sprite's offsets times the magnification. Tests of settings close the window
 * so that it writes them, then build a fresh frmMain to read them back.
 */
#include "testmain.h"
#include "encoderfiles.h"
#include "windowfixture.h"

#include "shell/appsettings.h"
#include "shell/frmmain.h"
#include "viewer/spriteviewer.h"

#include <QAction>
#include <QDirIterator>
#include <QLabel>
#include <QScrollBar>
#include <QToolButton>
#include <QWheelEvent>

using namespace fixture;

using encoderfiles::copyTree;
using encoderfiles::runGrfcodec;

namespace {

// A sheet of pure blue with an 8 x 6 sprite at (4, 2) whose every pixel has its own colour;
// its top-left pixel is transparent.
QImage patternSheet()
{
    // Index 0 is pure blue and fills the sheet, so everything outside the sprite is transparent.
    // Sprite pixel (x, y) gets index 1 + x + 8y, from 2 up to 48, so no two sprite pixels share an
    // index and any misplaced block shows.
    QImage image(40, 20, QImage::Format_Indexed8);
    QList<QRgb> colours{qRgb(0, 0, 255)};
    for (int i = 1; i < 256; ++i)
        colours.append(qRgb((i * 37) % 256, (i * 91) % 256, (i * 13) % 200));
    image.setColorTable(colours);
    image.fill(0);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            image.setPixel(4 + x, 2 + y, (x == 0 && y == 0) ? 0 : uint(1 + x + 8 * y));
    return image;
}

// The surface's colour where a picture pixel lies over a background pixel at an opacity.
QRgb over(QRgb top, QRgb under, double opacity)
{
    // Each channel is top * opacity + under * (1 - opacity), rounded half up. At 0.5, a top of 200
    // over an under of 100 gives 150.
    const auto mix = [opacity](int a, int b) { return int(a * opacity + b * (1 - opacity) + 0.5); };
    return qRgb(mix(qRed(top), qRed(under)), mix(qGreen(top), qGreen(under)),
                mix(qBlue(top), qBlue(under)));
}

// Allows for rounding in the surface's own blending: colours match when red, green and blue each
// differ by at most 2. Alpha is not compared.
bool near(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) <= 2 && qAbs(qGreen(a) - qGreen(b)) <= 2 &&
           qAbs(qBlue(a) - qBlue(b)) <= 2;
}


} // namespace

// The viewer's surface through the real window: magnification, onion skin, tile grid, the
// status bar's account of the shown sprite, and a window that grows.
class tst_Surface : public QObject, private WindowFixture
{
    Q_OBJECT

private:
    SpriteViewer *viewer() { return child<SpriteViewer>("picTiledBack"); }
    QImage surface() { return viewer()->grabSurface(); }
    void trigger(const char *name) { child<QAction>(name)->trigger(); }
    // The sprite scroll bar's value selects the shown sprite by index, and pseudo sprites take
    // indices too.
    void showSprite(int sprite) { child<QScrollBar>("hscSprites")->setValue(sprite); }
    QString status(const char *name) { return child<QLabel>(name)->text(); }

    // A QVERIFY that fails inside this void helper only returns from the helper, so the caller's
    // checks then run on whatever was opened. Opening must show no prompt.
    void openLines(const QByteArray &lines, const QImage &sheet = patternSheet())
    {
        QVERIFY(writeSheet(path(QStringLiteral("a.pcx")), sheet));
        QVERIFY(writeFile(path(QStringLiteral("x.nfo")), lines));
        makeWindow().openPath(path(QStringLiteral("x.nfo")));
        QVERIFY(window->document().isOpen());
        QVERIFY(prompts->shown.isEmpty());
    }

    // Copies the encoder's v32 fixture tree into the test folder and opens sprites/parts.nfo. It
    // is used where tests need 32bpp pictures or zi2 zoom levels.
    void openV32()
    {
        QVERIFY(copyTree(QStringLiteral(PIXTREL_SOURCE_DIR "/tests/document/fixtures/encoder/v32"),
                         dir->path()));
        makeWindow().openPath(path(QStringLiteral("sprites/parts.nfo")));
        QVERIFY(window->document().isOpen());
    }

private slots:
    // Runs before and after each test function, so every test gets its own fixture state.
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // Every sheet pixel covers its own block, the axis runs along a block's edge and the frame
    // lies one screen pixel outside the magnified picture.
    void magnifiedBlocks_data()
    {
        QTest::addColumn<int>("factor");
        QTest::newRow("2x") << 2;
        QTest::newRow("3x") << 3;
        QTest::newRow("8x") << 8;
    }
    void magnifiedBlocks()
    {
        QFETCH(int, factor);
        // XPOS 4, YPOS 2, YSIZE 6, XSIZE 8 and offsets -3, -2 cut exactly the pattern sprite, so
        // its top-left block lands three blocks left of and two blocks above the axis.
        openLines(realLine(0, "a.pcx", "4 2 01 6 8 -3 -2"));
        trigger("mnuShowAxis");
        trigger(qPrintable(QStringLiteral("mnuMagnify_%1").arg(factor)));
        QCOMPARE(viewer()->magnification(), factor);
        const QImage shot = surface();
        const QImage &back = viewer()->background();
        const QImage sheet = patternSheet();
        // At factor 2 the corner is (89, 156), so screen pixel (89 + x, 156 + y) shows sheet pixel
        // (4 + x/2, 2 + y/2).
        const QPoint corner(95 - 3 * factor, 160 - 2 * factor);
        for (int y = 0; y < 6 * factor; ++y) {
            for (int x = 0; x < 8 * factor; ++x) {
                const QPoint p = corner + QPoint(x, y);
                const int index = sheet.pixelIndex(4 + x / factor, 2 + y / factor);
                // Index 0 is drawn as transparent, so its expected colour is the background at the
                // same surface point.
                const QRgb expected = index ? sheet.color(index) : back.pixel(p);
                QVERIFY2(shot.pixel(p) == expected || (index == 0 && (p.x() == 95 || p.y() == 160)),
                         qPrintable(QStringLiteral("at %1,%2").arg(x).arg(y)));
            }
        }
        // The axis is the first column and row of the origin pixel's block.
        QCOMPARE(shot.pixel(95, 160 + factor), sheet.color(sheet.pixelIndex(4 + 3, 2 + 3)));
        // One pixel left of the axis already belongs to sprite column 2's block, so the axis falls
        // on the edge between two blocks rather than inside one.
        QCOMPARE(shot.pixel(94, 160 + factor), sheet.color(sheet.pixelIndex(4 + 2, 2 + 3)));
        // Far above the sprite, the vertical axis shows in white.
        QCOMPARE(shot.pixel(95, 5), qRgb(255, 255, 255));
        const QRgb frame = viewer()->palette().color(QPalette::Active, QPalette::WindowText).rgb();
        // The frame's edges lie one pixel before the corner and one pixel past the 8f by 6f
        // picture.
        QCOMPARE(viewer()->frameLines(),
                 QRect(QPoint(corner.x() - 1, corner.y() - 1),
                       QPoint(corner.x() + 8 * factor, corner.y() + 6 * factor)));
        // Row 3 and column 3 are far from the picture, so these checks show that the frame lines
        // run across the whole surface.
        QCOMPARE(shot.pixel(corner.x() - 1, 3), frame);
        QCOMPARE(shot.pixel(corner.x() + 8 * factor, 3), frame);
        QCOMPARE(shot.pixel(3, corner.y() - 1), frame);
        QCOMPARE(shot.pixel(3, corner.y() + 6 * factor), frame);
    }

    // At a device pixel ratio of 2 each block is still one colour with sharp edges.
    void crispAtDoubleRatio()
    {
        openLines(realLine(0, "a.pcx", "4 2 01 6 8 -3 -2"));
        trigger("mnuMagnify_2");
        // At ratio 2.0 the image is in device pixels, so with 2x magnification each sheet pixel
        // covers 4 x 4 pixels and the axis position doubles too.
        const QImage shot = viewer()->grabSurface(2.0);
        const QImage sheet = patternSheet();
        // (95 - 6, 160 - 4) * 2 = (178, 312), the sprite's top-left in device pixels.
        const QPoint corner = (QPoint(95, 160) - QPoint(6, 4)) * 2;
        for (int y = 0; y < 6 * 4; ++y) {
            // Starting at x = 4 leaves out sprite column 0, which holds the transparent corner.
            for (int x = 1 * 4; x < 8 * 4; ++x) {
                const QRgb expected = sheet.color(sheet.pixelIndex(4 + x / 4, 2 + y / 4));
                QVERIFY2(shot.pixel(corner + QPoint(x, y)) == expected,
                         qPrintable(QStringLiteral("at %1,%2").arg(x).arg(y)));
            }
        }
    }

    // Shortcuts, Ctrl+wheel and the saved setting all act on one magnification, and the checked
    // menu item follows it.
    void magnifyByKeysWheelAndSettings()
    {
        openLines(realLine(0, "a.pcx", "4 2 01 6 8 -3 -2"));
        // Key clicks only reach the shortcuts once the window is active.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        // Ctrl+Plus and Ctrl+= both step up, Ctrl+Minus steps down, and Ctrl+0 goes back to 1.
        QTest::keyClick(window.get(), Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(viewer()->magnification(), 2);
        QTest::keyClick(window.get(), Qt::Key_Equal, Qt::ControlModifier);
        QCOMPARE(viewer()->magnification(), 3);
        QTest::keyClick(window.get(), Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(viewer()->magnification(), 2);
        QTest::keyClick(window.get(), Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(viewer()->magnification(), 1);

        // Sends a vertical wheel event at (50, 50) straight to the viewer. A delta of 120 is one
        // notch, and positive means upward.
        const auto wheel = [this](int delta, Qt::KeyboardModifiers modifiers) {
            const QPointF at(50, 50);
            QWheelEvent event(at, viewer()->mapToGlobal(at), QPoint(), QPoint(0, delta),
                              Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewer(), &event);
        };
        // Ten notches up from 1 go past the top, which must hold at 8.
        for (int i = 0; i < 10; ++i)
            wheel(120, Qt::ControlModifier);
        QCOMPARE(viewer()->magnification(), 8); // the largest stays
        QVERIFY(child<QAction>("mnuMagnify_8")->isChecked());
        wheel(-120, Qt::ControlModifier);
        // One notch down from 8 must land on 6, the next level below it.
        QCOMPARE(viewer()->magnification(), 6);
        wheel(-120, Qt::NoModifier); // a plain wheel does not magnify
        QCOMPARE(viewer()->magnification(), 6);

        // Closing the window writes the magnification to the settings. A new frmMain must then
        // read it back and check the matching menu item.
        QVERIFY(window->close());
        QCOMPARE(appsettings::read(QStringLiteral("PIXTREL"), QStringLiteral("Magnify")),
                 QStringLiteral("6"));
        window = std::make_unique<frmMain>();
        QCOMPARE(child<SpriteViewer>("picTiledBack")->magnification(), 6);
        QVERIFY(child<QAction>("mnuMagnify_6")->isChecked());
        window.reset();
    }

    void onionSkin()
    {
        // Sprite 0 is the sprite, sprite 2 a single pixel far from it; a pseudo sprite between.
        openLines(realLine(0, "a.pcx", "4 2 01 6 8 -3 -2") + "    1 * 1 00\r\n" +
                  realLine(2, "a.pcx", "5 2 01 1 1 30 30"));
        // Sprite 0 becomes the reference because it is the previous real sprite; the pseudo sprite
        // 1 is passed over.
        showSprite(2);
        QCOMPARE(window->referenceSprite(), 0);
        // This surface without onion skin gives the colours that the reference is blended over.
        const QImage plain = surface();
        trigger("mnuOnionSkin");
        const QImage onion = surface();
        const QImage sheet = patternSheet();
        // The reference's pixel (5, 3) of the sheet lies at the axis plus (-3 + 1, -2 + 1).
        const QPoint p(95 - 2, 160 - 1);
        // Half strength by default, so that it reads on grass.
        QCOMPARE(viewer()->onionOpacity(), 0.5);
        QVERIFY(near(onion.pixel(p), over(sheet.pixel(5, 3), plain.pixel(p), 0.5)));
        // Its transparent corner leaves the surface alone, and the shown sprite is on top.
        QCOMPARE(onion.pixel(95 - 3, 160 - 2), plain.pixel(95 - 3, 160 - 2));
        // Sprite 2's single pixel is sheet (5, 2) at offsets 30, 30, so (125, 190) must hold its
        // unmixed colour.
        QCOMPARE(onion.pixel(95 + 30, 160 + 30), sheet.pixel(5, 2));

        // Pinned, sprite 2 is the reference of sprite 0 too, magnified with it.
        trigger("mnuPinReference");
        QVERIFY(child<QAction>("mnuPinReference")->isChecked());
        showSprite(0);
        // Once pinned, the reference stays sprite 2 even when the shown sprite comes before it.
        QCOMPARE(window->referenceSprite(), 2);
        trigger("mnuMagnify_2");
        const QImage pinned = surface();
        const QImage &back = viewer()->background();
        // At 2x the offsets become 60, so sprite 2's block covers (155..156, 220..221). Its last
        // pixel is checked over the background at the same point.
        QVERIFY(near(pinned.pixel(95 + 61, 160 + 61),
                     over(sheet.pixel(5, 2), back.pixel(156, 221), 0.5)));
        trigger("mnuPinReference");
        QVERIFY(!child<QAction>("mnuPinReference")->isChecked());
        // Unpinned on sprite 0, no earlier real sprite exists, so there is no reference at all.
        QCOMPARE(window->referenceSprite(), -1);
    }

    // The reference is drawn with the picture of the shown one's zoom level and depth, and not
    // at all when it has none.
    void onionSkinMatchesThePicture()
    {
        openV32();
        // Pinning while sprite 4 shows and then showing sprite 1 makes sprite 4 the reference of
        // sprite 1.
        showSprite(4);
        trigger("mnuPinReference");
        showSprite(1);
        const QImage without = surface();
        trigger("mnuOnionSkin");
        // At the default depth, the reference visibly changes the surface.
        QVERIFY(surface() != without);
        trigger("mnuDepth_32bpp");
        const QImage shown = surface();
        // Turning onion skin off at 32bpp must leave the surface as it was, which shows that the
        // reference drew nothing at that depth.
        trigger("mnuOnionSkin");
        QCOMPARE(surface(), shown); // sprite 4 has no 32bpp picture
    }

    // Tiles from the north corner at the origin, edges two pixels across for one down.
    void tileGrid_data()
    {
        QTest::addColumn<int>("factor");
        QTest::addColumn<QList<QPoint>>("edges");
        QTest::addColumn<QList<QPoint>>("inside");
        // At 1x a tile runs from its north corner at the origin to side corners at (±32, 16) and a
        // south corner at (0, 32). The pixel on each side of a corner counts as edge, while (2, 0)
        // and (0, 16) lie inside.
        QTest::newRow("1x") << 1 << QList<QPoint>{{-1, 0},   {0, 0},   {1, 0},    {2, 1},
                                                  {3, 1},    {-2, 1},  {-3, 1},   {31, 16},
                                                  {32, 16},  {33, 16}, {-33, 16}, {-32, 16},
                                                  {-31, 16}, {-1, 32}, {0, 32},   {1, 32}}
                            << QList<QPoint>{{2, 0}, {-2, 0}, {4, 1}, {0, 16}, {30, 16}, {2, 32}};
        // At 2x everything doubles: the east corner moves to (64, 32), and (31, 16) and (34, 16)
        // fall just off the line through (32, 16).
        QTest::newRow("2x") << 2
                            << QList<QPoint>{{-1, 0},   {0, 0},    {1, 0},   {32, 16}, {33, 16},
                                             {-32, 16}, {-33, 16}, {63, 32}, {64, 32}, {65, 32}}
                            << QList<QPoint>{{31, 16}, {34, 16}, {0, 32}, {62, 32}, {-30, 16}};
    }
    void tileGrid()
    {
        QFETCH(int, factor);
        QFETCH(QList<QPoint>, edges);
        QFETCH(QList<QPoint>, inside);
        // The sprite lies far from the points looked at.
        openLines(realLine(0, "a.pcx", "4 2 01 6 8 -90 -150"));
        // A white background makes each edge pixel's colour predictable.
        viewer()->clearBackground(Qt::white);
        trigger(qPrintable(QStringLiteral("mnuMagnify_%1").arg(factor)));
        trigger("mnuTileGrid");
        const QImage shot = surface();
        // GridColour carries its own alpha. Made opaque and blended over white at that alpha, it
        // gives the colour every edge pixel must show.
        const QRgb edge = over(SpriteViewer::GridColour | 0xFF000000, qRgb(255, 255, 255),
                               qAlpha(SpriteViewer::GridColour) / 255.0);
        for (const QPoint &p : edges)
            QVERIFY2(near(shot.pixel(QPoint(95, 160) + p), edge),
                     qPrintable(QStringLiteral("edge %1,%2").arg(p.x()).arg(p.y())));
        for (const QPoint &p : inside)
            QVERIFY2(shot.pixel(QPoint(95, 160) + p) == qRgb(255, 255, 255),
                     qPrintable(QStringLiteral("inside %1,%2").arg(p.x()).arg(p.y())));
        // Toggling the grid off must bring plain white back at the origin.
        trigger("mnuTileGrid");
        QCOMPARE(surface().pixel(95, 160), qRgb(255, 255, 255));
    }

    // A zi2 picture's tiles are twice the size: the east corner lies at (+64, +32).
    void tileGridFollowsZoomLevel()
    {
        openV32();
        showSprite(4);
        viewer()->clearBackground(Qt::white);
        trigger("mnuTileGrid");
        // For sprite 4, the east corner of a 1x tile at (+32, +16) shows the same grid colour as
        // the origin.
        QCOMPARE(surface().pixel(95 + 32, 160 + 16), surface().pixel(95, 160));
        showSprite(1);
        trigger("mnuZoom_zi2");
        viewer()->clearBackground(Qt::white);
        const QImage shot = surface();
        // (+80, +40) lies on the doubled grid line beyond the zi2 east corner. It must be
        // grid-coloured and match the corner, while two pixels right of the corner is inside the
        // tile.
        QVERIFY(shot.pixel(95 + 80, 160 + 40) != qRgb(255, 255, 255));
        QCOMPARE(shot.pixel(95 + 64, 160 + 32), shot.pixel(95 + 80, 160 + 40));
        QCOMPARE(shot.pixel(95 + 64 + 2, 160 + 32), qRgb(255, 255, 255));
    }

    void statusBar()
    {
        // Sprite 0 has offsets -31 and -9, and the pseudo sprite after it is sprite 1, which has
        // no offsets to report.
        openLines(realLine(0, "a.pcx", "4 2 01 6 8 -31 -9") + "    1 * 1 00\r\n");
        // The label joins the one-based line number with the line's own text.
        QCOMPARE(status("lblStatusLine"), QStringLiteral("Line 1:     0 a.pcx 4 2 01 6 8 -31 -9"));
        QCOMPARE(status("lblStatusSheet"),
                 QStringLiteral("Sheet: ") + path(QStringLiteral("a.pcx")));
        QCOMPARE(status("lblStatusValues"),
                 QStringLiteral("XPOS 4 (+0)  YPOS 2 (+0)  XSIZE 8 (+0)  YSIZE 6 (+0)"));
        QCOMPARE(status("lblStatusOffsets"), QStringLiteral("XREL -31 (+0)  YREL -9 (+0)"));
        // Each click on cmdRel_1 raises XREL by one and cmdSize_3 lowers XSIZE by one, so -31
        // becomes -28 (+3) and 8 becomes 7 (-1). The bracketed changes count from the values as
        // loaded.
        for (int i = 0; i < 3; ++i)
            child<QToolButton>("cmdRel_1")->click();
        child<QToolButton>("cmdSize_3")->click();
        QCOMPARE(status("lblStatusLine"), QStringLiteral("Line 1:     0 a.pcx 4 2 01 6 7 -28 -9"));
        QCOMPARE(status("lblStatusOffsets"), QStringLiteral("XREL -28 (+3)  YREL -9 (+0)"));
        QCOMPARE(status("lblStatusValues"),
                 QStringLiteral("XPOS 4 (+0)  YPOS 2 (+0)  XSIZE 7 (-1)  YSIZE 6 (+0)"));
        // Saved, the changes count from there.
        QString why;
        QVERIFY(window->document().save(&why));
        showSprite(1);
        QCOMPARE(status("lblStatusLine"), QStringLiteral("Line 2:     1 * 1 00"));
        // A pseudo sprite has no offsets, so that label is emptied.
        QCOMPARE(status("lblStatusOffsets"), QString());
        showSprite(0);
        // Back on sprite 0, XREL is still -28, but since the save its change reads +0.
        QCOMPARE(status("lblStatusOffsets"), QStringLiteral("XREL -28 (+0)  YREL -9 (+0)"));

        // The pixel under the mouse, in sheet coordinates; its corner is transparent.
        trigger("mnuMagnify_2");
        // Moves the mouse to a surface point, shifted by contentsRect's top-left into widget
        // coordinates, and returns what the pixel label then says.
        const auto hover = [this](QPoint surfacePos) {
            const QPointF at = surfacePos + viewer()->contentsRect().topLeft();
            QMouseEvent move(QEvent::MouseMove, at, viewer()->mapToGlobal(at), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(viewer(), &move);
            return status("lblStatusPixel");
        };
        // With the offsets now -28 and -9, the sprite's corner at 2x is (95 - 56, 160 - 18) = (39,
        // 142).
        const QPoint corner(95 - 28 * 2, 160 - 9 * 2);
        // (1, 1) still lies in the block of sheet pixel (4, 2), the transparent corner.
        QCOMPARE(hover(corner + QPoint(1, 1)), QStringLiteral("Sheet 4, 2: transparent"));
        // (5, 3) from the corner is sprite column 2, row 1: sheet (6, 3), with index 1 + 2 + 8 =
        // 11.
        const QRgb colour = patternSheet().color(1 + 2 + 8);
        QCOMPARE(hover(corner + QPoint(5, 3)),
                 QStringLiteral("Sheet 6, 3: palette index 11 (%1, %2, %3)")
                     .arg(qRed(colour))
                     .arg(qGreen(colour))
                     .arg(qBlue(colour)));
        // Three pixels left of the corner is x 36, which is -59 from the axis. Halved and rounded
        // down that gives -30, and -18 halved gives -9.
        QCOMPARE(hover(corner + QPoint(-3, 0)),
                 QStringLiteral("Outside the sprite: -30, -9 from the origin"));
        // Leaving the widget empties the pixel label.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(viewer(), &leave);
        QCOMPARE(status("lblStatusPixel"), QString());
    }

    // On a 32bpp sheet the pixel under the mouse is told by its colour and alpha.
    void pickOnAlphaSheet()
    {
        openV32();
        showSprite(1);
        trigger("mnuDepth_32bpp");
        trigger("mnuMagnify_3");
        // The 32bpp picture lies at (18, 8) of its sheet with offsets -8, -6.
        const QPointF at =
            QPoint(95 - 8 * 3 + 7, 160 - 6 * 3 + 4) + viewer()->contentsRect().topLeft();
        QMouseEvent move(QEvent::MouseMove, at, viewer()->mapToGlobal(at), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewer(), &move);
        // The expected colour and alpha are read straight from the PNG sheet at that pixel.
        const QRgb pixel =
            QImage(path(QStringLiteral("sprites/parts00.32.png"))).pixel(18 + 2, 8 + 1);
        QCOMPARE(status("lblStatusPixel"),
                 QStringLiteral("Sheet 20, 9: colour %1, %2, %3, alpha %4")
                     .arg(qRed(pixel))
                     .arg(qGreen(pixel))
                     .arg(qBlue(pixel))
                     .arg(qAlpha(pixel)));
    }

    void windowGrowsTheSurface()
    {
        openLines(realLine(0, "a.pcx", "4 2 01 6 8 -3 -2"));
        const QSize before = window->size();
        const QRect bar = child<QScrollBar>("hscSprites")->geometry();
        // 197 x 253 is the surface at the window's starting size.
        QCOMPARE(viewer()->surfaceSize(), QSize(197, 253));
        window->resize(1200, 900);
        QTRY_COMPARE(window->size(), QSize(1200, 900));
        // Every pixel the window gains goes to the surface, in both directions.
        const QSize grown = QSize(1200, 900) - before;
        QCOMPARE(viewer()->surfaceSize(), QSize(197, 253) + grown);
        // The sprite scroll bar moves right by the extra width and grows longer by the extra
        // height.
        QCOMPARE(child<QScrollBar>("hscSprites")->geometry(),
                 bar.translated(grown.width(), 0).adjusted(0, 0, 0, grown.height()));
        // The axis keeps its place from the centre; the background covers the whole surface.
        QCOMPARE(window->AxisPosX(), 95 + grown.width() / 2);
        QCOMPARE(window->AxisPosY(), 160 + grown.height() / 2);
        const QImage shot = surface();
        QCOMPARE(shot.size(), viewer()->surfaceSize());
        // The background repeats every 64 x 32 pixels, so the surface's last pixel must match the
        // background at its position taken modulo that size. For example, x 196 maps to 196 - 64 *
        // 3 = 4.
        QCOMPARE(shot.pixel(shot.width() - 1, shot.height() - 1),
                 viewer()->background().pixel(shot.width() - 1 - 64 * ((shot.width() - 1) / 64),
                                              shot.height() - 1 - 32 * ((shot.height() - 1) / 32)));
        trigger("mnuCentreAxis");
        // Centring puts the axis at half the surface's current width and height.
        QCOMPARE(window->AxisPosX(), viewer()->surfaceSize().width() / 2);
        QCOMPARE(window->AxisPosY(), viewer()->surfaceSize().height() / 2);

        // Shrinking back must restore the first surface size and the scroll bar's exact geometry.
        window->resize(before);
        QTRY_COMPARE(window->size(), before);
        QCOMPARE(viewer()->surfaceSize(), QSize(197, 253));
        QCOMPARE(child<QScrollBar>("hscSprites")->geometry(), bar);
    }
};

PIXTREL_TEST_MAIN(tst_Surface)
#include "tst_surface.moc"
