#include "testmain.h"

#include "document/nfodocument.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUndoStack>

using namespace nfo;

namespace {

const QString temp = QStringLiteral("/cache/pixtrel/");

const QByteArray oldStyle("// head\r\n"
                          "    0 sprites/a.pcx 066 8 09 18 64 -31 -9 // note\r\n"
                          "    1 * 1 00\r\n"
                          "    2 sprites/a.pcx 66 8 01 18 64 -31 -9\r\n");

const QByteArray version32("// (Info version 32)\n"
                           "    0 sprites/a.png  8bpp   34    8   16   12   -8   -6 normal\n"
                           "    | sprites/a.32.png 32bpp   18    8   16   12   -8   -6 normal\n"
                           "    | sprites/a.png  mask  114    8\n"
                           "    1 sprites/a.png  8bpp  178    8   16   12   -3   -2 normal nocrop\n");

} // namespace

// Undo steps of value edits: presses that merge, edits of many values, putting a sprite back.
class tst_DocumentEdits : public QObject
{
    Q_OBJECT

private slots:
    void pressesOnOneValueMerge()
    {
        NfoDocument doc;
        doc.load(QStringLiteral("/x/sprites/x.nfo"), oldStyle, temp);
        QUndoStack *undo = doc.undoStack();
        for (int i = 1; i <= 5; ++i)
            QVERIFY(doc.editEntryValue(0, 0, ColXRel, -31 + i));
        QCOMPARE(undo->count(), 1);
        QCOMPARE(doc.lines()[1], QByteArray("    0 sprites/a.pcx 066 8 09 18 64 -26 -9"));

        // Another value, another sprite, each break the run.
        doc.editEntryValue(0, 0, ColYRel, -8);
        doc.editEntryValue(0, 0, ColXRel, -25);
        doc.editEntryValue(2, 0, ColXRel, -30);
        doc.editEntryValue(2, 0, ColXRel, -29);
        QCOMPARE(undo->count(), 4);

        undo->undo();
        QCOMPARE(doc.lines()[3], QByteArray("    2 sprites/a.pcx 66 8 01 18 64 -31 -9"));
        undo->undo();
        undo->undo();
        undo->undo();
        QCOMPARE(doc.serialize(), oldStyle);
    }

    // A run that comes back to where it began is no step at all.
    void pressesBackToStartLeaveNoStep()
    {
        NfoDocument doc;
        doc.load(QStringLiteral("/x/sprites/x.nfo"), oldStyle, temp);
        doc.editEntryValue(2, 0, ColYRel, -8);
        doc.editEntryValue(2, 0, ColYRel, -9);
        QCOMPARE(doc.undoStack()->count(), 0);
        QCOMPARE(doc.serialize(), oldStyle);
    }

