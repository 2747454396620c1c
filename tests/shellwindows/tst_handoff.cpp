/*
 * Tests the hand-off to an external program whose path is stored as Location in the KORV settings
 * section. GrfPathFor maps an NFO path to the GRF it builds. Save and Encode saves the open
 * document, writes encoding instructions into the settings and starts the program, while Launch
 * only starts it. The program is a shell script from makeStandIn: it records its working folder
 * and the settings file it found, then renames that report into place, so the test polls until a
 * complete file appears. Each test writes Location, then builds a window through WindowFixture
 * with an app folder under the test folder as the application folder, and tears the fixture down
 * afterwards.
 */
#include "nfofixture.h"
#include "scriptedprompts.h"
#include "testmain.h"

#include "document/nfodocument.h"
#include "files/localpath.h"
#include "shell/appsettings.h"
#include "shell/frmmain.h"
#include "shell/handoff.h"
#include "shell/modmain.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>

#include <cstdio>
#include <unistd.h>

namespace {

// The settings section that korvSetting reads; its Location key names the program to start.
const QString korv = QStringLiteral("KORV");
const QString notFound = QStringLiteral("The Corvane or its registry entry was not found. This "
                                        "feature requires the Corvane version 1.7 or above.");

// A default of <absent> tells a key that was never written apart from one written empty.
QString korvSetting(const QString &key)
{
    return appsettings::read(korv, key, QStringLiteral("<absent>"));
}

} // namespace

class tst_Handoff : public QObject, private WindowFixture
{
    Q_OBJECT

private:
    // The file the script renames its report to; the tests wait for it to exist.
    QString marker() const { return path(QStringLiteral("corvane-ran")); }
    QAction *menu(const char *name) { return window->findChild<QAction *>(QLatin1String(name)); }

    // A stand-in for Corvane that records the folder it runs in and the settings file as it
    // found it when it started.
    QString makeStandIn(const QString &name)
    {
        const QString program = path(name);
        // The same settings path as the application's store, so the script's cat shows what was on
        // disk when the program started.
        const QString ini = QSettings(QSettings::IniFormat, QSettings::UserScope,
                                      QStringLiteral("Veltrane Solutions"))
                                .fileName();
        const QString part = marker() + QStringLiteral(".part");
        // pwd -P prints the physical working folder, matched against the canonical app path;
        // errors from cat are silenced, so a missing settings file leaves only the folder line;
        // the final mv makes the report appear whole at once.
        const QString script = QStringLiteral("#!/bin/sh\npwd -P > '%1'\ncat '%2' >> '%1' "
                                              "2>/dev/null\nmv '%1' '%3'\n")
                                   .arg(part, ini, marker());
        fixture::writeFile(program, script.toUtf8());
        // The owner execute bit is added; without it the file counts as not runnable, as the plain
        // row shows.
        QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner);
        return program;
    }

    void makeWindow(const QString &corvane)
    {
        // Location is written before the window is built; an empty string gives the empty-entry
        // case.
        appsettings::write(korv, QStringLiteral("Location"), corvane);
        WindowFixture::makeWindow();
    }

    // What the stand-in wrote: its working folder, then the settings file it saw.
    QStringList standInReport()
    {
        // The first line is the working folder, then each line of the settings file, so
        // report.contains can match whole key=value lines.
        return QString::fromUtf8(fixture::readFile(marker())).split(u'\n');
    }

