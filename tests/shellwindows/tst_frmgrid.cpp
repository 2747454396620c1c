/*
 * Tests the sprite table window: how it is created and docked, how it follows the sprite shown in
 * the main window and steers it back, and how the main window remembers its visibility and place.
 * Each test function gets a fresh main window and temporary folder through WindowFixture's setUp
 * and tearDown. The open helpers write an nfo file of pseudo or real sprites and load it. The
 * table is reached through lookups by object name or type on every call, so they return null
 * before it exists. Scrolling is checked through the first visible row, and selection through the
 * selection model's rows.
 */
#include "nfofixture.h"
#include "scriptedprompts.h"
#include "testmain.h"

#include "document/nfodocument.h"
#include "shell/appsettings.h"
#include "shell/encoderpanel.h"
#include "shell/frmgrid.h"
#include "shell/frmmain.h"

#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QDockWidget>

#include <memory>

// WindowFixture provides window, dir, child<T>() and setUp/tearDown, which init and cleanup call
// around every test function and data row.
class tst_frmGrid : public QObject, private WindowFixture
{
    Q_OBJECT

private:
    QAction *mnuShowGrid() { return child<QAction>("mnuShowGrid"); }
    QDockWidget *dock() { return window->findChild<QDockWidget *>(QStringLiteral("dockGrid")); }
    QScrollBar *hscSprites() { return child<QScrollBar>("hscSprites"); }
    // Looked up by type each time; null until the first document load creates the table, or a
    // start with the grid shown.
    frmGrid *grid() { return window->findChild<frmGrid *>(); }
    QTableView *Grid1() { return grid()->findChild<QTableView *>(QStringLiteral("Grid1")); }
    // The row drawn at the table's top edge; scrolling is measured with this.
    int firstVisibleRow() { return Grid1()->rowAt(0); }
    // Collects the selected rows from column 1, because column 0 cannot be selected.
    QList<int> selectedRows()
    {
        QList<int> rows;
        const QModelIndexList selected = Grid1()->selectionModel()->selectedRows(1);
        for (const QModelIndex &index : selected)
            rows.append(index.row());
        return rows;
    }