    // Presses after a save start a new step, so undo stops at the saved state on the way.
    void saveEndsTheRun()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("x.nfo"));
        NfoDocument doc;
        doc.load(path, oldStyle, temp);
        doc.editEntryValue(2, 0, ColXRel, -30);
        QVERIFY(doc.save(nullptr));
        doc.editEntryValue(2, 0, ColXRel, -29);
        QCOMPARE(doc.undoStack()->count(), 2);
        doc.undoStack()->undo();
        QCOMPARE(doc.entryValue(2, 0, ColXRel), -30);
    }

    void manyValuesOneStep()
    {
        NfoDocument doc;
        doc.load(QStringLiteral("/x/sprites/x.nfo"), version32, temp);
        QUndoStack *undo = doc.undoStack();
        QVERIFY(doc.editValues(QStringLiteral("Crop to content"),
                               {{0, 0, ColXPos, 36}, {0, 0, ColXSize, 12}, {0, 0, ColXRel, -6},
                                {0, 2, ColXPos, 116}, {1, 0, ColXRel, 5},
                                {1, 0, ColYRel, -2} /* as it is */}));
        QCOMPARE(undo->count(), 1);
        QCOMPARE(undo->undoText(), QStringLiteral("Crop to content"));
        QCOMPARE(doc.lines()[1],
                 QByteArray("    0 sprites/a.png  8bpp   36    8   12   12   -6   -6 normal"));
        QCOMPARE(doc.lines()[3], QByteArray("    | sprites/a.png  mask  116    8"));
        QCOMPARE(doc.lines()[4],
                 QByteArray("    1 sprites/a.png  8bpp  178    8   16   12    5   -2 normal nocrop"));
        undo->undo();
        QCOMPARE(doc.serialize(), version32);
        undo->redo();
        QCOMPARE(doc.entryValue(0, 2, ColXPos), 116);

        // Nothing to change: no step.
        QVERIFY(!doc.editValues(QStringLiteral("Shift offsets"), {{1, 0, ColXRel, 5}}));
        QVERIFY(!doc.editValues(QStringLiteral("Shift offsets"), {}));
        QCOMPARE(undo->count(), 1);
    }

    void revertSprite_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("sprite");
        QTest::newRow("old style, comment after the values") << oldStyle << 0;
        QTest::newRow("version 32 with mask") << version32 << 0;
    }
    void revertSprite()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, sprite);
        QTemporaryDir dir;
        NfoDocument doc;
        doc.load(dir.filePath(QStringLiteral("x.nfo")), file, temp);
        QVERIFY(!doc.revertSprite(sprite));
        const int last = doc.rowCount() - 1;
        const int pictures = int(doc.row(sprite)->entries.size());
        for (int entry = 0; entry < pictures; ++entry) {
            doc.editEntryValue(sprite, entry, ColXPos, 3);
            doc.editEntryValue(sprite, entry, ColYPos, 4);
        }
        doc.editEntryValue(last, 0, ColXRel, 7);
        const QByteArray edited = doc.serialize();
        QVERIFY(doc.isSpriteChanged(sprite));

        const int steps = doc.undoStack()->count();
        QVERIFY(doc.revertSprite(sprite));
        QCOMPARE(doc.undoStack()->count(), steps + 1);
        QCOMPARE(doc.undoStack()->undoText(), QStringLiteral("Revert sprite"));
        QVERIFY(!doc.isSpriteChanged(sprite));
        // Only this sprite's lines go back; its values are read from them again.
        NfoDocument expected;
        expected.load(dir.filePath(QStringLiteral("x.nfo")), file, temp);
        expected.setEntryValue(last, 0, ColXRel, 7);
        QCOMPARE(doc.serialize(), expected.serialize());
        QCOMPARE(doc.entryValue(sprite, 0, ColXPos), expected.entryValue(sprite, 0, ColXPos));
        QCOMPARE(doc.cell(sprite, 0, ColXPos), expected.cell(sprite, 0, ColXPos));

        doc.undoStack()->undo();
        QCOMPARE(doc.serialize(), edited);
        doc.undoStack()->redo();

        // After a save, reverting goes back to what was saved.
        QVERIFY(doc.save(nullptr));
        doc.editEntryValue(sprite, 0, ColYRel, 40);
        QVERIFY(doc.revertSprite(sprite));
        QCOMPARE(doc.entryValue(sprite, 0, ColYRel), expected.entryValue(sprite, 0, ColYRel));
        QCOMPARE(doc.entryValue(last, 0, ColXRel), 7);
    }

    void pseudoSpriteHasNothingToRevert()
    {
        NfoDocument doc;
        doc.load(QStringLiteral("/x/sprites/x.nfo"), oldStyle, temp);
        QVERIFY(!doc.revertSprite(1));
        QVERIFY(!doc.revertSprite(99));
        QCOMPARE(doc.undoStack()->count(), 0);
    }
};

PIXTREL_TEST_MAIN_CORE(tst_DocumentEdits)
#include "tst_documentedits.moc"
