#include "testmain.h"
#include "windowfixture.h"

#include "imaging/sheetwatcher.h"
#include "shell/filecommands.h"
#include "shell/findaction.h"
#include "shell/frmmain.h"
#include "shell/keymap.h"
#include "shell/keysdialog.h"
#include "shell/workbench.h"
#include "viewer/spritestrip.h"
#include "viewer/spriteviewer.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QUndoStack>

using namespace fixture;

namespace {

// The red block of blockSheet() as a PNG: palette index 0 is transparent.
QImage pngSheet(QRgb block = red)
{
    return blockSheet(block);
}

// 64 x 18 pictures of the block, offsets -31, -9: on the default axis (95, 160) the picture
// covers 64..127 across and 151..168 down.
QByteArray sprites(int count)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes += realLine(i, "sprites/a.png", "66 8 01 18 64 -31 -9");
    return bytes;
}

QRgb over(QRgb top, QRgb under, double opacity)
{
    const auto mix = [opacity](int a, int b) { return int(a * opacity + b * (1 - opacity) + 0.5); };
    return qRgb(mix(qRed(top), qRed(under)), mix(qGreen(top), qGreen(under)),
                mix(qBlue(top), qBlue(under)));
}

bool near(QRgb a, QRgb b)
{
    return qAbs(qRed(a) - qRed(b)) <= 2 && qAbs(qGreen(a) - qGreen(b)) <= 2 &&
           qAbs(qBlue(a) - qBlue(b)) <= 2;
}

} // namespace

// Working all day in the real window: keys that come back to the viewer, a view that keeps
// the sprite, the key map, the onion skin, the strip of neighbours, sheets read again and
// offsets copied between sprites.
class tst_ViewerWorkbench : public QObject, private WindowFixture
{
    Q_OBJECT

private:
    QString nfo;

    SpriteViewer *viewer() { return child<SpriteViewer>("picTiledBack"); }
    QLineEdit *jumpBox() { return child<QLineEdit>("txtSprite"); }
    QImage surface() { return viewer()->grabSurface(); }
    QByteArray line(int index) { return window->document().line(index); }
    void trigger(const char *name) { child<QAction>(name)->trigger(); }
    void key(int key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
    }

    void open(const QByteArray &bytes, const QImage &sheet = pngSheet())
    {
        nfo = path(QStringLiteral("sprites/x.nfo"));
        QVERIFY(writeFile(nfo, bytes));
        QVERIFY(sheet.save(path(QStringLiteral("sprites/a.png"))));
        makeWindow();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        window->openPath(nfo);
        QVERIFY(window->document().isOpen());
        QVERIFY(prompts->shown.isEmpty());
    }
    void clickSurface()
    {
        QTest::mouseClick(viewer(), Qt::LeftButton, {}, QPoint(20, 20));
        QVERIFY(viewer()->hasFocus());
    }

    // Runs the modal dialog the action opens, with the given steps once it is up.
    template <typename Dialog, typename Steps> void withDialog(const char *action, Steps steps)
    {
        bool ran = false;
        QTimer::singleShot(0, this, [&] {
            auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            steps(dialog);
            ran = true;
            if (dialog->isVisible())
                dialog->reject();
        });
        trigger(action);
        QVERIFY(ran);
    }
    static int rowOf(QTableWidget *table, const QString &text)
    {
        for (int row = 0; row < table->rowCount(); ++row)
            if (table->item(row, 0)->text() == text)
                return row;
        return -1;
    }

private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // After a jump, or leaving the box, the keys are the viewer's again.
    void jumpBoxGivesTheKeysBack_data()
    {
        QTest::addColumn<int>("leave");
        QTest::addColumn<int>("sprite");
        QTest::newRow("Enter") << int(Qt::Key_Return) << 12;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << 12;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << 0;
    }
    void jumpBoxGivesTheKeysBack()
    {
        QFETCH(int, leave);
        QFETCH(int, sprite);
        open(sprites(30));
        clickSurface();
        key(Qt::Key_G, Qt::ControlModifier);
        QVERIFY(jumpBox()->hasFocus());
        QTest::keyClicks(jumpBox(), QStringLiteral("12"));
        key(leave);
        QCOMPARE(window->CurrentSprite(), sprite);
        QVERIFY(viewer()->hasFocus());
        key(Qt::Key_PageDown);
        QCOMPARE(window->CurrentSprite(), sprite + 1);
        key(Qt::Key_Right);
        QCOMPARE(line(sprite + 1),
                 realLine(sprite + 1, "sprites/a.png", "66 8 01 18 64 -30 -9").chopped(2));
    }

