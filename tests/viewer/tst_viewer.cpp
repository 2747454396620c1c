/*
 * Opens small NFO files in the real window and checks what the sprite viewer and its panels show.
 * The tests cover sprites drawn at the axis plus their offsets, the pseudo sprite panel, the axis
 * and frame options, conversion of sheets into BMP previews in the window's temporary folder, and
 * the messages given when a sheet or preview cannot be used. With the standard line "66 8 01 18 64
 * -31 -9" and the axis at (95, 160), the fixture's sheets put red at (64, 151). Where a test needs
 * a preview's name before the window opens the file, it loads the same NFO into a separate
 * NfoDocument given the window's temporary folder.
 */
#include "testmain.h"
#include "windowfixture.h"

#include "document/nfodocument.h"
#include "imaging/pcxwriter.h"
#include "shell/appsettings.h"
#include "shell/frmmain.h"
#include "viewer/spriteviewer.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>

#include <memory>

#include <sys/stat.h>

using namespace fixture;

namespace {

// One step away from pure blue, so it must be drawn as a colour while pure blue stays transparent.
const QRgb nearBlue = qRgb(0, 0, 254);

QImage sheetImage(QRgb block = red)
{
    // The block holds a pure-blue pixel at (70, 10) and a (0, 0, 254) one at (71, 10).
    QImage image = blockSheet(block);
    // With the standard line, sheet pixels (70, 10) and (71, 10) land at (68, 153) and (69, 153)
    // on the surface.
    image.setPixel(70, 10, 0);
    image.setPixel(71, 10, 2);
    return image;
}

} // namespace

class tst_Viewer : public QObject, private WindowFixture
{
    Q_OBJECT

private:
    QString label(const char *name) { return child<QLabel>(name)->text(); }
    SpriteViewer *viewer() { return child<SpriteViewer>("picTiledBack"); }
    QImage surface() { return viewer()->grabSurface(); }

    void open(const QString &nfo) { makeWindow().openPath(nfo); }

    void showSprite(int sprite) { child<QScrollBar>("hscSprites")->setValue(sprite); }

    // Lists the files in the window's temporary folder, where the sheet previews are written.
    QStringList previewsOnDisk()
    {
        QStringList names = QDir(window->TempFolder()).entryList(QDir::Files);
        return names;
    }

private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // The encoder keeps the NFO in sprites/ and names sheets from the folder above; hand-made
    // projects name them from a root further up, with either separator.
    void spriteDrawnAtItsOffsets_data()
    {
        QTest::addColumn<QString>("nfo");
        QTest::addColumn<QByteArray>("listed");
        QTest::addColumn<QString>("sheet");
        QTest::newRow("encoder layout") << QStringLiteral("grf/sprites/trams.nfo")
                                        << QByteArray("sprites/trams.pcx")
                                        << QStringLiteral("grf/sprites/trams.pcx");
        QTest::newRow("project root two up") << QStringLiteral("proj/src/nfo/trams.nfo")
                                             << QByteArray("gfx\\trams.pcx")
                                             << QStringLiteral("proj/gfx/trams.pcx");
    }
    void spriteDrawnAtItsOffsets()
    {
        QFETCH(QString, nfo);
        QFETCH(QByteArray, listed);
        QFETCH(QString, sheet);
        // The sheet is written where the listed name should resolve, and the NFO names it only as
        // listed, so any drawing at all proves the lookup.
        QVERIFY(writeSheet(path(sheet), sheetImage()));
        // XPOS 66, YPOS 8, YSIZE 18, XSIZE 64 and offsets -31, -9 put the top-left at (64, 151)
        // and the bottom-right at (127, 168).
        QVERIFY(writeFile(path(nfo), realLine(0, listed, "66 8 01 18 64 -31 -9")));
        open(path(nfo));
        QVERIFY(prompts->shown.isEmpty());
        QVERIFY(window->isSpriteDrawn());
        QCOMPARE(label("lblSpriteNumber"), QStringLiteral("Viewing sprite #0"));

        const QImage shot = surface();
        const QImage back = viewer()->background();
        QCOMPARE(shot.pixel(64, 151), red);           // top-left pixel at the axis + offsets
        QCOMPARE(shot.pixel(64 + 63, 151 + 17), red); // bottom-right
        // Sheet (71, 10) is sprite column 5, row 2.
        QCOMPARE(shot.pixel(64 + 5, 151 + 2), nearBlue);
        QCOMPARE(shot.pixel(64 + 4, 151 + 2), back.pixel(64 + 4, 151 + 2)); // pure blue shows through

        // Frame lines one pixel outside the sprite, across the whole surface.
        const QRgb frame = viewer()->palette().color(QPalette::Active, QPalette::WindowText).rgb();
        // The frame lines run at y 150 and 169 and at x 63 and 128, and each is checked far along
        // its length. (5, 151) is one row inside them, so it shows the background.
        QCOMPARE(shot.pixel(5, 150), frame);
        QCOMPARE(shot.pixel(190, 169), frame);
        QCOMPARE(shot.pixel(63, 5), frame);
        QCOMPARE(shot.pixel(128, 240), frame);
        QCOMPARE(shot.pixel(5, 151), back.pixel(5, 151));

        // The first sprite lies over the temperate terrain tile.
        const QImage tile = QImage(QStringLiteral(":/terrain_temperate.jpg")).convertToFormat(QImage::Format_RGB32);
        // (67, 35) lies one (64, 32) step from (3, 3) and must show the same tile pixel.
        QCOMPARE(back.pixel(3, 3), tile.pixel(3, 3));
        QCOMPARE(back.pixel(64 + 3, 32 + 3), tile.pixel(3, 3));
    }

