/*
 * Loads sample sprite files into NfoDocument and checks how value edits enter its undo stack.
 * Repeated presses on one value merge into a single step, and a run ends when another value,
 * another sprite or a save comes between; a run that returns to where it began leaves no step. An
 * edit of many values at once becomes one named step, and reverting a sprite puts back only that
 * sprite's lines. Lines the reader could not fully understand are flagged as damaged, refuse every
 * edit and are saved unchanged. isModified is checked to follow the text itself, however the text
 * got back to what the file holds.
 */
#include "nfosamples.h"
#include "testmain.h"

#include "document/nfodocument.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUndoStack>

using namespace nfo;

namespace {

const QString temp = QStringLiteral("/cache/pixtrel/");

using nfosamples::oldStyle;
using nfosamples::version32;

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
        // The values -30 to -26 on one value of sprite 0 merge into one step, and the line ends up
        // with the last of them, -26.
        for (int i = 1; i <= 5; ++i)
            QVERIFY(doc.editEntryValue(0, 0, ColXRel, -31 + i));
        QCOMPARE(undo->count(), 1);
        // line(1) is the file's second line, sprite 0's.
        QCOMPARE(doc.line(1), QByteArray("    0 sprites/a.pcx 066 8 09 18 64 -26 -9"));

        // Another value, another sprite, each break the run.
        doc.editEntryValue(0, 0, ColYRel, -8);
        // Changing X after Y on the same sprite opens a third step, because a run holds only one
        // value.
        doc.editEntryValue(0, 0, ColXRel, -25);
        // The two presses on sprite 2 merge again, which gives 4 steps in all.
        doc.editEntryValue(2, 0, ColXRel, -30);
        doc.editEntryValue(2, 0, ColXRel, -29);
        QCOMPARE(undo->count(), 4);