    // Window commands arrive while the jump box has the focus; its own editing keys stay.
    void shortcutsWorkFromTheJumpBox_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QString>("effect");
        const Qt::KeyboardModifiers none;
        QTest::newRow("Page Down") << int(Qt::Key_PageDown) << none << QStringLiteral("next");
        QTest::newRow("Page Up") << int(Qt::Key_PageUp) << none << QStringLiteral("previous");
        QTest::newRow("Ctrl+=") << int(Qt::Key_Equal) << Qt::KeyboardModifiers(Qt::ControlModifier)
                                << QStringLiteral("magnified");
        QTest::newRow("Ctrl+P pins") << int(Qt::Key_P) << Qt::KeyboardModifiers(Qt::ControlModifier)
                                     << QStringLiteral("pinned");
        QTest::newRow("Ctrl+Shift+X crops")
            << int(Qt::Key_X) << (Qt::ControlModifier | Qt::ShiftModifier)
            << QStringLiteral("cropped");
        QTest::newRow("Home stays the box's")
            << int(Qt::Key_Home) << none << QStringLiteral("cursor");
    }
    void shortcutsWorkFromTheJumpBox()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QString, effect);
        // Pictures with room around their pixels, so that cropping changes them.
        QByteArray bytes;
        for (int i = 0; i < 40; ++i)
            bytes += realLine(i, "sprites/a.png", "60 4 01 26 76 -31 -9");
        open(bytes);
        child<QScrollBar>("hscSprites")->setValue(5);
        jumpBox()->setFocus();
        jumpBox()->setText(QStringLiteral("34"));
        jumpBox()->setCursorPosition(2);
        this->key(key, modifiers);
        QCOMPARE(window->CurrentSprite(), effect == QLatin1String("next")       ? 6
                                          : effect == QLatin1String("previous") ? 4
                                                                                : 5);
        QCOMPARE(viewer()->magnification(), effect == QLatin1String("magnified") ? 2 : 1);
        QCOMPARE(child<QAction>("mnuPinReference")->isChecked(), effect == QLatin1String("pinned"));
        QCOMPARE(window->document().undoStack()->count(),
                 effect == QLatin1String("cropped") ? 1 : 0);
        QCOMPARE(jumpBox()->cursorPosition(), effect == QLatin1String("cursor") ? 0 : 2);
    }

    // Shrinking the window moves the axis with the centre; the sprite near the edge is
    // scrolled back whole, by no more than needed.
    void resizeKeepsTheSpriteInView()
    {
        open(sprites(1));
        const QSize before = window->size();
        window->resize(before + QSize(400, 300));
        QTRY_COMPARE(viewer()->surfaceSize(), QSize(197 + 400, 253 + 300));
        // The axis kept its place from the centre: the picture now covers 264..327 across and
        // 301..318 down. Moved to the bottom-right corner of the larger surface:
        QCOMPARE(window->AxisPosX(), 95 + 200);
        QCOMPARE(window->AxisPosY(), 160 + 150);
        viewer()->pan(QPoint(594 - 327, 550 - 318));
        QCOMPARE(surface().pixel(594, 550), red);
        window->resize(before);
        QTRY_COMPARE(viewer()->surfaceSize(), QSize(197, 253));
        const QImage shot = surface();
        const QRect shown = viewer()->pictureRect();
        QVERIFY(QRect(QPoint(0, 0), shot.size()).contains(shown));
        // By the least move: the frame touches the right and bottom edges.
        QCOMPARE(shown.right(), 196);
        QCOMPARE(shown.bottom(), 252);
        QCOMPARE(shot.pixel(195, 251), red);
        QCOMPARE(shot.pixel(195 - 63, 251 - 17), red);
        // A panel opening below the viewer keeps it in view as well.
        trigger("mnuSpriteStrip");
        QTRY_VERIFY(child<QDockWidget>("dockSpriteStrip")->isVisible());
        QVERIFY(QRect(QPoint(0, 0), viewer()->surfaceSize()).contains(viewer()->pictureRect()));
    }

    // The view pans by the middle button, by Space with the left button, by its scroll bars.
    void panning()
    {
        open(sprites(1));
        QCOMPARE(surface().pixel(64, 151), red);
        QTest::mousePress(viewer(), Qt::MiddleButton, {}, QPoint(100, 100));
        QTest::mouseMove(viewer(), QPoint(130, 120));
        QTest::mouseRelease(viewer(), Qt::MiddleButton, {}, QPoint(130, 120));
        QCOMPARE(window->AxisPosX(), 125);
        QCOMPARE(surface().pixel(64 + 30, 151 + 20), red);
        QVERIFY(surface().pixel(64 + 29, 151 + 20) != red);

        clickSurface();
        QTest::keyPress(viewer(), Qt::Key_Space);
        QTest::mousePress(viewer(), Qt::LeftButton, {}, QPoint(100, 100));
        QTest::mouseMove(viewer(), QPoint(90, 100));
        QTest::mouseRelease(viewer(), Qt::LeftButton, {}, QPoint(90, 100));
        QTest::keyRelease(viewer(), Qt::Key_Space);
        QCOMPARE(window->AxisPosX(), 115);
        QCOMPARE(window->document().undoStack()->count(), 0);

        // At 8x the picture is 512 wide: a bar shows, and its far end shows the picture's end.
        trigger("mnuMagnify_8");
        auto *across = child<QScrollBar>("sbrViewerX");
        QVERIFY(across->isVisible());
        across->setValue(across->maximum());
        QVERIFY(viewer()->pictureRect().right() <= 196);
        QVERIFY(viewer()->pictureRect().right() >= 196 - across->singleStep());
        QCOMPARE(surface().pixel(viewer()->pictureRect().right() - 1, viewer()->axisRow()), red);
    }

    void fitSpriteAndWheel()
    {
        open(sprites(1));
        trigger("mnuFitSprite");
        // 64 x 18 with its frame fits 197 x 253 at 3x (194 across), in the middle.
        QCOMPARE(viewer()->magnification(), 3);
        const QImage shot = surface();
        QCOMPARE(shot.pixel(2, 99), red);
        QCOMPARE(shot.pixel(2 + 191, 99 + 53), red);
        QVERIFY(shot.pixel(1, 99) != red);
        QVERIFY(shot.pixel(2 + 192, 99) != red);

        // Ctrl+wheel magnifies around the pointer: the sheet pixel under it stays there.
        const QPoint at(40, 110);
        const QString under = viewer()->describePixel(at);
        QVERIFY(under.startsWith(QLatin1String("Sheet")));
        const QPointF global = viewer()->mapToGlobal(QPointF(at + QPoint(2, 2)));
        QWheelEvent wheel(QPointF(at + QPoint(2, 2)), global, QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewer(), &wheel);
        QCOMPARE(viewer()->magnification(), 4);
        QCOMPARE(viewer()->describePixel(at), under);
    }

    // The key map: a key changed, a clash shown, the choice kept for the next start, and the
    // defaults back.
    void keyMap()
    {
        open(sprites(1));
        withDialog<KeysDialog>("mnuKeyboardShortcuts", [&](KeysDialog *dialog) {
            auto *table = dialog->findChild<QTableWidget *>(QStringLiteral("tblKeys"));
            auto *edit = dialog->findChild<QKeySequenceEdit *>(QStringLiteral("kseKeys"));
            auto *conflicts = dialog->findChild<QLabel *>(QStringLiteral("lblConflicts"));
            QVERIFY(conflicts->text().isEmpty());
            table->selectRow(rowOf(table, QStringLiteral("Magnify more")));
            // Four chords recorded: the first is the key.
            edit->setKeySequence(QKeySequence(QStringLiteral("Ctrl+M, Ctrl+J")));
            QCOMPARE(edit->keySequence(), QKeySequence(QStringLiteral("Ctrl+M")));
            table->selectRow(rowOf(table, QStringLiteral("Magnify less")));
            edit->setKeySequence(QKeySequence(QStringLiteral("Ctrl+M")));
            QVERIFY(conflicts->text().contains(
                QStringLiteral("Magnify less shares its key with Magnify more")));
            edit->setKeySequence(QKeySequence(QStringLiteral("Ctrl+L")));
            QVERIFY(conflicts->text().isEmpty());
            dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        });
        QCOMPARE(child<QAction>("mnuMagnifyMore")->shortcut(),
                 QKeySequence(QStringLiteral("Ctrl+M")));
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTest::keyClick(window.get(), Qt::Key_M, Qt::ControlModifier);
        QCOMPARE(viewer()->magnification(), 2);
        QTest::keyClick(window.get(), Qt::Key_Equal, Qt::ControlModifier); // its second key stays
        QCOMPARE(viewer()->magnification(), 3);
        QVERIFY(
            appsettings::contains(appsettings::section(), QStringLiteral("Key_mnuMagnifyMore")));

        // Kept for the next start.
        window = std::make_unique<frmMain>();
        window->show();
        QCOMPARE(child<QAction>("mnuMagnifyLess")->shortcut(),
                 QKeySequence(QStringLiteral("Ctrl+L")));
        withDialog<KeysDialog>("mnuKeyboardShortcuts", [&](KeysDialog *dialog) {
            dialog->findChild<QPushButton *>(QStringLiteral("cmdRestoreDefaults"))->click();
            dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        });
        QCOMPARE(child<QAction>("mnuMagnifyMore")->shortcut(),
                 QKeySequence(QStringLiteral("Ctrl++")));
        QCOMPARE(child<QAction>("mnuMagnifyLess")->shortcut(),
                 QKeySequence(QStringLiteral("Ctrl+-")));
        QVERIFY(
            !appsettings::contains(appsettings::section(), QStringLiteral("Key_mnuMagnifyMore")));

        // Help lists the whole map; no default is one a desktop takes.
        trigger("mnuKeyList");
        auto *list = window->findChild<QTableWidget *>(QStringLiteral("tblKeyList"));
        QVERIFY(list);
        const int row = rowOf(list, QStringLiteral("Size: down by 8 px"));
        QVERIFY(row >= 0);
        QCOMPARE(QKeySequence(list->item(row, 1)->text(), QKeySequence::NativeText),
                 QKeySequence(Qt::ALT | Qt::Key_PageDown));
        for (const keymap::Entry &entry : keymap::registry()) {
            for (const QKeySequence &keys : entry.defaults) {
                const QKeyCombination first = keys[0];
                const bool arrow = first.key() >= Qt::Key_Left && first.key() <= Qt::Key_Down;
                QVERIFY2(!(first.keyboardModifiers() & Qt::MetaModifier), qPrintable(entry.id));
                QVERIFY2(!(arrow && (first.keyboardModifiers() & Qt::AltModifier) &&
                           (first.keyboardModifiers() & (Qt::ControlModifier | Qt::ShiftModifier))),
                         qPrintable(entry.id));
            }
        }
    }

    // Ctrl+Shift+A searches every command by the words of its name or keys; Enter runs the
    // first that can run, one that cannot now is listed but never run.
    void findAction()
    {
        open(sprites(1));
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        bool ran = false;
        QTimer::singleShot(0, this, [&] {
            auto *dialog = qobject_cast<FindActionDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            auto *search = dialog->findChild<QLineEdit *>(QStringLiteral("txtFindAction"));
            auto *list = dialog->findChild<QListWidget *>(QStringLiteral("lstFindAction"));
            QTest::keyClicks(search, QStringLiteral("redo"));
            QCOMPARE(list->count(), 1);
            QVERIFY(!(list->item(0)->flags() & Qt::ItemIsEnabled));
            QTest::keyClick(search, Qt::Key_Return);
            QVERIFY(dialog->isVisible());
            search->clear();
            QTest::keyClicks(search, QStringLiteral("MORE magn"));
            QCOMPARE(list->count(), 1);
            QVERIFY(list->item(0)->text().startsWith(QStringLiteral("Magnify more\t")));
            search->clear();
            QTest::keyClicks(search, QStringLiteral("ctrl+k"));
            QVERIFY(list->item(0)->text().startsWith(QStringLiteral("Onion skin")));
            search->clear();
            QTest::keyClicks(search, QStringLiteral("magnify"));
            QTest::keyClick(search, Qt::Key_Down);
            QCOMPARE(list->currentItem()->text().section(u'\t', 0, 0), QStringLiteral("Magnify less"));
            QTest::keyClick(search, Qt::Key_Up);
            QTest::keyClick(search, Qt::Key_Return);
            ran = true;
        });
        // A failed step leaves the box up: close it so the test ends.
        QTimer::singleShot(0, this, [] {
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                dialog->reject();
        });
        QTest::keyClick(window.get(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(ran);
        QCOMPARE(viewer()->magnification(), 2);
    }

    // A stored value that names no key, is empty or takes a key an arrow command uses is
    // dropped with a note in the status bar, and its command keeps the default. Values that
    // make sense stay, and say nothing.
    void storedKeysChecked_data()
    {
        QTest::addColumn<QStringList>("stored"); // "id=value" in the settings
        QTest::addColumn<QString>("id");         // the command looked at
        QTest::addColumn<QString>("keys");       // its keys after the start
        QTest::addColumn<QString>("note");       // in the status bar; empty for none
        const QString open = QKeySequence(QKeySequence::Open).toString();
        QTest::newRow("no key") << QStringList{QStringLiteral("mnuOpen=Ctrl+Foo")}
                                << QStringLiteral("mnuOpen") << open
                                << QStringLiteral("Open (\"Ctrl+Foo\" is no key)");
        QTest::newRow("one of two no key")
            << QStringList{QStringLiteral("mnuOpen=Ctrl+L; Frob")} << QStringLiteral("mnuOpen")
            << open << QStringLiteral("Open (\"Ctrl+L; Frob\" is no key)");
        QTest::newRow("empty") << QStringList{QStringLiteral("mnuOpen=")}
                               << QStringLiteral("mnuOpen") << open
                               << QStringLiteral("Open (empty)");
        QTest::newRow("an arrow command's key")
            << QStringList{QStringLiteral("mnuOpen=Up")} << QStringLiteral("mnuOpen") << open
            << QStringLiteral("Open (Up is the key of In-game position: up)");
        QTest::newRow("another arrow command's key")
            << QStringList{QStringLiteral("keyPosUp=Left")} << QStringLiteral("keyPosUp")
            << QStringLiteral("Shift+Up")
            << QStringLiteral("Position in the sheet: up (Left is the key of In-game "
                              "position: left)");
        QTest::newRow("a key an arrow command gave up")
            << QStringList{QStringLiteral("keyOffsetUp=Ctrl+U"), QStringLiteral("mnuOpen=Up")}
            << QStringLiteral("mnuOpen") << QStringLiteral("Up") << QString();
        QTest::newRow("two arrows swapped")
            << QStringList{QStringLiteral("keyOffsetUp=Down"), QStringLiteral("keyOffsetDown=Up")}
            << QStringLiteral("keyOffsetUp") << QStringLiteral("Down") << QString();
        QTest::newRow("left without keys") << QStringList{QStringLiteral("mnuOpen=none")}
                                           << QStringLiteral("mnuOpen") << QString() << QString();
    }
    void storedKeysChecked()
    {
        QFETCH(QStringList, stored);
        QFETCH(QString, id);
        QFETCH(QString, keys);
        QFETCH(QString, note);
        for (const QString &pair : std::as_const(stored))
            appsettings::write(appsettings::section(),
                               QStringLiteral("Key_") + pair.section(u'=', 0, 0),
                               pair.section(u'=', 1));
        makeWindow();
        QCOMPARE(QKeySequence::listToString(child<QAction>(id)->shortcuts()), keys);
        // The arrow command keeps its key.
        QCOMPARE(child<QAction>("keyOffsetLeft")->shortcut(), QKeySequence(Qt::Key_Left));
        const QString shown = window->statusBar()->currentMessage();
        if (note.isEmpty()) {
            QCOMPARE(shown, QString());
            return;
        }
        QVERIFY2(shown.contains(note), qPrintable(shown));
        // Dropped from the settings too: the next start says nothing.
        QVERIFY(!appsettings::contains(appsettings::section(), QStringLiteral("Key_") + id));
        makeWindow();
        QCOMPARE(window->statusBar()->currentMessage(), QString());
    }

    // OK refuses a map with two commands on one key; once they part, it keeps it.
    void dialogRefusesSharedKeys()
    {
        makeWindow();
        withDialog<KeysDialog>("mnuKeyboardShortcuts", [&](KeysDialog *dialog) {
            auto *table = dialog->findChild<QTableWidget *>(QStringLiteral("tblKeys"));
            auto *edit = dialog->findChild<QKeySequenceEdit *>(QStringLiteral("kseKeys"));
            QPushButton *ok = dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
            QVERIFY(ok->isEnabled());
            table->selectRow(rowOf(table, QStringLiteral("Open")));
            edit->setKeySequence(QKeySequence(Qt::Key_Up));
            ok->click();
            QVERIFY(dialog->isVisible());
            QCOMPARE(child<QAction>("mnuOpen")->shortcut(), QKeySequence(QKeySequence::Open));
            QVERIFY(!appsettings::contains(appsettings::section(), QStringLiteral("Key_mnuOpen")));
            // None: kept as no key, over a restart.
            dialog->findChild<QPushButton *>(QStringLiteral("cmdNoKey"))->click();
            QVERIFY(ok->isEnabled());
            ok->click();
            QVERIFY(!dialog->isVisible());
        });
        QVERIFY(child<QAction>("mnuOpen")->shortcuts().isEmpty());
        makeWindow();
        QVERIFY(child<QAction>("mnuOpen")->shortcuts().isEmpty());
        QCOMPARE(window->statusBar()->currentMessage(), QString());
    }

    // Sprite 0 left of sprite 1, sprite 2 right of it, all on one row.
    void onionSkinOpacitySidesAndTint()
    {
        open(realLine(0, "sprites/a.png", "66 8 01 18 64 -95 -9") +
             realLine(1, "sprites/a.png", "66 8 01 18 64 -31 -9") +
             realLine(2, "sprites/a.png", "66 8 01 18 64 33 -9"));
        child<QScrollBar>("hscSprites")->setValue(1);
        const QPoint left(10, 160);
        const QPoint right(170, 160);
        const QImage plain = surface();
        trigger("mnuOnionSkin");
        QVERIFY(near(surface().pixel(left), over(red, plain.pixel(left), 0.5)));
        QCOMPARE(surface().pixel(right), plain.pixel(right));

        trigger("mnuOnionOpacity_80");
        QVERIFY(near(surface().pixel(left), over(red, plain.pixel(left), 0.8)));
        trigger("mnuOnionOpacity_20");
        QVERIFY(near(surface().pixel(left), over(red, plain.pixel(left), 0.2)));

        trigger("mnuOnionNext");
        QVERIFY(near(surface().pixel(left), over(red, plain.pixel(left), 0.2)));
        QVERIFY(near(surface().pixel(right), over(red, plain.pixel(right), 0.2)));
        trigger("mnuOnionPrevious");
        QCOMPARE(surface().pixel(left), plain.pixel(left));
        QVERIFY(near(surface().pixel(right), over(red, plain.pixel(right), 0.2)));

        // Tinted, the next sprite leans blue: half its colour, half the tint.
        trigger("mnuOnionTint");
        const QRgb tint = SpriteViewer::TintAfter;
        const QRgb tinted = qRgb((255 + qRed(tint)) / 2, qGreen(tint) / 2, qBlue(tint) / 2);
        QVERIFY(near(surface().pixel(right), over(tinted, plain.pixel(right), 0.2)));
    }

    void stripOfNeighbours()
    {
        open(sprites(12));
        auto *strip = child<SpriteStrip>("spriteStrip");
        child<QScrollBar>("hscSprites")->setValue(5);
        child<QScrollBar>("hscSprites")->setValue(6);
        QCOMPARE(strip->builds(), 0); // nothing is cut while it is hidden
        child<QScrollBar>("hscSprites")->setValue(5);
        trigger("mnuSpriteStrip");
        QVERIFY(QTest::qWaitForWindowExposed(strip));
        QCOMPARE(strip->sprites(), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
        // Each at its real size on the background, the one on view framed.
        const QImage shot = strip->grab().toImage();
        const QRect cell = strip->cellOf(8);
        QCOMPARE(cell.size(), QSize(64, 24));
        QCOMPARE(shot.pixel(cell.topLeft() + QPoint(3, 3)), red);
        QCOMPARE(shot.pixel(cell.topLeft() + QPoint(3, 20)), viewer()->background().pixel(3, 20));
        const QRect current = strip->cellOf(5);
        QCOMPARE(shot.pixel(current.topLeft() - QPoint(2, 2)),
                 strip->palette().color(QPalette::Highlight).rgb());

        QTest::mouseClick(strip, Qt::LeftButton, {}, cell.center());
        QCOMPARE(window->CurrentSprite(), 8);
        QCOMPARE(strip->sprites(), (QList<int>{4, 5, 6, 7, 8, 9, 10, 11}));
    }

    // A rewritten sheet: the old pixels stay on view until the new ones are drawn, never a
    // blank surface in between, and the status bar says so.
    void reloadKeepsTheOldPixelsMeanwhile()
    {
        open(sprites(2));
        const QPoint probe(100, 160);
        QCOMPARE(surface().pixel(probe), red);
        const QRgb green = qRgb(0, 200, 0);
        QSignalSpy reloaded(&window->session(), &EditSession::sheetReloaded);
        const int readsBefore = window->session().sheets().readCount();
        QVERIFY(pngSheet(green).save(path(QStringLiteral("sprites/a.png"))));
        QElapsedTimer timer;
        timer.start();
        QList<QRgb> seen;
        while (surface().pixel(probe) != green && timer.elapsed() < 5000) {
            seen.append(surface().pixel(probe));
            QTest::qWait(2);
        }
        QCOMPARE(surface().pixel(probe), green);
        QVERIFY(!seen.isEmpty());
        for (QRgb colour : std::as_const(seen))
            QCOMPARE(colour, red);
        QCOMPARE(reloaded.size(), 1);
        // Read off the window's thread and handed over: the window's loader read nothing.
        QCOMPARE(window->session().sheets().readCount(), readsBefore);
        QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("Sheet reloaded"));
        // Stepping on draws the new pixels at once.
        child<QScrollBar>("hscSprites")->setValue(1);
        QCOMPARE(surface().pixel(probe), green);
    }

    // Saving the file beside its sheet reads no sheet again: the status bar says what was saved.
    void saveBesideTheSheet()
    {
        open(sprites(2));
        QSignalSpy reloaded(&window->session(), &EditSession::sheetReloaded);
        clickSurface();
        key(Qt::Key_Right);
        trigger("mnuSave");
        // Long past the watch's settling and a read of the sheet, had one started.
        QTest::qWait(10 * imaging::SheetWatcher::SettleMs);
        QCOMPARE(reloaded.size(), 0);
        QCOMPARE(window->statusBar()->currentMessage(), QString());
        QCOMPARE(child<QLabel>("lblStatusNotice")->text(), FileCommands::savedText(nfo));
    }

    void copyAndPasteOffsets_data()
    {
        QTest::addColumn<QByteArray>("action");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("both") << QByteArray("mnuPasteOffsets")
                              << QByteArray("66 8 01 18 64 -31 -9");
        QTest::newRow("X only") << QByteArray("mnuPasteXOffset")
                                << QByteArray("66 8 01 18 64 -31 7");
        QTest::newRow("Y only") << QByteArray("mnuPasteYOffset")
                                << QByteArray("66 8 01 18 64 5 -9");
    }
    void copyAndPasteOffsets()
    {
        QFETCH(QByteArray, action);
        QFETCH(QByteArray, after);
        open(realLine(0, "sprites/a.png", "66 8 01 18 64 -31 -9") +
             realLine(1, "sprites/a.png", "66 8 01 18 64 5 7"));
        QVERIFY(!child<QAction>(action.constData())->isEnabled());
        trigger("mnuCopyOffsets");
        QVERIFY(child<QAction>(action.constData())->isEnabled());
        child<QScrollBar>("hscSprites")->setValue(1);
        const QImage before = surface();
        trigger(action.constData());
        QCOMPARE(line(1), realLine(1, "sprites/a.png", after).chopped(2));
        QCOMPARE(window->document().undoStack()->count(), 1);
        if (action == "mnuPasteOffsets")
            QCOMPARE(surface().pixel(64, 151), red); // drawn where sprite 0 is
        trigger("mnuUndo");
        QCOMPARE(line(1), realLine(1, "sprites/a.png", "66 8 01 18 64 5 7").chopped(2));
        QCOMPARE(surface(), before);
    }
};

PIXTREL_TEST_MAIN(tst_ViewerWorkbench)
#include "tst_viewerworkbench.moc"
