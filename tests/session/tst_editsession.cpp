/*
 * Tests an EditSession run without any window over one temporary folder holding an NFO file and
 * its palette sheet. Before each test, init rewrites the NFO text and draws every picture in
 * palette index 1, so earlier tests' edits and repaints are undone. openFile then builds a fresh
 * session, points its preview cache into the folder and opens the file, and cleanup drops it.
 * Results are read through signal spies on the session and through takeDiskChange, which reports
 * each outside change to the opened file once. The last test repeats open, show, save and watch
 * under file and folder names that are not UTF-8.
 */
#include "testfiles.h"
#include "testmain.h"

#include "document/nfodocument.h"
#include "files/localpath.h"
#include "session/changewatcher.h"
#include "session/editsession.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUndoStack>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace nfo;

namespace {

// Two sprites on one 64 x 32 palette sheet, the first with a zi2 picture, then a pseudo sprite.
const QByteArray nfoText("// (Info version 32)\n"
                         "    0 sprites/parts.png 8bpp 0 0 8 6 -4 -3 normal\n"
                         "    | sprites/parts.png 8bpp 16 0 16 12 -8 -6 zi2\n"
                         "    1 sprites/parts.png 8bpp 40 0 8 6 -2 -1 normal\n"
                         "    2 * 4 01 02 03 04\n");

// Palette index 0 is transparent; the pictures are drawn in the given index.
void drawSheet(const QString &path, int index)
{
    // The three rectangles drawn below match the picture lines of nfoText: sprite 0 at (0, 0) 8 x
    // 6, its zi2 picture at (16, 0) 16 x 12, and sprite 1 at (40, 0) 8 x 6.
    QImage sheet(64, 32, QImage::Format_Indexed8);
    // Only indexes 0, 1 and 2 are given colours, so drawing in 1 gives the red (200, 20, 20) and
    // drawing in 2 the green (20, 200, 20) that the tests read back from cut pictures.
    QList<QRgb> colours(256, qRgb(0, 0, 0));
    colours[0] = qRgb(0, 0, 255);
    colours[1] = qRgb(200, 20, 20);
    colours[2] = qRgb(20, 200, 20);
    sheet.setColorTable(colours);
    // Everything outside the three pictures stays index 0, the background.
    sheet.fill(0);
    for (const QRect &picture : {QRect(0, 0, 8, 6), QRect(16, 0, 16, 12), QRect(40, 0, 8, 6)})
        for (int y = picture.top(); y <= picture.bottom(); ++y)
            for (int x = picture.left(); x <= picture.right(); ++x)
                sheet.setPixel(x, y, uint(index));
    // A failing QVERIFY here only returns from this helper; QTest still records the failure for
    // the running test.
    QVERIFY(sheet.save(path + QStringLiteral(".new.png"), "PNG"));
    // Replaced by a rename, as paint programs save.
    QVERIFY(::rename(QFile::encodeName(path + QStringLiteral(".new.png")).constData(),
                     QFile::encodeName(path).constData()) == 0);
}

} // namespace

// The open file as the user works on it, without any window: what is shown, every edit and its
// undoing, the choice of picture, sheets changed on disk, and the file changed on disk.
class tst_EditSession : public QObject
{
    Q_OBJECT

private:
    // One folder serves every test of the object; init rewrites its files each time, so no test
    // depends on what an earlier one left.
    QTemporaryDir dir;
    // Reset by init to sprites/parts.nfo; the encoding test points it at a renamed file before
    // calling openFile.
    QString nfoPath;
    // Made by openFile and dropped in cleanup, so no session outlives its test and sees the next
    // init rewrite the files.
    std::unique_ptr<EditSession> session;

    QString sheetPath() const { return dir.filePath(QStringLiteral("sprites/parts.png")); }