    void pseudoSpritePanel()
    {
        QVERIFY(writeSheet(path(QStringLiteral("a.pcx"))));
        // Sprite 0 is a four-byte pseudo sprite, and sprite 1 is the standard real sprite.
        QVERIFY(writeFile(path(QStringLiteral("x.nfo")),
                          "    0 * 4\t 00 00 00 00\r\n" + realLine(1, "a.pcx", "66 8 01 18 64 -31 -9")));
        open(path(QStringLiteral("x.nfo")));
        QVERIFY(child<QLabel>("picPseudo")->isVisible());
        QCOMPARE(label("lblSprite"), QStringLiteral("P:0"));
        QVERIFY(!child<QLabel>("lblSprite")->isEnabled());
        QCOMPARE(label("lblSpriteNumber"), QStringLiteral("0 is a pseudo sprite."));
        QCOMPARE(child<QLabel>("lblSpriteNumber")->palette().color(QPalette::WindowText), QColor(Qt::red));
        // All twelve buttons, _0 to _3 of the position, size and offset groups, must be off while
        // a pseudo sprite shows.
        for (const char *group : {"cmdPos", "cmdSize", "cmdRel"})
            for (int i = 0; i < 4; ++i)
                QVERIFY(!window->findChild<QToolButton *>(QStringLiteral("%1_%2").arg(QLatin1String(group)).arg(i))->isEnabled());
        // No sheet was needed for a pseudo sprite.
        QVERIFY(previewsOnDisk().isEmpty());

        // Showing the real sprite hides the panel, enables the buttons, turns the text black again
        // and draws the sheet.
        showSprite(1);
        QVERIFY(!child<QLabel>("picPseudo")->isVisible());
        QVERIFY(child<QToolButton>("cmdRel_3")->isEnabled());
        QCOMPARE(child<QLabel>("lblSpriteNumber")->palette().color(QPalette::WindowText), QColor(Qt::black));
        QCOMPARE(surface().pixel(64, 151), red);
    }

