/*
 * Drives the real main window through keys, menu actions and the sprite table to check alignment
 * edits: key nudges of offsets, position and size, moving between sprites, merging of undo steps,
 * reverting, snapping to a reference, cropping to content and shifting offsets. Every test goes
 * through open(), which writes an NFO and a sheet into the fixture's temporary folder, opens it
 * and gives the window the focus back; init and cleanup build and drop the fixture around each
 * test. Results are read from the document's lines, the undo stack, the saved file, the viewer's
 * grabbed surface and the messages the scripted prompts recorded.
 */
#include "testmain.h"
#include "windowfixture.h"

#include "shell/frmgrid.h"
#include "shell/frmmain.h"
#include "viewer/spriteviewer.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QUndoStack>

using namespace fixture;

namespace {

// Fields in order: x 66, y 8, compression 01, height 18, width 64, offsets -31 and -9, so the
// rectangle is exactly blockSheet's red block. No line ending, so tests append one or a trailing
// comment.
const QByteArray plain("    0 sprites/a.pcx 66 8 01 18 64 -31 -9");

// A sheet of pure blue with the given rectangles of red.
QImage sheetWith(const QList<QRect> &blocks, QSize size = QSize(200, 40))
{
    // Index 0 is blue and index 1 red; the sprites' pixels outside the given rectangles stay index
    // 0.
    QImage image(size, QImage::Format_Indexed8);
    image.setColorTable({qRgb(0, 0, 255), qRgb(255, 0, 0)});
    image.fill(0);
    // QRect's bottom() and right() are inclusive, so QRect(69, 10, 56, 15) fills x 69 to 124 and y
    // 10 to 24.
    for (const QRect &block : blocks)
        for (int y = block.top(); y <= block.bottom(); ++y)
            for (int x = block.left(); x <= block.right(); ++x)
                image.setPixel(x, y, 1);
    return image;
}

} // namespace

// Aligning sprites from the keyboard and the Edit menu, through the real window.
class tst_Aligning : public QObject, private WindowFixture
{
    Q_OBJECT

private:
    // Where open() last wrote the NFO, read back after saving.
    QString nfo;

    // Each lookup goes through child(), which stops the whole test program with qFatal when the
    // name is missing.
    SpriteViewer *viewer() { return child<SpriteViewer>("picTiledBack"); }
    QScrollBar *bar() { return child<QScrollBar>("hscSprites"); }
    QUndoStack *undoStack() { return window->document().undoStack(); }
    QByteArray line(int index) { return window->document().line(index); }
    void trigger(const char *name) { child<QAction>(name)->trigger(); }

