/*
 * Checks an EditSession's own logic on a fixed six-sprite file, without a window: init writes a 16
 * x 4 indexed sheet and the NFO text, then opens it in a fresh session, and cleanup closes and
 * drops that session. referenceSides checks which real sprites become the onion skin's first and
 * second references for a choice of sides and a pinned sprite, and what referenceChanged hands
 * over. pasteOffsets checks copying offsets from the sprite on view and pasting them onto several
 * sprites as one undoable step.
 */
#include "testmain.h"

#include "session/editsession.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUndoStack>

namespace {

// Sprites 0, 2, 4 and 5 are real, 1 and 3 pseudo; each real one has its own offsets.
const QByteArray lines = "    0 a.png 0 0 01 4 4 -1 -2\r\n"
                         "    1 * 1 00\r\n"
                         "    2 a.png 4 0 01 4 4 -3 -4\r\n"
                         "    3 * 1 00\r\n"
                         "    4 a.png 8 0 01 4 4 -5 -6\r\n"
                         "    5 a.png 12 0 01 4 4 -7 -8\r\n";

} // namespace

// The session's own logic, without a window: the onion skin's references and pasting offsets.
class tst_SessionReferences : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    // Made anew in init and reset in cleanup, so pinned sprites, copied offsets and undo history
    // never carry from one test to the next.
    std::unique_ptr<EditSession> session;

    // Line indices equal sprite numbers here, since the file starts with sprite 0 and has no
    // header lines.
    QByteArray line(int index) { return session->document().line(index); }

private slots:
    void init()
    {
        // Four 4 px wide sprites at x 0, 4, 8 and 12 fill the 16 px width exactly, so no sprite
        // lies outside the sheet.
        QImage sheet(16, 4, QImage::Format_Indexed8);
        sheet.setColorTable({qRgb(0, 0, 255), qRgb(255, 0, 0)});
        sheet.fill(1);
        QVERIFY(sheet.save(dir.filePath(QStringLiteral("a.png"))));
        QFile file(dir.filePath(QStringLiteral("x.nfo")));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(lines);
        file.close();
        session = std::make_unique<EditSession>();
        nfo::LoadError failure;
        QVERIFY(session->open(file.fileName(), &failure));
    }
    void cleanup()
    {
        session->close();
        session.reset();
    }

    void referenceSides_data()
    {
        QTest::addColumn<int>("sides");
        QTest::addColumn<int>("pinned");
        QTest::addColumn<int>("reference");
        QTest::addColumn<int>("second");
        // The sides are bit flags; rows combine them with |, and 0 asks for no reference.
        const int previous = EditSession::PreviousSprite;
        const int next = EditSession::NextSprite;
        // With sprite 2 on view, previous skips pseudo sprite 1 to reach 0, and next skips 3 to
        // reach 4.
        QTest::newRow("previous, over a pseudo sprite") << previous << -1 << 0 << -1;
        QTest::newRow("next, over a pseudo sprite") << next << -1 << 4 << -1;
        QTest::newRow("both") << (previous | next) << -1 << 0 << 4;
        QTest::newRow("neither") << 0 << -1 << -1 << -1;
        // A pinned real sprite is the only reference, so no second one is given.
        QTest::newRow("pinned wins over both") << (previous | next) << 5 << 5 << -1;
        QTest::newRow("a pinned pseudo sprite is no reference") << next << 3 << 4 << -1;
    }
    void referenceSides()
    {
        QFETCH(int, sides);
        QFETCH(int, pinned);
        QFETCH(int, reference);
        QFETCH(int, second);
        // Spying before any setter runs means the last emission carries the final state.
        QSignalSpy pictures(session.get(), &EditSession::referenceChanged);
        session->setOnionSkin(true);
        QVERIFY(session->showSprite(2));
        session->setPinnedSprite(pinned);
        session->setReferenceSides(sides);
        QCOMPARE(session->referenceSprite(), reference);
        QCOMPARE(session->secondReferenceSprite(), second);
        // The pictures handed to the viewer: the reference's offsets, and the tint's side.
        const QList<QVariant> last = pictures.last();
        const auto picture = last.at(0).value<SpritePicture>();
        const auto other = last.at(1).value<SpritePicture>();
        // An empty picture stands for no reference.
        QCOMPARE(picture.hasSize(), reference >= 0);
        const QHash<int, QPoint> offsets{
            {0, {-1, -2}}, {2, {-3, -4}}, {4, {-5, -6}}, {5, {-7, -8}}};
        if (reference >= 0)
            QCOMPARE(picture.offset, offsets.value(reference));
        if (second >= 0)
            QCOMPARE(other.offset, offsets.value(second));
        QCOMPARE(other.hasSize(), second >= 0);
        // The third argument is true only for an unpinned reference after sprite 2: next gives 4,
        // so true; pinned 5 gives false; pinned pseudo 3 still leaves 4, so true.
        QCOMPARE(last.at(2).toBool(), reference > 2 && reference != pinned);
    }

    void pasteOffsets_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QByteArray>("two");
        QTest::addColumn<QByteArray>("five");
        QTest::newRow("both") << int(EditSession::PasteWhich::Both)
                              << QByteArray("    2 a.png 4 0 01 4 4 -1 -2")
                              << QByteArray("    5 a.png 12 0 01 4 4 -1 -2");
        QTest::newRow("X only") << int(EditSession::PasteWhich::XOnly)
                                << QByteArray("    2 a.png 4 0 01 4 4 -1 -4")
                                << QByteArray("    5 a.png 12 0 01 4 4 -1 -8");
        QTest::newRow("Y only") << int(EditSession::PasteWhich::YOnly)
                                << QByteArray("    2 a.png 4 0 01 4 4 -3 -2")
                                << QByteArray("    5 a.png 12 0 01 4 4 -7 -2");
    }
    void pasteOffsets()
    {
        QFETCH(int, which);
        QFETCH(QByteArray, two);
        QFETCH(QByteArray, five);
        // Serialized text taken before any paste, to show the undo restores the file byte for
        // byte.
        const QByteArray before = session->document().serialize();
        // Nothing copied yet: nothing to paste.
        session->pasteOffsets({2});
        // A paste with nothing copied must push no undo command.
        QCOMPARE(session->document().undoStack()->count(), 0);
        // A pseudo sprite on view has no offsets to copy.
        QVERIFY(session->showSprite(1));
        QVERIFY(!session->copyOffsets());
        QVERIFY(session->showSprite(0));
        QVERIFY(session->copyOffsets());
        QCOMPARE(session->copiedOffsets(), QPoint(-1, -2));
        // Pseudo sprites among the chosen are passed over; the rest is one step.
        session->pasteOffsets({1, 2, 3, 5}, EditSession::PasteWhich(which));
        QCOMPARE(line(2), two);
        QCOMPARE(line(5), five);
        QCOMPARE(line(4), QByteArray("    4 a.png 8 0 01 4 4 -5 -6"));
        // Both changed sprites make a single step, so one undo reverts them together.
        QCOMPARE(session->document().undoStack()->count(), 1);
        session->document().undoStack()->undo();
        QCOMPARE(session->document().serialize(), before);
    }
};

PIXTREL_TEST_MAIN_CORE(tst_SessionReferences)
#include "tst_sessionreferences.moc"