    void sheetOnlyReadWhenItChanges()
    {
        QVERIFY(writeSheet(path(QStringLiteral("a.pcx"))));
        // All three sprites are cut from one sheet, so only one preview is ever converted.
        QVERIFY(writeFile(path(QStringLiteral("x.nfo")),
                          realLine(0, "a.pcx", "66 8 01 18 64 -31 -9") +
                              realLine(1, "a.pcx", "66 8 01 18 64 -31 0") +
                              realLine(2, "a.pcx", "0 0 01 1 1 0 0")));
        open(path(QStringLiteral("x.nfo")));
        QCOMPARE(previewsOnDisk().size(), 1);
        // With the preview gone, sprites of the same sheet still come from memory.
        QVERIFY(QFile::remove(window->document().bmpFiles()[0]));
        showSprite(1);
        QVERIFY(prompts->shown.isEmpty());
        // Sprite 1 has YREL 0, so its top-left is at (64, 160).
        QCOMPARE(surface().pixel(64, 160), red);
        // The removed preview is not written again, because the sheet itself has not changed.
        QVERIFY(previewsOnDisk().isEmpty());
    }

    void awkwardRectangles()
    {
        QVERIFY(writeSheet(path(QStringLiteral("a.pcx"))));
        // Sprite 3 holds XREL and YREL at the ends of the 32-bit range, and sprite 4 an XPOS far
        // past it with a negative YPOS. The window must get through them and still update its
        // labels.
        QVERIFY(writeFile(path(QStringLiteral("x.nfo")),
                          realLine(0, "a.pcx", "66 8 01 18 64 -31 -9") +
                              realLine(1, "a.pcx", "66 8 01 18 0 -20 -9") +        // XSIZE 0
                              realLine(2, "a.pcx", "180 30 01 40 60 0 0") +        // beyond the sheet
                              realLine(3, "a.pcx", "0 0 01 99999 99999 -2147483648 2147483647") +
                              realLine(4, "a.pcx", "99999999999 -5 01 10 10 0 0")));
        open(path(QStringLiteral("x.nfo")));
        const QImage first = surface();

        // XSIZE 0: the labels change and nothing is drawn (the last picture used to stay).
        showSprite(1);
        QCOMPARE(label("lblSpriteNumber"), QStringLiteral("Viewing sprite #1"));
        const QImage moved = surface();
        // 64 is where sprite 0 drew. 75 and 138 are where a 64-pixel row at XREL -20 would begin
        // and end.
        for (int x : {64, 64 + 11, 64 + 11 + 63})
            QCOMPARE(moved.pixel(x, 151), viewer()->background().pixel(x, 151));

        // Only the part inside the sheet is cut (sheet x 180..199, y 30..39, at the axis); the
        // rest is marked in hatched red, never left to look transparent.
        showSprite(2);
        const QImage beyond = surface();
        // Screen (120, 175) is sheet (205, 45), past the sheet's edge. The hatching uses two reds,
        // so either one may be there.
        const QRgb outside = beyond.pixel(95 + 25, 160 + 15);
        QVERIFY(outside == qRgb(150, 0, 0) || outside == qRgb(255, 80, 80));
        // Screen (114, 169) is sheet (199, 39), the last pixel inside, and it must show the
        // background rather than the hatch.
        QCOMPARE(beyond.pixel(95 + 19, 160 + 9), viewer()->background().pixel(95 + 19, 160 + 9));

        // Values at the edges of the 32-bit range end nothing.
        showSprite(3);
        showSprite(4);
        QCOMPARE(label("lblSpriteNumber"), QStringLiteral("Viewing sprite #4"));
        Q_UNUSED(first)
    }

