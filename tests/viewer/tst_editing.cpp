/*
 * Qt Test cases that drive the main window through its own widgets and check what each edit does
 * to the sprite file's text, the drawn viewer surface and the undo history. Each case writes a
 * small sprite file and a picture sheet into the fixture's folder, opens them in a new window,
 * then presses buttons, menu actions, keys or synthetic mouse drags. Results are read back through
 * document lines, serialization, saved bytes and single pixels of the grabbed surface. Several
 * cases compare a pixel against the background image so they can tell that nothing of a sprite was
 * drawn there. init and cleanup build and drop the fixture around every case.
 */
#include "testmain.h"
#include "windowfixture.h"

#include "imaging/gamepalette.h"
#include "imaging/pcxwriter.h"
#include "shell/appsettings.h"
#include "shell/frmmain.h"
#include "viewer/sheetview.h"
#include "viewer/spriteviewer.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QStatusBar>
#include <QToolButton>
#include <QUndoStack>

#include <memory>

using namespace fixture;

// Gets child lookup, the window, the temporary folder, the scripted prompts and file helpers from
// WindowFixture, which it inherits privately. Each slot below runs between setUp and tearDown.
class tst_Editing : public QObject, private WindowFixture
{
    Q_OBJECT

private:
    // Path of the sprite file on view. open and the cases that build their own window set it, and
    // readFile(nfo) reads back what a save wrote.
    QString nfo;

    // Pixels of this grab are in surface coordinates. The sprite's top-left corner sits at (64,
    // 151) for the lines used below.
    QImage surface() { return child<SpriteViewer>("picTiledBack")->grabSurface(); }
    QImage background() { return child<SpriteViewer>("picTiledBack")->background(); }
    QScrollBar *bar() { return child<QScrollBar>("hscSprites"); }
    QLineEdit *jumpBox() { return child<QLineEdit>("txtSprite"); }
    void click(const QString &button)
    {
        QTest::mouseClick(child<QToolButton>(button), Qt::LeftButton);
    }

    // The order matters: both files must exist before the window opens the path, and the window is
    // activated and awaited before and after opening. A failing QVERIFY here returns only from
    // this helper.
    void open(const QByteArray &bytes)
    {
        nfo = dir->filePath(QStringLiteral("sprites/x.nfo"));
        QVERIFY(writeFile(nfo, bytes));
        QVERIFY(writeSheet(dir->filePath(QStringLiteral("sprites/a.pcx"))));
        makeWindow();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        window->openPath(nfo);
        QVERIFY(window->document().isOpen());
        // The conversion window took the focus while it was up.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }

    // Index counts every line of the document, comment lines included, from 0. After a "// head"
    // line, the first sprite is line(1).
    QByteArray line(int index) { return window->document().line(index); }

    // Drags on the viewer with the left button from a surface point through the moves (screen
    // pixels from that point), letting go at the last.
    void drag(QPoint from, const QList<QPoint> &moves, Qt::KeyboardModifiers modifiers = {})
    {
        // contentsRect().topLeft() turns a surface point into a widget point, so callers can pass
        // points taken from pictureRect or the handle areas.
        auto *viewer = child<SpriteViewer>("picTiledBack");
        const QPoint origin = from + viewer->contentsRect().topLeft();
        // Move events carry NoButton as the acting button and LeftButton in held, while press and
        // release carry LeftButton.
        const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons held) {
            QMouseEvent event(type, QPointF(at), viewer->mapToGlobal(QPointF(at)),
                              type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                              modifiers);
            QApplication::sendEvent(viewer, &event);
        };
        send(QEvent::MouseButtonPress, origin, Qt::LeftButton);
        QPoint last = origin;
        // Each move is an offset from the press point, not from the previous move, so {{8, 0}, {0,
        // 0}} ends where it began.
        for (const QPoint &move : moves) {
            last = origin + move;
            send(QEvent::MouseMove, last, Qt::LeftButton);
        }
        // With no moves the release lands on the press point, which makes a plain click.
        send(QEvent::MouseButtonRelease, last, Qt::NoButton);
    }

