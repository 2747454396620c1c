/*
 * Drives the main editor window through its public slots, menu actions and child widgets, and
 * checks what it shows, which boxes it raises and what it leaves on disk. Each test builds a fresh
 * window via the fixture's setUp, makeWindow and tearDown, and reads results through `window`,
 * `dir` and `prompts`. `prompts` records every box and file dialog and answers them from a queue
 * of buttons set beforehand. `prompts->shown` therefore counts the boxes a step raised. Settings
 * go through `appsettings`, with `setting()` reading the program's own group.
 * `thirtyFourSprites()` and `nfoFile()` build the sprite files and the sheets they name.
 */
#include "fulldisk.h"
#include "testmain.h"
#include "windowfixture.h"

#include "document/nfodocument.h"
#include "imaging/pcxwriter.h"
#include "shell/appsettings.h"
#include "shell/frmmain.h"
#include "shell/modmain.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QProcess>
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>

#include <memory>

#include <sys/stat.h>

namespace {

// Settings group the window reads and writes its own keys in; `setting()` and several tests use it
// directly.
const QString pixtrel = QStringLiteral("PIXTREL");

// Reads a key of the program's group, giving "<absent>" when it was never written, so a test can
// tell a write that never happened from an empty value.
QString setting(const QString &key)
{
    return appsettings::read(pixtrel, key, QStringLiteral("<absent>"));
}

// 34 sprite lines numbered 0 to 33, five of them pseudo, every real one on one sheet.
QByteArray thirtyFourSprites()
{
    // The comment line comes first, so the file has 35 lines: one header and one per sprite.
    QByteArray bytes("// header\r\n");
    for (int i = 0; i < 34; ++i) {
        // Pads the sprite number to width 5, e.g. 0 becomes "    0" and 33 becomes "   33", as in
        // the hand-written lines of the other tests.
        const QByteArray number = QByteArray::number(i).rightJustified(5, ' ');
        // Every seventh sprite is pseudo: 0, 7, 14, 21 and 28, which gives five pseudo and 29 real
        // sprites, all on sprites/s.pcx.
        if (i % 7 == 0)
            bytes += number + " * 4\t 00 01 02 03\r\n";
        else
            bytes += number + " sprites/s.pcx 0 0 01 18 64 -31 -9\r\n";
    }
    return bytes;
}

} // namespace

using namespace fixture;

// Test class; WindowFixture supplies `window`, `prompts`, `dir`, `path`, `child`, `writeFile`,
// `readFile` and `writeSheet`, and its setUp and tearDown run around every test.
class tst_frmMain : public QObject, private WindowFixture
{
    Q_OBJECT

private:
    // Finds a menu action by its object name; the checks that follow use the returned pointer
    // directly, so a mistyped name fails at that point.
    QAction *menu(const char *name) { return child<QAction>(name); }
    // Current text of the named label.
    QString label(const char *name) { return child<QLabel>(name)->text(); }

    // Writes the NFO file and a small sheet for every sheet name it mentions.
    QString nfoFile(const QString &name, const QByteArray &bytes,
                    const QStringList &sheets = {QStringLiteral("a.pcx"), QStringLiteral("b.pcx")})
    {
        // `path` puts the file below the fixture's folder, so the sheets, written beside the NFO
        // file, are found relative to it.
        const QString nfo = path(name);
        writeFile(nfo, bytes);
        // Sheet names may hold a subfolder, such as sprites/s.pcx; an empty list writes no sheet,
        // which leaves a sheet missing on purpose.
        for (const QString &sheet : sheets)
            writeSheet(QFileInfo(nfo).dir().filePath(sheet));
        return nfo;
    }

private slots:
    // Runs before each test function and before each data row, so every row starts with fresh
    // settings and a new folder.
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // Previews of an editor that crashed go at the next start; a second window has its own
    // folder, and a closed window takes its folder along.
    void previewFoldersOfEndedEditorsGo()
    {
        // Builds the cache folder by hand, so the stale folder exists before any window could
        // create or sweep it.
        const QString cacheRoot =
            QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
            QStringLiteral("/pixtrel/");
        QVERIFY(QDir().mkpath(cacheRoot + QStringLiteral("editor-1-0badc0de")));
        QVERIFY(writeFile(cacheRoot + QStringLiteral("editor-1-0badc0de/trams-0123456789abcdef.bmp"),
                          "BM"));
        // Starts and waits out a short process only to get the id of a process that has ended, so
        // the lock below names an owner that is no longer running.
        QProcess ended;
        ended.start(QStringLiteral("true"), {});
        QVERIFY(ended.waitForStarted());
        // The id is read while the process still runs; after waitForFinished the id is gone.
        const qint64 pid = ended.processId();
        QVERIFY(ended.waitForFinished());
        QVERIFY(writeFile(cacheRoot + QStringLiteral("editor-1-0badc0de.lock"),
                          QByteArray::number(pid) + "\npixtrel\n\n"));

        // Building the window must remove both the stale folder and its lock, and the asserts
        // check this right away.
        makeWindow();
        QVERIFY(!QFileInfo::exists(cacheRoot + QStringLiteral("editor-1-0badc0de")));
        QVERIFY(!QFileInfo::exists(cacheRoot + QStringLiteral("editor-1-0badc0de.lock")));
        // Kept as a string, because the folder must be checked again after the window that owns it
        // is gone.
        const QString first = window->TempFolder();
        QVERIFY(QFileInfo(first).isDir());
        // A second window in the same process must take a folder of its own and must not touch the
        // first one's.
        frmMain second;
        QVERIFY(second.TempFolder() != first);
        QVERIFY(QFileInfo(first).isDir());
        // Destroying the window removes its folder, while the second window's folder stays.
        window.reset();
        QVERIFY(!QFileInfo::exists(first));
        QVERIFY(QFileInfo(second.TempFolder()).isDir());
    }

