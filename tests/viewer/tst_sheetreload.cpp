#include "testmain.h"
#include "encoderfiles.h"
#include "windowfixture.h"

#include "imaging/pcxwriter.h"
#include "shell/frmmain.h"
#include "viewer/spriteviewer.h"

#include <QAction>
#include <QBuffer>
#include <QDirIterator>
#include <QLabel>
#include <QScrollBar>
#include <QToolButton>
#include <QUndoStack>

#include <cstdio>

using namespace fixture;

using encoderfiles::copyTree;
using encoderfiles::runGrfcodec;

namespace {


// The encoder's 8-bit sheet with every colour but the transparent one replaced.
QImage repainted()
{
    QImage sheet(QStringLiteral(PIXTREL_SOURCE_DIR "/tests/document/fixtures/encoder/v32/sprites/parts00.png"));
    QList<QRgb> colours = sheet.colorTable();
    for (qsizetype i = 1; i < colours.size(); ++i)
        colours[i] = qRgb(250 - int(i % 50), 40, int(i % 200));
    sheet.setColorTable(colours);
    return sheet;
}

QByteArray encoded(const QImage &sheet, bool pcx, const QString &scratch)
{
    if (pcx) {
        if (!PcxWriter().write(sheet, scratch))
            return {};
        return readFile(scratch);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    sheet.save(&buffer, "PNG");
    return bytes;
}

// As paint programs save: over the file itself, or into a new file renamed over it.
bool saveSheet(const QString &file, const QByteArray &bytes, bool byRename)
{
    if (!byRename) {
        QFile out(file);
        return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(bytes) == bytes.size();
    }
    const QString temporary = file + QStringLiteral(".part");
    return writeFile(temporary, bytes) &&
           std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(file).constData()) == 0;
}

} // namespace

// A sheet changed on disk while its document is open is shown again by itself.
class tst_SheetReload : public QObject, private WindowFixture
{
    Q_OBJECT

private:
    SpriteViewer *viewer() { return child<SpriteViewer>("picTiledBack"); }
    QString viewing() { return child<QLabel>("lblSpriteNumber")->text(); }

private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // Sprite 1's second picture (zi2, 32 x 24 at 66,8 in both outputs of the encoder), moved
    // one pixel right by an arrow before the sheet changes.
    void changedSheetIsShownAgain_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<bool>("byRename");
        const QString png = QStringLiteral("v32");
        const QString pcx = QStringLiteral("v6");
        QTest::newRow("PNG written in place") << png << QStringLiteral("parts00.png")
                                              << QStringLiteral("mnuZoom_zi2") << false;
        QTest::newRow("PNG replaced by rename") << png << QStringLiteral("parts00.png")
                                                << QStringLiteral("mnuZoom_zi2") << true;
        QTest::newRow("PCX written in place") << pcx << QStringLiteral("parts00.pcx")
                                              << QStringLiteral("mnuEntry_2") << false;
        QTest::newRow("PCX replaced by rename") << pcx << QStringLiteral("parts00.pcx")
                                                << QStringLiteral("mnuEntry_2") << true;
    }

    void changedSheetIsShownAgain()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, sheet);
        QFETCH(QString, picture);
        QFETCH(bool, byRename);
        QVERIFY(copyTree(QStringLiteral(PIXTREL_SOURCE_DIR "/tests/document/fixtures/encoder/") + fixture,
                         dir->path()));
        makeWindow().openPath(path(QStringLiteral("sprites/parts.nfo")));
        QVERIFY(window->document().isOpen());
        child<QScrollBar>("hscSprites")->setValue(1);
        child<QAction>(picture.toLatin1().constData())->trigger();
        QTest::mouseClick(child<QToolButton>("cmdRel_1"), Qt::LeftButton);
        const QString before = viewing();
        const QStringList previews = window->document().bmpFiles();

        // Axis (95, 160), offsets -16 + 1 and -12: the picture's (20, 10) is on (100, 158).
        const QPoint onSurface(100, 158);
        const QImage fresh = repainted();
        const QRgb expected = fresh.pixel(66 + 20, 8 + 10);
        QVERIFY(fresh.pixelIndex(66 + 20, 8 + 10) != 0);
        QVERIFY(viewer()->grabSurface().pixel(onSurface) != expected);

        const QString file = path(QStringLiteral("sprites/") + sheet);
        QVERIFY(saveSheet(file, encoded(fresh, sheet.endsWith(QLatin1String(".pcx")),
                                        path(QStringLiteral("scratch.pcx"))),
                          byRename));
        QTRY_COMPARE(viewer()->grabSurface().pixel(onSurface), expected);

        // Without a question, on the same sprite and picture, with the edit and its undo step.
        QVERIFY(prompts->shown.isEmpty());
        QCOMPARE(child<QScrollBar>("hscSprites")->value(), 1);
        QCOMPARE(viewing(), before);
        QCOMPARE(window->document().undoStack()->count(), 1);
        QVERIFY(window->document().isModified());
        if (sheet.endsWith(QLatin1String(".pcx"))) {
            // A fresh preview, and the stale one gone.
            QVERIFY(window->document().bmpFiles() != previews);
            QVERIFY(!QFile::exists(previews.value(0)));
        }

        // A later write in place is seen as well: the watch follows a file replaced by a rename.
        QImage third = repainted();
        QList<QRgb> colours = third.colorTable();
        for (qsizetype i = 1; i < colours.size(); ++i)
            colours[i] = qRgb(10, 220, int(i % 200));
        third.setColorTable(colours);
        QVERIFY(saveSheet(file, encoded(third, sheet.endsWith(QLatin1String(".pcx")),
                                        path(QStringLiteral("scratch.pcx"))),
                          false));
        QTRY_COMPARE(viewer()->grabSurface().pixel(onSurface), third.pixel(66 + 20, 8 + 10));
    }

    // A sheet that goes away is reported in the viewer; the document stays open, and the
    // sheet shows again when it comes back.
    void vanishedSheetIsReported()
    {
        QVERIFY(copyTree(QStringLiteral(PIXTREL_SOURCE_DIR "/tests/document/fixtures/encoder/v32"),
                         dir->path()));
        makeWindow().openPath(path(QStringLiteral("sprites/parts.nfo")));
        child<QScrollBar>("hscSprites")->setValue(1);
        const QImage shown = viewer()->grabSurface();
        const QString file = path(QStringLiteral("sprites/parts00.png"));
        const QByteArray bytes = readFile(file);
        QVERIFY(QFile::remove(file));
        QTRY_VERIFY(viewer()->message().contains(file));
        QVERIFY(viewer()->message().contains(QStringLiteral("does not exist")));
        QVERIFY(window->document().isOpen());
        QVERIFY(prompts->shown.isEmpty());

        QVERIFY(writeFile(file, bytes));
        QTRY_VERIFY(viewer()->message().isEmpty());
        QCOMPARE(viewer()->grabSurface(), shown);
    }
};

PIXTREL_TEST_MAIN(tst_SheetReload)
#include "tst_sheetreload.moc"