    void openFile()
    {
        session = std::make_unique<EditSession>();
        QString error;
        // The preview cache goes under the test folder, which is given to the session before the
        // file is opened.
        QVERIFY(session->openPreviewFolder(dir.filePath(QStringLiteral("cache/")), &error));
        LoadError failure;
        // Both the result and the reported failure are checked.
        QVERIFY(session->open(nfoPath, &failure));
        QVERIFY(!failure.isError());
    }

private slots:
    void init()
    {
        // mkpath also brings back the sprites folder after the encoding test has moved it
        // elsewhere.
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("sprites")));
        nfoPath = dir.filePath(QStringLiteral("sprites/parts.nfo"));
        QFile file(nfoPath);
        // Truncate makes a file that an earlier test appended to or saved start again from
        // nfoText.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(nfoText);
        file.close();
        drawSheet(sheetPath(), 1);
    }

    void cleanup() { session.reset(); }

    void showsSpritesAndTheirPictures()
    {
        openFile();
        QSignalSpy shown(session.get(), &EditSession::spriteShown);
        QSignalSpy ready(session.get(), &EditSession::pictureReady);
        QVERIFY(session->showSprite(0));
        QCOMPARE(shown.size(), 1);
        // Argument 1 of spriteShown is the picture index on view: 0 here, -1 for a sprite with no
        // picture.
        QCOMPARE(shown[0][1].toInt(), 0);
        QCOMPARE(ready.size(), 1);
        const auto picture = ready[0][0].value<SpritePicture>();
        // Size and offset come from the line's width, height and relative offsets, 8 6 -4 -3.
        QCOMPARE(picture.size, QSize(8, 6));
        QCOMPARE(picture.offset, QPoint(-4, -3));
        QCOMPARE(picture.cut.pixel(2, 2), qRgb(200, 20, 20));

        QVERIFY(session->showSprite(2)); // pseudo: no picture
        QCOMPARE(shown.last()[1].toInt(), -1);
        QCOMPARE(ready.size(), 1);
        // nfoText numbers its sprites 0 to 2, so 3 is refused.
        QVERIFY(!session->showSprite(3));
    }

    void pictureChoiceStaysWhileStepping()
    {
        openFile();
        QSignalSpy shown(session.get(), &EditSession::spriteShown);
        // Asks for the zi2 zoom; argument 2 of spriteShown then says whether the chosen picture
        // was found.
        session->setEntryChoice(EntryChoice{Zoom::In2, 8, 0}, false);
        session->showSprite(0);
        QCOMPARE(shown.last()[1].toInt(), 1);
        QCOMPARE(shown.last()[2].toBool(), true);
        // Sprite 1 has no zi2 picture: its normal one stands in, and says so.
        session->showSprite(1);
        QCOMPARE(shown.last()[1].toInt(), 0);
        QCOMPARE(shown.last()[2].toBool(), false);
        // The choice survives the fallback, so a later sprite with a zi2 picture shows it again.
        QCOMPARE(session->entryChoice().zoom, Zoom::In2);
    }

    void editsAreShownAndUndone()
    {
        openFile();
        session->showSprite(0);
        QSignalSpy ready(session.get(), &EditSession::pictureReady);
        QSignalSpy requested(session.get(), &EditSession::spriteRequested);
        // Ten times the arrow's amount takes XRel from -4 to 6, which makes this arrow ColXRel
        // with an amount of 1.
        const EditSession::Arrow right = EditSession::arrow(2, 1); // in-game offset, right
        session->editStep(right.column, right.amount * 10);
        QCOMPARE(session->document().entryValue(0, 0, ColXRel), 6);
        QVERIFY(!ready.isEmpty());
        QCOMPARE(ready.last()[0].value<SpritePicture>().offset, QPoint(6, -3));
        QVERIFY(session->document().isModified());

        // An edit of many sprites is one step and leaves the sprite on view alone.
        session->shiftOffsets({0, 1}, QPoint(1, 2));
        // Sprite 1's YRel goes from -1 to 1 by the shift's y of 2.
        QCOMPARE(session->document().entryValue(1, 0, ColYRel), 1);
        QVERIFY(requested.isEmpty());
        QCOMPARE(session->currentSprite(), 0);

        // The first undo takes back the whole shift at once; the second takes back the arrow step,
        // and with both gone the document counts as unmodified again.
        session->document().undoStack()->undo();
        QCOMPARE(session->document().entryValue(1, 0, ColYRel), -1);
        session->document().undoStack()->undo();
        QCOMPARE(session->document().entryValue(0, 0, ColXRel), -4);
        QCOMPARE(ready.last()[0].value<SpritePicture>().offset, QPoint(-4, -3));
        QVERIFY(!session->document().isModified());
    }

    void changedSheetIsShownAgain()
    {
        openFile();
        QSignalSpy ready(session.get(), &EditSession::pictureReady);
        session->showSprite(1);
        QCOMPARE(ready.last()[0].value<SpritePicture>().cut.pixel(1, 1), qRgb(200, 20, 20));
        // The sheet is replaced by rename in green, and the session must notice this through the
        // event loop, hence the wait of up to five seconds.
        drawSheet(sheetPath(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(
            ready.last()[0].value<SpritePicture>().cut.pixel(1, 1) == qRgb(20, 200, 20), 5000);
        // Redrawing the picture does not move the view off sprite 1.
        QCOMPARE(session->currentSprite(), 1);
    }

    void fileChangedOnDisk_data()
    {
        QTest::addColumn<bool>("edited");
        // The expected value is kept as an int and compared after a cast.
        QTest::addColumn<int>("expected");
        QTest::newRow("no unsaved edits: reload") << false << int(EditSession::DiskChange::Reload);
        QTest::newRow("unsaved edits: ask") << true << int(EditSession::DiskChange::Ask);
    }
    void fileChangedOnDisk()
    {
        QFETCH(bool, edited);
        QFETCH(int, expected);
        openFile();
        session->showSprite(0);
        if (edited)
            session->editStep(ColXRel, 1);
        // Before any outside write, the session's own unsaved edit is no disk change.
        QCOMPARE(session->takeDiskChange(), EditSession::DiskChange::Nothing);
        QFile file(nfoPath);
        QVERIFY(file.open(QIODevice::Append));
        file.write("// another program was here\n");
        file.close();
        // No event loop runs between the write and this call, so the answer cannot come from a
        // queued watch signal.
        QCOMPARE(int(session->takeDiskChange()), expected);
        // The same change is told once.
        QCOMPARE(session->takeDiskChange(), EditSession::DiskChange::Nothing);
    }

    void savedFileIsNoOutsideChange()
    {
        openFile();
        session->showSprite(0);
        session->editStep(ColYRel, -1);
        QString reason;
        // The save must not later be reported as an outside change, and must have written YRel -3
        // as -4.
        QVERIFY(session->save(&reason));
        QVERIFY(!session->document().isModified());
        QCOMPARE(session->takeDiskChange(), EditSession::DiskChange::Nothing);
        QFile file(nfoPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("0 sprites/parts.png 8bpp 0 0 8 6 -4 -4 normal"));
    }

    // Qt 6 cannot name a file that is not UTF-8 (it reads such a name as replacement
    // characters), so such a file could not be opened, saved or watched.
    void fileNamedInAnotherEncoding_data()
    {
        QTest::addColumn<QByteArray>("folder"); // under the test's folder
        QTest::addColumn<QByteArray>("name");
        // A second name for the same file, so that the save must write into that file rather than
        // replace its name.
        QTest::addColumn<bool>("hardLinked"); // then written in place, with a backup copy
        QTest::newRow("Latin-1 name") << QByteArray("plain") << QByteArray("caf\xe9.nfo") << false;
        QTest::newRow("Latin-1 folder") << QByteArray("d\xe9j\xe0") << QByteArray("parts.nfo") << false;
        QTest::newRow("both, written in place")
            << QByteArray("d\xe9j\xe0") << QByteArray("caf\xe9.nfo") << true;
        QTest::newRow("invalid UTF-8 sequences")
            << QByteArray("\xc0\xaf\xed\xa0\x80") << QByteArray("\xe2\x82.nfo") << false;
    }
    void fileNamedInAnotherEncoding()
    {
        QFETCH(QByteArray, folder);
        QFETCH(QByteArray, name);
        QFETCH(bool, hardLinked);

        // Each row gets its own numbered folder, so the rows never share names.
        static int round = 0;
        const QByteArray base = QFile::encodeName(dir.path()) + '/' + QByteArray::number(++round) + folder;
        // The guard removes the folder by its raw bytes on every way out, failing checks included.
        const auto removeAtEnd = qScopeGuard([&] { testfiles::removeNative(base); });
        // Plain POSIX calls take the raw bytes, which a QString could not carry here.
        QCOMPARE(::mkdir(base.constData(), 0700), 0);
        const QByteArray sprites = base + "/sprites";
        // The whole sprites folder moves, so the NFO and its sheet keep their places relative to
        // each other.
        QCOMPARE(::rename(QFile::encodeName(dir.filePath(QStringLiteral("sprites"))).constData(),
                          sprites.constData()),
                 0);
        const QByteArray nfo = sprites + '/' + name;
        QCOMPARE(::rename((sprites + "/parts.nfo").constData(), nfo.constData()), 0);
        if (hardLinked)
            QCOMPARE(::link(nfo.constData(), (base + "/second.nfo").constData()), 0);
        const QList<QByteArray> namesBefore = testfiles::namesIn(sprites);

        // The rest of the test needs the name to pass from bytes to QString and back unchanged.
        nfoPath = localpath::fromNative(nfo);
        QVERIFY(localpath::keepsRawBytes(nfoPath));
        QCOMPARE(localpath::toNative(nfoPath), nfo);
        openFile();
        QVERIFY(session->isWatched());
        QSignalSpy ready(session.get(), &EditSession::pictureReady);
        QVERIFY(session->showSprite(0));
        QCOMPARE(ready.size(), 1);
        QCOMPARE(ready[0][0].value<SpritePicture>().cut.pixel(2, 2), qRgb(200, 20, 20));

        session->editStep(ColYRel, -1);
        QString reason;
        QVERIFY2(session->save(&reason), qPrintable(reason));
        // readNative opens the file by its raw bytes.
        QVERIFY(testfiles::readNative(nfo).contains("0 sprites/parts.png 8bpp 0 0 8 6 -4 -4 normal"));
        if (hardLinked)
            QCOMPARE(testfiles::readNative(base + "/second.nfo"), testfiles::readNative(nfo));
        // No file of a mangled name, no copy or temporary file left.
        QCOMPARE(testfiles::namesIn(sprites), namesBefore);
        // Saving did not count as a change made by another program.
        QCOMPARE(session->takeDiskChange(), EditSession::DiskChange::Nothing);

        // Another program's change is reported by the watch (once the report of the save is
        // through).
        QSignalSpy checks(session.get(), &EditSession::diskCheckNeeded);
        // Up to half a second for any report caused by the save to arrive; the result is ignored
        // and the spy cleared, so the next wait sees only the outside write.
        checks.wait(500);
        checks.clear();
        // Written as another program would, by raw bytes; 19 is the length of the text.
        const int fd = ::open(nfo.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, "// another program\n", 19), 19);
        ::close(fd);
        QVERIFY(checks.wait(5000));
        QCOMPARE(session->takeDiskChange(), EditSession::DiskChange::Reload);

        // Without a folder for its links such a name cannot be watched, and says so.
        ChangeWatcher watcher(nullptr);
        // The odd name is refused while a UTF-8 path in the same test folder is accepted, so the
        // refusal comes from the name.
        QVERIFY(!watcher.watch(nfoPath));
        QVERIFY(watcher.watch(dir.filePath(QStringLiteral("cache"))));
    }
};

PIXTREL_TEST_MAIN_CORE(tst_EditSession)
#include "tst_editsession.moc"
