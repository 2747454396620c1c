#include "encoderfiles.h"
#include "testmain.h"
#include "windowfixture.h"

#include "document/spritetablemodel.h"
#include "session/sessionchecks.h"
#include "shell/encoderpanel.h"
#include "shell/frmmain.h"
#include "shell/problemsdock.h"
#include "viewer/spriteviewer.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QToolButton>

using namespace fixture;

using encoderfiles::copyTree;

namespace {

const QString encoderFixture =
    QStringLiteral(PIXTREL_SOURCE_DIR "/tests/document/fixtures/encoder/v32");

// The encoder's own fixture with planted faults on its 208 x 48 sheet: sprite 3 leaves it by
// 4 px at the right, sprite 4 by 4 px at the bottom, a new sprite 5 by 4 px at the left and
// 2 px at the top (which grfcodec refuses before it reads a sheet, so a run leaves it out);
// sprite 1's zi2 picture is too narrow for its zoom level.
QByteArray plant(QByteArray text, bool negative)
{
    text.replace("8bpp  162    8    8    8", "8bpp  204    8    8    8");
    text.replace("8bpp  178    8   16   12", "8bpp  178   40   16   12");
    text.replace("8bpp   66    8   32   24", "8bpp   66    8   20   24");
    if (negative)
        text += "    5 sprites/parts00.png  8bpp   -4   -2   16   12    0    0 normal\n";
    return text;
}

bool isMark(QRgb pixel)
{
    return pixel == qRgb(150, 0, 0) || pixel == qRgb(255, 80, 80);
}

} // namespace

// The problems of the open file in the window: the panel, the viewer, the sprite table, the
// question before encoding and the encoder's messages.
class tst_Problems : public QObject, private WindowFixture
{
    Q_OBJECT

private:
    QString m_nfo;

    ProblemsDock *dock() { return child<ProblemsDock>("dckProblems"); }
    QListWidget *problems() { return child<QListWidget>("lstProblems"); }
    QString counts() { return child<QLabel>("lblProblemCounts")->text(); }
    SessionChecks &checks() { return window->session().checks(); }
    EncoderPanel *panel()
    {
        return window->findChild<EncoderPanel *>(QStringLiteral("dockEncoder"));
    }

    // Opens the planted copy and waits for its sheets to be checked.
    enum class Faults { None, ForTheEncoder, All };
    bool openPlanted(Faults faults = Faults::All)
    {
        if (!copyTree(encoderFixture, path(QStringLiteral("app"))))
            return false;
        m_nfo = path(QStringLiteral("app/sprites/parts.nfo"));
        if (faults != Faults::None &&
            !writeFile(m_nfo, plant(readFile(m_nfo), faults == Faults::All)))
            return false;
        makeWindow().openPath(m_nfo);
        prompts->shown.clear();
        return window->document().isOpen() &&
               QTest::qWaitFor([this] { return !checks().isCheckingSheets(); }, 10000) &&
               QTest::qWaitFor([this] { return !counts().contains(QStringLiteral("checking")); },
                               5000);
    }

    void click(QListWidget *list, QListWidgetItem *item)
    {
        list->scrollToItem(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(item).center());
    }

    QListWidgetItem *itemWith(QListWidget *list, const QString &text)
    {
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().contains(text))
                return list->item(i);
        return nullptr;
    }