    // 251 sprite lines: real sprites with a pseudo sprite every tenth.
    static QByteArray spritesUpTo250()
    {
        // Loops i from 0 to 250 inclusive. Every i with i % 10 == 9 (9, 19, …, 249) is a pseudo
        // sprite. Numbers are right-justified to five characters, so 7 becomes "    7".
        QByteArray bytes;
        for (int i = 0; i <= 250; ++i) {
            const QByteArray number = QByteArray::number(i).rightJustified(5, ' ');
            bytes += (i % 10 == 9) ? number + " * 1 00\r\n"
                                   : number + " sprites/a.pcx 66 8 01 18 64 -31 -9\r\n";
        }
        return bytes;
    }

private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // tenPixels selects cmbScroll entry 1 and a step of 10, false a step of 1. The buttons map to
    // fields as the rows show: cmdPos_1 lowers XPOS, cmdPos_0 raises YPOS, cmdSize_1 raises XSIZE,
    // cmdRel_3 lowers XREL and cmdRel_2 raises YREL.
    void arrowRewritesLine_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<bool>("tenPixels");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QByteArray>("after");
        // XPOS 3 minus a step of 10 would be -7, and it is written as 0.
        QTest::newRow("XPOS never below 0")
            << QByteArray("    0 sprites/a.pcx 3 8 01 18 64 -31 -9") << true << QStringLiteral("cmdPos_1")
            << QByteArray("    0 sprites/a.pcx 0 8 01 18 64 -31 -9");
        QTest::newRow("position up raises YPOS")
            << QByteArray("    0 sprites/a.pcx 66 8 01 18 64 -31 -9") << false << QStringLiteral("cmdPos_0")
            << QByteArray("    0 sprites/a.pcx 66 9 01 18 64 -31 -9");
        QTest::newRow("size right widens")
            << QByteArray("    0 sprites/a.pcx 66 8 01 18 64 -31 -9") << true << QStringLiteral("cmdSize_1")
            << QByteArray("    0 sprites/a.pcx 66 8 01 18 74 -31 -9");
        QTest::newRow("in-game left")
            << QByteArray("    0 sprites/a.pcx 66 8 01 18 64 -31 -9") << false << QStringLiteral("cmdRel_3")
            << QByteArray("    0 sprites/a.pcx 66 8 01 18 64 -32 -9");
        // Untouched fields keep their own text, such as "066" and "09". Only the YREL value and
        // everything after it are rewritten.
        QTest::newRow("text after YREL is dropped, COMP and slashes kept")
            << QByteArray("    0 sprites/a.pcx 066 8 09 18 64 -31 -9 // left wheel")
            << false << QStringLiteral("cmdRel_2")
            << QByteArray("    0 sprites/a.pcx 066 8 09 18 64 -31 -8");
    }
    void arrowRewritesLine()
    {
        QFETCH(QByteArray, before);
        QFETCH(bool, tenPixels);
        QFETCH(QString, button);
        QFETCH(QByteArray, after);
        // The leading comment line puts the sprite at line(1), and the case also checks that
        // line(0) is left alone.
        open("// head\r\n" + before + "\r\n");
        child<QComboBox>("cmbScroll")->setCurrentIndex(tenPixels ? 1 : 0);
        click(button);
        QCOMPARE(line(1), after);
        QCOMPARE(line(0), QByteArray("// head"));
        QVERIFY(window->document().isModified());
    }

    // XREL -31 plus a step of 10 gives -21. The red corner moves from x 64 to x 74, and x 70,
    // which was inside the old picture, now shows background.
    void offsetMovesSprite()
    {
        open("    0 sprites/a.pcx 66 8 01 18 64 -31 -9\r\n");
        QCOMPARE(surface().pixel(64, 151), red);
        child<QComboBox>("cmbScroll")->setCurrentIndex(1);
        click(QStringLiteral("cmdRel_1"));
        QCOMPARE(line(0), QByteArray("    0 sprites/a.pcx 66 8 01 18 64 -21 -9"));
        QCOMPARE(surface().pixel(74, 151), red);
        QCOMPARE(surface().pixel(70, 151), background().pixel(70, 151));
    }

    // A picture without a size shows nothing: the last picture used to stay on view.
    void sizeDownToNothingShowsNothing()
    {
        // YSIZE 1 goes to 0 and then to -1 with the default step of 1. Both values are written to
        // the line, and neither draws any part of the sprite.
        open("    0 sprites/a.pcx 66 8 01 1 64 -31 -9\r\n");
        QCOMPARE(surface().pixel(64, 151), red);
        click(QStringLiteral("cmdSize_0"));
        QCOMPARE(line(0), QByteArray("    0 sprites/a.pcx 66 8 01 0 64 -31 -9"));
        QCOMPARE(surface().pixel(64, 151), background().pixel(64, 151));
        click(QStringLiteral("cmdSize_0"));
        QCOMPARE(line(0), QByteArray("    0 sprites/a.pcx 66 8 01 -1 64 -31 -9"));
        QCOMPARE(surface().pixel(64, 151), background().pixel(64, 151));
    }

    // A line the reader did not fully understand is shown as such, and no edit rewrites it:
    // "8bpq" once made a version 32 line read as an old-style one, and a press cut it short.
    void damagedLineRefusesEveryEdit()
    {
        const QByteArray bytes("// (Info version 32)\r\n"
                               "    0 sprites/a.pcx 8bpq 66 8 18 64 -31 -9 normal\r\n"
                               "    1 sprites/a.pcx 8bpp 66 8 18 64 -31 -9 normal\r\n");
        open(bytes);
        auto *viewer = child<SpriteViewer>("picTiledBack");
        QVERIFY(viewer->message().contains(QStringLiteral("Line 2 was not understood")));
        QVERIFY(viewer->message().contains(QStringLiteral("8bpq")));
        // Tries three edit paths on the damaged sprite: an offset button, the Right arrow key on
        // the focused viewer, and Revert sprite. The serialized bytes must be unchanged after all
        // three.
        click(QStringLiteral("cmdRel_1"));
        viewer->setFocus();
        QTest::keyClick(viewer, Qt::Key_Right);
        child<QAction>("mnuRevertSprite")->trigger();
        QCOMPARE(window->document().serialize(), bytes);
        QVERIFY(window->statusBar()->currentMessage().contains(QStringLiteral("not understood")));
        QVERIFY(prompts->texts().join(u' ').contains(QStringLiteral("Line 2 was not understood")));
        // The understood sprite next to it is drawn and edited as ever.
        bar()->setValue(1);
        QVERIFY(viewer->message().isEmpty());
        click(QStringLiteral("cmdRel_1"));
        QCOMPARE(line(2), QByteArray("    1 sprites/a.pcx 8bpp 66 8 18 64 -30 -9 normal"));
        QString reason;
        QVERIFY(window->document().save(&reason));
        // Compares only the bytes before sprite 1, so the version comment and the damaged line
        // must be saved exactly as read.
        QCOMPARE(readFile(nfo).left(bytes.indexOf("    1")), bytes.left(bytes.indexOf("    1")));
    }

    // A drag on the viewer moves by the dragged screen pixels over the magnification, counted
    // from where it began, live, as one step of the history.
    void dragOnViewer_data()
    {
        // Each row gives a magnification, where the drag starts, the modifiers as an int, the move
        // offsets in screen pixels and the expected line.
        QTest::addColumn<int>("magnification");
        QTest::addColumn<QString>("from"); // "picture" or the kind of handle
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QList<QPoint>>("moves");
        QTest::addColumn<QByteArray>("after");
        const QByteArray before("    0 sprites/a.pcx 66 8 01 18 64 -31 -9");
        // Only the last move counts: (9, -8) / 4 is (2.25, -2), whole pixels (2, -2). So XREL -31
        // becomes -29 and YREL -9 becomes -11.
        QTest::newRow("offsets at 4x, whole pixels of the whole movement")
            << 4 << "picture" << 0 << QList<QPoint>{{1, 1}, {3, -2}, {5, -5}, {9, -8}}
            << QByteArray("    0 sprites/a.pcx 66 8 01 18 64 -29 -11");
        QTest::newRow("a click changes nothing") << 2 << "picture" << 0 << QList<QPoint>{} << before;
        // 3 / 4 is under one pixel, so nothing changes and no history step is left.
        QTest::newRow("under one pixel changes nothing")
            << 4 << "picture" << 0 << QList<QPoint>{{3, 3}} << before;
        QTest::newRow("back where it began leaves no change")
            << 1 << "picture" << 0 << QList<QPoint>{{8, 0}, {0, 0}} << before;
        // (8, 4) / 2 is (4, 2), so XPOS 66 becomes 70 and YPOS 8 becomes 10.
        QTest::newRow("Shift moves the rectangle on its sheet")
            << 2 << "picture" << int(Qt::ShiftModifier) << QList<QPoint>{{8, 4}}
            << QByteArray("    0 sprites/a.pcx 70 10 01 18 64 -31 -9");
        // XPOS 66 - 80 = -14 is written as 0, while YPOS 8 - 1 = 7 goes through unclamped.
        QTest::newRow("the sheet position stops at 0")
            << 1 << "picture" << int(Qt::ShiftModifier) << QList<QPoint>{{-80, -1}}
            << QByteArray("    0 sprites/a.pcx 0 7 01 18 64 -31 -9");
        // At 1x, (4, -4) gives XSIZE 64 + 4 = 68 and YSIZE 18 - 4 = 14.
        QTest::newRow("Ctrl resizes")
            << 1 << "picture" << int(Qt::ControlModifier) << QList<QPoint>{{4, -4}}
            << QByteArray("    0 sprites/a.pcx 66 8 01 14 68 -31 -9");
        // (6, 6) / 2 gives 3 on XSIZE (64 to 67). The vertical part is ignored by this handle.
        QTest::newRow("the right handle widens only")
            << 2 << "width" << 0 << QList<QPoint>{{6, 6}}
            << QByteArray("    0 sprites/a.pcx 66 8 01 18 67 -31 -9");
        // (-4, 2) / 2 gives XSIZE 64 - 2 = 62 and YSIZE 18 + 1 = 19.
        QTest::newRow("the corner handle resizes both")
            << 2 << "size" << 0 << QList<QPoint>{{-4, 2}}
            << QByteArray("    0 sprites/a.pcx 66 8 01 19 62 -31 -9");
    }
    void dragOnViewer()
    {
        QFETCH(int, magnification);
        QFETCH(QString, from);
        QFETCH(int, modifiers);
        QFETCH(QList<QPoint>, moves);
        QFETCH(QByteArray, after);
        const QByteArray before("    0 sprites/a.pcx 66 8 01 18 64 -31 -9");
        open(before + "\r\n");
        auto *viewer = child<SpriteViewer>("picTiledBack");
        viewer->setMagnification(magnification);
        // Starts at the picture's centre unless a handle of the requested kind is found. The
        // QVERIFY below fails if a handle row found none.
        QPoint start = viewer->pictureRect().center();
        for (const SpriteViewer::SizeHandle &handle : viewer->sizeHandles()) {
            if ((from == u"width" && handle.kind == SpriteDrag::Kind::Width) ||
                (from == u"size" && handle.kind == SpriteDrag::Kind::Size))
                start = handle.area.center();
        }
        QVERIFY(from == u"picture" || start != viewer->pictureRect().center());
        drag(start, moves, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(line(0), after);
        QUndoStack *history = window->document().undoStack();
        // A drag that leaves the line as it was must add no step and leave nothing to redo. Any
        // other drag is exactly one step, whose undo restores the line.
        if (after == before) {
            QCOMPARE(history->index(), 0);
            QVERIFY(!history->canRedo());
            return;
        }
        QCOMPARE(history->index(), 1);
        history->undo();
        QCOMPARE(line(0), before);
        QCOMPARE(history->index(), 0);
    }

    // The sheet view shows the sheet of the sprite on view; a click on another rectangle goes
    // to its sprite, and dragging it moves it on the sheet as one step of the history.
    void sheetViewClickAndDrag()
    {
        // Sprite 1 sits at sheet (2, 40) with YSIZE 10 and XSIZE 20, hence QRect(2, 40, 20, 10)
        // below.
        open("    0 sprites/a.pcx 66 8 01 18 64 -31 -9\r\n"
             "    1 sprites/a.pcx 2 40 01 10 20 -9 -5\r\n");
        child<QAction>("mnuSheetView")->trigger();
        auto *view = child<SheetView>("sheetView");
        QVERIFY(view->isVisible());
        QCOMPARE(view->boxes().size(), 2);
        view->setMagnification(2);
        view->scrollTo(QPoint());
        // qWait(0) processes pending events after the magnification and scroll change, before the
        // box is mapped to screen points.
        QTest::qWait(0);
        const QPoint at = view->onScreen(QRect(2, 40, 20, 10)).center();
        const auto send = [&](QEvent::Type type, QPoint where, Qt::MouseButtons held) {
            QMouseEvent event(type, QPointF(where), view->mapToGlobal(QPointF(where)),
                              type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, {});
            QApplication::sendEvent(view, &event);
        };
        // The press alone already switches the main window to sprite 1.
        send(QEvent::MouseButtonPress, at, Qt::LeftButton);
        QCOMPARE(window->CurrentSprite(), 1);
        // At magnification 2, (6, 4) is (3, 2) sheet pixels, so XPOS 2 becomes 5 and YPOS 40
        // becomes 42.
        send(QEvent::MouseMove, at + QPoint(6, 4), Qt::LeftButton);
        send(QEvent::MouseButtonRelease, at + QPoint(6, 4), Qt::NoButton);
        QCOMPARE(line(1), QByteArray("    1 sprites/a.pcx 5 42 01 10 20 -9 -5"));
        QCOMPARE(view->boxes().size(), 2);
        window->document().undoStack()->undo();
        QCOMPARE(line(1), QByteArray("    1 sprites/a.pcx 2 40 01 10 20 -9 -5"));
    }

    // By default 8-bit pictures are drawn by index in the game's palette, not the sheet's own
    // colours; View > Colours chooses, and recolours the company ranges from swatches.
    void gamePaletteByDefault()
    {
        // Removes the saved choice so the default palette applies on open.
        appsettings::remove(appsettings::section(), QStringLiteral("Palette"));
        QImage sheet = blockSheet();
        QList<QRgb> colours = sheet.colorTable();
        // Fills the sheet's colour table up to 256 entries so that index 198 is valid in it.
        colours.resize(256, qRgb(1, 2, 3));
        sheet.setColorTable(colours);
        // Sheet (66, 9) is one row below the sprite's top-left at (66, 8), so it shows at surface
        // (64, 152).
        sheet.setPixel(66, 9, 198); // a pixel of the first company colour's range
        nfo = dir->filePath(QStringLiteral("sprites/x.nfo"));
        QVERIFY(writeFile(nfo, "    0 sprites/a.pcx 66 8 01 18 64 -31 -9\r\n"));
        QVERIFY(writeSheet(dir->filePath(QStringLiteral("sprites/a.pcx")), sheet));
        makeWindow();
        window->openPath(nfo);
        const imaging::PaletteColours &dos = imaging::paletteColours(imaging::GamePalette::Dos);
        const QPoint corner(64, 151);
        QVERIFY(child<QAction>("mnuPalette_declared")->isChecked());
        // The default draws index 1 with the DOS palette entry rather than the sheet's red.
        QCOMPARE(surface().pixel(corner), dos[1]);
        QCOMPARE(surface().pixel(corner + QPoint(0, 1)), dos[198]);

        child<QAction>("mnuPalette_sheet")->trigger();
        QCOMPARE(surface().pixel(corner), red);
        child<QAction>("mnuPalette_windows")->trigger();
        QCOMPARE(surface().pixel(corner), imaging::paletteColours(imaging::GamePalette::Windows)[1]);

        child<QAction>("mnuCompanyColours")->trigger();
        child<QAction>("mnuFirstColour_6")->trigger();
        // With the first company colour set to 6, index 198 is drawn as the Windows palette entry
        // at the first index of companyRamp(6).
        const QRgb recoloured =
            imaging::paletteColours(imaging::GamePalette::Windows)[imaging::companyRamp(6)[0]];
        QCOMPARE(surface().pixel(corner + QPoint(0, 1)), recoloured);
        // Kept for the next start.
        QCOMPARE(appsettings::read(appsettings::section(), QStringLiteral("Palette")),
                 QStringLiteral("windows"));
        QCOMPARE(appsettings::read(appsettings::section(), QStringLiteral("CompanyFirst")),
                 QStringLiteral("6"));
    }

    // The handles stand on the frame only while it is large enough to grab.
    void handlesNeedRoom()
    {
        // A 6x6 sprite: at 2x no handles are shown, and at 3x three are.
        open("    0 sprites/a.pcx 66 8 01 6 6 -3 -3\r\n");
        auto *viewer = child<SpriteViewer>("picTiledBack");
        viewer->setMagnification(2);
        QVERIFY(viewer->sizeHandles().isEmpty());
        viewer->setMagnification(3);
        QCOMPARE(viewer->sizeHandles().size(), 3);
        const QImage shown = surface();
        // Each handle's centre pixel must show the widget palette's Base colour.
        for (const SpriteViewer::SizeHandle &handle : viewer->sizeHandles())
            QCOMPARE(shown.pixel(handle.area.center()), viewer->palette().color(QPalette::Base).rgb());
    }

    // A value the format cannot write refuses the drag with the reason, and nothing changes.
    void dragRefusedWithReason()
    {
        // Every number comes from a template, and several of them are expressions in x.
        const QByteArray source(
            "template tmpl_pair(x) {\n  [66, 8, 64, x + 58, x + 9, -9]\n}\n"
            "spriteset(set_a, \"a.pcx\") { tmpl_pair(-40) }\n");
        nfo = dir->filePath(QStringLiteral("sprites/x.nml"));
        QVERIFY(writeFile(nfo, source));
        QVERIFY(writeSheet(dir->filePath(QStringLiteral("sprites/a.pcx"))));
        makeWindow();
        window->openPath(nfo);
        QVERIFY(window->document().isOpen());
        auto *viewer = child<SpriteViewer>("picTiledBack");
        viewer->setMagnification(2);
        // A plain drag moves the offsets, which here are computed from x. The drag is refused with
        // a status message, the text is left as it was, and the drag ends.
        drag(viewer->pictureRect().center(), {{4, 0}, {8, 0}});
        QVERIFY2(window->statusBar()->currentMessage().contains(QStringLiteral("computed from")),
                 qPrintable(window->statusBar()->currentMessage()));
        QCOMPARE(window->document().serialize(), source);
        QVERIFY(!viewer->isDragging());
        // Shift drags the rectangle, whose numbers are written as they are; a second drag
        // is a step of its own.
        drag(viewer->pictureRect().center(), {{4, 0}}, Qt::ShiftModifier);
        QVERIFY(window->document().serialize().contains("[68, 8, 64, x + 58, x + 9, -9]"));
        drag(viewer->pictureRect().center(), {{2, 0}, {6, 0}}, Qt::ShiftModifier);
        QVERIFY(window->document().serialize().contains("[71, 8, 64, x + 58, x + 9, -9]"));
        QUndoStack *history = window->document().undoStack();
        QCOMPARE(history->index(), 2);
        history->undo();
        QVERIFY(window->document().serialize().contains("[68, 8, 64, x + 58, x + 9, -9]"));
        history->redo();
        // Ctrl+drag: the width follows, until the height, computed, is refused; the width
        // reached stays.
        drag(viewer->pictureRect().center(), {{4, 0}, {4, 6}}, Qt::ControlModifier);
        QVERIFY2(window->document().serialize().contains("[71, 8, 66, x + 58, x + 9, -9]"),
                 window->document().serialize().constData());
        QVERIFY(window->statusBar()->currentMessage().contains(QStringLiteral("computed from")));
        QCOMPARE(history->index(), 3);
    }

    void clickWithoutChangeStillMarksModified()
    {
        // XPOS is already 0 and cmdPos_1 lowers it. The document is marked modified, but the text
        // is unchanged and no undo step is pushed.
        open("    0 sprites/a.pcx 0 8 01 18 64 -31 -9\r\n");
        click(QStringLiteral("cmdPos_1"));
        QVERIFY(window->document().isModified());
        QCOMPARE(line(0), QByteArray("    0 sprites/a.pcx 0 8 01 18 64 -31 -9"));
        QCOMPARE(window->document().undoStack()->count(), 0);
    }

    void unchangedValueStillRewritesLine()
    {
        // The value stays 0, but the line loses "// tail" when it is rewritten. That change of
        // text is undoable, and undo brings the tail back.
        open("    0 sprites/a.pcx 0 8 01 18 64 -31 -9 // tail\r\n");
        click(QStringLiteral("cmdPos_1"));
        QCOMPARE(line(0), QByteArray("    0 sprites/a.pcx 0 8 01 18 64 -31 -9"));
        child<QAction>("mnuUndo")->trigger();
        QCOMPARE(line(0), QByteArray("    0 sprites/a.pcx 0 8 01 18 64 -31 -9 // tail"));
    }

    void pictureOfNoWidthAfterOnePartlyOffSurface()
    {
        // Drawn from x -5, then a sprite of no width at x 5: nothing of the old picture stays.
        open("    0 sprites/a.pcx 66 8 01 18 64 -100 -9\r\n"
             "    1 sprites/a.pcx 66 8 01 18 0 -90 -9\r\n");
        // The first sprite's red reaches surface x 0. After moving to the zero-width sprite,
        // columns 0, 5 and 68 must all show background.
        QCOMPARE(surface().pixel(0, 151), red);
        bar()->setValue(1);
        for (int x : {0, 5, 5 + 63})
            QCOMPARE(surface().pixel(x, 151), background().pixel(x, 151));
    }

    void axisModeMovesOnlyTheAxis()
    {
        open("    0 sprites/a.pcx 66 8 01 18 64 -31 -9\r\n");
        // In axis mode the position buttons move the drawn axis: with a step of 10, three presses
        // end with AxisPosY at 157 and the sprite's top at y 148. The line is unchanged and no
        // undo step is added, but the document is marked modified.
        child<QAction>("mnuAdjustAxis")->trigger();
        child<QComboBox>("cmbScroll")->setCurrentIndex(1);
        for (int i = 0; i < 3; ++i)
            click(QStringLiteral("cmdPos_0"));
        QCOMPARE(window->AxisPosY(), 157);
        QCOMPARE(surface().pixel(64, 148), red);
        QCOMPARE(line(0), QByteArray("    0 sprites/a.pcx 66 8 01 18 64 -31 -9"));
        QVERIFY(window->document().isModified());
        QCOMPARE(window->document().undoStack()->count(), 0);
    }

    void jumbledNumbersEditOwnLine()
    {
        // Two lines carry the number 7. The bar value 1 picks the second line by position, and
        // only that line changes.
        open("    7 sprites/a.pcx 66 8 01 18 64 -31 -9\r\n"
             "    7 sprites/a.pcx 66 8 01 18 64 -31 -9\r\n"
             "    0 sprites/a.pcx 66 8 01 18 64 -31 -9\r\n");
        bar()->setValue(1);
        click(QStringLiteral("cmdRel_1"));
        QCOMPARE(window->document().serialize(),
                 QByteArray("    7 sprites/a.pcx 66 8 01 18 64 -31 -9\r\n"
                            "    7 sprites/a.pcx 66 8 01 18 64 -30 -9\r\n"
                            "    0 sprites/a.pcx 66 8 01 18 64 -31 -9\r\n"));
    }

    void undoRedo()
    {
        // "066", "09" and the "// note" comment are there to show that undoing everything brings
        // back the exact bytes.
        const QByteArray original("// head\r\n    0 sprites/a.pcx 066 8 09 18 64 -31 -9 // note\r\n"
                                  "    1 sprites/a.pcx 66 8 01 18 64 -31 -9\r\n");
        open(original);
        QAction *undo = child<QAction>("mnuUndo");
        QAction *redo = child<QAction>("mnuRedo");
        QVERIFY(!undo->isEnabled());
        QCOMPARE(undo->shortcut(), QKeySequence(QKeySequence::Undo));
        QVERIFY(redo->shortcuts().contains(QKeySequence(QStringLiteral("Ctrl+Y"))));

        click(QStringLiteral("cmdRel_1"));
        click(QStringLiteral("cmdPos_3"));
        // Undo texts name the field last edited: the XPOS step is undone first, then XREL is next.
        QCOMPARE(undo->text(), QStringLiteral("&Undo XPOS"));
        undo->trigger();
        QCOMPARE(undo->text(), QStringLiteral("&Undo XREL"));
        QCOMPARE(line(1), QByteArray("    0 sprites/a.pcx 066 8 09 18 64 -30 -9"));
        // XREL -30 moves the red corner one pixel right, to x 65.
        QCOMPARE(surface().pixel(65, 151), red);
        redo->trigger();
        // Redo rewrites XPOS as 67, so "066" loses its leading zero.
        QCOMPARE(line(1), QByteArray("    0 sprites/a.pcx 67 8 09 18 64 -30 -9"));

        // Saving keeps the history; undoing everything restores the file byte for byte.
        QVERIFY(window->SaveFile());
        QVERIFY(!window->document().isModified());
        undo->trigger();
        QVERIFY(window->document().isModified());
        undo->trigger();
        QVERIFY(!undo->isEnabled());
        // After both steps are undone, saving again writes the original bytes.
        QVERIFY(window->SaveFile());
        QCOMPARE(readFile(nfo), original);

        // Undoing an edit of another sprite brings that sprite back on view.
        click(QStringLiteral("cmdRel_2"));
        bar()->setValue(1);
        QCOMPARE(window->CurrentSprite(), 1);
        undo->trigger();
        QCOMPARE(window->CurrentSprite(), 0);
        QCOMPARE(readFile(nfo), original);

        // Closing ends the history.
        redo->trigger();
        window->document().setModified(false);
        window->CloseFile();
        QVERIFY(!undo->isEnabled());
        QVERIFY(!redo->isEnabled());
    }

    void navigation()
    {
        open(spritesUpTo250());
        QScrollBar *second = child<QScrollBar>("hscSprites2");
        // Sprite numbers run from 0 to 250. The page step is 10 and the single step 1, and
        // hscSprites2 follows the main bar.
        QCOMPARE(bar()->maximum(), 250);
        QCOMPARE(second->maximum(), 250);

        bar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        QCOMPARE(bar()->value(), 10);
        QCOMPARE(second->value(), 10);
        bar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        QCOMPARE(window->CurrentSprite(), 11);

        // The small bar's arrow moves both bars and shows the next sprite once.
        QSignalSpy shown(window.get(), &frmMain::spriteSelected);
        second->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        QCOMPARE(bar()->value(), 12);
        // The spy counts spriteSelected, which must fire exactly once for the small bar's arrow.
        QCOMPARE(shown.size(), 1);
        QCOMPARE(child<QLabel>("lblSpriteNumber")->text(), QStringLiteral("Viewing sprite #12"));

        // Typing: digits only, as many as the last sprite number has; too large a number goes
        // to the last sprite.
        jumpBox()->setFocus();
        // The validator keeps only digits, at most three because "250" has three. "a-.9x9999"
        // leaves "999", which Return clamps to 250.
        QTest::keyClicks(jumpBox(), QStringLiteral("a-.9x9999"));
        QCOMPARE(jumpBox()->text(), QStringLiteral("999"));
        QTest::keyClick(jumpBox(), Qt::Key_Return);
        QCOMPARE(window->CurrentSprite(), 250);
        QCOMPARE(jumpBox()->text(), QStringLiteral("250"));

        // An empty box jumps to sprite 0; the go picture acts on a left press only.
        jumpBox()->clear();
        QTest::mouseClick(child<QLabel>("picJump"), Qt::RightButton);
        QCOMPARE(window->CurrentSprite(), 250);
        QTest::mouseClick(child<QLabel>("picJump"), Qt::LeftButton);
        QCOMPARE(window->CurrentSprite(), 0);
        shown.clear();
        // Entering 0 while sprite 0 is already on view emits no spriteSelected.
        QTest::keyClicks(jumpBox(), QStringLiteral("0"));
        QTest::keyClick(jumpBox(), Qt::Key_Enter);
        QCOMPARE(shown.size(), 0);

        // Pasted text may be anything.
        for (const QString &pasted : {QStringLiteral("-5"), QStringLiteral("x7"), QStringLiteral(" 42")}) {
            // setText skips the keystroke filter. Each entry must still land inside 0 to 250, and
            // the last, " 42", reaches 42.
            jumpBox()->setText(pasted);
            QTest::keyClick(jumpBox(), Qt::Key_Return);
            QVERIFY(bar()->value() >= 0 && bar()->value() <= 250);
        }
        QCOMPARE(window->CurrentSprite(), 42);

        // Delete and Tab used to be swallowed: Delete removes the digit after the cursor, Tab
        // moves the focus on.
        jumpBox()->setFocus();
        jumpBox()->setText(QStringLiteral("123"));
        jumpBox()->setCursorPosition(0);
        // As the desktop sends it: Delete carries the DEL character as its text.
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QString(QChar(0x7f)));
        QApplication::sendEvent(jumpBox(), &del);
        QCOMPARE(jumpBox()->text(), QStringLiteral("23"));
        QTest::keyClick(jumpBox(), Qt::Key_Tab);
        QVERIFY(window->focusWidget() != jumpBox());

        // While the thumb is dragged, the sprite under it is shown with its own text.
        bar()->setSliderDown(true);
        // Setting the slider position while the slider is down updates the label. Sprite 9 is a
        // pseudo sprite in spritesUpTo250.
        bar()->setSliderPosition(9);
        QCOMPARE(child<QLabel>("lblSpriteNumber")->text(), QStringLiteral("9 is a pseudo sprite."));
        bar()->setSliderPosition(8);
        QCOMPARE(child<QLabel>("lblSpriteNumber")->text(), QStringLiteral("Viewing sprite #8"));
        bar()->setSliderDown(false);

        // A pseudo sprite reached by navigation shows its panel.
        bar()->setValue(9);
        QVERIFY(child<QLabel>("picPseudo")->isVisible());
    }

    void backgroundList()
    {
        open("    0 sprites/a.pcx 66 8 01 18 64 -31 -9\r\n");
        auto *list = child<QComboBox>("cmbBackground");
        list->setFocus();
        // QTRY_COMPARE_WITH_TIMEOUT polls for up to 1000 ms, so the new background need not be
        // drawn at once.
        list->setCurrentIndex(2); // "Red"
        QTRY_COMPARE_WITH_TIMEOUT(surface().pixel(5, 5), red, 1000);
        // Surface (74, 156) lies inside the sprite's picture.
        QCOMPARE(surface().pixel(64 + 10, 151 + 5), red); // the sprite is still drawn

        // A right click on a tile does nothing; a left click tiles it and resets the list.
        child<QPushButton>("cmdCustom")->setFocus();
        // The focus is moved off the list first. The right click must leave the red background.
        QTest::mouseClick(child<QLabel>("picBack_3"), Qt::RightButton);
        QCOMPARE(surface().pixel(5, 5), red);
        QTest::mouseClick(child<QLabel>("picBack_3"), Qt::LeftButton);
        const QImage arctic = QImage(QStringLiteral(":/terrain_arctic.jpg")).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(surface().pixel(5, 5), arctic.pixel(5, 5));
        // (69, 37) is (5, 5) plus one 64x32 tile, so the tile repeats.
        QCOMPARE(surface().pixel(64 + 5, 32 + 5), arctic.pixel(5, 5));
        QCOMPARE(list->currentIndex(), 0);

        // Back in the list, index 0 differs from the last applied "Red": temperate tiles.
        list->setFocus();
        const QImage temperate = QImage(QStringLiteral(":/terrain_temperate.jpg")).convertToFormat(QImage::Format_RGB32);
        // Giving the list the focus again applies its index 0, because it differs from the last
        // applied choice.
        QTRY_COMPARE_WITH_TIMEOUT(surface().pixel(5, 5), temperate.pixel(5, 5), 1000);
    }

    void customBackground()
    {
        open("    0 sprites/a.pcx 66 8 01 18 64 -31 -9\r\n");
        // A 32x16 picture covers only part of each 64x32 tile.
        QImage small(32, 16, QImage::Format_RGB32);
        small.fill(qRgb(10, 120, 10));
        const QString picture = dir->filePath(QStringLiteral("pics/grass.bmp"));
        QDir().mkpath(dir->filePath(QStringLiteral("pics")));
        QVERIFY(small.save(picture, "BMP"));

        // prompts->files supplies the answer to the open-file dialog. Each prompts->dialogs entry
        // holds that dialog's filter, title and start folder at indexes 0, 1 and 2.
        prompts->files = {picture};
        QTest::mouseClick(child<QPushButton>("cmdCustom"), Qt::LeftButton);
        // Every picture kind the background reads, and any file.
        QVERIFY(prompts->dialogs[0][0].startsWith(QStringLiteral("Pictures (*.png ")));
        QVERIFY(prompts->dialogs[0][0].endsWith(QStringLiteral(";;All files (*)")));
        QCOMPARE(prompts->dialogs[0][1], QStringLiteral("Load custom (64x32 pixels) background"));
        const QImage shot = surface();
        QCOMPARE(shot.pixel(5, 5), qRgb(10, 120, 10));
        // (40, 5) is past the picture's 32-pixel width but inside the tile, so it shows the
        // window's Button colour.
        QCOMPARE(shot.pixel(40, 5), window->palette().color(QPalette::Button).rgb()); // a gap
        QCOMPARE(shot.pixel(64 + 5, 32 + 5), qRgb(10, 120, 10));
        // The folder of the chosen picture is stored with a trailing slash.
        QCOMPARE(appsettings::read(QStringLiteral("PIXTREL"), QStringLiteral("BackgroundsPath")),
                 dir->filePath(QStringLiteral("pics/")));

        // The next dialog starts there; a file that is no picture changes nothing.
        const QString broken = dir->filePath(QStringLiteral("other/broken.jpg"));
        QVERIFY(writeFile(broken, "not a picture"));
        prompts->files = {broken};
        QTest::mouseClick(child<QPushButton>("cmdCustom"), Qt::LeftButton);
        // The second dialog starts in the folder saved by the first.
        QCOMPARE(prompts->dialogs[1][2], dir->filePath(QStringLiteral("pics/")));
        QCOMPARE(surface(), shot);
        // A file that is no picture leaves the surface and the saved folder as they were, and one
        // message is shown.
        QCOMPARE(appsettings::read(QStringLiteral("PIXTREL"), QStringLiteral("BackgroundsPath")),
                 dir->filePath(QStringLiteral("pics/")));
        QCOMPARE(prompts->shown.size(), 1);

        // Cancelling changes nothing either.
        QTest::mouseClick(child<QPushButton>("cmdCustom"), Qt::LeftButton);
        QCOMPARE(surface(), shot);
    }
};

PIXTREL_TEST_MAIN(tst_Editing)
#include "tst_editing.moc"
