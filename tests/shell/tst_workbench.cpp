// The main window as a workbench for a day of aligning: its place and docks kept between runs,
// saves told in the status bar, the File menu's Open, Save As and Reload, the dialogs' filters,
// the status bar's account of the view, and view choices that outlive reloads and restarts.

#include "testmain.h"
#include "windowfixture.h"

#include "document/nfodocument.h"
#include "shell/backgroundchooser.h"
#include "shell/encoderpanel.h"
#include "shell/filecommands.h"
#include "shell/prompts.h"
#include "shell/windowstate.h"
#include "viewer/elidedlabel.h"
#include "viewer/spritestatus.h"
#include "viewer/spriteviewer.h"

#include <QAction>
#include <QComboBox>
#include <QCursor>
#include <QDockWidget>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QToolButton>

using namespace fixture;

namespace {

const QString pixtrel = QStringLiteral("PIXTREL");

// Three real sprites cut from sprites/s.pcx (the block sheet: pure blue with a red block at
// 66, 8), the first one reaching six pixels left of and two above the block.
QByteArray threeSprites()
{
    QByteArray bytes("// (Info version 7)\r\n");
    for (int i = 0; i < 3; ++i)
        bytes += realLine(i, "sprites/s.pcx", "60 6 01 20 80 -10 -5");
    return bytes;
}

} // namespace

class tst_Workbench : public QObject, private WindowFixture
{
    Q_OBJECT

private:
    QAction *menu(const char *name) { return child<QAction>(name); }
    QString statusText(const char *name) { return child<QLabel>(name)->text(); }

    // The NFO file in folder/sprites/ beside its sheet, opened.
    QString openThree(const QString &folder = QStringLiteral("set"))
    {
        const QString nfo = path(folder + QStringLiteral("/sprites/three.nfo"));
        writeFile(nfo, threeSprites());
        writeSheet(path(folder + QStringLiteral("/sprites/sprites/s.pcx")));
        if (!window)
            makeWindow();
        window->openPath(nfo);
        return nfo;
    }

    // The colour of the viewer's background in its top-left corner.
    QRgb backgroundColour() { return window->findChild<SpriteViewer *>()->grabSurface().pixel(1, 1); }

private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // Size, place and maximised state, and the docks' places, come back at the next start.
    void windowRemembered_data()
    {
        QTest::addColumn<bool>("maximised");
        QTest::newRow("normal") << false;
        QTest::newRow("maximised") << true;
    }
    void windowRemembered()
    {
        QFETCH(bool, maximised);
        makeWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // The panels need less than the window is given at its first start.
        QVERIFY(window->minimumSizeHint().width() <= window->width());
        QVERIFY(window->minimumSizeHint().height() <= window->height());
        window->resize(820, 700);
        window->move(40, 30);
        window->encoderPanel()->show();
        if (maximised)
            window->showMaximized();
        QTRY_COMPARE(window->isMaximized(), maximised);
        const QSize size = window->size();
        QVERIFY(window->close());
        QVERIFY(appsettings::contains(pixtrel, QStringLiteral("WindowGeometry")));
        QVERIFY(appsettings::contains(pixtrel, QStringLiteral("WindowState")));

        makeWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTRY_COMPARE(window->isMaximized(), maximised);
        // A maximised window takes the screen's size, whatever it had.
        if (!maximised)
            QTRY_COMPARE(window->size(), size);
        // The Encoder panel, made later, takes the place the state kept for it.
        QCOMPARE(window->dockWidgetArea(window->encoderPanel()), Qt::BottomDockWidgetArea);
    }

    // Why a dock cannot be worked with, empty when it can: docked in an area of the window
    // and clear of its menu bar, or a floating window of its own on a screen.
    QString unusable(const QDockWidget *dock)
    {
        const QString name = dock->objectName() + u' ';
        if (dock->isFloating() != dock->isWindow())
            return name + QStringLiteral("is neither docked nor a window");
        if (dock->isFloating()) {
            const QRect screen = window->screen()->availableGeometry();
            return screen.intersects(dock->geometry()) ? QString() : name + QStringLiteral("is off the screen");
        }
        if (window->dockWidgetArea(const_cast<QDockWidget *>(dock)) == Qt::NoDockWidgetArea)
            return name + QStringLiteral("is in no dock area");
        if (dock->isVisible() && dock->geometry().intersects(window->menuBar()->geometry()))
            return name + QStringLiteral("covers the menu bar");
        return {};
    }
    QString unusableDock()
    {
        for (const QDockWidget *dock : window->findChildren<QDockWidget *>())
            if (const QString why = unusable(dock); !why.isEmpty())
                return why;
        return {};
    }
    QDockWidget *dock(const char *name) { return child<QDockWidget>(name); }

