/*
 * Tests encoder::EncoderRun, encoder::parseOutput and the planners planRun and planFor without a
 * window. The run tests give EncoderRun a Plan that runs /bin/sh -c with a script inside a
 * QTemporaryDir, then read the Outcome and the summary from the first emission of finished. The
 * parseOutput tests feed fixed grfcodec and nmlc text and compare every field of each Message. The
 * plan tests lay out an NFO and its sheets on disk, then compare program, working folder,
 * arguments, GRF path and partial path, or check that an invalid plan's error names what is wrong.
 */
#include "testmain.h"

#include "document/nfodocument.h"
#include "files/localpath.h"
#include "shell/encoderrun.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

using encoder::Message;
using encoder::Severity;

// Lets QList<Message> be used as a QTest data column.
Q_DECLARE_METATYPE(QList<Message>)

namespace {

// Creates missing parent folders, then opens for writing, which creates an empty file; the result
// is only whether the open worked, so a failed mkpath shows up as a failed open.
bool touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

// Whether the process runs: one that ended but was not yet collected by its parent does not.
bool runs(qint64 pid)
{
    // Once the process has been collected its /proc entry is gone, the open fails, and the result
    // is false.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    // The stat line is "pid (name) state …" and the name may itself hold ')', so the last ')'
    // marks its end; in "42 (sh) S 1", end is 6 and the state letter 'S' is at 8.
    const qsizetype end = text.lastIndexOf(')');
    // Z, a zombie, and X, dead, both count as not running, so a process that ended but is not yet
    // collected passes the checks below.
    return end >= 0 && end + 2 < text.size() && text[end + 2] != 'Z' && text[end + 2] != 'X';
}

} // namespace

// What grfcodec prints, read into messages; and where and how it is run for a document.
class tst_EncoderRun : public QObject
{
    Q_OBJECT

private slots:
    // An encoder that exited 0 without writing made the panel report a GRF from 2020 as
    // "Encoded ...": only a GRF this run wrote is a success.
    void successNeedsTheGrfWritten_data()
    {
        QTest::addColumn<bool>("oldGrf"); // a GRF from 2020 is there when the run begins
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("succeeded");
        // An exit code of 0 alone is not success, whether or not an older GRF is there.
        QTest::newRow("exits 0 without writing, old GRF there")
            << true << QStringLiteral("exit 0") << false;
        QTest::newRow("exits 0 without writing, no GRF") << false << QStringLiteral("exit 0") << false;
        QTest::newRow("writes a new GRF") << false << QStringLiteral("printf GRF > x.grf") << true;
        QTest::newRow("rewrites the old GRF") << true << QStringLiteral("printf NEWER > x.grf") << true;
        // The same three bytes arrive under a new modification time, and the run still succeeds,
        // so identical content alone does not make a run fail.
        QTest::newRow("renames the same bytes over the old GRF")
            << true << QStringLiteral("printf OLD > x.new && mv x.new x.grf") << true;
    }
    void successNeedsTheGrfWritten()
    {
        QFETCH(bool, oldGrf);
        QFETCH(QString, script);
        QFETCH(bool, succeeded);
        QTemporaryDir dir;
        const QString grf = dir.filePath(QStringLiteral("x.grf"));
        if (oldGrf) {
            QFile file(grf);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("OLD");
            // The old modification time lets any write during the run show as newer than the file
            // that was there when the run began.
            file.setFileTime(QDateTime(QDate(2020, 5, 1), QTime(12, 0)),
                             QFileDevice::FileModificationTime);
        }
        // No partialPath is set; the scripts write x.grf or x.new themselves in the working
        // folder.
        encoder::Plan plan;
        plan.program = QStringLiteral("/bin/sh");
        plan.arguments = {QStringLiteral("-c"), script};
        plan.workingFolder = dir.path();
        plan.grfPath = grf;
        encoder::EncoderRun run;
        QSignalSpy finished(&run, &encoder::EncoderRun::finished);
        run.start(plan);
        QVERIFY(finished.wait(60000));
        // finished carries the Outcome first and the summary text second.
        const auto outcome = finished.first().at(0).value<encoder::EncoderRun::Outcome>();
        const QString summary = finished.first().at(1).toString();
        QCOMPARE(outcome == encoder::EncoderRun::Outcome::Succeeded, succeeded);
        if (succeeded)
            QVERIFY2(summary.startsWith(QStringLiteral("Encoded ")), qPrintable(summary));
        else
            QCOMPARE(summary, QStringLiteral("The encoder ended without writing x.grf."));
    }