    void axisAndFrame()
    {
        QVERIFY(writeSheet(path(QStringLiteral("a.pcx"))));
        QVERIFY(writeFile(path(QStringLiteral("x.nfo")), realLine(0, "a.pcx", "66 8 01 18 64 -31 -9")));
        open(path(QStringLiteral("x.nfo")));
        const auto trigger = [this](const char *name) {
            child<QAction>(name)->trigger();
        };
        QImage shot = surface();
        // The surface is grabbed before any option is touched, so this checks the state a fresh
        // window starts in.
        QCOMPARE(shot.pixel(95, 5), viewer()->background().pixel(95, 5)); // axis hidden at first start

        trigger("mnuShowAxis");
        shot = surface();
        // Once shown, the axis is a white line through x 95 and through y 160.
        QCOMPARE(shot.pixel(95, 5), qRgb(255, 255, 255));
        QCOMPARE(shot.pixel(5, 160), qRgb(255, 255, 255));
        // (95, 155) is on the axis and inside the sprite, and it must show the sprite.
        QCOMPARE(shot.pixel(95, 155), red); // the sprite lies over the axis

        trigger("mnuAxisBlack");
        QCOMPARE(surface().pixel(95, 5), qRgb(0, 0, 0));
        trigger("mnuShowAxis");
        trigger("mnuShowAxis"); // hidden and shown again: the chosen colour stays
        QCOMPARE(surface().pixel(95, 5), qRgb(0, 0, 0));

        // The system highlight follows the desktop's palette.
        trigger("mnuAxisSystem");
        // In system colour, the axis takes the active highlight of the viewer's palette, and a
        // change to that palette shows on the next grab.
        QPalette palette = viewer()->palette();
        palette.setColor(QPalette::Active, QPalette::Highlight, QColor(10, 200, 30));
        viewer()->setPalette(palette);
        QCOMPARE(surface().pixel(95, 5), qRgb(10, 200, 30));

        // (5, 150) lies on the frame's top line, so this checks the frame colour.
        trigger("mnuSAxisWhite");
        QCOMPARE(surface().pixel(5, 150), qRgb(255, 255, 255));
        trigger("mnuShowFrame");
        // With the frame off, that point shows the background.
        QCOMPARE(surface().pixel(5, 150), viewer()->background().pixel(5, 150));

        // Moving the axis moves the sprite; the document does not change.
        window->MoveAxisX(-3);
        QCOMPARE(window->AxisPosY(), 157);
        QCOMPARE(surface().pixel(64, 148), red);
        QVERIFY(!window->document().isModified());
        window->MoveAxisY(2);
        QCOMPARE(surface().pixel(66, 148), red);
        trigger("mnuResetAxis");
        QCOMPARE(window->AxisPosX(), 95);
        QCOMPARE(window->AxisPosY(), 160);

        // The axis position and options outlive the program.
        window->MoveAxisX(-10);
        QVERIFY(window->close());
        QCOMPARE(appsettings::read(QStringLiteral("PIXTREL"), QStringLiteral("AxisX")), QStringLiteral("150"));
        QCOMPARE(appsettings::read(QStringLiteral("PIXTREL"), QStringLiteral("AxisY")), QStringLiteral("95"));
        QCOMPARE(appsettings::read(QStringLiteral("PIXTREL"), QStringLiteral("ShowAxis")), QStringLiteral("1"));
        QCOMPARE(appsettings::read(QStringLiteral("PIXTREL"), QStringLiteral("ShowFrame")), QStringLiteral("0"));
        window = std::make_unique<frmMain>();
        QCOMPARE(window->AxisPosY(), 150);
        window.reset();
    }

    void adjustAxisMode()
    {
        QVERIFY(writeSheet(path(QStringLiteral("a.pcx"))));
        QVERIFY(writeFile(path(QStringLiteral("x.nfo")),
                          realLine(0, "a.pcx", "66 8 01 18 64 -31 -9") + "    1 * 1 00\r\n"));
        open(path(QStringLiteral("x.nfo")));
        // In adjust-axis mode only the position buttons work; the size and offset buttons are off.
        child<QAction>("mnuAdjustAxis")->trigger();
        QVERIFY(child<QAction>("mnuAdjustAxis")->isChecked());
        QVERIFY(child<QToolButton>("cmdPos_0")->isEnabled());
        QVERIFY(!child<QToolButton>("cmdSize_0")->isEnabled());
        QVERIFY(!child<QToolButton>("cmdRel_0")->isEnabled());

        // Leaving the mode on a pseudo sprite keeps the buttons off until a real sprite shows.
        showSprite(1);
        // Leaving the mode while a pseudo sprite shows must keep the size buttons off until sprite
        // 0, a real sprite, is shown.
        child<QAction>("mnuAdjustAxis")->trigger();
        QVERIFY(!child<QToolButton>("cmdSize_0")->isEnabled());
        showSprite(0);
        QVERIFY(child<QToolButton>("cmdSize_0")->isEnabled());
        QVERIFY(child<QToolButton>("cmdRel_2")->isEnabled());

        // Closing the file leaves the mode.
        child<QAction>("mnuAdjustAxis")->trigger();
        window->CloseFile();
        QVERIFY(!child<QAction>("mnuAdjustAxis")->isChecked());
    }