    // A sheet name ending in .png is saved by QImage, any other through PcxWriter; both land under
    // sprites/ beside the NFO.
    void open(const QByteArray &bytes, const QImage &sheet = blockSheet(),
              const QString &sheetName = QStringLiteral("a.pcx"))
    {
        nfo = path(QStringLiteral("sprites/x.nfo"));
        QVERIFY(writeFile(nfo, bytes));
        if (sheetName.endsWith(QLatin1String(".png")))
            QVERIFY(sheet.save(path(QStringLiteral("sprites/") + sheetName)));
        else
            QVERIFY(writeSheet(path(QStringLiteral("sprites/") + sheetName), sheet));
        // The window must be active before openPath so that later key clicks reach it.
        makeWindow();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        window->openPath(nfo);
        QVERIFY(window->document().isOpen());
        // The conversion window took the focus while it was up.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }

    // A click on the surface, then keys to whatever has the focus, as a user types them.
    void clickSurface()
    {
        // (20, 20) is on the surface; the click gives it the focus that the following keys go to.
        QTest::mouseClick(viewer(), Qt::LeftButton, {}, QPoint(20, 20));
        QVERIFY(viewer()->hasFocus());
    }
    void key(int key, Qt::KeyboardModifiers modifiers = {})
    {
        // Sent to whichever widget holds the focus now, so a test follows focus changes the way
        // typed keys do.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
    }

    // The sprite table, shown, with the given rows selected as a Ctrl+click on each does.
    void selectRows(const QList<int> &rows)
    {
        // mnuShowGrid toggles the table, so this shows it only when it is hidden.
        trigger("mnuShowGrid");
        auto *table = window->grid()->findChild<QTableView *>(QStringLiteral("Grid1"));
        QVERIFY(QTest::qWaitForWindowExposed(window->grid()));
        table->clearSelection();
        for (int row : rows) {
            const QRect cell = table->visualRect(table->model()->index(row, 2));
            QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ControlModifier, cell.center());
        }
        // Rows are expected back in the order given, which callers pass ascending.
        QCOMPARE(window->grid()->selectedSprites(), rows);
    }

private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // From plain: plain arrows step the offsets by 1, or 10 with tenPixels (Down: -9 + 10 = 1);
    // Shift steps the position, Right lowering x 66 to 65 and Up raising y 8 to 18 at 10 pixels;
    // Alt steps the size, Up making the height 17 and Right the width 65. Ctrl steps are 8
    // whatever the list says: Ctrl+Left gives -31 - 8 = -39 even at 10.
    void arrowKeysPressButtons_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<bool>("tenPixels");
        QTest::addColumn<QByteArray>("after");
        const Qt::KeyboardModifiers none;
        QTest::newRow("Right: offset") << int(Qt::Key_Right) << none << false
                                       << QByteArray("    0 sprites/a.pcx 66 8 01 18 64 -30 -9");
        QTest::newRow("Up: offset") << int(Qt::Key_Up) << none << false
                                    << QByteArray("    0 sprites/a.pcx 66 8 01 18 64 -31 -10");
        QTest::newRow("Down at 10px") << int(Qt::Key_Down) << none << true
                                      << QByteArray("    0 sprites/a.pcx 66 8 01 18 64 -31 1");
        QTest::newRow("Shift+Right: position") << int(Qt::Key_Right) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                               << false << QByteArray("    0 sprites/a.pcx 65 8 01 18 64 -31 -9");
        QTest::newRow("Shift+Up: position") << int(Qt::Key_Up) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                                            << true << QByteArray("    0 sprites/a.pcx 66 18 01 18 64 -31 -9");
        QTest::newRow("Alt+Right: size") << int(Qt::Key_Right) << Qt::KeyboardModifiers(Qt::AltModifier)
                                         << false << QByteArray("    0 sprites/a.pcx 66 8 01 18 65 -31 -9");
        QTest::newRow("Alt+Up: size") << int(Qt::Key_Up) << Qt::KeyboardModifiers(Qt::AltModifier)
                                      << false << QByteArray("    0 sprites/a.pcx 66 8 01 17 64 -31 -9");
        QTest::newRow("Ctrl+Right: 8 pixels") << int(Qt::Key_Right) << Qt::KeyboardModifiers(Qt::ControlModifier)
                                              << false << QByteArray("    0 sprites/a.pcx 66 8 01 18 64 -23 -9");
        QTest::newRow("Ctrl+Left: 8 pixels over the list's 10")
            << int(Qt::Key_Left) << Qt::KeyboardModifiers(Qt::ControlModifier) << true
            << QByteArray("    0 sprites/a.pcx 66 8 01 18 64 -39 -9");
        QTest::newRow("Ctrl+Shift+Left: position 8")
            << int(Qt::Key_Left) << (Qt::ControlModifier | Qt::ShiftModifier) << false
            << QByteArray("    0 sprites/a.pcx 74 8 01 18 64 -31 -9");
        // Desktops take Ctrl+Alt+arrows for their workspaces: the size's big steps are Alt
        // with the page and end keys.
        QTest::newRow("Alt+Page Down: size 8")
            << int(Qt::Key_PageDown) << Qt::KeyboardModifiers(Qt::AltModifier) << false
            << QByteArray("    0 sprites/a.pcx 66 8 01 26 64 -31 -9");
        QTest::newRow("Alt+Home: size 8 narrower")
            << int(Qt::Key_Home) << Qt::KeyboardModifiers(Qt::AltModifier) << true
            << QByteArray("    0 sprites/a.pcx 66 8 01 18 56 -31 -9");
    }
    void arrowKeysPressButtons()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(bool, tenPixels);
        QFETCH(QByteArray, after);
        open(plain + "\r\n");
        // Index 1 of cmbScroll is the ten-pixel step, index 0 the single pixel.
        child<QComboBox>("cmbScroll")->setCurrentIndex(tenPixels ? 1 : 0);
        clickSurface();
        this->key(key, modifiers);
        QCOMPARE(line(0), after);
        // The saved line is the edited one.
        QVERIFY(window->SaveFile());
        // The file keeps the CRLF ending of the line it was opened with.
        QCOMPARE(readFile(nfo), after + "\r\n");
    }

    // An arrow button with the focus takes the keys too; in axis mode the keys, like the
    // buttons, move only the axis.
    void keysOnButtonsAndAxisMode()
    {
        open(plain + "\r\n");
        // Shift+Left on the focused size button moves x from 66 to 67 and the focus stays on the
        // button.
        child<QToolButton>("cmdSize_2")->setFocus();
        key(Qt::Key_Left, Qt::ShiftModifier);
        QCOMPARE(line(0), QByteArray("    0 sprites/a.pcx 67 8 01 18 64 -31 -9"));
        QVERIFY(child<QToolButton>("cmdSize_2")->hasFocus());

        // In axis mode Right and Alt+Up leave the line as it was; Shift+Up moves the axis instead.
        trigger("mnuAdjustAxis");
        clickSurface();
        key(Qt::Key_Right);
        key(Qt::Key_Up, Qt::AltModifier);
        QCOMPARE(line(0), QByteArray("    0 sprites/a.pcx 67 8 01 18 64 -31 -9"));
        key(Qt::Key_Up, Qt::ShiftModifier);
        QCOMPARE(window->AxisPosY(), 159);
    }

    // Moving between sprites is the window's, wherever the focus is; the jump box keeps its
    // own editing keys.
    void otherControlsKeepTheirKeys()
    {
        QByteArray bytes;
        for (int i = 0; i < 30; ++i)
            bytes += realLine(i, "sprites/a.pcx", "66 8 01 18 64 -31 -9");
        open(bytes);
        // On the focused scroll bar, Page Down moves to the next sprite rather than by the bar's
        // page step.
        bar()->setFocus();
        key(Qt::Key_PageDown);
        QCOMPARE(window->CurrentSprite(), 1);
        // Changing the sprite on view is not an edit: the undo stack stays empty.
        bar()->setValue(11);
        QCOMPARE(undoStack()->count(), 0);

        auto *jump = child<QLineEdit>("txtSprite");
        jump->setFocus();
        // Home and Delete edit the box: "25" loses its 2 and becomes "5", while Shift+Left leaves
        // sprite 11 and the document untouched.
        QTest::keyClicks(jump, QStringLiteral("25"));
        key(Qt::Key_Home);
        key(Qt::Key_Delete);
        QCOMPARE(jump->text(), QStringLiteral("5"));
        key(Qt::Key_Left, Qt::ShiftModifier);
        QCOMPARE(window->CurrentSprite(), 11);
        QCOMPARE(undoStack()->count(), 0);
        QCOMPARE(window->document().serialize(), bytes);
    }

    void pageAndEndKeysMoveBetweenSprites()
    {
        QByteArray bytes;
        // Thirteen sprites, 0 to 12, with sprite 2 a pseudo sprite among real ones.
        for (int i = 0; i <= 12; ++i)
            bytes += i == 2 ? QByteArray("    2 * 1 00\r\n") : realLine(i, "sprites/a.pcx", "66 8 01 18 64 -31 -9");
        open(bytes);
        clickSurface();
        key(Qt::Key_PageDown);
        QCOMPARE(window->CurrentSprite(), 1);
        key(Qt::Key_PageDown);
        QCOMPARE(window->CurrentSprite(), 2); // a pseudo sprite: its panel covers the surface
        key(Qt::Key_PageDown);
        QCOMPARE(window->CurrentSprite(), 3);
        key(Qt::Key_End);
        QCOMPARE(window->CurrentSprite(), 12);
        // Page Down on the last sprite stays there.
        key(Qt::Key_PageDown);
        QCOMPARE(window->CurrentSprite(), 12);
        key(Qt::Key_PageUp);
        QCOMPARE(window->CurrentSprite(), 11);
        key(Qt::Key_Home);
        QCOMPARE(window->CurrentSprite(), 0);
        // Home also brings the second scroll bar back to its start.
        QCOMPARE(child<QScrollBar>("hscSprites2")->value(), 0);

        // From an arrow button onto a pseudo sprite, whose arrows are disabled: the keys
        // still step one sprite at a time.
        bar()->setValue(1);
        // The focused button is disabled on reaching pseudo sprite 2, yet the next Page Down still
        // moves just one sprite.
        child<QToolButton>("cmdRel_1")->setFocus();
        key(Qt::Key_PageDown);
        QCOMPARE(window->CurrentSprite(), 2);
        key(Qt::Key_PageDown);
        QCOMPARE(window->CurrentSprite(), 3);
    }

    void ctrlGSelectsTheJumpBox()
    {
        QByteArray bytes;
        for (int i = 0; i < 50; ++i)
            bytes += realLine(i, "sprites/a.pcx", "66 8 01 18 64 -31 -9");
        open(bytes);
        auto *jump = child<QLineEdit>("txtSprite");
        // The box already holds "12" when Ctrl+G is sent to the window from the surface.
        QTest::keyClicks(jump, QStringLiteral("12"));
        clickSurface();
        QTest::keyClick(window.get(), Qt::Key_G, Qt::ControlModifier);
        QVERIFY(jump->hasFocus());
        QCOMPARE(jump->selectedText(), QStringLiteral("12"));
        // Typing replaces the selected number.
        QTest::keyClicks(jump, QStringLiteral("40"));
        key(Qt::Key_Return);
        QCOMPARE(window->CurrentSprite(), 40);
    }

    void pressesOnOneValueMerge()
    {
        open("// head\r\n" + plain + " // left wheel\r\n");
        clickSurface();
        // Four Right presses then Ctrl+Right take the x offset from -31 to -27 and then to -19,
        // all one undo step because they change the same value.
        for (int i = 0; i < 4; ++i)
            key(Qt::Key_Right);
        key(Qt::Key_Right, Qt::ControlModifier);
        QCOMPARE(undoStack()->count(), 1);
        // Down changes the y offset to -8, a new step; the Right after it moves x to -18 in a
        // third step, since another value came between.
        key(Qt::Key_Down);
        key(Qt::Key_Right);
        QCOMPARE(undoStack()->count(), 3);
        QCOMPARE(line(1), QByteArray("    0 sprites/a.pcx 66 8 01 18 64 -18 -8"));
        trigger("mnuUndo");
        trigger("mnuUndo");
        QCOMPARE(line(1), QByteArray("    0 sprites/a.pcx 66 8 01 18 64 -19 -9"));
        trigger("mnuUndo");
        QCOMPARE(line(1), plain + " // left wheel");
        QVERIFY(!child<QAction>("mnuUndo")->isEnabled());
    }

    void revertSprite()
    {
        open(plain + " // left wheel\r\n" + realLine(1, "sprites/a.pcx", "66 8 01 18 64 -31 -9"));
        clickSurface();
        // Sprite 0 gets x offset -30 and y 18, then sprite 1 gets -32 before Page Up returns to
        // sprite 0; revert undoes only sprite 0.
        key(Qt::Key_Right);
        key(Qt::Key_Up, Qt::ShiftModifier);
        key(Qt::Key_PageDown);
        key(Qt::Key_Left);
        key(Qt::Key_PageUp);
        const QByteArray edited = window->document().serialize();
        const QImage shot = viewer()->grabSurface();

        trigger("mnuRevertSprite");
        QCOMPARE(line(0), plain + " // left wheel");
        QCOMPARE(line(1), QByteArray("    1 sprites/a.pcx 66 8 01 18 64 -32 -9"));
        QCOMPARE(viewer()->grabSurface().pixel(64, 151), red); // drawn where it was saved
        QCOMPARE(child<QAction>("mnuUndo")->text(), QStringLiteral("&Undo Revert sprite"));
        trigger("mnuUndo");
        QCOMPARE(window->document().serialize(), edited);
        QCOMPARE(viewer()->grabSurface(), shot);
        trigger("mnuRedo");

        // Once saved, the saved lines are what a sprite goes back to.
        QVERIFY(window->SaveFile());
        // Down changes the saved sprite so the revert has something to undo; afterwards the
        // document matches the saved file again.
        key(Qt::Key_Down);
        trigger("mnuRevertSprite");
        QCOMPARE(readFile(nfo), window->document().serialize());
    }

    void snapToReference()
    {
        // One lopsided shape at two places of the sheet; sprite 2 is cut around the second
        // copy with offsets 6 right and 2 up of where it covers sprite 0's exactly.
        const QImage sheet = sheetWith({QRect(10, 5, 12, 4), QRect(10, 9, 3, 9), QRect(18, 12, 2, 2),
                                        QRect(110, 5, 12, 4), QRect(110, 9, 3, 9), QRect(118, 12, 2, 2)});
        // Sprite 0 cuts at (8, 3) with offsets -10 -10, so the shape's corner (10, 5) sits at (2,
        // 2) in it and is drawn at (-8, -8). Sprite 2 cuts at (105, 2), corner (110, 5) at (5, 3),
        // so offsets -13 -11 put it at (-8, -8) too. Pseudo sprite 1 is skipped as reference.
        open(realLine(0, "sprites/a.pcx", "8 3 01 20 30 -10 -10") + "    1 * 1 00\r\n" +
                 realLine(2, "sprites/a.pcx", "105 2 01 20 30 -7 -13"),
             sheet);
        bar()->setValue(2);
        QCOMPARE(window->referenceSprite(), 0);
        trigger("mnuSnapToReference");
        QCOMPARE(line(2), QByteArray("    2 sprites/a.pcx 105 2 01 20 30 -13 -11"));
        QCOMPARE(undoStack()->count(), 1);
        QCOMPARE(undoStack()->undoText(), QStringLiteral("Snap to reference"));
        // Snapped, it stays.
        trigger("mnuSnapToReference");
        // A second snap changes nothing and adds no undo step.
        QCOMPARE(undoStack()->count(), 1);
        trigger("mnuUndo");
        QCOMPARE(line(2), QByteArray("    2 sprites/a.pcx 105 2 01 20 30 -7 -13"));
        QVERIFY(prompts->shown.isEmpty());

        // The first sprite has nothing before it.
        bar()->setValue(0);
        // -1 marks no reference; snapping then shows the message and edits nothing.
        QCOMPARE(window->referenceSprite(), -1);
        trigger("mnuSnapToReference");
        QCOMPARE(prompts->texts(),
                 QStringList{QStringLiteral("There is no real sprite before sprite 0 to snap it to.")});
    }

    // The reference's picture of the same zoom level and depth is the one compared; a
    // reference without one is named in a message.
    void snapUsesTheSameKindOfPicture()
    {
        QVERIFY(QDir().mkpath(path(QStringLiteral("sprites"))));
        QImage rgba(60, 20, QImage::Format_ARGB32);
        rgba.fill(Qt::transparent);
        {
            QPainter painter(&rgba);
            painter.fillRect(2, 2, 6, 3, Qt::red);
            painter.fillRect(2, 5, 2, 6, Qt::red);
            painter.fillRect(32, 2, 6, 3, Qt::red);
            painter.fillRect(32, 5, 2, 6, Qt::red);
        }
        QVERIFY(rgba.save(path(QStringLiteral("sprites/b.32.png"))));
        QImage eight(20, 20, QImage::Format_Indexed8);
        eight.setColorTable({qRgb(0, 0, 255), qRgb(255, 0, 0)});
        eight.fill(1);
        open("// (Info version 32)\n"
             "    0 sprites/b.png 8bpp 0 0 20 20 -30 -30 normal\n"
             "    | sprites/b.32.png 32bpp 0 0 12 12 -4 -4 normal\n"
             "    1 sprites/b.32.png 32bpp 30 0 12 12 1 -6 normal\n"
             "    2 sprites/b.32.png 32bpp 30 0 12 12 0 0 zi2\n",
             eight, QStringLiteral("b.png"));
        bar()->setValue(1);
        trigger("mnuSnapToReference");
        QCOMPARE(line(3), QByteArray("    1 sprites/b.32.png 32bpp 30 0 12 12 -4 -4 normal"));
        QVERIFY(prompts->shown.isEmpty());

        bar()->setValue(2);
        trigger("mnuSnapToReference");
        // Sprite 2 is zi2 and its reference, sprite 1, has only a normal 32bpp picture, so its
        // line stays and the message names both.
        QCOMPARE(line(4), QByteArray("    2 sprites/b.32.png 32bpp 30 0 12 12 0 0 zi2"));
        QCOMPARE(prompts->texts(), QStringList{QStringLiteral(
                                       "Sprite 1 has no zi2 32bpp picture to snap sprite 2 to.")});
    }

    void cropToContent_data()
    {
        QTest::addColumn<QList<QRect>>("content");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<QString>("message");
        // The sprite's rectangle is (66, 8) 64 x 18.
        QTest::newRow("margins on every side")
            << QList<QRect>{QRect(69, 10, 56, 15)}
            << QByteArray("    0 sprites/a.pcx 69 10 01 15 56 -28 -7") << QString();
        QTest::newRow("left and bottom only")
            << QList<QRect>{QRect(70, 8, 60, 12)}
            << QByteArray("    0 sprites/a.pcx 70 8 01 12 60 -27 -9") << QString();
        // Red at (67, 9) and (128, 24) spans x 67 to 128 and y 9 to 24: width 62, height 16,
        // offsets -30 and -8.
        QTest::newRow("two pixels in corners")
            << QList<QRect>{QRect(67, 9, 1, 1), QRect(128, 24, 1, 1)}
            << QByteArray("    0 sprites/a.pcx 67 9 01 16 62 -30 -8") << QString();
        QTest::newRow("already tight") << QList<QRect>{QRect(66, 8, 64, 18)} << plain << QString();
        // Red lies outside the sprite, so the rectangle holds only index 0, which counts as not
        // visible; nothing changes and a message says so.
        QTest::newRow("fully transparent")
            << QList<QRect>{QRect(0, 0, 10, 10)} << plain
            << QStringLiteral("Sprite 0 has no visible pixels. It was not cropped.");
    }
    void cropToContent()
    {
        QFETCH(QList<QRect>, content);
        QFETCH(QByteArray, after);
        QFETCH(QString, message);
        open(plain + "\r\n", sheetWith(content));
        // The frame lines do follow the new rectangle; the picture must not move.
        if (child<QAction>("mnuShowFrame")->isChecked())
            trigger("mnuShowFrame");
        const QImage before = viewer()->grabSurface();
        trigger("mnuCropToContent");
        QCOMPARE(line(0), after);
        // A crop that changes nothing leaves no undo step.
        QCOMPARE(undoStack()->count(), after == plain ? 0 : 1);
        // Nothing moved on screen.
        QCOMPARE(viewer()->grabSurface(), before);
        QCOMPARE(prompts->texts(), message.isEmpty() ? QStringList() : QStringList{message});
    }

    // A 32bpp picture with soft edges keeps them; its mask moves with it; nocrop is refused.
    void cropThirtyTwoBit()
    {
        QVERIFY(QDir().mkpath(path(QStringLiteral("sprites"))));
        QImage rgba(40, 30, QImage::Format_ARGB32);
        rgba.fill(Qt::transparent);
        {
            QPainter painter(&rgba);
            // Source writes each colour with its alpha as given instead of blending it over the
            // transparent fill.
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.fillRect(6, 4, 12, 10, QColor(200, 80, 20));
            painter.fillRect(5, 6, 1, 3, QColor(200, 80, 20, 12)); // a faint left edge
        }
        QVERIFY(rgba.save(path(QStringLiteral("sprites/soft.32.png"))));
        QImage mask(60, 30, QImage::Format_Indexed8);
        mask.setColorTable({qRgb(0, 0, 0), qRgb(10, 10, 10)});
        mask.fill(1);
        // The mask sheet goes in as soft.png; sprite 0's mask at (30, 2) has to move by the same
        // (3, 2) as its picture, ending at (33, 4).
        open("// (Info version 32)\n"
             "    0 sprites/soft.32.png 32bpp 2 2 20 16 -10 -8 normal\n"
             "    | sprites/soft.png mask 30 2\n"
             "    1 sprites/soft.32.png 32bpp 2 2 20 16 -10 -8 normal nocrop\n",
             mask, QStringLiteral("soft.png"));
        trigger("mnuCropToContent");
        // The faint column at x 5 counts as content: x 5 to 17 and y 4 to 13 give width 13, height
        // 10, offsets -10 + 3 = -7 and -8 + 2 = -6.
        QCOMPARE(line(1), QByteArray("    0 sprites/soft.32.png 32bpp 5 4 13 10  -7 -6 normal"));
        QCOMPARE(line(2), QByteArray("    | sprites/soft.png mask 33 4"));
        QCOMPARE(undoStack()->count(), 1);
        QVERIFY(prompts->shown.isEmpty());

        bar()->setValue(1);
        trigger("mnuCropToContent");
        QCOMPARE(line(3), QByteArray("    1 sprites/soft.32.png 32bpp 2 2 20 16 -10 -8 normal nocrop"));
        QCOMPARE(prompts->texts(), QStringList{QStringLiteral(
                                       "Sprite 1 (normal 32bpp) is marked nocrop. It was not cropped.")});
    }

    // Rows selected in the sprite table are cropped together, as one step, and the view and
    // the selection stay.
    void cropSelectedRows()
    {
        // Sprite 2's rectangle at (60, 4) spans 80 by 30, holding all the red; cropping to (69,
        // 10) moves its offsets by 9 and 6. Sprite 3 covers only blue, and pseudo sprite 1 is
        // passed over without a message.
        open(plain + "\r\n    1 * 1 00\r\n" + realLine(2, "sprites/a.pcx", "60 4 01 30 80 0 0") +
                 realLine(3, "sprites/a.pcx", "0 0 01 5 5 0 0"),
             sheetWith({QRect(69, 10, 56, 15)}));
        selectRows({0, 1, 2, 3});
        trigger("mnuCropToContent");
        QCOMPARE(line(0), QByteArray("    0 sprites/a.pcx 69 10 01 15 56 -28 -7"));
        QCOMPARE(line(2), QByteArray("    2 sprites/a.pcx 69 10 01 15 56 9 6"));
        QCOMPARE(line(3), QByteArray("    3 sprites/a.pcx 0 0 01 5 5 0 0"));
        QCOMPARE(undoStack()->count(), 1);
        QCOMPARE(window->CurrentSprite(), 0);
        QCOMPARE(window->grid()->selectedSprites(), (QList<int>{0, 1, 2, 3}));
        QCOMPARE(prompts->texts(), QStringList{QStringLiteral(
                                       "Sprite 3 has no visible pixels. It was not cropped.")});
        // One undo puts back every cropped sprite together.
        trigger("mnuUndo");
        QCOMPARE(line(0), plain);
        QCOMPARE(line(2), QByteArray("    2 sprites/a.pcx 60 4 01 30 80 0 0"));
    }

    void shiftOffsets()
    {
        open(plain + "\r\n    1 * 1 00\r\n" + realLine(2, "sprites/a.pcx", "66 8 01 18 64 0 0") +
             realLine(3, "sprites/a.pcx", "66 8 01 18 64 5 5"));
        const QByteArray original = window->document().serialize();
        selectRows({0, 1, 2});
        // A zero-delay timer runs once the modal dialog's own event loop has started inside
        // trigger, so it can fill in and accept the dialog.
        QTimer::singleShot(0, this, [] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Shift offsets"));
            dialog->findChild<QSpinBox *>(QStringLiteral("spnShiftX"))->setValue(3);
            dialog->findChild<QSpinBox *>(QStringLiteral("spnShiftY"))->setValue(-12);
            dialog->accept();
        });
        trigger("mnuShiftOffsets");
        // Selected sprites 0 and 2 move by (3, -12): -31 + 3 = -28, -9 - 12 = -21; pseudo row 1 is
        // left alone and unselected sprite 3 keeps 5 5.
        QCOMPARE(line(0), QByteArray("    0 sprites/a.pcx 66 8 01 18 64 -28 -21"));
        QCOMPARE(line(2), QByteArray("    2 sprites/a.pcx 66 8 01 18 64 3 -12"));
        QCOMPARE(line(3), QByteArray("    3 sprites/a.pcx 66 8 01 18 64 5 5"));
        QCOMPARE(undoStack()->count(), 1);
        QCOMPARE(undoStack()->undoText(), QStringLiteral("Shift offsets"));
        trigger("mnuUndo");
        QCOMPARE(window->document().serialize(), original);

        // Once the table is hidden, its selection no longer counts.
        trigger("mnuShowGrid");
        QVERIFY(!window->grid()->isVisible());
        // With the table hidden, the selection is just the sprite on view.
        QCOMPARE(window->selectedSprites(), QList<int>{0});
        trigger("mnuShowGrid");

        // Cancelled, nothing moves; without a selection of several rows, the sprite on view.
        QTimer::singleShot(0, this, [] { QApplication::activeModalWidget()->close(); });
        trigger("mnuShiftOffsets");
        QCOMPARE(window->document().serialize(), original);
        window->grid()->findChild<QTableView *>(QStringLiteral("Grid1"))->clearSelection();
        bar()->setValue(3);
        QTimer::singleShot(0, this, [] {
            auto *dialog = QApplication::activeModalWidget();
            dialog->findChild<QSpinBox *>(QStringLiteral("spnShiftX"))->setValue(-1);
            qobject_cast<QDialog *>(dialog)->accept();
        });
        trigger("mnuShiftOffsets");
        // With no rows selected only sprite 3, the one on view, moves: 5 - 1 = 4.
        QCOMPARE(line(3), QByteArray("    3 sprites/a.pcx 66 8 01 18 64 4 5"));
        QCOMPARE(line(0), plain);
    }
};

// The widget main, since the test drives the full window.
PIXTREL_TEST_MAIN(tst_Aligning)
#include "tst_aligning.moc"