    void firstStart()
    {
        // No settings are written first, so every value checked below is a default.
        makeWindow();
        QCOMPARE(window->windowTitle(), QStringLiteral("Pixtrel 1.2.0"));
        QVERIFY(menu("mnuConvertOnDemand")->isChecked());
        QVERIFY(!menu("mnuConvertOnLoad")->isChecked());
        QVERIFY(!menu("mnuShowAxis")->isChecked());
        QVERIFY(menu("mnuShowFrame")->isChecked());
        QVERIFY(!menu("mnuShowGrid")->isChecked());
        // The defaults without stored settings are 160 for the axis row and 95 for the axis
        // column; closingWritesSettings and axisSettings rely on these numbers.
        QCOMPARE(window->axisXRow(), 160.0);
        QCOMPARE(window->axisYColumn(), 95.0);
        // The first Open dialog starts at home, never in the program's own folder.
        QCOMPARE(window->OpenFolder(), QDir::homePath());
        QVERIFY(prompts->shown.isEmpty());

        // Welcome state.
        QCOMPARE(label("lblFile"), QStringLiteral("No file loaded."));
        QCOMPARE(label("lblInfo"), QStringLiteral("Open an NFO file to edit from the File menu."));
        QVERIFY(child<QLabel>("picWelcome")->isVisible());
        QVERIFY(menu("mnuOpen")->isEnabled());
        QVERIFY(menu("mnuLaunchCorvane")->isEnabled());
        for (const char *name : {"mnuClose", "mnuSave", "mnuSaveAs", "mnuReload", "mnuSaveAndEncode", "mnuAxis",
                                 "mnuGrid"})
            QVERIFY2(!menu(name)->isEnabled(), name);
        QVERIFY(!child<QScrollBar>("hscSprites")->isEnabled());
        QVERIFY(!child<QScrollBar>("hscSprites2")->isVisible());
        QVERIFY(!child<QToolButton>("cmdRel_1")->isEnabled());

        // The preview folder is this window's own, below the cache's pixtrel folder, held by
        // its lock file; only its owner may look into either folder.
        const QString cacheRoot = QFileInfo(QDir::cleanPath(window->TempFolder())).path();
        // TempFolder ends in a slash, so cleanPath drops that slash before path() takes its
        // parent, the cache root.
        QVERIFY(window->TempFolder().endsWith(u'/'));
        QVERIFY(cacheRoot.endsWith(QStringLiteral("/pixtrel")));
        QVERIFY(cacheRoot.startsWith(pixtrel_test::isolatedHome().path()));
        // The lock file sits beside the folder, with the folder's name plus ".lock", the same
        // layout as the stale pair in previewFoldersOfEndedEditorsGo.
        QVERIFY(
            QFileInfo(QDir::cleanPath(window->TempFolder()) + QStringLiteral(".lock")).isFile());
        // 0x0077 masks the group and other bits of Qt's permission flags, so an empty result means
        // only the owner has any access.
        QCOMPARE(QFile::permissions(window->TempFolder()) & 0x0077, QFile::Permissions());
        QCOMPARE(QFile::permissions(cacheRoot) & 0x0077, QFile::Permissions());

        // Standard shortcuts beside the menus.
        QCOMPARE(menu("mnuOpen")->shortcut(), QKeySequence(QKeySequence::Open));
        QCOMPARE(menu("mnuSave")->shortcut(), QKeySequence(QKeySequence::Save));
        QCOMPARE(menu("mnuClose")->shortcut(), QKeySequence(QKeySequence::Close));
        // Ctrl+Q is spelled out, unlike the others, which come from standard key sequences.
        QCOMPARE(menu("mnuExit")->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
    }

    void openFolderFromCorvane()
    {
        // With no LastFolder stored, the Open dialog starts at the TTDPath stored in the KORV
        // group.
        appsettings::write(QStringLiteral("KORV"), QStringLiteral("TTDPath"), QStringLiteral("/games/ttd"));
        makeWindow();
        QCOMPARE(window->OpenFolder(), QStringLiteral("/games/ttd"));
        window.reset();
        // A stored LastFolder comes before TTDPath, and it is returned as written, trailing slash
        // included.
        appsettings::write(pixtrel, QStringLiteral("LastFolder"), QStringLiteral("/work/nfo/"));
        makeWindow();
        QCOMPARE(window->OpenFolder(), QStringLiteral("/work/nfo/"));
    }

    void flagSettings_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("on");
        // The rows mark which stored strings turn a flag on: "1", "1.0" and " 1" do, while "yes",
        // "true" and "-1" do not.
        QTest::newRow("1") << QStringLiteral("1") << true;
        QTest::newRow("1.0") << QStringLiteral("1.0") << true;
        QTest::newRow("blank 1") << QStringLiteral(" 1") << true;
        QTest::newRow("yes") << QStringLiteral("yes") << false;
        QTest::newRow("true") << QStringLiteral("true") << false;
        QTest::newRow("-1") << QStringLiteral("-1") << false;
    }
    void flagSettings()
    {
        QFETCH(QString, stored);
        QFETCH(bool, on);
        // All three flags get the same string, so one row checks each flag's parse; the two
        // convert menus must always be opposite.
        appsettings::write(pixtrel, QStringLiteral("ShowAxis"), stored);
        appsettings::write(pixtrel, QStringLiteral("ShowFrame"), stored);
        appsettings::write(pixtrel, QStringLiteral("ConvertOnDemand"), stored);
        makeWindow();
        QCOMPARE(menu("mnuShowAxis")->isChecked(), on);
        QCOMPARE(menu("mnuShowFrame")->isChecked(), on);
        QCOMPARE(menu("mnuConvertOnDemand")->isChecked(), on);
        QCOMPARE(menu("mnuConvertOnLoad")->isChecked(), !on);
    }