    void conversionModes_data()
    {
        QTest::addColumn<bool>("onLoad");
        QTest::addColumn<int>("sheet");        // the sheet of the first real sprite shown
        QTest::addColumn<int>("readyPreview"); // a sheet whose preview is already there, or -1
        QTest::addColumn<QList<int>>("converted");
        QTest::newRow("on demand") << false << 0 << -1 << QList<int>{0};
        QTest::newRow("on demand, preview there") << false << 0 << 0 << QList<int>{};
        QTest::newRow("on load from the first") << true << 0 << 2 << QList<int>{0, 1, 3};
        QTest::newRow("on load from the third") << true << 2 << -1 << QList<int>{2, 3};
    }
    void conversionModes()
    {
        QFETCH(bool, onLoad);
        QFETCH(int, sheet);
        QFETCH(int, readyPreview);
        QFETCH(QList<int>, converted);
        // Written before makeWindow, so the window starts with it. "0" converts the sheet needed
        // and every later sheet; "1" converts only the sheet needed.
        appsettings::write(QStringLiteral("PIXTREL"), QStringLiteral("ConvertOnDemand"),
                           onLoad ? QStringLiteral("0") : QStringLiteral("1"));
        // A pseudo sprite first, so that no sheet is needed until a real sprite is shown.
        QByteArray nfo("    0 * 1 00\r\n");
        for (int i = 0; i < 4; ++i) {
            const QByteArray name = "s" + QByteArray::number(i) + ".pcx";
            QVERIFY(writeSheet(path(QString::fromLatin1(name))));
            // Sheet i is named s<i>.pcx and used by sprite i + 1, after pseudo sprite 0.
            nfo += realLine(i + 1, name, "66 8 01 18 64 -31 -9");
        }
        QVERIFY(writeFile(path(QStringLiteral("x.nfo")), nfo));

        makeWindow();
        // A separate NfoDocument loaded with the same temporary folder gives the preview's path. A
        // green 200 x 40 BMP is saved there before the window opens the file.
        if (readyPreview >= 0) {
            nfo::NfoDocument probe;
            probe.load(path(QStringLiteral("x.nfo")), nfo, window->TempFolder());
            QImage green(200, 40, QImage::Format_RGB32);
            green.fill(qRgb(0, 255, 0));
            QVERIFY(green.save(probe.bmpFiles()[readyPreview], "BMP"));
        }
        window->openPath(path(QStringLiteral("x.nfo")));
        // Opening converts nothing yet, so only a prepared preview can be on disk.
        QVERIFY(previewsOnDisk().size() == (readyPreview >= 0 ? 1 : 0));
        // Sprite sheet + 1 is the first real sprite to use that sheet.
        showSprite(sheet + 1);
        // ConvertSheet gives 0 when the shown sheet's preview was prepared, otherwise the shown
        // sheet's index.
        QCOMPARE(window->ConvertSheet(), readyPreview == sheet ? 0 : sheet);
        QVERIFY(prompts->shown.isEmpty());

        QList<int> made;
        for (int i = 0; i < 4; ++i) {
            // The prepared preview is left out, so made lists only the previews the window wrote.
            // For the third row that gives {0, 1, 3}.
            if (i != readyPreview && QFile::exists(window->document().bmpFiles()[i]))
                made.append(i);
        }
        QCOMPARE(made, converted);
        QVERIFY(child<QScrollBar>("hscSprites")->isEnabled());
        // Both sprite scroll bars must be usable once conversion has run.
        QVERIFY(child<QScrollBar>("hscSprites2")->isEnabled());
        // An existing preview is used as it is, never converted again.
        QCOMPARE(surface().pixel(64, 151), readyPreview == sheet ? qRgb(0, 255, 0) : red);
    }