    // Hides the fixture's version to wait until the window is exposed, because geometry, focus and
    // row positions are meaningful only then.
    void makeWindow()
    {
        WindowFixture::makeWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    // Writes an nfo of the given number of sprites to grf/sprites/t.nfo in the temporary folder
    // and opens it; firstReal is passed on to the fixture file builder unchanged.
    void open(int sprites, bool firstReal = false)
    {
        makeWindow();
        window->openPath(fixture::nfoFile(dir->filePath(QStringLiteral("grf/sprites/t.nfo")),
                                          sprites, firstReal));
        QVERIFY(window->document().isOpen());
    }

    // Shows the table through the menu action, as a user would, and waits for it to be exposed.
    void showGrid()
    {
        mnuShowGrid()->trigger();
        QVERIFY(grid()->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(grid()));
    }

    QCheckBox *attach() { return grid()->findChild<QCheckBox *>(QStringLiteral("chkAutoPosition")); }

private slots:
    // Each test function or row starts from fresh settings and a new window.
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // The table does not exist before a document is loaded; the first load creates it, hidden,
    // with the menu entry unchecked and "Attach to main window" checked.
    void madeHiddenByTheFirstLoad()
    {
        makeWindow();
        QVERIFY(!grid());
        window->openPath(fixture::nfoFile(dir->filePath(QStringLiteral("t.nfo")), 60));
        QVERIFY(grid());
        QVERIFY(!grid()->isVisible());
        QVERIFY(!mnuShowGrid()->isChecked());
        // The table lives in a dock of the main window, docked on its right side.
        QVERIFY(!grid()->isWindow());
        QVERIFY(dock());
        QCOMPARE(grid()->parentWidget(), dock());
        QCOMPARE(dock()->widget(), grid());
        QVERIFY(!dock()->isVisible());
        QVERIFY(!dock()->isFloating());
        QCOMPARE(window->dockWidgetArea(dock()), Qt::RightDockWidgetArea);
        QCOMPARE(dock()->windowTitle(), QStringLiteral("Grid"));
        QCOMPARE(grid()->windowTitle(), QStringLiteral("Grid"));
        QCOMPARE(dock()->allowedAreas(),
                 Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea | Qt::BottomDockWidgetArea);
        QVERIFY(attach()->isChecked());

        QTableView *table = Grid1();
        QAbstractItemModel *model = table->model();
        // One model row per sprite; the model has 11 columns, but only the first 10 headers are
        // checked against nfo::columnTitles().
        QCOMPARE(model->rowCount(), 60);
        QCOMPARE(model->columnCount(), 11);
        for (int c = 0; c < 10; ++c)
            QCOMPARE(model->headerData(c, Qt::Horizontal).toString(), nfo::columnTitles().at(c));
        // Columns as wide as their titles at least (columnsFitTheirContent has the rest).
        for (int c : {0, 1, 9})
            QVERIFY(table->horizontalHeader()->sectionSize(c) >=
                    table->horizontalHeader()->sectionSizeHint(c));
        QVERIFY(table->verticalHeader()->isHidden());
        QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
        // The sprite number column acts as the fixed first column: never selected.
        QVERIFY(!(model->flags(model->index(3, 0)) & Qt::ItemIsSelectable));
        QVERIFY(model->flags(model->index(3, 1)) & Qt::ItemIsSelectable);
        // Right after loading, row 0 is selected, but only its selectable cells; the number cell
        // in column 0 is left out.
        QCOMPARE(selectedRows(), QList<int>{0});
        QVERIFY(!table->selectionModel()->isSelected(model->index(0, 0)));
    }

    // The table follows the sprite the main window shows: its row is selected and sits
    // twelve rows below the first visible one.
    void followsTheViewer_data()
    {
        // shown lists the sprite numbers set on the main window's scroll bar in order; top is the
        // first visible row expected afterwards.
        QTest::addColumn<QList<int>>("shown");
        QTest::addColumn<bool>("gridVisible");
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("top");
        QTest::newRow("sprite 11 does not scroll") << QList<int>{11} << true << 11 << 0;
        QTest::newRow("sprite 12 keeps sprite 0 first") << QList<int>{12} << true << 12 << 0;
        QTest::newRow("sprite 13") << QList<int>{13} << true << 13 << 1;
        // 40 - 12 = 28, so sprite 40 sits twelve rows below the top; the sprite 13 row gives 13 -
        // 12 = 1.
        QTest::newRow("sprite 40") << QList<int>{40} << true << 40 << 28;
        // The first twelve sprites do not scroll the table.
        QTest::newRow("back to sprite 5") << QList<int>{40, 5} << true << 5 << 28;
        // The sprite is chosen while the table is hidden; showing it afterwards still selects row
        // 40 and scrolls to row 28.
        QTest::newRow("while hidden, then shown") << QList<int>{40} << false << 40 << 28;
    }
    void followsTheViewer()
    {
        QFETCH(QList<int>, shown);
        QFETCH(bool, gridVisible);
        QFETCH(int, selected);
        QFETCH(int, top);
        open(60);
        if (gridVisible)
            showGrid();
        // Sprites are chosen through the main window's horizontal scroll bar, not through the
        // table.
        for (int sprite : shown)
            hscSprites()->setValue(sprite);
        if (!gridVisible)
            showGrid();
        // Selection, current index and scroll position must all agree with the last sprite shown.
        QCOMPARE(selectedRows(), QList<int>{selected});
        QCOMPARE(Grid1()->currentIndex().row(), selected);
        QCOMPARE(firstVisibleRow(), top);
    }

    // The double-clicked row is either another sprite or the one already on view; the outcome must
    // be the same.
    void doubleClick_data()
    {
        QTest::addColumn<int>("shownBefore");
        QTest::addColumn<int>("clicked");
        QTest::newRow("another sprite") << 0 << 25;
        QTest::newRow("the sprite shown") << 25 << 25;
    }
    // Double-clicking a row moves the main window to that sprite, but leaves the table's scroll
    // position and selection as the user left them.
    void doubleClick()
    {
        QFETCH(int, shownBefore);
        QFETCH(int, clicked);
        open(60);
        showGrid();
        hscSprites()->setValue(shownBefore);
        // The user scrolls the table, then double-clicks a row.
        Grid1()->verticalScrollBar()->setValue(10);
        // Counts the main window's spriteSelected emissions during the clicks; the expected count
        // is zero.
        QSignalSpy selections(window.get(), &frmMain::spriteSelected);
        const QModelIndex cell = Grid1()->model()->index(clicked, 3);
        const QPoint at = Grid1()->visualRect(cell).center();
        // A single click comes first, so the double-click lands on a row that is already current,
        // as it would with a real mouse.
        QTest::mouseClick(Grid1()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(Grid1()->viewport(), Qt::LeftButton, {}, at);

        // Both sprite scroll bars and the number label move to the clicked sprite.
        QCOMPARE(window->CurrentSprite(), clicked);
        QCOMPARE(hscSprites()->value(), clicked);
        QCOMPARE(child<QScrollBar>("hscSprites2")->value(), clicked);
        QCOMPARE(child<QLabel>("lblSpriteNumber")->text(),
                 QString::number(clicked) + QStringLiteral(" is a pseudo sprite."));
        // The table stays as the user left it.
        QCOMPARE(selections.count(), 0);
        QCOMPARE(selectedRows(), QList<int>{clicked});
        // The scroll offset of 10 set before the clicks is kept; the row is not brought to twelve
        // below the top.
        QCOMPARE(firstVisibleRow(), 10);
        QVERIFY(grid()->isVisible());
    }

    // Every way of closing the window only hides it; showing it again shows the same table.
    void hidingWays_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("Hide") << QStringLiteral("Hide");
        QTest::newRow("close box") << QStringLiteral("close");
        QTest::newRow("menu entry") << QStringLiteral("menu");
    }
    // Each way hides the table; the same frmGrid and the same model come back when it is shown
    // again, still with 60 rows and row 30 selected.
    void hidingWays()
    {
        QFETCH(QString, way);
        open(60);
        hscSprites()->setValue(30);
        showGrid();
        QVERIFY(mnuShowGrid()->isChecked());
        // Pointers kept to prove, after showing again, that neither the widget nor the model was
        // rebuilt.
        frmGrid *before = grid();
        QAbstractItemModel *model = Grid1()->model();

        // Hide button, the dock's close, or the menu action again.
        if (way == u"Hide")
            QTest::mouseClick(grid()->findChild<QPushButton *>(QStringLiteral("cmdHide")),
                              Qt::LeftButton);
        else if (way == u"close")
            QVERIFY(dock()->close());
        else
            mnuShowGrid()->trigger();

        QVERIFY(!grid()->isVisible());
        QVERIFY(!dock()->isVisible());
        QVERIFY(!mnuShowGrid()->isChecked());
        // Hiding the table does not change the sprite on view.
        QCOMPARE(window->CurrentSprite(), 30);

        showGrid();
        QCOMPARE(grid(), before);
        QCOMPARE(Grid1()->model(), model);
        QCOMPARE(model->rowCount(), 60);
        QCOMPARE(selectedRows(), QList<int>{30});
        QVERIFY(mnuShowGrid()->isChecked());
    }

    // "Attach to main window" says whether the table is docked; floating the dock by other
    // means clears it.
    void attachment()
    {
        // Unchecking the box floats the dock with the table still visible; checking it again docks
        // it on the right.
        open(20);
        showGrid();
        QVERIFY(attach()->isChecked());
        QTest::mouseClick(attach(), Qt::LeftButton);
        QVERIFY(!attach()->isChecked());
        QVERIFY(dock()->isFloating());
        QVERIFY(grid()->isVisible());

        QTest::mouseClick(attach(), Qt::LeftButton);
        QVERIFY(attach()->isChecked());
        QVERIFY(!dock()->isFloating());
        QCOMPARE(window->dockWidgetArea(dock()), Qt::RightDockWidgetArea);

        // Floating set directly on the dock must update the box as well, in both directions.
        dock()->setFloating(true);
        QVERIFY(!attach()->isChecked());
        dock()->setFloating(false);
        QVERIFY(attach()->isChecked());
    }

    // The dock goes to the left, the bottom or tabbed with the Encoder panel; wherever it is,
    // the table fills it and its buttons keep to its bottom.
    void dockPlaces_data()
    {
        QTest::addColumn<QString>("place");
        QTest::newRow("right") << QStringLiteral("right");
        QTest::newRow("left") << QStringLiteral("left");
        QTest::newRow("bottom") << QStringLiteral("bottom");
        QTest::newRow("tabbed with the Encoder panel") << QStringLiteral("tabbed");
    }
    // Moves the dock with QMainWindow calls, then checks that it is still docked and attached and
    // that its layout keeps the buttons at the bottom.
    void dockPlaces()
    {
        QFETCH(QString, place);
        open(20);
        showGrid();
        QDockWidget *encoder = window->encoderPanel();
        if (place == u"left") {
            window->addDockWidget(Qt::LeftDockWidgetArea, dock());
        } else if (place == u"bottom") {
            window->addDockWidget(Qt::BottomDockWidgetArea, dock());
        } else if (place == u"tabbed") {
            // The Encoder panel must be visible to take the table as a tab; raise then brings the
            // table's tab to the front.
            encoder->show();
            window->tabifyDockWidget(encoder, dock());
            dock()->raise();
        }
        dock()->show();
        QTRY_VERIFY(grid()->isVisible());
        QVERIFY(!dock()->isFloating());
        QVERIFY(attach()->isChecked());
        if (place == u"tabbed")
            QCOMPARE(window->tabifiedDockWidgets(dock()), QList<QDockWidget *>{encoder});
        else
            QCOMPARE(window->dockWidgetArea(dock()), place == u"left"     ? Qt::LeftDockWidgetArea
                                                     : place == u"bottom" ? Qt::BottomDockWidgetArea
                                                                          : Qt::RightDockWidgetArea);
        auto *hide = grid()->findChild<QPushButton *>(QStringLiteral("cmdHide"));
        // Layout runs after the dock moves, so the Hide button's 38-pixel distance from the bottom
        // is polled.
        QTRY_COMPARE(grid()->height() - hide->geometry().top(), 38);
        // The table ends above the buttons and inside the grid's width, so it is neither hidden
        // behind them nor cut off.
        QVERIFY(Grid1()->geometry().bottom() < hide->geometry().top());
        QVERIFY(Grid1()->geometry().right() < grid()->width());
    }

    // While the table has the focus Up and Down move its selection and the viewer follows;
    // Shift and Ctrl+A select rows for edits of many sprites; Page Down stays the window's
    // step to the next sprite, which the table follows.
    void keyboardSelection()
    {
        // Key presses go to the table with the main window active and the table focused.
        open(60);
        hscSprites()->setValue(20);
        showGrid();
        window->activateWindow();
        Grid1()->setFocus();
        QTRY_VERIFY(Grid1()->hasFocus());

        // Down moves both the table's row and the sprite on view: 20 becomes 21.
        QTest::keyClick(Grid1(), Qt::Key_Down);
        QCOMPARE(window->CurrentSprite(), 21);
        QCOMPARE(selectedRows(), QList<int>{21});
        // Two Shift+Down presses from 21 extend the selection to 21–23, and the sprite on view
        // follows the last one.
        QTest::keyClick(Grid1(), Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(Grid1(), Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(window->CurrentSprite(), 23);
        QCOMPARE(window->selectedSprites(), (QList<int>{21, 22, 23}));
        // Page Down is still the main window's step to the next sprite, 23 to 24, and the table's
        // current row follows it.
        QTest::keyClick(Grid1(), Qt::Key_PageDown);
        QCOMPARE(window->CurrentSprite(), 24);
        QCOMPARE(window->CurrentSprite(), Grid1()->currentIndex().row());
        QTest::keyClick(Grid1(), Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(window->CurrentSprite(), 0);

        // Ctrl+A selects every row, which the main window reports as all 60 sprites.
        QTest::keyClick(Grid1(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(window->selectedSprites().size(), 60);
        // Enter shows the current row's sprite and leaves the table and its selection.
        Grid1()->selectionModel()->setCurrentIndex(
            Grid1()->model()->index(40, 1),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // Return after choosing row 40 shows sprite 40 and leaves the table visible with only row
        // 40 selected.
        QTest::keyClick(Grid1(), Qt::Key_Return);
        QCOMPARE(window->CurrentSprite(), 40);
        QVERIFY(grid()->isVisible());
        QCOMPARE(selectedRows(), QList<int>{40});
    }

    // Real sprites 0 to count - 1 on sub/s.pcx, its folder written with a backslash; the last
    // one leaves its sheet, so its number carries a problem's mark.
    void openReal(int count)
    {
        // The file starts with a comment line ended by CRLF, and each sprite line comes from
        // fixture::realLine.
        QByteArray bytes("// made by the test\r\n");
        // Every sprite uses the same sheet path with a backslash; the last one gets a different
        // first field from the rest.
        for (int i = 0; i < count; ++i)
            bytes += fixture::realLine(i, "sub\\s.pcx",
                                       i == count - 1 ? "180 8 01 18 64 -31 -9" : "66 8 01 18 64 -31 -9");
        // The nfo lies in grf/sprites, so the sheet path sub\s.pcx refers to
        // grf/sprites/sub/s.pcx, which writeSheet creates.
        const QString nfo = dir->filePath(QStringLiteral("grf/sprites/t.nfo"));
        QVERIFY(fixture::writeFile(nfo, bytes));
        QVERIFY(fixture::writeSheet(dir->filePath(QStringLiteral("grf/sprites/sub/s.pcx"))));
        makeWindow();
        window->openPath(nfo);
        QVERIFY(window->document().isOpen());
    }

    // A click gives the table Up and Down; the side arrows still nudge the sprite on view, Page
    // Down still steps one sprite, and Escape gives the keys back to the viewer.
    void keysAfterAClick_data()
    {
        // xrel is sprite 5's x-relative value after the key; it starts at -31, so Right gives -30
        // and Left -32.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("sprite");
        QTest::addColumn<int>("xrel");
        QTest::addColumn<bool>("tableKeeps");
        QTest::newRow("Right nudges") << int(Qt::Key_Right) << 5 << -30 << true;
        QTest::newRow("Left nudges") << int(Qt::Key_Left) << 5 << -32 << true;
        QTest::newRow("Page Down steps one sprite") << int(Qt::Key_PageDown) << 6 << -31 << true;
        QTest::newRow("Down moves the table's row") << int(Qt::Key_Down) << 6 << -31 << true;
        // Escape hands the focus back to the viewer without changing the sprite or its offset.
        QTest::newRow("Escape returns to the viewer") << int(Qt::Key_Escape) << 5 << -31 << false;
    }
    // The viewer holds the focus first, so the click on sprite 5's row is what moves the focus to
    // the table.
    void keysAfterAClick()
    {
        QFETCH(int, key);
        QFETCH(int, sprite);
        QFETCH(int, xrel);
        QFETCH(bool, tableKeeps);
        openReal(60);
        hscSprites()->setValue(5);
        showGrid();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QWidget *viewer = child<QWidget>("picTiledBack");
        viewer->setFocus();
        QTest::mouseClick(Grid1()->viewport(), Qt::LeftButton, {},
                          Grid1()->visualRect(Grid1()->model()->index(5, 2)).center());
        QTRY_VERIFY(Grid1()->hasFocus());

        QTest::keyClick(Grid1(), Qt::Key(key));
        QCOMPARE(window->CurrentSprite(), sprite);
        // Reads sprite 5's entry even when the key has moved the view to sprite 6, so a nudge that
        // went to the wrong sprite would show.
        QCOMPARE(window->document().entryValue(5, 0, nfo::ColXRel), xrel);
        QCOMPARE(selectedRows(), QList<int>{sprite});
        QVERIFY(grid()->isVisible());
        // The focus ends up in exactly one of the table or the viewer.
        QCOMPARE(Grid1()->hasFocus(), tableKeeps);
        QCOMPARE(viewer->hasFocus(), !tableKeeps);
    }

    // Each column is as wide as what it holds, the marked number of the last sprite of a long
    // file included; a sheet's name keeps its words but takes this system's separator.
    void columnsFitTheirContent()
    {
        // With 1200 sprites the last number is the widest and carries the mark, which checks that
        // the widths are not taken only from the first rows.
        openReal(1200);
        showGrid();
        const QAbstractItemModel *model = Grid1()->model();
        // The backslash in the file comes back in the model as a forward slash, with the rest of
        // the name kept.
        QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("sub/s.pcx"));
        // The mark on the last row's number is polled, since it may appear only after the sheet
        // has been checked.
        QTRY_VERIFY(model->index(1199, 0).data(Qt::DecorationRole).isValid());
        // Every column must be at least as wide as the size hint of both its first and its last
        // cell.
        for (int column = 0; column < model->columnCount(); ++column) {
            for (int row : {0, 1199}) {
                const int needed = Grid1()->sizeHintForIndex(model->index(row, column)).width();
                QVERIFY2(Grid1()->columnWidth(column) >= needed,
                         qPrintable(QStringLiteral("column %1: %2 < %3")
                                        .arg(column)
                                        .arg(Grid1()->columnWidth(column))
                                        .arg(needed)));
            }
        }
    }

    // ShowGrid "1" in the PIXTREL section makes a new window create and show the table at start;
    // "0" leaves it uncreated.
    void shownStateRemembered()
    {
        appsettings::write(QStringLiteral("PIXTREL"), QStringLiteral("ShowGrid"),
                           QStringLiteral("1"));
        makeWindow();
        QVERIFY(grid());
        QVERIFY(grid()->isVisible());
        QVERIFY(mnuShowGrid()->isChecked());
        QVERIFY(dock()->isVisible());
        // The dock's place goes with the window's state to the next start.
        window->addDockWidget(Qt::LeftDockWidgetArea, dock());
        // Closing the main window saves ShowGrid and the dock's place, and the table is hidden
        // with it.
        QVERIFY(window->close());
        QCOMPARE(appsettings::read(QStringLiteral("PIXTREL"), QStringLiteral("ShowGrid")),
                 QStringLiteral("1"));
        QVERIFY(!grid()->isVisible());
        // A second window built after the close restores the dock to the left area saved by the
        // first.
        makeWindow();
        QVERIFY(dock()->isVisible());
        QCOMPARE(window->dockWidgetArea(dock()), Qt::LeftDockWidgetArea);
        QVERIFY(window->close());

        appsettings::write(QStringLiteral("PIXTREL"), QStringLiteral("ShowGrid"),
                           QStringLiteral("0"));
        makeWindow();
        // With ShowGrid "0" the table is not even created until a document is loaded.
        QVERIFY(!grid());
        QVERIFY(!mnuShowGrid()->isChecked());
    }

    // Twenty thousand sprites: one model, no widgets per row, and an edit touches one cell.
    void largeFile()
    {
        // 20000 sprites: the table must use one model row per sprite rather than a widget per row,
        // which is why the child widget count must stay under 40.
        open(20000, true);
        showGrid();
        QTableView *table = Grid1();
        QCOMPARE(table->model()->rowCount(), 20000);
        QVERIFY(table->findChildren<QWidget *>().size() < 40);

        hscSprites()->setValue(19000);
        QCOMPARE(selectedRows(), QList<int>{19000});
        // 19000 - 12 = 18988, the same twelve-row rule as with short files.
        QCOMPARE(firstVisibleRow(), 18988);

        // Records model resets and data changes while a single value is edited through the
        // document.
        QSignalSpy resets(table->model(), &QAbstractItemModel::modelReset);
        QSignalSpy changes(table->model(), &QAbstractItemModel::dataChanged);
        // An edit of one sprite's x position must update only that cell: no reset, and exactly one
        // dataChanged whose top-left and bottom-right are the same index.
        QVERIFY(window->document().setValue(0, nfo::ColXPos, 7));
        QCOMPARE(resets.count(), 0);
        QCOMPARE(changes.count(), 1);
        const QModelIndex cell = table->model()->index(0, nfo::ColXPos);
        QCOMPARE(changes.first().at(0).toModelIndex(), cell);
        QCOMPARE(changes.first().at(1).toModelIndex(), cell);
        QCOMPARE(cell.data().toString(), QStringLiteral("7"));
    }
};

// Supplies main() for this test object.
PIXTREL_TEST_MAIN(tst_frmGrid)
#include "tst_frmgrid.moc"