    void axisSettings_data()
    {
        QTest::addColumn<QString>("axisX");
        QTest::addColumn<double>("row");
        QTest::addColumn<bool>("failed");
        // Halves round to even: 150.5 gives 150 and 151.5 gives 152, and AxisPosY returns the same
        // rounded value as an int.
        QTest::newRow("150.5 to even") << QStringLiteral("150.5") << 150.0 << false;
        QTest::newRow("151.5 to even") << QStringLiteral("151.5") << 152.0 << false;
        QTest::newRow("negative") << QStringLiteral("-20") << -20.0 << false;
        // An out-of-range value brings back the default of 160 and raises exactly one warning,
        // whose text begins with the registry error line.
        QTest::newRow("beyond 16 bits resets") << QStringLiteral("40000") << 160.0 << true;
    }
    void axisSettings()
    {
        QFETCH(QString, axisX);
        QFETCH(double, row);
        QFETCH(bool, failed);
        // Written before makeWindow, because the window reads the axis only when it starts.
        appsettings::write(pixtrel, QStringLiteral("AxisX"), axisX);
        makeWindow();
        QCOMPARE(window->axisXRow(), row);
        QCOMPARE(window->AxisPosY(), int(row));
        QCOMPARE(prompts->shown.size(), failed ? 1 : 0);
        if (failed) {
            QCOMPARE(prompts->shown[0].icon, Prompts::Icon::Warning);
            QVERIFY(prompts->shown[0].text.startsWith(QStringLiteral("Error reading registry.\n\nError code: ")));
        }
    }

    void closingWritesSettings()
    {
        // 151.5 is read as 152, so the AxisX written on close below is "152" and not the stored
        // string.
        appsettings::write(pixtrel, QStringLiteral("AxisX"), QStringLiteral("151.5"));
        makeWindow();
        // ShowAxis starts off, so one trigger turns it on; the close below must then write "1".
        menu("mnuShowAxis")->trigger();
        // Choosing Convert on load turns ConvertOnDemand off, which is stored as "0".
        menu("mnuConvertOnLoad")->trigger();
        // With no document open, close succeeds without a box, and the settings are written at
        // that point.
        QVERIFY(window->close());
        QVERIFY(prompts->shown.isEmpty());
        QCOMPARE(setting(QStringLiteral("ShowAxis")), QStringLiteral("1"));
        QCOMPARE(setting(QStringLiteral("ShowFrame")), QStringLiteral("1"));
        QCOMPARE(setting(QStringLiteral("ShowGrid")), QStringLiteral("0"));
        QCOMPARE(setting(QStringLiteral("ConvertOnDemand")), QStringLiteral("0"));
        // AxisY was never set, so its default of 95 is written back.
        QCOMPARE(setting(QStringLiteral("AxisX")), QStringLiteral("152"));
        QCOMPARE(setting(QStringLiteral("AxisY")), QStringLiteral("95"));
    }

    void openThirtyFourSprites()
    {
        makeWindow();
        const QString path = nfoFile(QStringLiteral("Mixed/Trams.nfo"), thirtyFourSprites(),
                                     {QStringLiteral("sprites/s.pcx")});
        // The queued file is what the fake Open dialog returns when mnuOpen is triggered.
        prompts->files = {path};
        menu("mnuOpen")->trigger();

        // The recorded dialog holds the filter, the title and the start folder, in that order;
        // home is the start, because no LastFolder exists yet.
        QCOMPARE(prompts->dialogs.size(), 1);
        QCOMPARE(prompts->dialogs[0],
                 (QStringList{QStringLiteral("Sprite files (*.nfo *.NFO *.nml *.pnml);;"
                                             "NFO files (*.nfo *.NFO);;"
                                             "NML files (*.nml *.pnml);;All files (*)"),
                              QStringLiteral("Load NFO File"), QDir::homePath()}));
        // LastFolder becomes the opened file's folder with a trailing slash, and OpenFolder
        // follows it for the next dialog.
        QCOMPARE(setting(QStringLiteral("LastFolder")), dir->filePath(QStringLiteral("Mixed/")));
        QCOMPARE(window->OpenFolder(), dir->filePath(QStringLiteral("Mixed/")));

        // The path as it is: on Linux a lower-cased path names another file.
        QCOMPARE(label("lblFile"), QStringLiteral("Loaded info from file ") + path);
        QCOMPARE(label("lblInfo"), QStringLiteral("Total sprites: 34 (with 5 pseudo sprites) "
                                                  "distributed in 1 PCX file(s)."));
        QCOMPARE(child<QScrollBar>("hscSprites")->maximum(), 33);
        QCOMPARE(child<QScrollBar>("hscSprites2")->maximum(), 33);
        // rowCount is 34 here, so the comment line counts as no sprite.
        QCOMPARE(window->document().rowCount() + 1, 35); // the header row and one per sprite
        QVERIFY(prompts->shown.isEmpty());

        // File-open state, on the pseudo sprite 0; Open stays enabled.
        for (const char *name : {"mnuOpen", "mnuClose", "mnuSave", "mnuSaveAs", "mnuReload",
                                 "mnuSaveAndEncode", "mnuAxis", "mnuGrid"})
            QVERIFY2(menu(name)->isEnabled(), name);
        QVERIFY(!child<QLabel>("picWelcome")->isVisible());
        QVERIFY(child<QLabel>("picPseudo")->isVisible());
        // Sprite 0 is pseudo (0 % 7 == 0), so the pseudo picture shows and cmdPos_0 stays
        // disabled.
        QCOMPARE(label("lblSprite"), QStringLiteral("P:0"));
        QCOMPARE(label("lblSpriteNumber"), QStringLiteral("0 is a pseudo sprite."));
        QVERIFY(!child<QToolButton>("cmdPos_0")->isEnabled());

        // Moving either scroll bar moves the other; sprite 1 is real, so the pseudo picture hides
        // and the position buttons enable.
        child<QScrollBar>("hscSprites")->setValue(1);
        QCOMPARE(child<QScrollBar>("hscSprites2")->value(), 1);
        QCOMPARE(label("lblSpriteNumber"), QStringLiteral("Viewing sprite #1"));
        QVERIFY(!child<QLabel>("picPseudo")->isVisible());
        QVERIFY(child<QToolButton>("cmdPos_0")->isEnabled());
    }