    // A sheet that cannot be shown closes nothing: the viewer says which and why, and the
    // other sheets' sprites still show.
    void sheetThatCannotBeShown_data()
    {
        QTest::addColumn<QByteArray>("sheetBytes");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << QByteArray() << QStringLiteral("The file does not exist.");
        QTest::newRow("not a picture") << QByteArray(300, '\x05') << QStringLiteral("PCX");
    }
    void sheetThatCannotBeShown()
    {
        QFETCH(QByteArray, sheetBytes);
        QFETCH(QString, reason);
        appsettings::write(QStringLiteral("PIXTREL"), QStringLiteral("ConvertOnDemand"), QStringLiteral("0"));
        QByteArray nfo;
        for (int i = 0; i < 3; ++i) {
            const QByteArray name = "sheets/s" + QByteArray::number(i) + ".pcx";
            // Sheet 1 is either left missing or written as 300 bytes of 0x05, which is not a PCX.
            if (i != 1)
                QVERIFY(writeSheet(path(QString::fromLatin1(name))));
            else if (!sheetBytes.isEmpty())
                QVERIFY(writeFile(path(QString::fromLatin1(name)), sheetBytes));
            nfo += realLine(i, name, "66 8 01 18 64 -31 -9");
        }
        QVERIFY(writeFile(path(QStringLiteral("x.nfo")), nfo));
        open(path(QStringLiteral("x.nfo")));
        // Conversion on load must get past the bad sheet, since sprite 0 from s0.pcx draws.
        QVERIFY(window->isSpriteDrawn());
        QCOMPARE(surface().pixel(64, 151), red);
        // An unsaved edit on sprite 0 lets the test see that the failure keeps the document open
        // and modified.
        window->document().setValue(0, nfo::ColXRel, -30);

        showSprite(1);
        QVERIFY(prompts->shown.isEmpty());
        QVERIFY(window->document().isOpen());
        QVERIFY(window->document().isModified());
        // The message on the surface names the sheet's full path and the reason, and nothing red
        // is drawn at the sprite's place.
        const QString message = viewer()->message();
        QVERIFY2(message.contains(path(QStringLiteral("sheets/s1.pcx"))), qPrintable(message));
        QVERIFY2(message.contains(reason), qPrintable(message));
        QVERIFY(surface().pixel(64, 151) != red);

        // The next sheet draws again and empties the message.
        showSprite(2);
        QVERIFY(viewer()->message().isEmpty());
        QCOMPARE(surface().pixel(64, 151), red);
    }