private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // The panel sits in the bottom area, is shown from the View menu, counts by severity and
    // follows an edit.
    void panelListsAndFollowsEdits()
    {
        QVERIFY(openPlanted());
        QCOMPARE(window->dockWidgetArea(dock()), Qt::BottomDockWidgetArea);
        QVERIFY(!dock()->isVisible());
        auto *show = child<QAction>("mnuShowProblems");
        QVERIFY(window->findChild<QMenu *>(QStringLiteral("mnuView"))->actions().contains(show));
        show->trigger();
        QVERIFY(dock()->isVisible());

        const SessionChecks::Counts found = checks().counts();
        QCOMPARE(found.errors, 3);
        QCOMPARE(found.warnings, 1);
        QCOMPARE(counts(), SessionChecks::countsText(found));
        QVERIFY2(counts().startsWith(QStringLiteral("3 errors, 1 warning")), qPrintable(counts()));
        // Notes are suggestions: the filter starts on errors and warnings and shows each
        // severity with its count.
        auto *notes = child<QCheckBox>("chkShowNotes");
        QVERIFY(!notes->isChecked());
        QCOMPARE(notes->text(), QStringLiteral("Notes (%1)").arg(found.notes));
        QCOMPARE(problems()->count(), checks().problems().size() - found.notes);
        notes->click();
        QCOMPARE(problems()->count(), checks().problems().size());
        auto *errors = child<QCheckBox>("chkShowErrors");
        QCOMPARE(errors->text(), QStringLiteral("Errors (3)"));
        errors->click();
        QCOMPARE(problems()->count(), checks().problems().size() - found.errors);
        errors->click();
        notes->click();
        QVERIFY(itemWith(problems(),
                         QStringLiteral("Sprite 4 (normal 8bpp), line 14: rectangle 178,40 16x12 "
                                        "leaves the sheet 208x48 by 4 px at the bottom")));

        child<QScrollBar>("hscSprites")->setValue(4);
        // Three steps leave it 1 px past the bottom, the fourth brings it onto the sheet.
        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(child<QToolButton>("cmdPos_2"), Qt::LeftButton);
        QCOMPARE(window->document().entryValue(4, 0, nfo::ColYPos), 37);
        QTRY_VERIFY(itemWith(problems(), QStringLiteral("by 1 px at the bottom")));
        QTest::mouseClick(child<QToolButton>("cmdPos_2"), Qt::LeftButton);
        // On the sheet now, but over the white around the encoder's boxes: a warning.
        QTRY_VERIFY2(counts().startsWith(QStringLiteral("2 errors, 2 warnings")),
                     qPrintable(counts()));
        QVERIFY(!itemWith(problems(), QStringLiteral("by 4 px at the bottom")));
        QListWidgetItem *white = itemWith(problems(), QStringLiteral("Sprite 4 ("));
        QVERIFY(white);
        QVERIFY2(white->text().contains(QStringLiteral("white pixels (palette index 255)")),
                 qPrintable(white->text()));
    }

    // A click shows the sprite and the very picture the problem is on, zoom level and all.
    void clickShowsSpriteAndPicture()
    {
        QVERIFY(openPlanted());
        child<QAction>("mnuShowProblems")->trigger();
        QListWidgetItem *zoom = itemWith(problems(), QStringLiteral("does not fit its zoom level"));
        QVERIFY(zoom);
        QVERIFY2(zoom->text().startsWith(QStringLiteral("Sprite 1 (zi2 8bpp), line 9:")),
                 qPrintable(zoom->text()));
        click(problems(), zoom);
        QCOMPARE(child<QScrollBar>("hscSprites")->value(), 1);
        QCOMPARE(window->shownEntry(), 1);
        QVERIFY(child<QAction>("mnuZoom_zi2")->isChecked());

        QListWidgetItem *bottom = itemWith(problems(), QStringLiteral("Sprite 4 ("));
        QVERIFY(bottom);
        click(problems(), bottom);
        QCOMPARE(child<QScrollBar>("hscSprites")->value(), 4);
        QCOMPARE(window->shownEntry(), 0);
        QVERIFY(child<QAction>("mnuZoom_normal")->isChecked());
    }

    // With the list's focus the arrow keys move through the problems, as in any list; they
    // never edit the sprite on view.
    void arrowKeysStayWithTheList()
    {
        QVERIFY(openPlanted());
        child<QAction>("mnuShowProblems")->trigger();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        click(problems(), problems()->item(0));
        problems()->setFocus();
        const QByteArray before = window->document().serialize();
        const int row = problems()->currentRow();
        QTest::keyClick(problems(), Qt::Key_Down);
        QCOMPARE(problems()->currentRow(), row + 1);
        QTest::keyClick(problems(), Qt::Key_Right);
        QCOMPARE(window->document().serialize(), before);
        QVERIFY(!window->document().isModified());
    }

    // The part of a rectangle off its sheet is drawn in hatched red, the rest as the sheet
    // holds it; the status line says by how much and where.
    void viewerMarksTheOffSheetPart_data()
    {
        QTest::addColumn<int>("sprite");
        QTest::addColumn<QMargins>("outside");
        QTest::addColumn<QString>("status");
        QTest::newRow("past the right")
            << 3 << QMargins(0, 0, 4, 0) << "Leaves its sheet by 4 px at the right";
        QTest::newRow("past the bottom")
            << 4 << QMargins(0, 0, 0, 4) << "Leaves its sheet by 4 px at the bottom";
        QTest::newRow("past the left and the top")
            << 5 << QMargins(4, 2, 0, 0)
            << "Leaves its sheet by 4 px at the left and 2 px at the top";
    }
    void viewerMarksTheOffSheetPart()
    {
        QFETCH(int, sprite);
        QFETCH(QMargins, outside);
        QFETCH(QString, status);
        QVERIFY(openPlanted());
        child<QScrollBar>("hscSprites")->setValue(sprite);
        auto *viewer = child<SpriteViewer>("picTiledBack");
        viewer->setMagnification(2);
        const QImage surface = viewer->grabSurface();
        const int m = viewer->magnification();
        const nfo::NfoDocument &document = window->document();
        const auto value = [&](int column) { return document.entryValue(sprite, 0, column); };
        const QRect rectangle(viewer->axisColumn() + value(nfo::ColXRel) * m,
                              viewer->axisRow() + value(nfo::ColYRel) * m, value(nfo::ColXSize) * m,
                              value(nfo::ColYSize) * m);
        const QRect onSheet = rectangle.marginsRemoved(outside * m);
        int marked = 0;
        for (int y = rectangle.top(); y <= rectangle.bottom(); ++y) {
            for (int x = rectangle.left(); x <= rectangle.right(); ++x) {
                const bool mark = isMark(surface.pixel(x, y));
                QVERIFY2(mark != onSheet.contains(x, y),
                         qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
                marked += mark ? 1 : 0;
            }
        }
        QCOMPARE(marked,
                 rectangle.width() * rectangle.height() - onSheet.width() * onSheet.height());
        // Hatched: both colours are there.
        const QRegion off = QRegion(rectangle).subtracted(onSheet);
        int dark = 0;
        for (const QRect &part : off)
            for (int y = part.top(); y <= part.bottom(); ++y)
                for (int x = part.left(); x <= part.right(); ++x)
                    dark += surface.pixel(x, y) == qRgb(150, 0, 0) ? 1 : 0;
        QVERIFY(dark > 0 && dark < marked);
        QCOMPARE(child<QLabel>("lblStatusPixel")->text(), status);

        // A sprite on its sheet has no marks and no words.
        child<QScrollBar>("hscSprites")->setValue(1);
        QCOMPARE(child<QLabel>("lblStatusPixel")->text(), QString());
        const QImage clean = viewer->grabSurface();
        int stray = 0;
        for (int y = 0; y < clean.height(); ++y)
            for (int x = 0; x < clean.width(); ++x)
                stray += isMark(clean.pixel(x, y)) ? 1 : 0;
        QCOMPARE(stray, 0);
    }

    // A sprite's note on leaving its sheet goes when another sprite is shown: a pseudo sprite
    // says nothing, and under the pointer the new picture's pixel is told.
    void overhangNoteFollowsTheSprite_data()
    {
        QTest::addColumn<int>("next");
        QTest::addColumn<bool>("pointerOnViewer");
        QTest::newRow("a pseudo sprite") << 2 << false;
        QTest::newRow("under the pointer") << 1 << true;
    }
    void overhangNoteFollowsTheSprite()
    {
        QFETCH(int, next);
        QFETCH(bool, pointerOnViewer);
        QVERIFY(openPlanted());
        auto *viewer = child<SpriteViewer>("picTiledBack");
        auto *note = child<QLabel>("lblStatusPixel");
        child<QScrollBar>("hscSprites")->setValue(3);
        QVERIFY2(note->text().startsWith(QStringLiteral("Leaves its sheet")),
                 qPrintable(note->text()));
        // On the origin, where both sprites have a pixel of their own.
        const QPoint origin(viewer->axisColumn(), viewer->axisRow());
        if (pointerOnViewer) {
            QTest::mouseMove(viewer, viewer->contentsRect().topLeft() + origin);
            QTRY_VERIFY(viewer->underMouse());
            QCOMPARE(note->text(), viewer->describePixel(origin));
        }
        child<QScrollBar>("hscSprites")->setValue(next);
        QCOMPARE(note->text(), pointerOnViewer ? viewer->describePixel(origin) : QString());
        QVERIFY(!note->text().startsWith(QStringLiteral("Leaves its sheet")));
    }

    // The sprite table marks the rows of sprites with problems by the worst, and follows edits.
    void tableMarksRows()
    {
        QVERIFY(openPlanted());
        child<QAction>("mnuShowGrid")->trigger();
        auto *model = window->findChild<nfo::SpriteTableModel *>();
        QVERIFY(model);
        const auto mark = [model](int sprite) {
            return model->data(model->index(sprite, 1), nfo::SpriteTableModel::ProblemRole);
        };
        QTRY_COMPARE(mark(4), QVariant(int(checks::Severity::Error)));
        QCOMPARE(mark(1), QVariant(int(checks::Severity::Warning)));
        QVERIFY(!mark(2).isValid());
        QCOMPARE(model->data(model->index(4, 1), Qt::BackgroundRole).typeId(), QMetaType::QColor);
        QCOMPARE(model->data(model->index(4, 0), Qt::DecorationRole).typeId(), QMetaType::QColor);
        QVERIFY(!model->data(model->index(2, 1), Qt::BackgroundRole).isValid());

        // On the sheet, over the white around the encoder's boxes: the error gives way to a
        // warning.
        window->document().editEntryValue(4, 0, nfo::ColYPos, 36);
        QTRY_COMPARE(mark(4), QVariant(int(checks::Severity::Warning)));
        window->document().editEntryValue(1, 1, nfo::ColXSize, 32);
        QTRY_VERIFY(!mark(1).isValid() || mark(1) == QVariant(int(checks::Severity::Note)));
    }

    // With errors, Encode GRF asks first, No by default; a No runs nothing.
    void encodeAsksFirst()
    {
        QVERIFY(openPlanted());
        prompts->answers = {Prompts::No};
        child<QAction>("mnuEncodeGrf")->trigger();
        QCOMPARE(prompts->shown.size(), 1);
        QCOMPARE(prompts->shown[0].text,
                 QStringLiteral("3 problems would make the encoder fail or write "
                                "wrong sprites. Encode anyway?"));
        QCOMPARE(prompts->shown[0].defaultButton, Prompts::No);
        QCOMPARE(prompts->shown[0].buttons, Prompts::Buttons(Prompts::Yes | Prompts::No));
        QVERIFY(!panel() || !panel()->isRunning());
        QVERIFY(dock()->isVisible());
        QVERIFY(!QFile::exists(path(QStringLiteral("app/parts.grf"))));
    }

    // A Yes runs grfcodec; its sheet-range error leads to the sprite whose rectangle it names.
    void sheetRangeErrorLeadsToItsSprite()
    {
        QVERIFY(openPlanted(Faults::ForTheEncoder));
        prompts->answers = {Prompts::Yes};
        child<QAction>("mnuEncodeGrf")->trigger();
        QCOMPARE(prompts->shown.size(), 1);
        QVERIFY(QTest::qWaitFor([this] { return panel() && !panel()->isRunning(); }, 60000));
        auto *messages = child<QListWidget>("lstEncoderMessages");
        QListWidgetItem *range = itemWith(messages, QStringLiteral("extends beyond"));
        QVERIFY2(range, qPrintable(child<QPlainTextEdit>("txtEncoderOutput")->toPlainText()));
        QVERIFY2(range->text().startsWith(
                     QStringLiteral("Sprite 4: sprites/parts00.png: Sprite y extends")),
                 qPrintable(range->text()));
        QVERIFY(range->text().endsWith(QStringLiteral("sprite wants 40..51")));
        // The two panels share their place as tabs.
        QTRY_VERIFY(window->tabifiedDockWidgets(dock()).contains(panel()));
        child<QScrollBar>("hscSprites")->setValue(0);
        click(messages, range);
        QCOMPARE(child<QScrollBar>("hscSprites")->value(), 4);
    }

    // A message naming only a line leads to the sprite of that line.
    void lineMessageLeadsToItsSprite()
    {
        const QString standIn = path(QStringLiteral("line-encoder"));
        QVERIFY(writeFile(standIn,
                          "#!/bin/sh\necho 'Error: Unexpected end of file at line 14.'\nexit 1\n"));
        QVERIFY(
            QFile::setPermissions(standIn, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        appsettings::write(appsettings::section(), QStringLiteral("EncoderProgram"), standIn);
        QVERIFY(openPlanted(Faults::None));
        child<QAction>("mnuEncodeGrf")->trigger();
        QVERIFY(prompts->shown.isEmpty()); // no errors in the clean file: no question
        QVERIFY(QTest::qWaitFor([this] { return panel() && !panel()->isRunning(); }, 60000));
        auto *messages = child<QListWidget>("lstEncoderMessages");
        QCOMPARE(messages->count(), 1);
        QCOMPARE(messages->item(0)->text(),
                 QStringLiteral("Sprite 4: Unexpected end of file at line 14."));
        click(messages, messages->item(0));
        QCOMPARE(child<QScrollBar>("hscSprites")->value(), 4);
    }
};

PIXTREL_TEST_MAIN(tst_Problems)
#include "tst_problems.moc"