private slots:
    void init()
    {
        setUp();
        // Flushed so the settings file on disk matches the settings in memory from the start.
        appsettings::sync();
        QDir().mkpath(path(QStringLiteral("app")));
        // The script is expected to run in this folder, compared by its canonical path.
        SetAppFolder(path(QStringLiteral("app/")));
    }
    void cleanup() { tearDown(); }

    void grfPath_data()
    {
        QTest::addColumn<QString>("nfo");
        QTest::addColumn<QString>("grf");
        // Every path segment named sprites, in any letter case, is dropped, and a trailing .nfo in
        // any case becomes .grf: /d/Grf/Sprites/Road.NFO loses Sprites and gives /d/Grf/Road.grf.
        QTest::newRow("encoder layout, case kept")
            << QStringLiteral("/d/Grf/Sprites/Road.NFO") << QStringLiteral("/d/Grf/Road.grf");
        QTest::newRow("every sprites folder")
            << QStringLiteral("/a/sprites/b/SPRITES/c.nfo") << QStringLiteral("/a/b/c.grf");
        // Only whole segments match, so spritesets stays.
        QTest::newRow("longer folder names stay") << QStringLiteral("/c/spritesets/a/sprites/a.nfo")
                                                  << QStringLiteral("/c/spritesets/a/a.grf");
        QTest::newRow("outside a sprites folder")
            << QStringLiteral("/x/Trams.nfo") << QStringLiteral("/x/Trams.grf");
        // The file name is not a folder segment, so sprites.nfo keeps its stem and only its folder
        // is dropped.
        QTest::newRow("file named sprites.nfo")
            << QStringLiteral("/x/sprites/sprites.nfo") << QStringLiteral("/x/sprites.grf");
        QTest::newRow("only the final .nfo")
            << QStringLiteral("/x/my.nfo.d/a.nfo") << QStringLiteral("/x/my.nfo.d/a.grf");
        // A relative path stays relative once the sprites segment is removed.
        QTest::newRow("relative") << QStringLiteral("sprites/a.nfo") << QStringLiteral("a.grf");
        // Without ".nfo" the path would name the NFO file itself as the GRF to build.
        QTest::newRow("not an nfo file") << QStringLiteral("/x/sprites/a.txt") << QString();
        // With no .nfo extension there is no GRF name, and the result is empty.
        QTest::newRow("no extension") << QStringLiteral("/x/sprites") << QString();
    }
    void grfPath()
    {
        QFETCH(QString, nfo);
        QFETCH(QString, grf);
        QCOMPARE(handoff::GrfPathFor(nfo), grf);
    }

    void saveAndEncode_data()
    {
        QTest::addColumn<QString>("nfo");
        QTest::addColumn<QString>("grf");     // made by the test; empty for none
        QTest::addColumn<QString>("encoded"); // "LastEncoded" expected; empty for none
        QTest::newRow("GRF beside the sprites folder")
            << QStringLiteral("Grf/Sprites/Road.NFO") << QStringLiteral("Grf/Road.grf")
            << QStringLiteral("Grf/Road.grf");
        QTest::newRow("sprites inside spritesets")
            << QStringLiteral("spritesets/a/sprites/a.nfo") << QStringLiteral("spritesets/a/a.grf")
            << QStringLiteral("spritesets/a/a.grf");
        // With no GRF at the derived path nothing is written to the settings and the open folder
        // stays the same, yet the program still starts.
        QTest::newRow("no GRF to encode") << QStringLiteral("x/a.nfo") << QString() << QString();
    }
    void saveAndEncode()
    {
        QFETCH(QString, nfo);
        QFETCH(QString, grf);
        QFETCH(QString, encoded);
        if (!grf.isEmpty())
            QVERIFY(fixture::writeFile(path(grf), "GRF"));
        makeWindow(makeStandIn(QStringLiteral("corvane")));
        window->openPath(fixture::nfoFile(path(nfo), 3, true));
        // Changes a cell so the document is modified and the save has something to write; the
        // saved text is then checked for the new value.
        QVERIFY(window->document().setValue(0, nfo::ColXPos, 5));
        const QString folder = window->OpenFolder();
        // OpenFolder ends in a slash; chopping it off gives the SourceDir value expected later.
        QVERIFY(folder.endsWith(u'/'));

        menu("mnuSaveAndEncode")->trigger();
        // The save says so in the status bar; no box stands between it and the hand-off.
        QVERIFY(prompts->texts().isEmpty());
        QVERIFY(window->findChild<QLabel *>(QStringLiteral("lblStatusNotice"))
                    ->text()
                    .startsWith(QStringLiteral("Saved ") + QFileInfo(nfo).fileName() +
                                u','));
        QVERIFY(!window->document().isModified());
        QVERIFY(fixture::readFile(path(nfo)).contains(" s.pcx 5 0 01 "));

        // The program runs apart from the test, so the test polls until the report appears.
        QTRY_VERIFY(QFile::exists(marker()));
        const QStringList report = standInReport();
        // The program runs in the app folder, not in the NFO's folder.
        QCOMPARE(report.first(), QDir(path(QStringLiteral("app"))).canonicalPath());
        const QString source = folder.chopped(1);
        if (encoded.isEmpty()) {
            QCOMPARE(korvSetting(QStringLiteral("AutoEncode")), QStringLiteral("<absent>"));
            QCOMPARE(korvSetting(QStringLiteral("LastEncoded")), QStringLiteral("<absent>"));
            QCOMPARE(korvSetting(QStringLiteral("SourceDir")), QStringLiteral("<absent>"));
            QCOMPARE(window->OpenFolder(), folder);
        } else {
            QCOMPARE(korvSetting(QStringLiteral("AutoEncode")), QStringLiteral("1"));
            QCOMPARE(korvSetting(QStringLiteral("LastEncoded")), path(encoded));
            QCOMPARE(korvSetting(QStringLiteral("SourceDir")), source);
            // After a hand-off the window's open folder becomes the source folder, without its
            // trailing slash.
            QCOMPARE(window->OpenFolder(), source);
            // Corvane found the instructions on disk when it started.
            QVERIFY(report.contains(QStringLiteral("LastEncoded=") + path(encoded)));
            QVERIFY(report.contains(QStringLiteral("SourceDir=") + source));
            QVERIFY(report.contains(QStringLiteral("AutoEncode=1")));
        }
    }

    // A save that fails ends the command: Corvane is not asked for, the settings stay.
    void failedSaveEndsTheCommand()
    {
        QVERIFY(fixture::writeFile(path(QStringLiteral("Grf/Road.grf")), "GRF"));
        // Location is empty, so any attempt to start the program would add its own prompt; the
        // count of two below shows none was made.
        makeWindow(QString());
        window->openPath(fixture::nfoFile(path(QStringLiteral("Grf/sprites/Road.nfo")), 3));
        // Removing the folder under the open file makes the following save fail.
        QVERIFY(QDir(path(QStringLiteral("Grf/sprites"))).removeRecursively());

        // The file went with its folder: asked to save it again, the save fails and says why.
        prompts->answers = {Prompts::Yes};
        // The Yes answer goes to the question about saving the deleted file again; the second
        // prompt is the critical save failure.
        menu("mnuSaveAndEncode")->trigger();
        QCOMPARE(prompts->shown.size(), 2);
        QVERIFY(prompts->shown.first().text.contains(QStringLiteral("was deleted by another program")));
        QCOMPARE(prompts->shown.last().icon, Prompts::Icon::Critical);
        QVERIFY(prompts->shown.last().text.contains(QStringLiteral("could not be saved")));
        QCOMPARE(korvSetting(QStringLiteral("LastEncoded")), path(QStringLiteral("Grf/Road.grf")));
    }

    // Corvane is told the GRF in a settings file of text, which cannot hold a name that is not
    // UTF-8: it would have been told another name. The command says why and hands nothing over.
    void nameNotUtf8IsNotHandedOver()
    {
        QVERIFY(fixture::writeFile(path(QStringLiteral("Grf/Road.grf")), "GRF"));
        fixture::nfoFile(path(QStringLiteral("Grf/sprites/Road.nfo")), 3, true);
        // Swaps the two-byte UTF-8 form of é for the single Latin-1 byte, which yields a name that
        // is not valid UTF-8.
        const QByteArray raw = QFile::encodeName(path(QStringLiteral("Grf/sprites/Caf\u00e9.nfo")))
                                   .replace("\xc3\xa9", "\xe9");
        // Renamed through rename with the raw bytes, since a path in a QString cannot carry the
        // invalid byte.
        QCOMPARE(::rename(QFile::encodeName(path(QStringLiteral("Grf/sprites/Road.nfo"))).constData(),
                          raw.constData()),
                 0);
        // Unlinks the raw name on every exit from the test.
        const auto removeAtEnd = qScopeGuard([&] { ::unlink(raw.constData()); });
        makeWindow(makeStandIn(QStringLiteral("corvane")));
        // fromNative keeps the raw bytes, so the window opens the real file.
        window->openPath(localpath::fromNative(raw));
        QVERIFY(window->document().isOpen());

        menu("mnuSaveAndEncode")->trigger();
        QCOMPARE(prompts->texts(),
                 QStringList{QStringLiteral("Corvane cannot be given ") +
                             localpath::shown(localpath::fromNative(raw)) +
                             QStringLiteral(" by its name, which is not UTF-8. Save it under a "
                                            "UTF-8 name (File > Save As) to encode it.")});
        // Nothing was handed over: LastEncoded was never written.
        QCOMPARE(korvSetting(QStringLiteral("LastEncoded")), QStringLiteral("<absent>"));
    }

    void launchCorvane_data()
    {
        QTest::addColumn<QString>("location"); // under the test folder; "<empty>" for none
        QTest::addColumn<bool>("starts");
        // Every failing row ends in the same single critical prompt, with no distinction between
        // empty, missing, folder or non-runnable.
        QTest::newRow("empty entry") << QStringLiteral("<empty>") << false;
        QTest::newRow("missing file") << QStringLiteral("gone/corvane") << false;
        QTest::newRow("folder") << QStringLiteral("app") << false;
        QTest::newRow("not executable") << QStringLiteral("plain") << false;
        QTest::newRow("stand-in") << QStringLiteral("corvane") << true;
        // Started by path, never through a shell: the name is only a name.
        QTest::newRow("shell characters in the name")
            << QStringLiteral("corvane; touch pwned") << true;
    }
    void launchCorvane()
    {
        QFETCH(QString, location);
        QFETCH(bool, starts);
        QString corvane;
        // Written without an execute bit, so the file exists but cannot run.
        if (location == u"plain") {
            corvane = path(location);
            QVERIFY(fixture::writeFile(corvane, "#!/bin/sh\ntouch ran\n"));
        } else if (location == u"corvane" || location.startsWith(u"corvane;")) {
            corvane = makeStandIn(location);
        } else if (location != u"<empty>") {
            // The missing-file and folder rows only point at paths: one does not exist, and the
            // other is the folder made by init.
            corvane = path(location);
        }
        makeWindow(corvane);

        menu("mnuLaunchCorvane")->trigger();
        if (starts) {
            QTRY_VERIFY(QFile::exists(marker()));
            QVERIFY(prompts->shown.isEmpty());
            QVERIFY(!QFile::exists(path(QStringLiteral("app/pwned"))));
        } else {
            QCOMPARE(prompts->shown.size(), 1);
            QCOMPARE(prompts->shown.first().icon, Prompts::Icon::Critical);
            QCOMPARE(prompts->shown.first().text, notFound);
        }
        // Launch alone never asks for encoding, so AutoEncode stays unwritten in every row.
        QCOMPARE(korvSetting(QStringLiteral("AutoEncode")), QStringLiteral("<absent>"));
    }
};

PIXTREL_TEST_MAIN(tst_Handoff)
#include "tst_handoff.moc"
