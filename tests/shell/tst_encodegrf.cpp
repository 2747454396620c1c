/*
 * Drives the main window's Encode GRF action end to end. Each test first copies the encoder
 * fixture or writes its own NFO, opens it with makeWindow().openPath, and then triggers
 * mnuEncodeGrf. Where a run starts, the test waits on the encoder panel's isRunning flag and then
 * reads the outcome label, the message list and the files on disk. prompts records every dialog
 * that is shown and answers from prompts->answers, so a test can count dialogs and also choose Yes
 * to encode in spite of failed checks. Tests that write EncoderProgram into appsettings replace
 * grfcodec with a shell script or with a path that does not exist.
 */
#include "testmain.h"
#include "encoderfiles.h"
#include "windowfixture.h"

#include "session/sessionchecks.h"
#include "shell/encoderpanel.h"
#include "shell/frmmain.h"

#include <QAction>
#include <QDirIterator>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QUndoStack>

using namespace fixture;

using encoderfiles::copyTree;
using encoderfiles::runGrfcodec;

namespace {


// The v32 project in the source tree; tests encode copies of it under path(), so edits and GRFs
// never land in the tree itself.
const QString encoderFixture = QStringLiteral(PIXTREL_SOURCE_DIR "/tests/document/fixtures/encoder/v32");


} // namespace

// File, "Encode GRF" through the real window, with the real grfcodec and a stand-in.
class tst_EncodeGrf : public QObject, private WindowFixture
{
    Q_OBJECT

private:
    // Looks the dock up by object name on every call and is null until the panel exists, which is
    // why callers test panel() before isRunning or isVisible.
    EncoderPanel *panel() { return window->findChild<EncoderPanel *>(QStringLiteral("dockEncoder")); }
    void encode() { child<QAction>("mnuEncodeGrf")->trigger(); }
    // Returns false after 60000 ms; until the panel exists the condition is false, so a run that
    // never opens the panel also ends in a timeout.
    bool waitForEnd()
    {
        // grfcodec is quick on these fixtures; the wait only bounds a hang.
        return QTest::qWaitFor([this] { return panel() && !panel()->isRunning(); }, 60000);
    }
    QString outcome() { return child<QLabel>("lblEncoderOutcome")->text(); }
    QListWidget *messages() { return child<QListWidget>("lstEncoderMessages"); }

    // Copies the fixture into folder and opens its sprites/parts.nfo in a new window; a dialog at
    // open time fails here, so later counts of prompts->shown include only dialogs raised by
    // encoding.
    void openCopy(const QString &folder)
    {
        QVERIFY(copyTree(encoderFixture, path(folder)));
        makeWindow().openPath(path(folder + QStringLiteral("/sprites/parts.nfo")));
        QVERIFY(window->document().isOpen());
        QVERIFY(prompts->shown.isEmpty());
    }

private slots:
    // Every test gets its own setUp and tearDown, so the window, paths and prompts of one test do
    // not carry over to the next.
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // An unsaved edit is saved without a success message, and the GRF is the one grfcodec
    // makes from the saved file on the command line.
    void encodesAsTheCommandLineDoes_data()
    {
        // options turns on crop and try-both; arguments is the grfcodec command line that those
        // settings must match, e.g. -c and -n appear only in the second row.
        QTest::addColumn<bool>("options");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("container version 2")
            << false
            << QStringList{QStringLiteral("-e"), QStringLiteral("-g"), QStringLiteral("2"),
                           QStringLiteral("parts.grf")};
        QTest::newRow("crop, both compressions")
            << true
            << QStringList{QStringLiteral("-e"), QStringLiteral("-g"), QStringLiteral("2"),
                           QStringLiteral("-c"), QStringLiteral("-n"), QStringLiteral("parts.grf")};
    }

    void encodesAsTheCommandLineDoes()
    {
        QFETCH(bool, options);
        QFETCH(QStringList, arguments);
        openCopy(QStringLiteral("app"));
        if (options) {
            child<QAction>("mnuEncoderCrop")->trigger();
            child<QAction>("mnuEncoderTryBoth")->trigger();
        }
        // Moving to sprite 1 and clicking cmdRel_1 makes one undoable edit; the serialized text is
        // taken before encoding so the command-line run below gets exactly what the window will
        // save.
        child<QScrollBar>("hscSprites")->setValue(1);
        QTest::mouseClick(child<QToolButton>("cmdRel_1"), Qt::LeftButton);
        QVERIFY(window->document().isModified());
        const QByteArray edited = window->document().serialize();

        // Ctrl+B is the action's shortcut.
        QVERIFY(child<QAction>("mnuEncodeGrf")->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_B));
        encode();
        QVERIFY(waitForEnd());
        QVERIFY2(prompts->shown.isEmpty(), qPrintable(prompts->texts().join(u'\n')));
        // Encoding saved the document yet kept the edit on the undo stack, so saving for the
        // encoder does not clear history.
        QVERIFY(!window->document().isModified());
        QCOMPARE(window->document().undoStack()->count(), 1);