    // The sprite table docked, the neighbour strip docked and the Problems panel floating.
    void arrangeDocks()
    {
        openThree();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        menu("mnuShowGrid")->trigger();
        dock("dockSpriteStrip")->show();
        dock("dckProblems")->setFloating(true);
        dock("dckProblems")->move(window->geometry().center());
        dock("dckProblems")->show();
    }

    // A kept layout that does not fit comes back as the default one; one that fits comes back
    // as it was, also into a maximised window, with the docks made after the start.
    void layoutComesBackWhole_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("kept");
        QTest::newRow("maximised, a panel floating") << QString() << true;
        // Qt puts a floating panel back onto a screen itself.
        QTest::newRow("a panel floated off the screens") << QStringLiteral("off screen") << true;
        QTest::newRow("a state of another version") << QStringLiteral("version") << false;
    }
    void layoutComesBackWhole()
    {
        QFETCH(QString, change);
        QFETCH(bool, kept);
        arrangeDocks();
        if (change == u"off screen")
            dock("dckProblems")->move(-5000, -5000);
        window->showMaximized();
        QTRY_VERIFY(window->isMaximized());
        QVERIFY(window->close());
        if (change == u"version")
            appsettings::write(pixtrel, QStringLiteral("WindowState"),
                               QString::fromLatin1(window->saveState(7).toBase64()));

        makeWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTRY_VERIFY(window->isMaximized());
        window->openPath(path(QStringLiteral("set/sprites/three.nfo")));
        QTRY_COMPARE(unusableDock(), QString());
        QTRY_COMPARE(window->dockWidgetArea(dock("dockGrid")), Qt::RightDockWidgetArea);
        QVERIFY(dock("dockGrid")->isVisible());
        QCOMPARE(dock("dckProblems")->isFloating(), kept);
        QCOMPARE(dock("dckProblems")->isVisible(), kept);
        QCOMPARE(dock("dockSpriteStrip")->isVisible(), kept);
        // Whatever came back, Reset layout docks every panel where a first start has it.
        menu("mnuResetLayout")->trigger();
        QCOMPARE(unusableDock(), QString());
        QVERIFY(!dock("dckProblems")->isFloating());
        QCOMPARE(window->dockWidgetArea(dock("dckProblems")), Qt::BottomDockWidgetArea);
        QCOMPARE(window->dockWidgetArea(dock("dockGrid")), Qt::RightDockWidgetArea);
        QCOMPARE(dock("dckProblems")->isVisible(), kept);
        QVERIFY(dock("dockGrid")->isVisible());
    }

    // A floating panel shown from its menu entry comes back onto the screen.
    void shownPanelOnScreen()
    {
        arrangeDocks();
        QAction *toggle = menu("mnuShowProblems");
        toggle->trigger();
        QVERIFY(!dock("dckProblems")->isVisible());
        dock("dckProblems")->move(-5000, -5000);
        toggle->trigger();
        QVERIFY(dock("dckProblems")->isVisible());
        QVERIFY(dock("dckProblems")->isFloating());
        QCOMPARE(unusableDock(), QString());
    }

    // Undoing NML edits back to the saved text leaves nothing to save, as in an NFO file.
    void nmlUndoToSavedText_data()
    {
        QTest::addColumn<bool>("savedFirst");
        QTest::newRow("as opened") << false;
        QTest::newRow("after a save") << true;
    }
    void nmlUndoToSavedText()
    {
        QFETCH(bool, savedFirst);
        const QString source = path(QStringLiteral("set/a.nml"));
        QVERIFY(writeFile(source, "spriteset(set_a, \"a.png\") { [66, 8, 64, 18, -31, -9] }\n"));
        QVERIFY(blockSheet().save(path(QStringLiteral("set/a.png"))));
        makeWindow();
        window->openPath(source);
        QVERIFY(window->document().isOpen());
        auto *right = child<QToolButton>("cmdRel_1");
        if (savedFirst) {
            right->click();
            menu("mnuSave")->trigger();
            QVERIFY(!window->isWindowModified());
        }
        right->click();
        right->click();
        QVERIFY(window->isWindowModified());
        menu("mnuUndo")->trigger();
        QVERIFY(!window->isWindowModified());
        QVERIFY(!window->document().isModified());
        QCOMPARE(window->document().entryValue(0, 0, nfo::ColXRel), savedFirst ? -30 : -31);
        QVERIFY(window->close());
        QVERIFY2(prompts->shown.isEmpty(), qPrintable(prompts->texts().join(u'\n')));
    }

    // The first start gives the viewer room beyond the smallest size the panels need.
    void firstStartSize_data()
    {
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QSize>("available");
        QTest::addColumn<QSize>("size");
        QTest::newRow("a large screen") << QSize(505, 516) << QSize(1600, 975) << QSize(758, 774);
        QTest::newRow("at scale 2") << QSize(1010, 1032) << QSize(3840, 2100)
                                    << QSize(1515, 1548);
        QTest::newRow("a low screen") << QSize(505, 516) << QSize(1366, 700) << QSize(758, 630);
        QTest::newRow("smaller than the panels")
            << QSize(505, 516) << QSize(480, 500) << QSize(505, 516);
    }
    void firstStartSize()
    {
        QFETCH(QSize, minimum);
        QFETCH(QSize, available);
        QFETCH(QSize, size);
        QCOMPARE(windowstate::firstStartSize(minimum, available), size);
        makeWindow();
        QVERIFY(!windowstate::hasSaved());
        QVERIFY(window->close());
        QVERIFY(windowstate::hasSaved());
    }

    // Every dock carries a name, so that the window's state can keep its place.
    void docksAreNamed()
    {
        openThree();
        window->encoderPanel();
        const QList<QDockWidget *> docks = window->findChildren<QDockWidget *>();
        QVERIFY(docks.size() >= 2);
        for (const QDockWidget *dock : docks)
            QVERIFY2(!dock->objectName().isEmpty(), qPrintable(dock->windowTitle()));
    }

    void savedText_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << 0 << QStringLiteral("Saved f.nfo, 0 bytes");
        QTest::newRow("three digits") << 999 << QStringLiteral("Saved f.nfo, 999 bytes");
        QTest::newRow("thousands") << 1000 << QStringLiteral("Saved f.nfo, 1,000 bytes");
        QTest::newRow("a base set") << 385081 << QStringLiteral("Saved f.nfo, 385,081 bytes");
    }
    void savedText()
    {
        QFETCH(int, bytes);
        QFETCH(QString, text);
        const QString file = path(QStringLiteral("f.nfo"));
        QVERIFY(writeFile(file, QByteArray(bytes, 'x')));
        QCOMPARE(FileCommands::savedText(file), text);
    }

    // A save says so in the status bar and counts the changes from there again.
    void saveToldInStatusBar()
    {
        const QString nfo = openThree();
        window->findChild<QScrollBar *>(QStringLiteral("hscSprites"))->setValue(1);
        QVERIFY(window->document().setValue(1, nfo::ColXRel, -7));
        window->LoadSprite();
        QVERIFY(statusText("lblStatusOffsets").contains(QStringLiteral("XREL -7 (+3)")));

        menu("mnuSave")->trigger();
        QVERIFY(prompts->shown.isEmpty());
        QCOMPARE(statusText("lblStatusNotice"), FileCommands::savedText(nfo));
        QVERIFY(statusText("lblStatusNotice").startsWith(QStringLiteral("Saved three.nfo, ")));
        QVERIFY(statusText("lblStatusOffsets").contains(QStringLiteral("XREL -7 (+0)")));
        // The notice goes after a few seconds.
        QTRY_VERIFY_WITH_TIMEOUT(statusText("lblStatusNotice").isEmpty(), 8000);
    }

    // Open stays enabled with a file open; it asks about unsaved changes only once a file was
    // chosen, so a cancelled dialog loses nothing.
    void openWithUnsavedChanges_data()
    {
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("switched");
        QTest::newRow("dialog cancelled") << false << int(Prompts::NoButton) << false;
        QTest::newRow("Cancel") << true << int(Prompts::Cancel) << false;
        QTest::newRow("No") << true << int(Prompts::No) << true;
        QTest::newRow("Yes") << true << int(Prompts::Yes) << true;
    }
    void openWithUnsavedChanges()
    {
        QFETCH(bool, chosen);
        QFETCH(int, answer);
        QFETCH(bool, switched);
        const QString first = openThree(QStringLiteral("one"));
        const QString second = path(QStringLiteral("two/sprites/three.nfo"));
        writeFile(second, threeSprites());
        QVERIFY(window->document().setValue(0, nfo::ColXPos, 61));
        QVERIFY(menu("mnuOpen")->isEnabled());
        if (chosen)
            prompts->files = {second};
        prompts->answers = {Prompts::Button(answer)};

        menu("mnuOpen")->trigger();
        QCOMPARE(prompts->dialogs.size(), 1);
        QCOMPARE(prompts->shown.size(), chosen ? 1 : 0);
        if (chosen)
            QCOMPARE(prompts->shown[0].text, QStringLiteral("Save changes to ") + first +
                                                 QStringLiteral(" before proceeding?"));
        QCOMPARE(window->NfoPath(), switched ? second : first);
        QCOMPARE(window->document().isModified(), !switched);
        QCOMPARE(readFile(first).contains(" 61 6 01 "), answer == Prompts::Yes);
    }

    // Save As writes the lines as they stand, sheet paths as written, and the new file becomes
    // the open one; sheets its folder would not find are named first, with Cancel on offer.
    void saveAs_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("warned");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("written");
        QTest::newRow("same folder") << QStringLiteral("set/sprites/copy.nfo") << false
                                     << int(Prompts::NoButton) << true;
        QTest::newRow("another folder, cancelled") << QStringLiteral("elsewhere/copy.nfo") << true
                                                   << int(Prompts::Cancel) << false;
        QTest::newRow("another folder, saved anyway")
            << QStringLiteral("elsewhere/copy.nfo") << true << int(Prompts::Ok) << true;
        // The sheets are found from the folder above, as the encoder finds them.
        QTest::newRow("a folder below") << QStringLiteral("set/sprites/sub/copy.nfo") << false
                                        << int(Prompts::NoButton) << true;
    }
    void saveAs()
    {
        QFETCH(QString, target);
        QFETCH(bool, warned);
        QFETCH(int, answer);
        QFETCH(bool, written);
        const QString nfo = openThree();
        QVERIFY(window->document().setValue(2, nfo::ColYRel, -9));
        const QByteArray edited = window->document().serialize();
        QVERIFY(edited != threeSprites());
        QVERIFY(QDir().mkpath(QFileInfo(path(target)).path()));
        prompts->files = {path(target)};
        if (answer != Prompts::NoButton)
            prompts->answers = {Prompts::Button(answer)};

        menu("mnuSaveAs")->trigger();
        QCOMPARE(prompts->dialogs.size(), 1);
        QCOMPARE(prompts->dialogs[0].at(2), nfo);
        QCOMPARE(prompts->shown.size(), warned ? 1 : 0);
        if (warned) {
            QCOMPARE(prompts->shown[0].icon, Prompts::Icon::Warning);
            QVERIFY(prompts->shown[0].text.contains(QStringLiteral("\nsprites/s.pcx\n")));
            QCOMPARE(prompts->shown[0].buttons, Prompts::Ok | Prompts::Cancel);
            QCOMPARE(prompts->shown[0].defaultButton, Prompts::Cancel);
        }
        QCOMPARE(readFile(nfo), threeSprites()); // the old file is left as it was
        QCOMPARE(QFileInfo::exists(path(target)), written);
        if (!written) {
            QCOMPARE(window->NfoPath(), nfo);
            QVERIFY(window->document().isModified());
            return;
        }
        QCOMPARE(readFile(path(target)), edited);
        QCOMPARE(window->NfoPath(), path(target));
        QVERIFY(!window->document().isModified());
        QCOMPARE(window->CurrentSprite(), 2);
        QCOMPARE(statusText("lblStatusNotice"), FileCommands::savedText(path(target)));
    }

    void sheetsLostBy_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("lost");
        QTest::newRow("same folder") << QStringLiteral("set/sprites/x.nfo") << QStringList();
        QTest::newRow("another tree") << QStringLiteral("other/x.nfo")
                                      << QStringList{QStringLiteral("sprites/s.pcx")};
        QTest::newRow("a sibling folder") << QStringLiteral("set/other/x.nfo")
                                          << QStringList{QStringLiteral("sprites/s.pcx")};
        // Found from the folder above, as the encoder finds it.
        QTest::newRow("a folder below") << QStringLiteral("set/sprites/sub/x.nfo") << QStringList();
    }
    void sheetsLostBy()
    {
        QFETCH(QString, target);
        QFETCH(QStringList, lost);
        openThree();
        QCOMPARE(FileCommands::sheetsLostBy(window->document(), path(target)), lost);
    }

    // Reload asks only when it would drop unsaved changes.
    void reload_data()
    {
        QTest::addColumn<bool>("modified");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("reloaded");
        QTest::newRow("unmodified") << false << int(Prompts::NoButton) << true;
        QTest::newRow("modified, No") << true << int(Prompts::No) << false;
        QTest::newRow("modified, Yes") << true << int(Prompts::Yes) << true;
    }
    void reload()
    {
        QFETCH(bool, modified);
        QFETCH(int, answer);
        QFETCH(bool, reloaded);
        const QString nfo = openThree();
        if (modified)
            QVERIFY(window->document().setValue(1, nfo::ColXPos, 99));
        window->findChild<QScrollBar *>(QStringLiteral("hscSprites"))->setValue(2);
        // Another program changes the file meanwhile.
        QByteArray theirs = threeSprites();
        theirs.replace("    2 sprites/s.pcx 60 6", "    2 sprites/s.pcx 61 6");
        QVERIFY(writeFile(nfo, theirs));
        prompts->answers = {Prompts::Button(answer)};

        menu("mnuReload")->trigger();
        QCOMPARE(prompts->shown.size(), modified ? 1 : 0);
        if (modified) {
            QCOMPARE(prompts->shown[0].icon, Prompts::Icon::Question);
            QCOMPARE(prompts->shown[0].buttons, Prompts::Yes | Prompts::No);
            QCOMPARE(prompts->shown[0].defaultButton, Prompts::No);
        }
        QCOMPARE(window->document().serialize() == theirs, reloaded);
        QCOMPARE(window->document().isModified(), !reloaded);
        QCOMPARE(window->CurrentSprite(), 2);
    }

    // The open and background dialogs offer every kind of file they can read, and all files;
    // the background dialog starts in the folder used last, else the open file's folder.
    void backgroundDialog()
    {
        const QString nfo = openThree();
        child<QPushButton>("cmdCustom")->click();
        QCOMPARE(prompts->dialogs.size(), 1);
        QCOMPARE(prompts->dialogs[0].at(0),
                 QStringLiteral("Pictures (*.png *.PNG *.bmp *.BMP *.gif *.GIF *.jpg *.JPG *.jpeg "
                                "*.JPEG *.pcx *.PCX);;PNG pictures (*.png *.PNG);;BMP pictures "
                                "(*.bmp *.BMP);;GIF pictures (*.gif *.GIF);;JPEG pictures (*.jpg "
                                "*.JPG *.jpeg *.JPEG);;PCX pictures (*.pcx *.PCX);;All files (*)"));
        QCOMPARE(prompts->dialogs[0].at(2), QFileInfo(nfo).absolutePath());

        // A PCX picture is read by the sheet decoder and tiled; its folder is used next time.
        const QString picture = path(QStringLiteral("pictures/tile.pcx"));
        QImage tile(8, 8, QImage::Format_Indexed8);
        tile.setColorTable({qRgb(0, 128, 0)});
        tile.fill(0);
        QVERIFY(writeSheet(picture, tile));
        prompts->files = {picture};
        child<QPushButton>("cmdCustom")->click();
        QVERIFY(prompts->shown.isEmpty());
        QCOMPARE(backgroundColour(), qRgb(0, 128, 0));
        child<QPushButton>("cmdCustom")->click();
        QCOMPARE(prompts->dialogs[2].at(2), path(QStringLiteral("pictures/")));
    }

    // The background, the onion skin, the grid and the line colours stay through a reload
    // after an outside change, and come back at the next start.
    void viewChoicesKept()
    {
        const QString nfo = openThree();
        auto *colours = child<QComboBox>("cmbBackground");
        window->activateWindow();
        QTRY_VERIFY(window->isActiveWindow());
        colours->setFocus();
        colours->setCurrentIndex(3); // green
        QTRY_COMPARE(backgroundColour(), qRgb(0, 255, 0));
        menu("mnuOnionSkin")->trigger();
        menu("mnuTileGrid")->trigger();
        menu("mnuAxisWhite")->trigger();
        menu("mnuSAxisBlack")->trigger();
        // The onion skin's options, and the sprite the work stops at.
        menu("mnuOnionPrevious")->trigger();
        menu("mnuOnionNext")->trigger();
        menu("mnuOnionTint")->trigger();
        QString opacity;
        for (QAction *entry : window->findChildren<QAction *>())
            if (entry->objectName().startsWith(QLatin1String("mnuOnionOpacity_")) && !entry->isChecked())
                opacity = entry->objectName();
        QVERIFY(!opacity.isEmpty());
        child<QAction>(opacity)->trigger();
        child<QScrollBar>("hscSprites")->setValue(2);
        QCOMPARE(appsettings::read(pixtrel, QStringLiteral("Background")), QStringLiteral("colour 3"));

        QByteArray theirs = threeSprites();
        theirs.replace("    1 sprites/s.pcx 60 6", "    1 sprites/s.pcx 62 6");
        QVERIFY(writeFile(nfo, theirs));
        window->reloadFromDisk();
        QCOMPARE(window->document().serialize(), theirs);
        QCOMPARE(backgroundColour(), qRgb(0, 255, 0));
        QCOMPARE(colours->currentIndex(), 3);
        QVERIFY(window->findChild<SpriteViewer *>()->onionSkin());
        QVERIFY(window->findChild<SpriteViewer *>()->tileGrid());

        QVERIFY(window->close());
        QCOMPARE(appsettings::read(pixtrel, QStringLiteral("OnionSkin")), QStringLiteral("1"));
        QCOMPARE(appsettings::read(pixtrel, QStringLiteral("TileGrid")), QStringLiteral("1"));
        QCOMPARE(appsettings::read(pixtrel, QStringLiteral("AxisColour")), QStringLiteral("white"));
        QCOMPARE(appsettings::read(pixtrel, QStringLiteral("FrameColour")), QStringLiteral("black"));
        window.reset();
        makeWindow();
        QVERIFY(menu("mnuOnionSkin")->isChecked());
        QVERIFY(menu("mnuTileGrid")->isChecked());
        QVERIFY(!menu("mnuOnionPrevious")->isChecked());
        QVERIFY(menu("mnuOnionNext")->isChecked());
        QVERIFY(menu("mnuOnionTint")->isChecked());
        QVERIFY(child<QAction>(opacity)->isChecked());
        window->openPath(nfo);
        QCOMPARE(backgroundColour(), qRgb(0, 255, 0));
        QVERIFY(window->findChild<SpriteViewer *>()->onionSkin());
        QCOMPARE(window->CurrentSprite(), 2);
    }

    void viewStateText_data()
    {
        QTest::addColumn<int>("magnification");
        QTest::addColumn<int>("pinned");
        QTest::addColumn<bool>("onion");
        QTest::addColumn<bool>("grid");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << 1 << -1 << false << false << QStringLiteral("1x");
        QTest::newRow("magnified") << 4 << -1 << false << false << QStringLiteral("4x");
        QTest::newRow("pinned sprite 0") << 2 << 0 << false << false
                                         << QStringLiteral("2x  Pinned #0");
        QTest::newRow("everything") << 8 << 2741 << true << true
                                    << QStringLiteral("8x  Pinned #2741  Onion skin  Grid");
    }
    void viewStateText()
    {
        QFETCH(int, magnification);
        QFETCH(int, pinned);
        QFETCH(bool, onion);
        QFETCH(bool, grid);
        QFETCH(QString, text);
        QCOMPARE(SpriteStatus::viewStateText(magnification, pinned, onion, grid), text);
    }

    // The status bar follows the View menu as it changes.
    void statusFollowsTheView()
    {
        openThree();
        QCOMPARE(statusText("lblStatusView"), QStringLiteral("1x"));
        window->findChild<SpriteViewer *>()->setMagnification(4);
        QCOMPARE(statusText("lblStatusView"), QStringLiteral("4x"));
        window->findChild<QScrollBar *>(QStringLiteral("hscSprites"))->setValue(2);
        menu("mnuPinReference")->trigger();
        QCOMPARE(statusText("lblStatusView"), QStringLiteral("4x  Pinned #2"));
        menu("mnuOnionSkin")->trigger();
        menu("mnuTileGrid")->trigger();
        QCOMPARE(statusText("lblStatusView"), QStringLiteral("4x  Pinned #2  Onion skin  Grid"));
        menu("mnuPinReference")->trigger();
        menu("mnuTileGrid")->trigger();
        QCOMPARE(statusText("lblStatusView"), QStringLiteral("4x  Onion skin"));
        // Long summaries are elided rather than cut.
        QVERIFY(dynamic_cast<ElidedLabel *>(child<QLabel>("lblInfo")));
    }

    // The status lines above the viewer take the room a wider window gives them.
    void statusLinesFollowTheWidth()
    {
        makeWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        auto *info = child<QLabel>("lblInfo");
        auto *file = child<QLabel>("lblFile");
        const int infoWidth = info->width();
        const int fileWidth = file->width();
        window->resize(window->width() + 200, window->height());
        QTRY_COMPARE(info->width(), infoWidth + 200);
        QCOMPARE(file->width(), fileWidth + 200);
    }

    // A pixel of the sheet's transparent colour reads "transparent", at any magnification.
    void pixelText_data()
    {
        QTest::addColumn<int>("magnification");
        QTest::addColumn<QPoint>("inSprite");
        QTest::addColumn<QString>("text");
        QTest::newRow("1x, transparent") << 1 << QPoint(0, 0)
                                         << QStringLiteral("Sheet 60, 6: transparent");
        QTest::newRow("4x, transparent") << 4 << QPoint(5, 1)
                                         << QStringLiteral("Sheet 65, 7: transparent");
        QTest::newRow("4x, the block") << 4 << QPoint(6, 2)
                                       << QStringLiteral("Sheet 66, 8: palette index 1 (255, 0, 0)");
    }
    void pixelText()
    {
        QFETCH(int, magnification);
        QFETCH(QPoint, inSprite);
        QFETCH(QString, text);
        openThree();
        auto *viewer = window->findChild<SpriteViewer *>();
        viewer->setMagnification(magnification);
        const QPoint origin(viewer->axisColumn(), viewer->axisRow());
        const QPoint at = origin + (QPoint(-10, -5) + inSprite) * magnification;
        QCOMPARE(viewer->describePixel(at), text);
    }

    // With the mouse resting over the surface, a change of magnification reads the pixel now
    // under it at once.
    void pixelTextFollowsZoom()
    {
        openThree();
        auto *viewer = window->findChild<SpriteViewer *>();
        const QPoint origin(viewer->axisColumn(), viewer->axisRow());
        const QPoint at = origin + QPoint(-10 + 6, -5 + 2) * 2; // at 2x the block's corner
        viewer->setAttribute(Qt::WA_UnderMouse, true);
        QCursor::setPos(viewer->mapToGlobal(at + viewer->contentsRect().topLeft()));
        QTRY_COMPARE(viewer->mapFromGlobal(QCursor::pos()), at + viewer->contentsRect().topLeft());
        viewer->setMagnification(2);
        QCOMPARE(statusText("lblStatusPixel"),
                 QStringLiteral("Sheet 66, 8: palette index 1 (255, 0, 0)"));
        viewer->setMagnification(1); // the same spot now lies above the sprite
        QCOMPARE(statusText("lblStatusPixel"),
                 QStringLiteral("Outside the sprite: -8, -6 from the origin"));
    }

    // Message boxes sit over the window they speak for, or over the screen before it shows.
    void messagePlace_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::newRow("over the window") << true;
        QTest::newRow("window not shown yet") << false;
    }
    void messagePlace()
    {
        QFETCH(bool, shown);
        QWidget owner;
        owner.setGeometry(300, 200, 600, 400);
        if (shown) {
            owner.show();
            QVERIFY(QTest::qWaitForWindowExposed(&owner));
        }
        const QSize box(200, 100);
        const QRect over = shown ? owner.frameGeometry() : owner.screen()->availableGeometry();
        const QPoint offCentre = QRect(::messagePlace(&owner, box), box).center() - over.center();
        QVERIFY2(qAbs(offCentre.x()) <= 1 && qAbs(offCentre.y()) <= 1,
                 qPrintable(QStringLiteral("%1, %2").arg(offCentre.x()).arg(offCentre.y())));
    }
};

PIXTREL_TEST_MAIN(tst_Workbench)
#include "tst_workbench.moc"
