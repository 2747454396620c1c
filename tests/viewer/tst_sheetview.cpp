/*
 * Tests SheetView apart from any document: the static markProblems() is checked on pairs of
 * rectangles, and a live view is rendered and fed synthetic mouse events. setSheet() gives the
 * picture, the numbered boxes and the current sprite number, and setMagnification() with
 * scrollTo() fixes the layout before onScreen() maps sheet rectangles to widget pixels. Clicks and
 * drags are read back through QSignalSpy on the request, drag and drag-end signals.
 */
#include "testmain.h"

#include "viewer/sheetview.h"

#include <QSignalSpy>

// The sheet view on its own: which rectangles it marks, and what a click and a drag on one say.
class tst_SheetView : public QObject
{
    Q_OBJECT

private:
    // A single flat colour, so any pixel that differs from it on screen is an outline or the
    // backdrop.
    static QImage sheet()
    {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(qRgb(10, 20, 30));
        return image;
    }

    // A move carries no triggering button, and a press or release carries the left one; held is
    // the button state after the event, so a release passes NoButton.
    static void press(SheetView &view, QEvent::Type type, QPoint at, Qt::MouseButtons held)
    {
        QMouseEvent event(type, QPointF(at), view.mapToGlobal(QPointF(at)),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, {});
        QApplication::sendEvent(&view, &event);
    }

private slots:
    void marksProblems_data()
    {
        QTest::addColumn<QRect>("first");
        QTest::addColumn<QRect>("second");
        QTest::addColumn<bool>("overlaps");
        QTest::addColumn<bool>("secondOff");
        QTest::newRow("apart") << QRect(0, 0, 8, 8) << QRect(8, 0, 8, 8) << false << false;
        // Pixels 0..7 and 7..14 meet only at (7, 7), and that one pixel is enough to count as an
        // overlap.
        QTest::newRow("one pixel shared") << QRect(0, 0, 8, 8) << QRect(7, 7, 8, 8) << true << false;
        QTest::newRow("the same rectangle twice is no slip")
            << QRect(4, 4, 8, 8) << QRect(4, 4, 8, 8) << false << false;
        // The second box starts further left but spans x 0..30, which crosses the first box's x
        // 30..33 on rows 20 and 21.
        QTest::newRow("far left, overlapping after the sort")
            << QRect(30, 0, 4, 40) << QRect(0, 20, 31, 2) << true << false;
        // Rows 44..51 run past the 48-row sheet.
        QTest::newRow("past the bottom") << QRect(0, 0, 8, 8) << QRect(0, 44, 8, 8) << false << true;
        QTest::newRow("left of the sheet") << QRect(0, 0, 8, 8) << QRect(-1, 20, 8, 8) << false << true;
    }
    void marksProblems()
    {
        QFETCH(QRect, first);
        QFETCH(QRect, second);
        QFETCH(bool, overlaps);
        QFETCH(bool, secondOff);
        QList<SheetView::Box> boxes{{0, first}, {1, second}};
        SheetView::markProblems(boxes, QSize(64, 48));
        QCOMPARE(boxes[0].overlaps, overlaps);
        // An overlap is marked on both boxes of the pair, not only on one of them.
        QCOMPARE(boxes[1].overlaps, overlaps);
        QCOMPARE(boxes[0].offSheet, false);
        QCOMPARE(boxes[1].offSheet, secondOff);
    }