    void fileWithoutSprites()
    {
        // Release notes share the extension: they are said to hold no sprites, plainly, and
        // leave neither a document nor a recent entry behind.
        makeWindow();
        // The file has a comment and text but no numbered line, so the document finds no sprite
        // line.
        const QString file = nfoFile(QStringLiteral("empty.nfo"), "// nothing here\r\nJust text.\r\n");
        window->openPath(file);
        QCOMPARE(prompts->shown.size(), 1);
        QCOMPARE(prompts->shown[0].text, nfo::NfoDocument::noSpriteLinesText(file));
        QVERIFY(!prompts->shown[0].text.contains(QStringLiteral("report")));
        QVERIFY(!window->document().isOpen());
        QCOMPARE(label("lblInfo"), QStringLiteral("Open an NFO file to edit from the File menu."));
        // An empty RecentFile1 shows that a file without sprites never reaches the recent list.
        QVERIFY(appsettings::read(QStringLiteral("PIXTREL"), QStringLiteral("RecentFile1")).isEmpty());
    }

    // What is no file at all is said plainly; a file that fails keeps its error code. Code 0
    // stands for the plain message.
    void unreadableFileIsNotLeftOpen_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("reason");
        QTest::newRow("vanished") << QStringLiteral("gone.nfo") << 53 << QStringLiteral("not found");
        QTest::newRow("a folder") << QStringLiteral("folder.nfo") << 0 << QStringLiteral("a folder");
        // These used to hang at open and to eat memory without end.
        QTest::newRow("a named pipe") << QStringLiteral("pipe.nfo") << 0
                                      << QStringLiteral("a named pipe");
        QTest::newRow("a link to /dev/zero") << QStringLiteral("zero.nfo") << 0
                                             << QStringLiteral("a character device");
        QTest::newRow("larger than 256 MiB") << QStringLiteral("huge.nfo") << 7
                                             << QStringLiteral("larger than 256 MiB");
    }
    void unreadableFileIsNotLeftOpen()
    {
        QFETCH(QString, name);
        QFETCH(int, code);
        QFETCH(QString, reason);
        // Every row sets up all five odd paths, though only the row's `name` is opened; gone.nfo
        // is never made and stands for a vanished file.
        QDir(dir->path()).mkpath(QStringLiteral("folder.nfo"));
        // 0600 gives the pipe owner-only read and write.
        QCOMPARE(::mkfifo(QFile::encodeName(path(QStringLiteral("pipe.nfo"))).constData(), 0600), 0);
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path(QStringLiteral("zero.nfo"))));
        QFile huge(path(QStringLiteral("huge.nfo")));
        // One byte over NfoDocument::MaxFileSize is the smallest file the size check must refuse.
        QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(nfo::NfoDocument::MaxFileSize + 1));
        makeWindow();
        window->openPath(dir->filePath(name));
        QCOMPARE(prompts->shown.size(), 1);
        const QString text = prompts->shown[0].text;
        // Rows with code 0 get the one-sentence "it is X, not a file" form; the rest get the
        // "Error reading file." box with their code, 53 or 7.
        if (code == 0)
            QCOMPARE(text, QStringLiteral("Cannot open %1: it is %2, not a file.")
                               .arg(dir->filePath(name), reason));
        else
            QVERIFY(text.startsWith(
                QStringLiteral("Error reading file.\n\nError code: %1\n").arg(code)));
        QVERIFY2(text.contains(reason), qPrintable(text));
        QVERIFY(!window->document().isOpen());
        QVERIFY(menu("mnuOpen")->isEnabled());
        QCOMPARE(label("lblFile"), QStringLiteral("No file loaded."));
    }

    // "Total sprites" counts the sprites, sprite 0 among them; it was the last number.
    void spriteCount_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("info");
        // One pseudo plus one real sprite gives the count 2, sprite 0 included.
        QTest::newRow("two sprites") << QByteArray("    0 * 4\t 01 00 00 00\r\n"
                                                   "    1 a.pcx 0 0 01 18 64 -31 -9\r\n")
                                     << QStringLiteral("Total sprites: 2 (with 1 pseudo sprites)");
        QTest::newRow("one sprite") << QByteArray("    0 a.pcx 0 0 01 18 64 -31 -9\r\n")
                                    << QStringLiteral("Total sprites: 1 (with 0 pseudo sprites)");
    }
    void spriteCount()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, info);
        makeWindow();
        window->openPath(nfoFile(QStringLiteral("count.nfo"), bytes));
        QVERIFY(window->document().isOpen());
        QVERIFY2(label("lblInfo").startsWith(info), qPrintable(label("lblInfo")));
    }

    void saveReportsOutcome()
    {
        makeWindow();
        // This line is 28 bytes: "    0" (5), then eight fields of two characters each (16), then
        // " 01", one character longer (3), then CRLF (2).
        const QByteArray bytes("    0 a.pcx 1 2 01 3 4 5 6\r\n");
        const QString path = nfoFile(QStringLiteral("save.nfo"), bytes);
        window->openPath(path);
        prompts->shown.clear();

        // ColXPos is the line's third field, so this turns "1" into "7" and leaves the length at
        // 28, the number the status notice reports.
        window->document().setValue(0, nfo::ColXPos, 7);
        // Owner read only, so the save fails: a critical box is shown, the document stays modified
        // and the file keeps its bytes.
        QFile::setPermissions(path, QFile::ReadOwner);
        menu("mnuSave")->trigger();
        QCOMPARE(prompts->shown.size(), 1);
        QCOMPARE(prompts->shown[0].icon, Prompts::Icon::Critical);
        QVERIFY(prompts->shown[0].text.contains(QStringLiteral("read-only")));
        QVERIFY(window->document().isModified());
        QCOMPARE(readFile(path), bytes);

        // Write permission is restored, so the next save succeeds.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        // A success is told in the status bar, never by a box in the edit loop.
        menu("mnuSave")->trigger();
        // Still one box: a successful save adds nothing to `prompts` and writes its notice to
        // lblStatusNotice.
        QCOMPARE(prompts->shown.size(), 1);
        QCOMPARE(child<QLabel>("lblStatusNotice")->text(),
                 QStringLiteral("Saved save.nfo, 28 bytes"));
        QVERIFY(!window->document().isModified());
        QCOMPARE(readFile(path), QByteArray("    0 a.pcx 7 2 01 3 4 5 6\r\n"));

        // With "Confirm saves with a message" the box comes back, and saving twice says so
        // twice; the choice is kept.
        menu("mnuConfirmSaves")->trigger();
        // The menu choice is written to settings at once, not only on close.
        QCOMPARE(setting(QStringLiteral("ConfirmSaves")), QStringLiteral("1"));
        menu("mnuSave")->trigger();
        menu("mnuSave")->trigger();
        // Two saves with confirmation add two boxes to the first one, giving three; the last is
        // the Information box with the full path.
        QCOMPARE(prompts->shown.size(), 3);
        QCOMPARE(prompts->shown[2].icon, Prompts::Icon::Information);
        QCOMPARE(prompts->shown[2].text,
                 QStringLiteral("The file ") + path + QStringLiteral(" was saved successfully."));
    }

    void closePrompt_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("written");
        QTest::newRow("Yes") << int(Prompts::Yes) << true << true;
        QTest::newRow("No") << int(Prompts::No) << true << false;
        QTest::newRow("Cancel") << int(Prompts::Cancel) << false << false;
    }
    void closePrompt()
    {
        QFETCH(int, answer);
        QFETCH(bool, closed);
        QFETCH(bool, written);
        makeWindow();
        const QByteArray bytes("    0 a.pcx 1 2 01 3 4 5 6\r\n");
        const QString path = nfoFile(QStringLiteral("prompt.nfo"), bytes);
        window->openPath(path);
        // Any edit marks the document modified, so closing must ask first.
        window->document().setValue(0, nfo::ColYRel, -3);
        menu("mnuConfirmSaves")->setChecked(true);
        prompts->shown.clear();
        // The one queued answer is consumed by the save question that mnuClose raises.
        prompts->answers = {Prompts::Button(answer)};

        menu("mnuClose")->trigger();
        QCOMPARE(prompts->shown[0].icon, Prompts::Icon::Question);
        QCOMPARE(prompts->shown[0].text,
                 QStringLiteral("Save changes to ") + path + QStringLiteral(" before proceeding?"));
        QCOMPARE(prompts->shown[0].buttons, Prompts::Yes | Prompts::No | Prompts::Cancel);
        // Saving on the way out shows no success box, even when saves are confirmed.
        QCOMPARE(prompts->shown.size(), 1);
        // Yes and No close the document, and so clear its modified state; Cancel leaves both as
        // they were. The file changes only on Yes.
        QCOMPARE(window->document().isOpen(), !closed);
        QCOMPARE(window->document().isModified(), !closed);
        QCOMPARE(readFile(path) != bytes, written);
        QVERIFY(menu("mnuOpen")->isEnabled());
    }

    void closeRestoresWelcomeAndDeletesPreviews()
    {
        makeWindow();
        const QString path = nfoFile(QStringLiteral("previews.nfo"),
                                     "    0 a.pcx 0 0 01 1 1 0 0\r\n    1 b.pcx 0 0 01 1 1 0 0\r\n"
                                     "    2 a.pcx 0 0 01 1 1 0 0\r\n");
        window->openPath(path);
        const QStringList previews = window->document().bmpFiles();
        QCOMPARE(previews.size(), 3);
        for (const QString &preview : previews)
            QVERIFY(writeFile(preview, "BM"));
        // A file of another name in the same folder, which close must not delete: only the
        // document's own previews go.
        const QString other = window->TempFolder() + QStringLiteral("someone-else.bmp");
        QVERIFY(writeFile(other, "BM"));

        // No edits were made, so close asks nothing, and `prompts->shown` stays empty.
        menu("mnuClose")->trigger();
        for (const QString &preview : previews)
            QVERIFY(!QFile::exists(preview));
        QVERIFY(QFile::exists(other));
        QCOMPARE(label("lblFile"), QStringLiteral("No file loaded."));
        QCOMPARE(label("lblInfo"), QStringLiteral("Open an NFO file to edit from the File menu."));
        QCOMPARE(label("lblSpriteNumber"), QString());
        QVERIFY(child<QLabel>("picWelcome")->isVisible());
        QVERIFY(!child<QLabel>("picPseudo")->isVisible());
        QVERIFY(!child<QToolButton>("cmdSize_2")->isEnabled());
        QCOMPARE(window->document().rowCount(), 0);
        QVERIFY(prompts->shown.isEmpty());

        // Opening the same file again lists its sheets afresh.
        window->openPath(path);
        // Reopening scans the file again; three sprites give a count of 3, and sprite 2's sheet
        // number cell reads "2".
        QCOMPARE(window->document().pcxCount(), 3);
        QCOMPARE(window->document().cell(2, 0, nfo::ColPcxNumber), QByteArray("2"));
    }

    void closeRequestCancelled()
    {
        makeWindow();
        window->openPath(nfoFile(QStringLiteral("keep.nfo"), "    0 a.pcx 1 2 01 3 4 5 6\r\n"));
        // The edit makes Exit ask; the queued Cancel answers that question.
        window->document().setValue(0, nfo::ColXRel, 1);
        const QString preview = window->document().bmpFiles().value(0);
        QVERIFY(writeFile(preview, "BM"));
        // Cancel stops the exit, so the window stays, the document stays open and the preview is
        // kept.
        prompts->answers = {Prompts::Cancel};

        menu("mnuExit")->trigger();
        QVERIFY(window->isVisible());
        QVERIFY(window->document().isOpen());
        QVERIFY(QFile::exists(preview));
        // AxisX is still absent, so settings are written only on a close that goes through.
        QCOMPARE(setting(QStringLiteral("AxisX")), QStringLiteral("<absent>"));
    }

    void forcedCloseOffersToSave()
    {
        makeWindow();
        const QString path = nfoFile(QStringLiteral("forced.nfo"), "    0 a.pcx 1 2 01 3 4 5 6\r\n");
        window->openPath(path);
        window->document().setValue(0, nfo::ColXRel, 1);
        // Yes saves before the forced close; the box offers only Yes and No, since a forced close
        // cannot be called off.
        prompts->answers = {Prompts::Yes};
        window->CloseFileAfterFailure();
        QCOMPARE(prompts->shown[0].buttons, Prompts::Yes | Prompts::No);
        // ColXRel is the seventh field, so setting 1 turns "3 4 5 6" into "3 4 1 6" on disk.
        QCOMPARE(readFile(path), QByteArray("    0 a.pcx 1 2 01 3 4 1 6\r\n"));
        QVERIFY(!window->document().isOpen());
    }

    void forcedCloseKeepsWorkUntilSavedOrDeclined()
    {
        makeWindow();
        const QByteArray bytes("    0 a.pcx 1 2 01 3 4 5 6\r\n");
        const QString path = nfoFile(QStringLiteral("locked.nfo"), bytes);
        window->openPath(path);
        window->document().setValue(0, nfo::ColXRel, 1);
        QFile::setPermissions(path, QFile::ReadOwner);
        prompts->shown.clear();
        // Yes, but the save fails: the question comes again; then No.
        prompts->answers = {Prompts::Yes, Prompts::Ok, Prompts::No};
        // Answers in order: Yes tries a save, which fails on the read-only file; Ok dismisses the
        // critical box; No at the repeated question closes without saving. That makes three boxes.
        window->CloseFileAfterFailure();
        QCOMPARE(prompts->shown.size(), 3);
        QCOMPARE(prompts->shown[1].icon, Prompts::Icon::Critical);
        QCOMPARE(prompts->shown[2].icon, Prompts::Icon::Question);
        QVERIFY(!window->document().isOpen());
        QCOMPARE(readFile(path), bytes);

        // The next file starts unmodified.
        window->openPath(nfoFile(QStringLiteral("next.nfo"), bytes));
        // The modified flag does not carry over from the closed document to the next one.
        QVERIFY(!window->document().isModified());
    }

    void closeBoxCancelled()
    {
        makeWindow();
        window->openPath(nfoFile(QStringLiteral("box.nfo"), "    0 a.pcx 1 2 01 3 4 5 6\r\n"));
        window->document().setValue(0, nfo::ColXRel, 1);
        const QString preview = window->document().bmpFiles().value(0);
        QVERIFY(QFile::exists(preview));
        prompts->answers = {Prompts::Cancel};
        // close() returns false when the save question is cancelled, as a closeEvent that was
        // ignored.
        QVERIFY(!window->close());
        QVERIFY(window->isVisible());
        QVERIFY(QFile::exists(preview));
        // ShowFrame stays absent, so a cancelled close writes no settings.
        QCOMPARE(setting(QStringLiteral("ShowFrame")), QStringLiteral("<absent>"));
    }

    // On a full disk, Save used to say "saved successfully" over a file cut short.
    void fullDiskSaveSaysWhy()
    {
        makeWindow();
        const QByteArray bytes("    0 a.pcx 1 2 01 3 4 5 6\r\n");
        const QString path = nfoFile(QStringLiteral("full.nfo"), bytes);
        window->openPath(path);
        prompts->shown.clear();
        window->document().setValue(0, nfo::ColXPos, 123456789);

        // The limit given is the old file length, so the longer content cannot be written whole;
        // lift() removes the limit before the asserts, so readFile and the checks are not held by
        // it.
        FullDisk disk;
        disk.limitFiles(rlim_t(bytes.size()));
        menu("mnuSave")->trigger();
        disk.lift();
        QCOMPARE(prompts->shown.size(), 1);
        QCOMPARE(prompts->shown[0].icon, Prompts::Icon::Critical);
        // The box must carry the system's text for EFBIG, not only a generic failure; strerror is
        // turned into a QString to match the box.
        QVERIFY2(prompts->shown[0].text.contains(QString::fromLocal8Bit(std::strerror(EFBIG))),
                 qPrintable(prompts->shown[0].text));
        QVERIFY(window->document().isModified());
        // A failed save keeps the file's old bytes and leaves the document modified.
        QCOMPARE(readFile(path), bytes);
    }

    // A change by another program used to be overwritten by the next Save without a word.
    void changedBehindTheDocument_data()
    {
        QTest::addColumn<bool>("edited");
        // byRename replaces the file by renaming a new one over it, so a watch on the old file
        // entry alone would miss the change.
        QTest::addColumn<bool>("byRename"); // as editors save: a new file renamed over it
        QTest::addColumn<QString>("button");
        QTest::newRow("no edits: reloads") << false << false << QString();
        QTest::newRow("no edits, replaced by rename: reloads")
            << false << true << QString();
        QTest::newRow("edits: Reload drops them") << true << false << QStringLiteral("cmdReload");
        QTest::newRow("edits: Keep mine, then Save asks")
            << true << true << QStringLiteral("cmdKeepMine");
    }
    // Without edits the window reloads by itself and keeps the current sprite; with edits it shows
    // ChangedBar and waits for the user.
    void changedBehindTheDocument()
    {
        QFETCH(bool, edited);
        QFETCH(bool, byRename);
        QFETCH(QString, button);
        makeWindow();
        const QByteArray bytes = thirtyFourSprites();
        const QString path = nfoFile(QStringLiteral("changed.nfo"), bytes, {QStringLiteral("sprites/s.pcx")});
        window->openPath(path);
        // Sprite 12 is real (12 % 7 != 0), and the checks after a reload expect this position to
        // be kept.
        child<QScrollBar>("hscSprites")->setValue(12);
        if (edited)
            child<QToolButton>("cmdRel_1")->click();
        // Taken before the outside change, so "Keep mine" can be compared with exactly the user's
        // state.
        const QByteArray edits = window->document().serialize();
        prompts->shown.clear();
        auto *bar = window->findChild<QWidget *>(QStringLiteral("ChangedBar"));
        QVERIFY(bar && !bar->isVisible());

        // Another program adds sprite 34.
        const QByteArray theirs = bytes + "   34 sprites/s.pcx 0 0 01 18 64 -31 -9\r\n";
        // Captures `path` and `byRename` by reference; the second call in the no-edit case reuses
        // the same way of writing.
        const auto change = [&](const QByteArray &content) {
            if (byRename) {
                QVERIFY(writeFile(path + QStringLiteral(".new"), content));
                QVERIFY(::rename(QFile::encodeName(path + QStringLiteral(".new")).constData(),
                                 QFile::encodeName(path).constData()) == 0);
            } else {
                QVERIFY(writeFile(path, content));
            }
        };
        // `theirs` is the old content plus sprite 34, so the last sprite number shows whether a
        // reload took place.
        change(theirs);

        if (!edited) {
            // QTRY waits, because the window learns of the change from a file watch that reports
            // asynchronously.
            QTRY_COMPARE(window->document().lastSprite(), 34);
            QCOMPARE(window->CurrentSprite(), 12);
            QCOMPARE(label("lblSpriteNumber"), QStringLiteral("Viewing sprite #12"));
            QVERIFY(!window->document().isModified());
            QVERIFY(!bar->isVisible());
            QVERIFY(prompts->shown.isEmpty());
            // The watch goes on after the change, also when the file was replaced.
            change(theirs + "   35 sprites/s.pcx 0 0 01 18 64 -31 -9\r\n");
            // A second change must also be seen, so the watch still holds after a reload, and
            // after the file entry was replaced.
            QTRY_COMPARE(window->document().lastSprite(), 35);
            return;
        }

        // With edits nothing reloads; the bar appears and lastSprite stays 33 until a button is
        // clicked.
        QTRY_VERIFY(bar->isVisible());
        QVERIFY(bar->findChild<QLabel *>(QStringLiteral("lblChanged"))->text().contains(path));
        // Only the path gives way: the sentence, the hint and the buttons show whole.
        for (const QWidget *part : bar->findChildren<QWidget *>())
            if (part->objectName() != QLatin1String("lblChanged"))
                QVERIFY2(part->width() >= part->minimumSizeHint().width() &&
                             bar->rect().contains(part->geometry()),
                         qPrintable(part->objectName()));
        // Checked only once the bar is visible, so the change has been seen but not yet applied.
        QCOMPARE(window->document().lastSprite(), 33);
        // The row picks the button by object name: cmdReload drops the edits, cmdKeepMine keeps
        // them.
        QTest::mouseClick(bar->findChild<QPushButton *>(button), Qt::LeftButton);
        QVERIFY(!bar->isVisible());
        // After Reload, the document matches the file on disk and still views sprite 12.
        if (button == QStringLiteral("cmdReload")) {
            QCOMPARE(window->document().lastSprite(), 34);
            QVERIFY(!window->document().isModified());
            QCOMPARE(window->CurrentSprite(), 12);
            QCOMPARE(readFile(path), theirs);
            return;
        }

        // Kept: the edits stay, and Save asks before it overwrites, No being the default.
        QCOMPARE(window->document().serialize(), edits);
        // Keeping the edits leaves the document modified, so Save still has work to do.
        QVERIFY(window->document().isModified());
        // No answer is queued, so the Overwrite question gets No, its default, and the file keeps
        // `theirs`.
        menu("mnuSave")->trigger();
        QCOMPARE(prompts->shown.size(), 1);
        QCOMPARE(prompts->shown[0].text,
                 QStringLiteral("The file %1 was changed by another program. Overwrite it?").arg(path));
        QCOMPARE(prompts->shown[0].buttons, Prompts::Yes | Prompts::No);
        QCOMPARE(prompts->shown[0].defaultButton, Prompts::No);
        QCOMPARE(readFile(path), theirs);
        QVERIFY(window->document().isModified());

        // With Yes the edits overwrite the file; that is the second box.
        prompts->answers = {Prompts::Yes};
        menu("mnuSave")->trigger();
        QCOMPARE(prompts->shown.size(), 2);
        QCOMPARE(readFile(path), edits);
        QVERIFY(!window->document().isModified());
        // The document's own save is no change by another program: no question again.
        menu("mnuSave")->trigger();
        // The window's own write does not set off the change question on the next save, so the
        // count stays 2.
        QCOMPARE(prompts->shown.size(), 2);
        QVERIFY(child<QLabel>("lblStatusNotice")->text().startsWith(QStringLiteral("Saved ")));
    }

    // Before a save, a file another program deleted is not made again without a question;
    // before an open, the copy an interrupted save kept is offered back.
    void fileOnDiskAsked_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("answer");
        QTest::newRow("deleted, not saved again") << QStringLiteral("deleted") << int(Prompts::No);
        QTest::newRow("deleted, saved again") << QStringLiteral("deleted") << int(Prompts::Yes);
        QTest::newRow("copy restored") << QStringLiteral("copy") << int(Prompts::Yes);
        QTest::newRow("file kept as it is") << QStringLiteral("copy") << int(Prompts::No);
    }
    void fileOnDiskAsked()
    {
        QFETCH(QString, what);
        QFETCH(int, answer);
        const QByteArray bytes = thirtyFourSprites();
        const QString path = nfoFile(QStringLiteral("asked.nfo"), bytes, {QStringLiteral("sprites/s.pcx")});
        makeWindow();
        // The single answer is used by the first question: the backup offer in the copy rows, or
        // the deleted-file question in the others.
        prompts->answers = {Prompts::Button(answer)};
        if (what == QStringLiteral("copy")) {
            // A save by a process that is gone kept the old file; the file holds a mix.
            QProcess gone;
            // A process that has ended gives a pid that no running save owns, so the backup counts
            // as left over.
            gone.start(QStringLiteral("true"), {});
            QVERIFY(gone.waitForStarted());
            const qint64 pid = gone.processId();
            QVERIFY(gone.waitForFinished());
            // The backup sits beside the file: a leading dot, the file name, a suffix and the pid.
            const QString copy =
                dir->filePath(QStringLiteral(".asked.nfo.pixtrel-backup-%1").arg(pid));
            QVERIFY(writeFile(copy, bytes));
            // The file holds the first 200 bytes plus a marker, so a restore can be told from a
            // kept file.
            QVERIFY(writeFile(path, bytes.left(200) + "half written"));
            window->openPath(path);
            // A restore says where the file as it was is kept.
            QCOMPARE(prompts->shown.size(), answer == Prompts::Yes ? 2 : 1);
            // With Yes a second box follows and says where the file as it was was put; with No
            // only the offer shows.
            QVERIFY(prompts->shown[0].text.startsWith(
                QStringLiteral("A save of %1 did not finish").arg(path)));
            // Yes puts back the backup's full content; No leaves the cut file untouched.
            QCOMPARE(readFile(path), answer == Prompts::Yes ? bytes : bytes.left(200) + "half written");
            // Either answer removes the backup, so the offer is not made again at the next open.
            QVERIFY(!QFileInfo::exists(copy));
            return;
        }
        window->openPath(path);
        // The edit makes Save write; removing the file afterwards sets off the deleted-file
        // question instead of a silent recreation.
        window->document().editEntryValue(12, 0, nfo::ColXRel, 5);
        // The file is removed after the edit, so the document is open and modified when Save runs.
        QVERIFY(QFile::remove(path));
        menu("mnuSave")->trigger();
        QCOMPARE(prompts->shown[0].text,
                 QStringLiteral("%1 was deleted by another program. Save it again?").arg(path));
        QCOMPARE(prompts->shown[0].defaultButton, Prompts::No);
        QCOMPARE(QFileInfo::exists(path), answer == Prompts::Yes);
        // Yes writes the file again and clears the modified flag; No writes nothing and keeps the
        // edits.
        QCOMPARE(window->document().isModified(), answer != Prompts::Yes);
    }

    void settingsWrittenByOthers_data()
    {
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<QString>("value");
        QTest::newRow("comma and blank") << QByteArray("/opt/corvane, beta/corvane")
                                         << QStringLiteral("/opt/corvane, beta/corvane");
        QTest::newRow("comma alone") << QByteArray("/opt/corvane,beta/corvane")
                                     << QStringLiteral("/opt/corvane,beta/corvane");
        QTest::newRow("blanks around a comma") << QByteArray("/opt/a , b") << QStringLiteral("/opt/a , b");
        QTest::newRow("two commas") << QByteArray("/opt/a,,b") << QStringLiteral("/opt/a,,b");
        QTest::newRow("comma at the end") << QByteArray("/opt/a,") << QStringLiteral("/opt/a,");
        QTest::newRow("backslashes") << QByteArray("C:\\Games\\TTD") << QStringLiteral("C:\\Games\\TTD");
    }
    void settingsWrittenByOthers()
    {
        // Another program may leave a comma unquoted; the value reads whole, and the program's
        // own writes leave it as it was written.
        QFETCH(QByteArray, written);
        QFETCH(QString, value);
        // QSettings is used only for the path of the user-scope INI file; it is written by hand
        // below, commas unquoted, as another program would write it.
        const QString ini =
            QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Veltrane Solutions"))
                .fileName();
        QDir().mkpath(QFileInfo(ini).path());
        QVERIFY(writeFile(ini, "[KORV]\nLocation=" + written + "\n"));
        // Settings notice another program's write by the file's time and size: a write of the
        // same size within the same moment as the fixture's own would go unseen.
        QFile touched(ini);
        // The file is opened read-write only to set its time.
        QVERIFY(touched.open(QIODevice::ReadWrite));
        // The time is moved 5 seconds ahead, so the settings layer, which notices outside writes
        // by time and size, reads the new file.
        QVERIFY(touched.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
        touched.close();
        // Makes appsettings take up the hand-written file before the window reads its path.
        appsettings::sync();
        makeWindow();
        // Each row reads back whole: commas, blanks around commas, a trailing comma and
        // backslashes all survive.
        QCOMPARE(window->CorvanePath(), value);
        window->close();
        // After the window closes and writes its own settings, the KORV line on disk is still byte
        // for byte the same as written.
        QVERIFY(readFile(ini).contains("\nLocation=" + written + "\n"));
        QCOMPARE(appsettings::read(QStringLiteral("KORV"), QStringLiteral("Location")), value);
    }

    // A path of 10 MB (a sheet named in the file) used to freeze the window for minutes while
    // its message was laid out.
    void longPathInMessage()
    {
        makeWindow();
        // 10 << 20 is 10,485,760 'a' characters, followed by "/end.pcx", as one sheet path.
        const QByteArray sheet = QByteArray(10 << 20, 'a') + "/end.pcx";
        // The empty sheet list writes no sheet, so the named sheet is missing and the viewer must
        // report it.
        window->openPath(nfoFile(QStringLiteral("long.nfo"), "    0 " + sheet + " 1 2 01 3 4 5 6\r\n",
                                 {}));
        // The missing sheet is named on the surface, its path cut in the middle.
        QVERIFY(prompts->shown.isEmpty());
        // The report goes to the sprite viewer's own message, not a box; it must stay under 2000
        // characters yet keep both ends of the path.
        const QString text = window->findChild<SpriteViewer *>(QStringLiteral("picTiledBack"))->message();
        QVERIFY2(text.size() < 2000, qPrintable(QString::number(text.size())));
        QVERIFY(text.startsWith(QStringLiteral("The sheet ")));
        QVERIFY(text.contains(QStringLiteral("aaaa")));
        QVERIFY2(text.contains(QStringLiteral("aaa/end.pcx cannot be shown.")), qPrintable(text.right(200)));
        // No label holds the whole line or path, nor its tool tip: the status bar's line used to
        // be laid out whole.
        for (const QLabel *label : window->findChildren<QLabel *>()) {
            // Every label's text and tool tip stays below 5000 characters, so no widget holds the
            // full 10 MB path.
            QVERIFY2(label->text().size() < 5000, qPrintable(label->objectName()));
            QVERIFY2(label->toolTip().size() < 5000, qPrintable(label->objectName()));
        }
    }
};

// Expands to the test program's main for this class; the moc include after it supplies the
// meta-object code the private slots need.
PIXTREL_TEST_MAIN(tst_frmMain)
#include "tst_frmmain.moc"