    // Cancel ends everything the encoder started: a wrapper script's children went on writing
    // after "no GRF was written". The child writes until it is ended, also when it ignores
    // the request to end.
    void cancelEndsWhatTheEncoderStarted_data()
    {
        QTest::addColumn<QString>("script");
        // Appends to x.new every 0.05 s forever, so the file keeps growing until the writer is
        // ended.
        const QString writer = QStringLiteral("while :; do echo x >> x.new; sleep 0.05; done");
        QTest::newRow("a child in the background")
            << QStringLiteral("(%1) & echo $! > child.pid; wait").arg(writer);
        QTest::newRow("a child that ignores the request")
            << QStringLiteral("(trap '' TERM; %1) & echo $! > child.pid; wait").arg(writer);
        QTest::newRow("a wrapper that ignores the request")
            << QStringLiteral("trap '' TERM; (%1) & echo $! > child.pid; "
                              "while :; do sleep 0.05; done")
                   .arg(writer);
    }
    void cancelEndsWhatTheEncoderStarted()
    {
        QFETCH(QString, script);
        QTemporaryDir dir;
        encoder::Plan plan;
        plan.program = QStringLiteral("/bin/sh");
        // $$ is the shell's own pid, saved before the row's script runs.
        plan.arguments = {QStringLiteral("-c"), QStringLiteral("echo $$ > wrapper.pid; ") + script};
        plan.workingFolder = dir.path();
        plan.grfPath = dir.filePath(QStringLiteral("x.grf"));
        // With partialPath set, the cancelled run has a file of its own to remove.
        plan.partialPath = dir.filePath(QStringLiteral("x.new"));
        const QString partial = plan.partialPath;
        QList<qint64> pids;
        // At scope exit every recorded pid gets SIGKILL, so a failed check does not leave writers
        // running after the test; for a pid that has already ended, kill just fails.
        const auto tidy = qScopeGuard([&pids] {
            for (qint64 pid : std::as_const(pids))
                ::kill(pid_t(pid), SIGKILL);
        });
        encoder::EncoderRun run;
        QSignalSpy finished(&run, &encoder::EncoderRun::finished);
        run.start(plan);
        // Waits until the writer has written and child.pid holds text, so the pid files are
        // complete before they are read.
        QTRY_VERIFY(QFileInfo(partial).size() > 0 &&
                    QFileInfo(dir.filePath(QStringLiteral("child.pid"))).size() > 0);
        for (const char *name : {"wrapper.pid", "child.pid"}) {
            QFile file(dir.filePath(QLatin1String(name)));
            QVERIFY(file.open(QIODevice::ReadOnly));
            pids.append(file.readAll().trimmed().toLongLong());
            // toLongLong gives 0 for empty or unreadable text, which this rejects.
            QVERIFY(pids.last() > 0);
        }

        // Cancel must end both the shell and the writer, even in the rows where they ignore
        // SIGTERM.
        run.cancel();
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.first().at(0).value<encoder::EncoderRun::Outcome>(),
                 encoder::EncoderRun::Outcome::Cancelled);
        for (qint64 pid : std::as_const(pids))
            QVERIFY2(!runs(pid), qPrintable(QString::number(pid)));
        // Nothing writes the partial file again once the end was reported.
        QVERIFY(!QFile::exists(partial));
        // A writer still alive would recreate x.new within 0.05 s, so a second check 300 ms later
        // catches one that survived.
        QTest::qWait(300);
        QVERIFY(!QFile::exists(partial));
    }

    // The outputs are grfcodec's own, provoked with broken copies of the encoder fixtures.
    void parseOutput_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QList<Message>>("expected"); // places: nmlc's files and lines

        // The "While reading sprite:N" line on the next line gives the error above it its sprite;
        // -1 means no line.
        QTest::newRow("error with the sprite on the next line")
            << QStringLiteral("Error: invalid depth.\n\tWhile reading sprite:3\n")
            << QList<Message>{{3, -1, QStringLiteral("invalid depth."), Severity::Error}};
        // "parts.grf:4:" gives sprite 4, and the "Warning:" prefix is dropped from the text.
        QTest::newRow("located warning")
            << QStringLiteral("parts.grf:4: Warning: 1728 of 1920 pixels (90%) are pure white\n")
            << QList<Message>{{4, -1, QStringLiteral("1728 of 1920 pixels (90%) are pure white"),
                               Severity::Warning}};
        // The count warning is placed on sprite 0 rather than on the located 1; the system's
        // reason on the following line is joined to the error with a space, without its leading ":
        // ".
        QTest::newRow("sprite 0's count, then an include with the system's reason")
            << QStringLiteral("parts.grf:1: Warning: Found 1 more sprites than sprite 0 reports.\n"
                              "parts.grf:5: Error: Cannot include nosuchfile.dat: Could not open.\n"
                              ": No such file or directory\n")
            << QList<Message>{{0, -1, QStringLiteral("Found 1 more sprites than sprite 0 reports."),
                               Severity::Warning},
                              {5, -1,
                               QStringLiteral("Cannot include nosuchfile.dat: Could not open. No "
                                              "such file or directory"),
                               Severity::Error}};
        // With no location, the sprite number is read from "Sprite 2" in the text.
        QTest::newRow("pseudo sprite size")
            << QStringLiteral("Warning: Sprite 2 reports 12 bytes, but I found 10.\n")
            << QList<Message>{{2, -1, QStringLiteral("Sprite 2 reports 12 bytes, but I found 10."),
                               Severity::Warning}};
        // Blank lines give no message, and this unprefixed line counts as an error with neither
        // sprite nor line.
        QTest::newRow("sheet that cannot be read")
            << QStringLiteral("\nCan't read sprites/missing.png: No such file or directory\n")
            << QList<Message>{{-1, -1,
                               QStringLiteral("Can't read sprites/missing.png: No such file or directory"),
                               Severity::Error}};
        // Three lines become one message joined by spaces: the "Error: " in the middle is removed
        // and the lone "." line is dropped.
        QTest::newRow("a rectangle past the sheet's bottom: the sheet and the pixels wanted")
            << QStringLiteral("\nsprites/parts00.png: Error: Sprite y extends beyond end of the "
                              "spritesheet.\nSpritesheet has 48 lines, sprite wants 40..51\n.\n")
            << QList<Message>{{-1, -1,
                               QStringLiteral("sprites/parts00.png: Sprite y extends beyond end of "
                                              "the spritesheet. Spritesheet has 48 lines, sprite "
                                              "wants 40..51"),
                               Severity::Error}};
        QTest::newRow("a line named, no sprite")
            << QStringLiteral("Error: Unexpected end of file at line 12.\n")
            << QList<Message>{{-1, 12, QStringLiteral("Unexpected end of file at line 12."),
                               Severity::Error}};
        // nmlc 0.7.1's own, on a set joined by the preprocessor.
        QTest::newRow("nmlc: a file and line, then where it was included from")
            << QStringLiteral(" nmlc warning: Default language file \"lang/english.lng\" doesn't exist\n"
                              " nmlc ERROR: \"./src/b.pnml\", line 3: Encountered unknown template "
                              "identifier: bogus_thing\nIncluded from: \"./r.pnml\", line 2\n")
            << QList<Message>{{-1, -1,
                               QStringLiteral("nmlc warning: Default language file \"lang/english.lng\" "
                                              "doesn't exist"),
                               Severity::Warning},
                              {-1, 3,
                               QStringLiteral("nmlc ERROR: \"./src/b.pnml\", line 3: Encountered unknown "
                                              "template identifier: bogus_thing"),
                               Severity::Error,
                               {{QStringLiteral("./src/b.pnml"), 3}, {QStringLiteral("./r.pnml"), 2}}}};
        // Progress lines separated by \r, and the lines about the temporary file, the replacing of
        // the GRF and "Done!", give no messages at all.
        QTest::newRow("progress and the end of a terminal run are no messages")
            << QStringLiteral("Encoding in temporary file parts.new\nSprite    1  Done: 20%  "
                              "Compressed: 50% (Transparency: 10%, Redundancy:  5%)\r"
                              "Sprite    2  Done: 40%  Compressed: 51% (Transparency: 11%, "
                              "Redundancy:  5%)\r\nReplacing parts.grf with parts.new\nDone!\n")
            << QList<Message>{};
    }

    // Comparing field by field makes a failure report which field differs.
    void parseOutput()
    {
        QFETCH(QString, output);
        QFETCH(QList<Message>, expected);
        const QList<Message> got = encoder::parseOutput(output);
        QCOMPARE(got.size(), expected.size());
        for (qsizetype i = 0; i < got.size(); ++i) {
            QCOMPARE(got[i].sprite, expected[i].sprite);
            QCOMPARE(got[i].line, expected[i].line);
            QCOMPARE(got[i].text, expected[i].text);
            QCOMPARE(got[i].severity, expected[i].severity);
            QCOMPARE(got[i].places, expected[i].places);
        }
    }

    // The encoder takes its arguments as text, which cannot carry a name that is not UTF-8:
    // such a file is refused with the reason rather than handed over under another name.
    void nameNotUtf8IsRefused()
    {
        QTemporaryDir dir;
        // A folder path plus a name holding a lone 0xE9 byte, which is not valid UTF-8 on its own.
        const QByteArray raw = QFile::encodeName(dir.path()) + "/caf\xe9.nfo";
        // POSIX open on the raw bytes puts exactly those bytes on disk as the name.
        const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        QVERIFY(fd >= 0);
        // A one-line NFO, enough for the document to open.
        const QByteArray text = "// (Info version 32)\n    0 * 4\t 01 00 00 00\n";
        QCOMPARE(::write(fd, text.constData(), size_t(text.size())), ssize_t(text.size()));
        ::close(fd);
        // Declared after dir, so it runs first and unlinks the file before QTemporaryDir removes
        // the folder.
        const auto removeAtEnd = qScopeGuard([&] { ::unlink(raw.constData()); });

        nfo::NfoDocument document;
        nfo::LoadError failure;
        // fromNative turns the raw bytes into the path the document opens; the cache goes inside
        // the temporary folder.
        QVERIFY(document.open(localpath::fromNative(raw), dir.filePath(QStringLiteral("cache/")), &failure));
        const encoder::Plan plan = encoder::planFor(document, encoder::Settings());
        QVERIFY(!plan.isValid());
        // The error shows the bad byte as U+FFFD, the Unicode replacement character.
        QVERIFY2(plan.error.startsWith(QStringLiteral("The encoder cannot be given")) &&
                     plan.error.contains(QStringLiteral("caf\uFFFD.nfo by its name, which is not UTF-8")),
                 qPrintable(plan.error));
    }

    // Every sheet path resolves from the working folder; the NFO's folder is named relative
    // to the GRF's folder unless it is the encoder's default sprites/.
    void plan_data()
    {
        // nfo and the sheets are paths relative to the temporary folder; an empty workingFolder
        // means that folder itself.
        QTest::addColumn<QString>("nfo");
        QTest::addColumn<QStringList>("sheets");   // listed and made on disk
        QTest::addColumn<QStringList>("listedOnly"); // listed, not on disk
        QTest::addColumn<bool>("options");
        QTest::addColumn<QString>("workingFolder");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("grf");

        const QStringList none;
        // NFO and sheet in sprites/: the run starts from the folder above, needs no folder
        // argument, and writes the GRF there.
        QTest::newRow("encoder's layout")
            << QStringLiteral("sprites/parts.nfo") << QStringList{QStringLiteral("sprites/parts00.png")}
            << none << false << QString()
            << QStringList{QStringLiteral("-e"), QStringLiteral("-g"), QStringLiteral("2"),
                           QStringLiteral("parts.grf")}
            << QStringLiteral("parts.grf");
        QTest::newRow("crop and both compressions")
            << QStringLiteral("sprites/parts.nfo") << QStringList{QStringLiteral("sprites/a.pcx")}
            << none << true << QString()
            << QStringList{QStringLiteral("-e"), QStringLiteral("-g"), QStringLiteral("2"),
                           QStringLiteral("-c"), QStringLiteral("-n"), QStringLiteral("parts.grf")}
            << QStringLiteral("parts.grf");
        // Outside sprites/, the NFO's own folder is the working folder and "." names it as the
        // sprites folder; the GRF goes beside the NFO.
        QTest::newRow("sheets beside an NFO outside sprites/")
            << QStringLiteral("work/trams.nfo") << QStringList{QStringLiteral("trams.png")} << none
            << false << QStringLiteral("work")
            << QStringList{QStringLiteral("-e"), QStringLiteral("-g"), QStringLiteral("2"),
                           QStringLiteral("trams.grf"), QStringLiteral(".")}
            << QStringLiteral("work/trams.grf");
        // Sheets listed from the project root, one with backslashes, put the working folder at the
        // root; the GRF name then carries its folder, gfx/.
        QTest::newRow("project root above the GRF's folder")
            << QStringLiteral("gfx/sprites/x.nfo")
            << QStringList{QStringLiteral("gfx/sprites/x.png"), QStringLiteral("gfx\\sprites\\y.pcx")}
            << none << false << QString()
            << QStringList{QStringLiteral("-e"), QStringLiteral("-g"), QStringLiteral("2"),
                           QStringLiteral("gfx/x.grf")}
            << QStringLiteral("gfx/x.grf");
        // With no sheets, the folder above sprites/ is still used.
        QTest::newRow("no sheets: the folder above sprites/")
            << QStringLiteral("sprites/text.nfo") << none << none << false << QString()
            << QStringList{QStringLiteral("-e"), QStringLiteral("-g"), QStringLiteral("2"),
                           QStringLiteral("text.grf")}
            << QStringLiteral("text.grf");
        // The error must name both sheets.
        QTest::newRow("sheets from different folders")
            << QStringLiteral("sprites/parts.nfo")
            << QStringList{QStringLiteral("sprites/a.png"), QStringLiteral("b.png")} << none << false
            << QString() << QStringList() << QString();
        // gone.png is listed but never created; the error must name it.
        QTest::newRow("a sheet found nowhere")
            << QStringLiteral("sprites/parts.nfo") << QStringList{QStringLiteral("sprites/a.png")}
            << QStringList{QStringLiteral("sprites/gone.png")} << false << QString() << QStringList()
            << QString();
        // Here the loop at the end has nothing to check, since listedOnly is empty and there is
        // only one sheet, so only the invalid plan is tested.
        QTest::newRow("upper-case extension")
            << QStringLiteral("sprites/PARTS.NFO") << QStringList{QStringLiteral("sprites/a.png")}
            << none << false << QString() << QStringList() << QString();
    }

    void plan()
    {
        QFETCH(QString, nfo);
        QFETCH(QStringList, sheets);
        QFETCH(QStringList, listedOnly);
        QFETCH(bool, options);
        QFETCH(QString, workingFolder);
        QFETCH(QStringList, arguments);
        QFETCH(QString, grf);

        QTemporaryDir dir;
        const QString nfoPath = dir.filePath(nfo);
        QVERIFY(touch(nfoPath));
        // Sheets lie where their path says, counted from the NFO's folder or the one its
        // path is under.
        const QString nfoFolder = QFileInfo(nfoPath).absolutePath();
        for (const QString &sheet : sheets) {
            QString relative = sheet;
            // Backslashes become / only for placing the file on disk; planRun still gets the name
            // as listed, with backslashes.
            relative.replace(u'\\', u'/');
            // A name with a folder in it is counted from the temporary root, a bare name from the
            // NFO's folder; e.g. "b.png" lands in sprites/.
            const bool fromRoot = relative.contains(u'/');
            QVERIFY(touch((fromRoot ? dir.path() : nfoFolder) + u'/' + relative));
        }

        encoder::Settings settings;
        settings.crop = options;
        settings.tryBothCompressions = options;
        // listedOnly is appended so the planner also sees sheets that are missing from disk.
        const encoder::Plan plan = encoder::planRun(nfoPath, sheets + listedOnly, settings);
        if (arguments.isEmpty()) {
            QVERIFY(!plan.isValid());
            // The message names what is wrong.
            for (const QString &sheet : sheets.size() > 1 ? sheets : listedOnly)
                QVERIFY2(plan.error.contains(sheet), qPrintable(plan.error));
            return;
        }
        QVERIFY2(plan.isValid(), qPrintable(plan.error));
        QCOMPARE(plan.program, QStringLiteral("grfcodec"));
        // cleanPath makes an empty column compare equal to the temporary folder itself.
        QCOMPARE(plan.workingFolder, QDir::cleanPath(dir.filePath(workingFolder)));
        QCOMPARE(plan.arguments, arguments);
        QCOMPARE(plan.grfPath, dir.filePath(grf));
        // The partial path is the GRF path with its four-character ".grf" replaced, e.g.
        // work/trams.grf becomes work/trams.new.
        QCOMPARE(plan.partialPath, dir.filePath(grf).chopped(4) + QStringLiteral(".new"));
    }
};

PIXTREL_TEST_MAIN_CORE(tst_EncoderRun)
#include "tst_encoderrun.moc"
