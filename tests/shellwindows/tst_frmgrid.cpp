#include "nfofixture.h"
#include "scriptedprompts.h"
#include "testmain.h"

#include "document/nfodocument.h"
#include "shell/appsettings.h"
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
#include <QTimer>

#include <memory>

class tst_frmGrid : public QObject, private WindowFixture
{
    Q_OBJECT

private:
    QAction *mnuShowGrid() { return child<QAction>("mnuShowGrid"); }
    QTimer *tmrAttach() { return child<QTimer>("tmrAttach"); }
    QScrollBar *hscSprites() { return child<QScrollBar>("hscSprites"); }
    frmGrid *grid() { return window->findChild<frmGrid *>(); }
    QTableView *Grid1() { return grid()->findChild<QTableView *>(QStringLiteral("Grid1")); }
    int firstVisibleRow() { return Grid1()->rowAt(0); }
    QList<int> selectedRows()
    {
        QList<int> rows;
        const QModelIndexList selected = Grid1()->selectionModel()->selectedRows(1);
        for (const QModelIndex &index : selected)
            rows.append(index.row());
        return rows;
    }

    void makeWindow()
    {
        WindowFixture::makeWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    void open(int sprites, bool firstReal = false)
    {
        makeWindow();
        window->openPath(fixture::nfoFile(dir->filePath(QStringLiteral("grf/sprites/t.nfo")),
                                          sprites, firstReal));
        QVERIFY(window->document().isOpen());
    }

    void showGrid()
    {
        mnuShowGrid()->trigger();
        QVERIFY(grid()->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(grid()));
    }

    QPoint besideMain() const
    {
        const QRect outer = window->frameGeometry();
        return QPoint(outer.x() + outer.width(), outer.y());
    }

private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void madeHiddenByTheFirstLoad()
    {
        makeWindow();
        QVERIFY(!grid());
        window->openPath(fixture::nfoFile(dir->filePath(QStringLiteral("t.nfo")), 60));
        QVERIFY(grid());
        QVERIFY(!grid()->isVisible());
        QVERIFY(!mnuShowGrid()->isChecked());
        QVERIFY(grid()->isWindow());
        QCOMPARE(grid()->windowFlags() & Qt::Tool, Qt::Tool);
        QCOMPARE(grid()->windowTitle(), QStringLiteral("Grid"));
        // Placed beside the main window as it was made.
        QCOMPARE(grid()->pos(), besideMain());

        QTableView *table = Grid1();
        QAbstractItemModel *model = table->model();
        QCOMPARE(model->rowCount(), 60);
        QCOMPARE(model->columnCount(), 11);
        for (int c = 0; c < 10; ++c)
            QCOMPARE(model->headerData(c, Qt::Horizontal).toString(), nfo::columnTitles().at(c));
        QCOMPARE(table->horizontalHeader()->sectionSize(0), 42);
        QCOMPARE(table->horizontalHeader()->sectionSize(1), 133);
        QCOMPARE(table->horizontalHeader()->sectionSize(9), 42);
        QVERIFY(table->verticalHeader()->isHidden());
        QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
        // The sprite number column acts as the fixed first column: never selected.
        QVERIFY(!(model->flags(model->index(3, 0)) & Qt::ItemIsSelectable));
        QVERIFY(model->flags(model->index(3, 1)) & Qt::ItemIsSelectable);
        QCOMPARE(selectedRows(), QList<int>{0});
        QVERIFY(!table->selectionModel()->isSelected(model->index(0, 0)));
    }

    // The table follows the sprite the main window shows: its row is selected and sits
    // twelve rows below the first visible one.
    void followsTheViewer_data()
    {
        QTest::addColumn<QList<int>>("shown");
        QTest::addColumn<bool>("gridVisible");
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("top");
        QTest::newRow("sprite 11 does not scroll") << QList<int>{11} << true << 11 << 0;
        QTest::newRow("sprite 12 keeps sprite 0 first") << QList<int>{12} << true << 12 << 0;
        QTest::newRow("sprite 13") << QList<int>{13} << true << 13 << 1;
        QTest::newRow("sprite 40") << QList<int>{40} << true << 40 << 28;
        // The first twelve sprites do not scroll the table.
        QTest::newRow("back to sprite 5") << QList<int>{40, 5} << true << 5 << 28;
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
        for (int sprite : shown)
            hscSprites()->setValue(sprite);
        if (!gridVisible)
            showGrid();
        QCOMPARE(selectedRows(), QList<int>{selected});
        QCOMPARE(Grid1()->currentIndex().row(), selected);
        QCOMPARE(firstVisibleRow(), top);
    }

    void doubleClick_data()
    {
        QTest::addColumn<int>("shownBefore");
        QTest::addColumn<int>("clicked");
        QTest::newRow("another sprite") << 0 << 25;
        QTest::newRow("the sprite shown") << 25 << 25;
    }
    void doubleClick()
    {
        QFETCH(int, shownBefore);
        QFETCH(int, clicked);
        open(60);
        showGrid();
        hscSprites()->setValue(shownBefore);
        // The user scrolls the table, then double-clicks a row.
        Grid1()->verticalScrollBar()->setValue(10);
        QSignalSpy selections(window.get(), &frmMain::spriteSelected);
        const QModelIndex cell = Grid1()->model()->index(clicked, 3);
        const QPoint at = Grid1()->visualRect(cell).center();
        QTest::mouseClick(Grid1()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(Grid1()->viewport(), Qt::LeftButton, {}, at);

        QCOMPARE(window->CurrentSprite(), clicked);
        QCOMPARE(hscSprites()->value(), clicked);
        QCOMPARE(child<QScrollBar>("hscSprites2")->value(), clicked);
        QCOMPARE(child<QLabel>("lblSpriteNumber")->text(),
                 QString::number(clicked) + QStringLiteral(" is a pseudo sprite."));
        // The table stays as the user left it.
        QCOMPARE(selections.count(), 0);
        QCOMPARE(selectedRows(), QList<int>{clicked});
        QCOMPARE(firstVisibleRow(), 10);
        QVERIFY(grid()->isVisible());
    }

    // Every way of closing the window only hides it; showing it again shows the same table.
    void hidingWays_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("Hide") << QStringLiteral("Hide");
        QTest::newRow("Enter") << QStringLiteral("Enter");
        QTest::newRow("Escape") << QStringLiteral("Escape");
        QTest::newRow("close box") << QStringLiteral("close");
        QTest::newRow("menu entry") << QStringLiteral("menu");
    }
    void hidingWays()
    {
        QFETCH(QString, way);
        open(60);
        hscSprites()->setValue(30);
        showGrid();
        QVERIFY(mnuShowGrid()->isChecked());
        QVERIFY(tmrAttach()->isActive());
        frmGrid *before = grid();
        QAbstractItemModel *model = Grid1()->model();

        if (way == u"Hide")
            QTest::mouseClick(grid()->findChild<QPushButton *>(QStringLiteral("cmdHide")),
                              Qt::LeftButton);
        else if (way == u"Enter")
            QTest::keyClick(Grid1(), Qt::Key_Return);
        else if (way == u"Escape")
            QTest::keyClick(Grid1(), Qt::Key_Escape);
        else if (way == u"close")
            QVERIFY(!grid()->close());
        else
            mnuShowGrid()->trigger();

        QVERIFY(!grid()->isVisible());
        QVERIFY(!mnuShowGrid()->isChecked());
        QVERIFY(!tmrAttach()->isActive());
        QCOMPARE(window->CurrentSprite(), 30);

        showGrid();
        QCOMPARE(grid(), before);
        QCOMPARE(Grid1()->model(), model);
        QCOMPARE(model->rowCount(), 60);
        QCOMPARE(selectedRows(), QList<int>{30});
        QVERIFY(mnuShowGrid()->isChecked());
    }

    void attachment()
    {
        open(20);
        showGrid();
        window->move(120, 40);
        QTRY_COMPARE(grid()->pos(), besideMain());

        auto *attach = grid()->findChild<QCheckBox *>(QStringLiteral("chkAutoPosition"));
        QVERIFY(attach->isChecked());
        QTest::mouseClick(attach, Qt::LeftButton);
        QVERIFY(!attach->isChecked());
        QVERIFY(!tmrAttach()->isActive());
        grid()->move(5, 300);
        window->move(60, 20);
        QCoreApplication::processEvents();
        QCOMPARE(grid()->pos(), QPoint(5, 300));

        QTest::mouseClick(attach, Qt::LeftButton);
        QVERIFY(tmrAttach()->isActive());
        QTRY_COMPARE(grid()->pos(), besideMain());
    }

    void heightOnActivation_data()
    {
        QTest::addColumn<Qt::WindowState>("state");
        QTest::addColumn<bool>("matched");
        QTest::newRow("normal") << Qt::WindowNoState << true;
        QTest::newRow("maximized") << Qt::WindowMaximized << false;
        QTest::newRow("minimized") << Qt::WindowMinimized << false;
    }
    void heightOnActivation()
    {
        QFETCH(Qt::WindowState, state);
        QFETCH(bool, matched);
        open(20);
        grid()->setFixedSize(grid()->width(), 300);
        window->setWindowState(state);
        showGrid();
        if (matched) {
            QTRY_COMPARE(grid()->frameGeometry().height(), window->frameGeometry().height());
            // Activated again later, it takes the main window's height again.
            grid()->setFixedSize(grid()->width(), 300);
            window->activateWindow();
            QTRY_VERIFY(window->isActiveWindow());
            grid()->activateWindow();
            QTRY_VERIFY(grid()->isActiveWindow());
            QTRY_COMPARE(grid()->frameGeometry().height(), window->frameGeometry().height());
        } else {
            grid()->activateWindow();
            QCoreApplication::processEvents();
            QCOMPARE(grid()->height(), 300);
        }
        // The buttons keep to the bottom of whatever height the window has.
        auto *hide = grid()->findChild<QPushButton *>(QStringLiteral("cmdHide"));
        QCOMPARE(grid()->height() - hide->geometry().top(), 38);
    }

    void shownStateRemembered()
    {
        appsettings::write(QStringLiteral("PIXTREL"), QStringLiteral("ShowGrid"),
                           QStringLiteral("1"));
        makeWindow();
        QVERIFY(grid());
        QVERIFY(grid()->isVisible());
        QVERIFY(mnuShowGrid()->isChecked());
        QVERIFY(tmrAttach()->isActive());
        QVERIFY(window->close());
        QCOMPARE(appsettings::read(QStringLiteral("PIXTREL"), QStringLiteral("ShowGrid")),
                 QStringLiteral("1"));
        QVERIFY(!grid()->isVisible());

        appsettings::write(QStringLiteral("PIXTREL"), QStringLiteral("ShowGrid"),
                           QStringLiteral("0"));
        makeWindow();
        QVERIFY(!grid());
        QVERIFY(!mnuShowGrid()->isChecked());
    }

    // Twenty thousand sprites: one model, no widgets per row, and an edit touches one cell.
    void largeFile()
    {
        open(20000, true);
        showGrid();
        QTableView *table = Grid1();
        QCOMPARE(table->model()->rowCount(), 20000);
        QVERIFY(table->findChildren<QWidget *>().size() < 40);

        hscSprites()->setValue(19000);
        QCOMPARE(selectedRows(), QList<int>{19000});
        QCOMPARE(firstVisibleRow(), 18988);

        QSignalSpy resets(table->model(), &QAbstractItemModel::modelReset);
        QSignalSpy changes(table->model(), &QAbstractItemModel::dataChanged);
        QVERIFY(window->document().setValue(0, nfo::ColXPos, 7));
        QCOMPARE(resets.count(), 0);
        QCOMPARE(changes.count(), 1);
        const QModelIndex cell = table->model()->index(0, nfo::ColXPos);
        QCOMPARE(changes.first().at(0).toModelIndex(), cell);
        QCOMPARE(changes.first().at(1).toModelIndex(), cell);
        QCOMPARE(cell.data().toString(), QStringLiteral("7"));
    }
};

PIXTREL_TEST_MAIN(tst_frmGrid)
#include "tst_frmgrid.moc"