        const QString grf = path(QStringLiteral("app/parts.grf"));
        // The outcome label names the full GRF path and the size read back from disk, e.g. "… 1234
        // bytes" if the file is 1234 bytes long.
        QVERIFY2(outcome().contains(grf), qPrintable(outcome()));
        QVERIFY(outcome().contains(QStringLiteral("%1 bytes").arg(QFileInfo(grf).size())));
        QCOMPARE(messages()->count(), 0);

        // A second copy in shell/ with the same edited text, encoded by grfcodec directly with the
        // row's arguments, must give a byte-identical GRF.
        QVERIFY(copyTree(encoderFixture, path(QStringLiteral("shell"))));
        QVERIFY(writeFile(path(QStringLiteral("shell/sprites/parts.nfo")), edited));
        const QString failure = runGrfcodec(path(QStringLiteral("shell")), arguments);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const QByteArray expected = readFile(path(QStringLiteral("shell/parts.grf")));
        QVERIFY(!expected.isEmpty());
        QCOMPARE(readFile(grf), expected);
        // grfcodec writes parts.new before it replaces the GRF; after success that partial file
        // must be gone.
        QVERIFY(!QFile::exists(path(QStringLiteral("app/parts.new"))));
    }

    // A broken line gives an error entry; a click on it shows its sprite. No half GRF stays.
    void errorLeadsToItsSprite()
    {
        QVERIFY(copyTree(encoderFixture, path(QStringLiteral("app"))));
        const QString nfo = path(QStringLiteral("app/sprites/parts.nfo"));
        QByteArray text = readFile(nfo);
        // Checking for the text first makes a changed fixture fail here instead of encoding a
        // valid file; with 9bpp the depth is invalid.
        QVERIFY(text.contains("8bpp  162"));
        text.replace("8bpp  162", "9bpp  162");
        QVERIFY(writeFile(nfo, text));
        makeWindow().openPath(nfo);
        QVERIFY(window->document().isOpen());
        // Clears any dialogs from opening, so the count below holds only the question asked before
        // encoding.
        prompts->shown.clear();

        // The checks see the line the encoder will fail on; encoding anyway shows how.
        prompts->answers = {Prompts::Yes};
        encode();
        // Exactly one dialog, the checks' question, which the queued Yes answers so the run goes
        // ahead.
        QCOMPARE(prompts->shown.size(), 1);
        QVERIFY(waitForEnd());
        QCOMPARE(messages()->count(), 1);
        QListWidgetItem *item = messages()->item(0);
        // grfcodec's "Error: invalid depth." plus its "While reading sprite:3" line become one
        // entry tied to sprite 3.
        QCOMPARE(item->text(), QStringLiteral("Sprite 3: invalid depth."));
        QVERIFY(outcome().contains(QStringLiteral("exit code")));
        // After a failed run neither the GRF nor the partial file is left.
        QVERIFY(!QFile::exists(path(QStringLiteral("app/parts.grf"))));
        QVERIFY(!QFile::exists(path(QStringLiteral("app/parts.new"))));

        // The view starts at sprite 0, so a value of 3 after the click shows that the entry moved
        // it.
        QCOMPARE(child<QScrollBar>("hscSprites")->value(), 0);
        // Scrolling first keeps the item's visual rectangle inside the viewport, so the click
        // lands on it.
        messages()->scrollToItem(item);
        QTest::mouseClick(messages()->viewport(), Qt::LeftButton, {},
                          messages()->visualItemRect(item).center());
        QCOMPARE(child<QScrollBar>("hscSprites")->value(), 3);
        QVERIFY(window->shownEntry() >= 0);
    }

    // Cancel ends the encoder and removes the partial file it leaves.
    void cancelEndsTheEncoder()
    {
        // A stand-in that starts a partial GRF as grfcodec does, then waits.
        const QString standIn = path(QStringLiteral("waiting-encoder"));
        // The loop leaves last set to the final argument, the GRF name; ": >" creates an empty
        // .new file beside it as the partial; the echo gives the panel a line of output; exec
        // makes sleep the process that cancel has to end.
        QVERIFY(writeFile(standIn, "#!/bin/sh\n"
                                   "for last; do :; done\n"
                                   ": > \"${last%.grf}.new\"\n"
                                   "echo \"encoding $last\"\n"
                                   "exec sleep 120\n"));
        // The owner execute bit lets the panel start the script directly.
        QVERIFY(QFile::setPermissions(standIn, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // Points the encode action at the script; it is written before the window opens.
        appsettings::write(appsettings::section(), QStringLiteral("EncoderProgram"), standIn);
        openCopy(QStringLiteral("app"));

        encode();
        QVERIFY(panel()->isVisible());
        const QString partial = path(QStringLiteral("app/parts.new"));
        // Waiting until the script has created parts.new means that its absence after cancel shows
        // cancel removed it.
        QTRY_VERIFY(QFile::exists(partial));
        // The echoed line appears while the run is still going, so output is shown as it arrives.
        QTRY_VERIFY(child<QPlainTextEdit>("txtEncoderOutput")->toPlainText().contains(
            QStringLiteral("encoding parts.grf")));
        QVERIFY(panel()->isRunning());
        auto *cancel = child<QPushButton>("cmdEncoderCancel");
        QVERIFY(cancel->isEnabled());
        QTest::mouseClick(cancel, Qt::LeftButton);
        QVERIFY(waitForEnd());
        QVERIFY(outcome().startsWith(QStringLiteral("Cancelled")));
        QVERIFY(!QFile::exists(partial));
        QVERIFY(!QFile::exists(path(QStringLiteral("app/parts.grf"))));
        // Cancel is disabled once the run has ended; a cancel also shows no dialog.
        QVERIFY(!cancel->isEnabled());
        QVERIFY(prompts->shown.isEmpty());
    }

    // A program that cannot be started ends the run and gives one critical dialog naming the
    // package to install.
    void missingEncoderNamesItsPackage()
    {
        // A path under the test folder that does not exist.
        appsettings::write(appsettings::section(), QStringLiteral("EncoderProgram"),
                           path(QStringLiteral("no-such-grfcodec")));
        openCopy(QStringLiteral("app"));
        encode();
        QVERIFY(waitForEnd());
        QCOMPARE(prompts->shown.size(), 1);
        QCOMPARE(prompts->shown[0].icon, Prompts::Icon::Critical);
        QVERIFY2(prompts->shown[0].text.contains(QStringLiteral("package \"grfcodec\"")),
                 qPrintable(prompts->shown[0].text));
    }

    // A sheet the encoder would not find stops it before any question whether to encode in
    // spite of problems: one message names the sheet, and nothing runs.
    void missingSheetSaidOnce()
    {
        QVERIFY(copyTree(encoderFixture, path(QStringLiteral("app"))));
        // Removes one sheet the NFO uses, so the encoder could not find it.
        QVERIFY(QFile::remove(path(QStringLiteral("app/sprites/parts00.32.png"))));
        makeWindow().openPath(path(QStringLiteral("app/sprites/parts.nfo")));
        QVERIFY(window->document().isOpen());
        // Waits until the session's sheet checks are done, so the missing sheet is already known
        // when encoding starts.
        QTRY_VERIFY(!window->session().checks().isCheckingSheets());
        prompts->shown.clear();
        prompts->answers = {Prompts::Yes};

        encode();
        // One dialog only, although Yes is queued: the missing sheet stops encoding before any
        // question that Yes could answer.
        QCOMPARE(prompts->texts().size(), 1);
        QVERIFY2(prompts->shown[0].text.contains(QStringLiteral("parts00.32.png")),
                 qPrintable(prompts->shown[0].text));
        // Nothing runs: the panel either does not exist or is idle, and no GRF is written.
        QVERIFY(!panel() || !panel()->isRunning());
        QVERIFY(!QFile::exists(path(QStringLiteral("app/parts.grf"))));
    }

    // Sheets that the encoder could not all find from one folder: a message, nothing runs.
    void sheetsFromDifferentFoldersRunNothing()
    {
        // Both sheets lie in sprites/, but the NFO lists one as sprites/a.pcx, counted from the
        // folder above, and one as b.pcx, counted from sprites/; no single working folder resolves
        // both names.
        QVERIFY(writeSheet(path(QStringLiteral("sprites/a.pcx"))));
        QVERIFY(writeSheet(path(QStringLiteral("sprites/b.pcx"))));
        // The header the encoder wants, so that no check stands before the folders' message.
        QVERIFY(writeFile(path(QStringLiteral("sprites/two.nfo")),
                          "// two sheets\n// (Info version 6)\n// Format\n" +
                              realLine(0, "sprites/a.pcx", "66 8 01 18 64 -31 -9") +
                              realLine(1, "b.pcx", "66 8 01 18 64 -31 -9")));
        makeWindow().openPath(path(QStringLiteral("sprites/two.nfo")));
        QVERIFY(window->document().isOpen());
        prompts->shown.clear();

        encode();
        QCOMPARE(prompts->shown.size(), 1);
        // A warning, not a critical dialog, naming both sheets as listed.
        QCOMPARE(prompts->shown[0].icon, Prompts::Icon::Warning);
        QVERIFY(prompts->shown[0].text.contains(QStringLiteral("sprites/a.pcx")));
        QVERIFY(prompts->shown[0].text.contains(QStringLiteral("b.pcx")));
        // The panel is never shown, and no two.grf appears.
        QVERIFY(!panel() || !panel()->isVisible());
        QVERIFY(!QFile::exists(path(QStringLiteral("two.grf"))));
    }
};

PIXTREL_TEST_MAIN(tst_EncodeGrf)
#include "tst_encodegrf.moc"