        // The first undo removes the whole sprite 2 run at once, and the X offset is back at -31.
        undo->undo();
        QCOMPARE(doc.line(3), QByteArray("    2 sprites/a.pcx 66 8 01 18 64 -31 -9"));
        undo->undo();
        undo->undo();
        undo->undo();
        // Four undos return the exact bytes loaded, spacing included.
        QCOMPARE(doc.serialize(), oldStyle);
    }

    // A line the reader did not fully understand used to be read from the wrong columns: a
    // version 32 line with "8bpq" became an old-style line with XSIZE 11528, and one press
    // rewrote it. Such a line is now shown as damaged, refuses every edit and is saved as it is.
    void damagedLinesAreNeverRewritten_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("why"); // part of the reason; empty: the line is understood
        const QByteArray v32("// (Info version 32)\n");
        const QByteArray v7("// (Info version 7)\n");
        QTest::newRow("mistyped depth")
            << v32 << QByteArray("3000 sprites/ogfx1_base00.png  8bpq  690 11528 22 17 -6 -9 normal")
            << QStringLiteral("its depth \"8bpq\" is none of 8bpp, 32bpp and mask");
        QTest::newRow("unknown zoom")
            << v32 << QByteArray("1 a.png 8bpp 0 0 8 8 0 0 zi3")
            << QStringLiteral("its zoom \"zi3\"");
        QTest::newRow("unknown flag")
            << v32 << QByteArray("1 a.png 8bpp 0 0 8 8 0 0 normal nocorp")
            << QStringLiteral("\"nocorp\" is not a flag");
        QTest::newRow("letter in a number")
            << v32 << QByteArray("1 a.png 8bpp 0 O 8 8 0 0 normal")
            << QStringLiteral("its YPOS value \"O\" is not a whole number");
        // 99999999999 does not fit in 32 bits, so it counts as damage rather than being cut short.
        QTest::newRow("number beyond 32 bits")
            << v32 << QByteArray("1 a.png 8bpp 0 0 8 8 99999999999 0 normal")
            << QStringLiteral("its XREL value");
        QTest::newRow("no zoom")
            << v32 << QByteArray("1 a.png 8bpp 0 0 8 8 0 0")
            << QStringLiteral("the line ends before its ZOOM value");
        QTest::newRow("text after a mask's position")
            << v32 << QByteArray("1 a.png mask 0 0 8") << QStringLiteral("text follows");
        QTest::newRow("old style, letter in a number")
            << v7 << QByteArray("1 a.pcx 1 2 01 3 4x 5 6") << QStringLiteral("its XSIZE value \"4x\"");
        // Two spaces make an empty value between them, not one wider separator.
        QTest::newRow("old style, two spaces make an empty value")
            << v7 << QByteArray("1 a.pcx 1  2 01 3 4 5 6") << QStringLiteral("its YPOS value is empty");
        QTest::newRow("old style, too few values")
            << v7 << QByteArray("1 a.pcx 1 2 01") << QStringLiteral("ends before its YSIZE value");
        QTest::newRow("old style, text after the values")
            << v7 << QByteArray("1 a.pcx 1 2 01 3 4 5 6 7") << QStringLiteral("text follows");
        // Flags, a hex compression and a trailing // comment are all valid, so these rows expect
        // no damage.
        QTest::newRow("understood: flags and a comment")
            << v32 << QByteArray("1 a.png 32bpp 0 0 8 8 -4 -4 zo2 nocrop chunked // x") << QString();
        QTest::newRow("understood: old style with a hex compression and a comment")
            << v7 << QByteArray("1 a.pcx 1 2 0B 3 4 5 6 // x") << QString();
    }
    void damagedLinesAreNeverRewritten()
    {
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, line);
        QFETCH(QString, why);
        // Sprite 0 is the line under test, sprite 1 an understood one.
        const QByteArray good = head.contains("32") ? QByteArray("2 b.png 8bpp 0 0 8 8 0 0 normal")
                                                    : QByteArray("2 b.pcx 1 2 01 3 4 5 6");
        // Sprite 0 is the line under test and sprite 1 a good line of the same style, picked by
        // whether the head names version 32.
        const QByteArray bytes = head + line + '\n' + good + '\n';
        NfoDocument doc;
        doc.load(QStringLiteral("/x/x.nfo"), bytes, temp);
        // Both lines count as sprites, even when one of them is damaged.
        QCOMPARE(doc.rowCount(), 2);
        QCOMPARE(doc.isDamaged(1, 0), false);
        QCOMPARE(doc.isDamaged(0, 0), !why.isEmpty());
        const QString reason = doc.damageReason(0, 0);
        if (why.isEmpty()) {
            QCOMPARE(reason, QString());
            QCOMPARE(doc.damagedSpriteCount(), 0);
            return;
        }
        QVERIFY2(reason.startsWith(QStringLiteral("Line 2 was not understood: ")), qPrintable(reason));
        QVERIFY2(reason.contains(why), qPrintable(reason));
        QCOMPARE(doc.spriteDamageReason(0), reason);
        QCOMPARE(doc.damagedSpriteCount(), 1);

        // Every numeric column refuses both setEntryValue and editEntryValue on a damaged entry.
        for (int column : {ColXPos, ColYPos, ColXSize, ColYSize, ColXRel, ColYRel}) {
            QVERIFY(!doc.setEntryValue(0, 0, column, 1));
            QVERIFY(!doc.editEntryValue(0, 0, column, 1));
        }
        // An edit of many sprites skips it and says so.
        QList<int> skipped;
        // Two of the three changes target sprite 0, which is reported once in skipped. The call
        // still succeeds because sprite 1 changes to 3.
        QVERIFY(doc.editValues(QStringLiteral("Shift"),
                               {{0, 0, ColXRel, 3}, {1, 0, ColXRel, 3}, {0, 0, ColYRel, 3}},
                               &skipped));
        QCOMPARE(skipped, QList<int>{0});
        QCOMPARE(doc.value(1, ColXRel), 3);
        // With only damaged changes there is nothing to do, so the call fails.
        QVERIFY(!doc.editValues(QStringLiteral("Shift"), {{0, 0, ColXRel, 3}}, &skipped));
        QVERIFY(!doc.revertSprite(0));
        // restoreEntry with the entry's own values and its own line is refused too.
        QVERIFY(!doc.restoreEntry(0, 0, ColXRel, *doc.entry(0, 0), doc.line(1)));
        QCOMPARE(doc.line(1), line);
        // The saved text is the loaded bytes with only sprite 1's line replaced by its edited
        // form.
        QCOMPARE(doc.serialize(), QByteArray(bytes).replace(good, doc.line(2)));
    }

    // A run that comes back to where it began is no step at all.
    void pressesBackToStartLeaveNoStep()
    {
        NfoDocument doc;
        doc.load(QStringLiteral("/x/sprites/x.nfo"), oldStyle, temp);
        // -8 and then -9 bring sprite 2's Y offset back to its loaded value, so the merged step is
        // dropped and the stack stays empty.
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
        // The save ends the run, so the next press on the same value opens a second step, and
        // undoing that step stops at the saved -30.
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
        // Six changes across two sprites and three pictures, one of them equal to the current
        // value, make one step named by the first argument.
        QVERIFY(doc.editValues(QStringLiteral("Crop to content"),
                               {{0, 0, ColXPos, 36}, {0, 0, ColXSize, 12}, {0, 0, ColXRel, -6},
                                {0, 2, ColXPos, 116}, {1, 0, ColXRel, 5},
                                {1, 0, ColYRel, -2} /* as it is */}));
        QCOMPARE(undo->count(), 1);
        QCOMPARE(undo->undoText(), QStringLiteral("Crop to content"));
        QCOMPARE(doc.line(1),
                 QByteArray("    0 sprites/a.png  8bpp   36    8   12   12   -6   -6 normal"));
        // Entry 2 of sprite 0 is its mask line, which holds only the two positions, right-aligned
        // in their fields.
        QCOMPARE(doc.line(3), QByteArray("    | sprites/a.png  mask  116    8"));
        QCOMPARE(doc.line(4),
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
        // Before any edit there is nothing to revert.
        QVERIFY(!doc.revertSprite(sprite));
        const int last = doc.rowCount() - 1;
        const int pictures = int(doc.row(sprite)->entries.size());
        // Every picture of the sprite is moved, so the revert has to restore all of its lines,
        // while the edit on the last sprite must survive it.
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
        // Both the parsed value and the cell text must come from the restored line.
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

    // The unsaved mark follows the text: back at what the file holds, nothing is left to save,
    // however the text got there.
    void modifiedFollowsTheSavedText_data()
    {
        QTest::addColumn<QString>("back");
        QTest::newRow("undo") << QStringLiteral("undo");
        QTest::newRow("revert sprite") << QStringLiteral("revert");
        QTest::newRow("pressed back") << QStringLiteral("press");
        QTest::newRow("undo after a save") << QStringLiteral("undo saved");
    }
    void modifiedFollowsTheSavedText()
    {
        QFETCH(QString, back);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("x.nfo"));
        QFile file(path);
        // The file is written to disk first, so that open reads it and there is a saved text to
        // return to.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(version32) == version32.size());
        file.close();
        NfoDocument doc;
        nfo::LoadError failure;
        QVERIFY(doc.open(path, QString(), &failure));
        QVERIFY(doc.editEntryValue(0, 0, ColXRel, -7));
        QVERIFY(doc.editEntryValue(1, 0, ColYRel, -1));
        QVERIFY(doc.isModified());
        // After a save the saved text is the edited one: undo leaves it and redo comes back to it.
        if (back == QStringLiteral("undo saved")) {
            QString reason;
            QVERIFY(doc.save(&reason));
            QVERIFY(!doc.isModified());
            doc.undoStack()->undo();
            QVERIFY(doc.isModified());
            doc.undoStack()->redo();
        } else if (back == QStringLiteral("undo")) {
            doc.undoStack()->undo();
            QVERIFY(doc.isModified()); // sprite 0 still differs
            doc.undoStack()->undo();
        } else if (back == QStringLiteral("revert")) {
            QVERIFY(doc.revertSprite(0));
            QVERIFY(doc.isModified());
            QVERIFY(doc.revertSprite(1));
        } else {
            // -8 and -2 are the values the file holds, so pressing them back restores the saved
            // text by editing, with the undo history not rewound.
            QVERIFY(doc.editEntryValue(0, 0, ColXRel, -8));
            QVERIFY(doc.isModified());
            QVERIFY(doc.editEntryValue(1, 0, ColYRel, -2));
        }
        QVERIFY(!doc.isModified());
    }

    void pseudoSpriteHasNothingToRevert()
    {
        NfoDocument doc;
        doc.load(QStringLiteral("/x/sprites/x.nfo"), oldStyle, temp);
        // Sprite 1 has nothing to revert and 99 names no sprite of this sample, so both calls
        // return false and leave no step.
        QVERIFY(!doc.revertSprite(1));
        QVERIFY(!doc.revertSprite(99));
        QCOMPARE(doc.undoStack()->count(), 0);
    }
};

PIXTREL_TEST_MAIN_CORE(tst_DocumentEdits)
#include "tst_documentedits.moc"