    // The current rectangle is drawn in its colour, the others in theirs, over the sheet.
    void drawsRectangles()
    {
        SheetView view;
        view.resize(200, 150);
        // The third box spans x 60..69 on a 64-wide sheet, so it is drawn as off the sheet; the
        // last argument makes sprite 1 the current one.
        view.setSheet(sheet(), {{0, QRect(4, 4, 10, 10)}, {1, QRect(20, 4, 10, 10)}, {2, QRect(60, 40, 10, 10)}}, 1);
        view.setMagnification(2);
        view.scrollTo(QPoint());
        QImage shot(view.size(), QImage::Format_RGB32);
        view.render(&shot);
        // Outlines are drawn just outside the rectangle, so the pixel one up and one left of its
        // screen corner carries the colour.
        QCOMPARE(shot.pixel(view.onScreen(QRect(4, 4, 10, 10)).topLeft() - QPoint(1, 1)),
                 SheetView::BoxColour);
        QCOMPARE(shot.pixel(view.onScreen(QRect(20, 4, 10, 10)).topLeft() - QPoint(1, 1)),
                 SheetView::CurrentColour);
        QCOMPARE(shot.pixel(view.onScreen(QRect(60, 40, 10, 10)).topLeft() - QPoint(1, 1)),
                 SheetView::OffSheetColour);
        QCOMPARE(shot.pixel(view.onScreen(QRect(10, 30, 1, 1)).topLeft()), qRgb(10, 20, 30));
        // Three screen pixels past the sheet's last pixel, at magnification 2, lie beyond the
        // sheet in a 200 x 150 view, where the backdrop shows.
        QCOMPARE(shot.pixel(view.onScreen(QRect(63, 47, 1, 1)).bottomRight() + QPoint(3, 3)),
                 SheetView::Backdrop);
    }

    // A click on a rectangle goes to its sprite; dragging it moves it on the sheet by whole
    // sheet pixels, its right edge resizes it.
    void clickAndDrag()
    {
        SheetView view;
        view.resize(200, 150);
        view.setSheet(sheet(), {{3, QRect(4, 4, 10, 10)}, {7, QRect(20, 4, 10, 10)}}, 3);
        view.setMagnification(2);
        view.scrollTo(QPoint());
        QSignalSpy requested(&view, &SheetView::spriteRequested);
        QSignalSpy dragged(&view, &SheetView::spriteDragged);
        QSignalSpy ended(&view, &SheetView::spriteDragEnded);

        const QPoint inside = view.onScreen(QRect(20, 4, 10, 10)).center();
        press(view, QEvent::MouseButtonPress, inside, Qt::LeftButton);
        press(view, QEvent::MouseMove, inside + QPoint(5, -3), Qt::LeftButton);
        press(view, QEvent::MouseButtonRelease, inside + QPoint(5, -3), Qt::NoButton);
        QCOMPARE(requested.size(), 1);
        QCOMPARE(requested[0][0].toInt(), 7);
        QCOMPARE(dragged.size(), 1);
        QCOMPARE(dragged[0][0].value<SpriteDrag::Kind>(), SpriteDrag::Kind::SheetPlace);
        // A 5, -3 screen move at magnification 2 comes out as 2, -1 sheet pixels: only whole sheet
        // pixels are reported.
        QCOMPARE(dragged[0][1].toPoint(), QPoint(2, -1));
        QCOMPARE(ended.size(), 1);

        const QRect current = view.onScreen(QRect(20, 4, 10, 10));
        // The rectangle's last screen column, on its middle row, counts as the right edge.
        const QPoint edge(current.right(), current.center().y());
        press(view, QEvent::MouseButtonPress, edge, Qt::LeftButton);
        press(view, QEvent::MouseMove, edge + QPoint(4, 0), Qt::LeftButton);
        press(view, QEvent::MouseButtonRelease, edge + QPoint(4, 0), Qt::NoButton);
        // A press on the edge starts a resize and sends no second sprite request.
        QCOMPARE(requested.size(), 1);
        QCOMPARE(dragged.last()[0].value<SpriteDrag::Kind>(), SpriteDrag::Kind::Width);
        QCOMPARE(dragged.last()[1].toPoint(), QPoint(2, 0));

        // Nothing under the pointer: nothing happens.
        press(view, QEvent::MouseButtonPress, view.onScreen(QRect(40, 30, 1, 1)).center(), Qt::LeftButton);
        press(view, QEvent::MouseButtonRelease, view.onScreen(QRect(40, 30, 1, 1)).center(), Qt::NoButton);
        QCOMPARE(requested.size(), 1);
        // The second count comes from the resize; a press and release over empty sheet ends no
        // drag.
        QCOMPARE(ended.size(), 2);
    }
};

PIXTREL_TEST_MAIN(tst_SheetView)
#include "tst_sheetview.moc"