    // The message on the surface names the decoder's reason after the preview's path.
    void previewThatCannotBeMade_data()
    {
        QTest::addColumn<QString>("sheet"); // what bad.pcx is
        QTest::addColumn<QString>("reason");
        QTest::newRow("not a PCX file")
            << QStringLiteral("junk")
            << QStringLiteral("not a PCX file (the first byte is 5, not 10)");
        QTest::newRow("bomb header")
            << QStringLiteral("bomb") << QStringLiteral("the sheet is damaged");
        QTest::newRow("FIFO") << QStringLiteral("fifo") << QStringLiteral(" is not a regular file");
    }
    void previewThatCannotBeMade()
    {
        QFETCH(QString, sheet);
        QFETCH(QString, reason);
        const QString bad = path(QStringLiteral("bad.pcx"));
        if (sheet == QStringLiteral("junk")) {
            // Its first byte, 5, is the value named in the expected reason.
            QVERIFY(writeFile(bad, QByteArray(300, '\x05')));
        } else if (sheet == QStringLiteral("bomb")) {
            // 8192 x 8192 pixels declared, a hundred bytes held.
            QByteArray header(128, '\0');
            header[0] = 10;
            header[1] = 5;
            header[2] = 1;
            header[3] = 8;
            header[8] = header[10] = char(0xFF);
            header[9] = header[11] = 0x1F;
            header[65] = 1;
            header[67] = 0x20;
            // FF 00 repeated 50 times makes the hundred data bytes after the 128-byte header.
            QVERIFY(writeFile(bad, header + QByteArray::fromHex("FF00").repeated(50)));
        } else {
            // A FIFO at bad.pcx has a name but is not a regular file. mkfifo must succeed for the
            // case to run at all.
            QCOMPARE(::mkfifo(QFile::encodeName(bad).constData(), 0600), 0);
        }
        QVERIFY(writeFile(path(QStringLiteral("x.nfo")), realLine(0, "bad.pcx", "0 0 01 4 4 0 0")));
        makeWindow();
        window->openPath(path(QStringLiteral("x.nfo")));
        // The failure goes into the viewer's message, not a prompt.
        QVERIFY(prompts->shown.isEmpty());
        const QString text = viewer()->message();
        // The reason must follow the preview's path, which lies in the temporary folder and ends
        // in .bmp.
        QVERIFY2(text.contains(QStringLiteral("Failed to create file ") + window->TempFolder()),
                 qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral(".bmp: ")), qPrintable(text));
        QVERIFY2(text.contains(reason), qPrintable(text));
        QVERIFY(window->document().isOpen());
        // No preview file may be left behind.
        QVERIFY(previewsOnDisk().isEmpty());
    }

    // A preview cut short by a kill, or one whose header is not its own, is made again; it
    // used to be drawn as a blank sprite without a word.
    void brokenPreviewIsMadeAgain_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("cut short") << QStringLiteral("truncate");
        QTest::newRow("header of another size") << QStringLiteral("header");
    }
    void brokenPreviewIsMadeAgain()
    {
        QFETCH(QString, damage);
        QVERIFY(writeSheet(path(QStringLiteral("a.pcx")), sheetImage()));
        const QByteArray nfo = realLine(0, "a.pcx", "66 8 01 18 64 -31 -9");
        QVERIFY(writeFile(path(QStringLiteral("x.nfo")), nfo));
        makeWindow();
        nfo::NfoDocument probe;
        // probe gives the exact preview path the window will use, so the damaged file sits where
        // opening looks for it.
        probe.load(path(QStringLiteral("x.nfo")), nfo, window->TempFolder());
        const QString preview = probe.bmpFiles()[0];
        QImage green(200, 40, QImage::Format_RGB32);
        green.fill(qRgb(0, 255, 0));
        QVERIFY(green.save(preview, "BMP"));
        QByteArray bytes = readFile(preview);
        if (damage == QStringLiteral("truncate"))
            bytes.chop(bytes.size() / 2);
        else
            bytes[22] = 41; // 41 rows claimed, 40 held
        QVERIFY(writeFile(preview, bytes));

        window->openPath(path(QStringLiteral("x.nfo")));
        QVERIFY(prompts->shown.isEmpty());
        // Opening must notice the damage and convert the sheet again, so the sprite draws red from
        // the sheet rather than from the green file.
        QCOMPARE(surface().pixel(64, 151), red);
        // The rebuilt preview has the sheet's size, not the 200 x 40 of the damaged one.
        QCOMPARE(QImage(preview).size(), sheetImage().size());
    }

    // Data that ends early still gives a picture, and the status line says so.
    void truncatedSheetWarnsInStatusLine()
    {
        QVERIFY(writeSheet(path(QStringLiteral("a.pcx")), sheetImage()));
        QByteArray sheet = readFile(path(QStringLiteral("a.pcx")));
        sheet.chop(769 + 40); // the colour table and the last few runs
        QVERIFY(writeFile(path(QStringLiteral("a.pcx")), sheet));
        QVERIFY(
            writeFile(path(QStringLiteral("x.nfo")), realLine(0, "a.pcx", "66 8 01 18 64 -31 -9")));
        // The shortened sheet still converts, so the file opens without a prompt.
        open(path(QStringLiteral("x.nfo")));
        QVERIFY(prompts->shown.isEmpty());
        QVERIFY(window->document().isOpen());
        // The label names the sheet and says that the missing part is drawn blank.
        QCOMPARE(label("lblInfo"), QStringLiteral("a.pcx: the data ends early; the rest is blank"));
    }
};

PIXTREL_TEST_MAIN(tst_Viewer)
#include "tst_viewer.moc"
