/*
 * Runs the built pixtrel program with --check and --list in temporary projects and compares its
 * standard output, standard error and exit status with fixed text. Each project comes from
 * planted::writeProject, which takes a folder, the number 32 and the lines to append, and returns
 * the path of the file it wrote. check_data and list_data feed one row per case into check and
 * list. The status separates the outcomes: 0 for a clean run or one with only warnings and notes,
 * 1 when a checked file has errors, and 2 for bad arguments or a file that cannot be read. Further
 * tests call cli::check in process to make writing fail, and compare folder snapshots to show that
 * neither command writes anything.
 */
#include "encoderfiles.h"
#include "plantedfaults.h"
#include "programrun.h"
#include "testfiles.h"
#include "testmain.h"

#include "document/clicommands.h"

#include <QDirIterator>
#include <QScopeGuard>
#include <QTemporaryDir>

// pixtrel --check and --list run as programs, where there is no display at all.

namespace {

using programrun::ProgramRun;

// Runs the program in folder with no display, and home, settings and cache folders of the
// caller's choosing.
ProgramRun runProgram(const QString &folder, const QStringList &arguments, const QString &home = QString())
{
    // PIXTREL_PROGRAM is a string literal fixed when the tests are built, the path of the program
    // under test.
    return programrun::runProgram(QStringLiteral(PIXTREL_PROGRAM), folder, arguments, home);
}

// Lines 7 to 14 of planted.nfo, after its clean lines: one fault or more on each.
const QByteArray Faults = "    2 sheet.png 8bpp 0 40 16 12 0 0 normal\n"
                          "    3 sheet.png 8bpp 50 0 16 12 0 0 normal\n"
                          "    4 gone.png 8bpp 0 0 16 12 0 0 normal\n"
                          "    5 sheet.png 8bpp 0 0 16 12 0 0 normal\n"
                          "    | sheet.png 8bpp 16 0 20 24 0 0 zi2\n"
                          "    7 sheet.png 8bpp 0 24 16 12 0 0 normal\n"
                          "    7 sheet.png 8bpp 0 1O 16 12 0 0 normal\n"
                          "    8 sheet.png 8bpp 0 0 0 12 0 0 normal\n";

// The expected report for Faults, one line per finding, in file order. The sheet is 64x48, so 0,40
// with height 12 ends at 52, which is 4 past 48, and 50,0 with width 16 ends at 66, which is 2
// past 64. The zi2 picture should be twice the normal 16x12, so 32x24, but it is 20 wide. Sprite
// 6's line writes 7, which is 1 ahead. The next line also writes 7, but it sits at position 7 and
// draws no warning. The normal line before the zi2 one has no finding of its own.
const QString FaultReport = QStringLiteral(
    "planted.nfo:7: error: sprite 2: rectangle 0,40 16x12 leaves the sheet 64x48 by 4 px at the bottom\n"
    "planted.nfo:8: error: sprite 3: rectangle 50,0 16x12 leaves the sheet 64x48 by 2 px at the right\n"
    "planted.nfo:9: error: sprite 4: sheet gone.png is missing\n"
    "planted.nfo:11: warning: sprite 5: zi2 8bpp picture 20x24 does not fit its zoom level: about "
    "32x24 expected from the normal picture's 16x12\n"
    "planted.nfo:12: warning: sprite 6: written number 7 is 1 more than its position (sprite 6)\n"
    "planted.nfo:13: error: sprite 7: line not understood: its YPOS value \"1O\" is not a whole number\n"
    "planted.nfo:14: error: sprite 8: size 0x12: width must be at least 1\n");

// Every file below folder with its size and time, to show that nothing was added or touched.
QStringList snapshot(const QString &folder)
{
    QStringList files;
    // Hidden and system entries are listed too, so a file with a leading dot also changes the
    // result, and folders count as entries themselves.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // Size and modification time in milliseconds catch a file that was rewritten, not only one
        // that was added.
        files.append(QStringLiteral("%1 %2 %3")
                         .arg(info.filePath())
                         .arg(info.size())
                         .arg(info.lastModified().toMSecsSinceEpoch()));
    }
    // QDirIterator gives no fixed order, so sorting lets two snapshots of the same tree compare
    // equal.
    files.sort();
    return files;
}

} // namespace

class tst_CliCommands : public QObject
{
    Q_OBJECT

private slots:
    void check_data()
    {
        QTest::addColumn<QByteArray>("lines");   // planted.nfo after its clean lines
        QTest::addColumn<QStringList>("files");  // after --check
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");        // what standard error begins with
        const QStringList planted{QStringLiteral("planted.nfo")};
        // A clean file prints nothing to either stream and exits with 0.
        QTest::newRow("clean file") << QByteArray() << planted << 0 << QString() << QString();
        QTest::newRow("planted faults") << Faults << planted << 1 << FaultReport << QString();
        // Position 2 holds a line written as 3, which gives a warning, and --notes adds the margin
        // note. With no error the status stays 0. The cropped size is the 16x12 rectangle less 2
        // px on each side: 16-2-2 = 12 and 12-2-2 = 8.
        QTest::newRow("warnings and notes alone do not fail")
            << QByteArray("    3 sheet.png 8bpp 0 24 16 12 0 0 normal\n")
            << QStringList{QStringLiteral("--notes"), QStringLiteral("planted.nfo")} << 0
            << QStringLiteral(
                   "planted.nfo:7: warning: sprite 2: written number 3 is 1 more than its position "
                   "(sprite 2)\n"
                   "planted.nfo:7: note: sprite 2: transparent margins of 2 px at the left, 2 px "
                   "at the top, 2 px at the right and 2 px at the bottom: crop to content would "
                   "make it 12x8\n")
            << QString();
        // The same line written as 2 matches its position and leaves only the margin note, which
        // is not printed without --notes, so the output is empty.
        QTest::newRow("notes only when asked")
            << QByteArray("    2 sheet.png 8bpp 0 24 16 12 0 0 normal\n") << planted << 0 << QString()
            << QString();
        // In JSON each finding is one object on its own line, with its keys in alphabetical order.
        // The error alone sets status 1.
        QTest::newRow("json: one object a line, with its code")
            << QByteArray("    2 sheet.png 8bpp 0 40 16 12 0 0 normal\n    3 sheet.png 8bpp 0 24 16 12 0 0 normal\n")
            << QStringList{QStringLiteral("--format"), QStringLiteral("json"), QStringLiteral("--notes"), QStringLiteral("planted.nfo")} << 1
            << QStringLiteral(
                   "{\"code\":\"rect-outside-sheet\",\"file\":\"planted.nfo\",\"line\":7,\"severity\":"
                   "\"error\",\"sprite\":2,\"text\":\"rectangle 0,40 16x12 leaves the sheet 64x48 by 4 "
                   "px at the bottom\"}\n"
                   "{\"code\":\"crop-margins\",\"file\":\"planted.nfo\",\"line\":8,\"severity\":\"note\","
                   "\"sprite\":3,\"text\":\"transparent margins of 2 px at the left, 2 px at the top, 2 "
                   "px at the right and 2 px at the bottom: crop to content would make it 12x8\"}\n")
            << QString();
        // The format may also be attached with an equals sign, and the result is the same single
        // line.
        QTest::newRow("--format=json as well")
            << QByteArray("    2 sheet.png 8bpp 0 40 16 12 0 0 normal\n")
            << QStringList{QStringLiteral("--format=json"), QStringLiteral("planted.nfo")} << 1
            << QStringLiteral(
                   "{\"code\":\"rect-outside-sheet\",\"file\":\"planted.nfo\",\"line\":7,\"severity\":"
                   "\"error\",\"sprite\":2,\"text\":\"rectangle 0,40 16x12 leaves the sheet 64x48 by 4 "
                   "px at the bottom\"}\n")
            << QString();
        // A format other than text or json is a usage error: status 2 and nothing on standard
        // output.
        QTest::newRow("an unknown format")
            << QByteArray() << QStringList{QStringLiteral("--format=xml"), QStringLiteral("planted.nfo")} << 2
            << QString() << QStringLiteral("pixtrel: --format takes text or json, not 'xml'.");
        // The missing sheet is named by its path as written in the line, folder included.
        QTest::newRow("a missing sheet is an error")
            << QByteArray("    2 sprites/gone.png 8bpp 0 0 16 12 0 0 normal\n") << planted << 1
            << QStringLiteral("planted.nfo:7: error: sprite 2: sheet sprites/gone.png is missing\n")
            << QString();
        // An unreadable file makes the status 2, even though the readable file has errors that
        // alone would give 1. The readable file's findings are still printed in full.
        QTest::newRow("a file that cannot be read, beside one that can")
            << Faults << QStringList{QStringLiteral("nosuch.nfo"), QStringLiteral("planted.nfo")} << 2
            << FaultReport << QStringLiteral("nosuch.nfo: error: the file was not found\n");
        // The control byte reaches standard error as the four characters backslash, x, 0 and 1.
        QTest::newRow("control bytes in a name are escaped")
            << QByteArray() << QStringList{QStringLiteral("no\x01such.nfo")} << 2 << QString()
            << QStringLiteral("no\\x01such.nfo: error: the file was not found\n");
        // Only the start of the message is fixed, since check matches standard error with
        // startsWith.
        QTest::newRow("a folder is no file")
            << QByteArray() << QStringList{QStringLiteral(".")} << 2 << QString()
            << QStringLiteral(".: error: ");
        // Taking Faults up to and including its first newline keeps only the first faulty line.
        // Naming the file twice prints that finding twice, each time under the name as given.
        QTest::newRow("each file's problems under its own name")
            << Faults.left(Faults.indexOf('\n') + 1)
            << QStringList{QStringLiteral("planted.nfo"), QStringLiteral("planted.nfo")} << 1
            << QStringLiteral("planted.nfo:7: error: sprite 2: rectangle 0,40 16x12 leaves the sheet "
                              "64x48 by 4 px at the bottom\n")
                   .repeated(2)
            << QString();
        // With --check and no file the program stops with status 2 and a hint.
        QTest::newRow("no file") << QByteArray() << QStringList{} << 2 << QString()
                                 << QStringLiteral("pixtrel: --check needs a file. Try 'pixtrel --help'.\n");
        // --help exits with 0 even though --check has no file. Its text is checked by its start
        // only.
        QTest::newRow("help wins") << QByteArray() << QStringList{QStringLiteral("--help")} << 0
                                   << QStringLiteral("Usage: pixtrel [options] [FILE]\n") << QString();
        // An unknown option is named in quotes and gives status 2.
        QTest::newRow("an unknown option")
            << QByteArray() << QStringList{QStringLiteral("-x"), QStringLiteral("planted.nfo")} << 2
            << QString() << QStringLiteral("pixtrel: Unknown option '-x'. Try 'pixtrel --help'.\n");
    }
    void check()
    {
        QFETCH(QByteArray, lines);
        QFETCH(QStringList, files);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QTemporaryDir dir;
        // An empty return from writeProject fails the test before the program runs.
        QVERIFY(!planted::writeProject(dir.path(), 32, lines).isEmpty());
        const ProgramRun run = runProgram(dir.path(), QStringList{QStringLiteral("--check")} + files);
        // The usage text is not fixed here, so only its first line and the presence of --check are
        // required.
        if (out.startsWith(QLatin1String("Usage:")))
            QVERIFY2(run.out.startsWith(out) && run.out.contains(QLatin1String("--check")), qPrintable(run.out));
        else
            QCOMPARE(run.out, out);
        // An empty expected err demands an empty stream, and otherwise the stream must begin with
        // it, so one check serves both kinds of row.
        QVERIFY2(run.err.startsWith(err) && run.err.isEmpty() == err.isEmpty(), qPrintable(run.err));
        QCOMPARE(run.status, status);
    }

    // A file and folder named in Latin-1: Qt reads such names as replacement characters, so
    // the file could not be read. The report names it by its own bytes.
    void checkFileNamedInAnotherEncoding()
    {
        QTemporaryDir dir;
        const QString plain = dir.filePath(QStringLiteral("plain"));
        QVERIFY(QDir().mkpath(plain));
        QVERIFY(!planted::writeProject(plain, 32, Faults).isEmpty());
        // These names exist only as bytes, so the project is made under a plain folder name and
        // then renamed with POSIX rename, which takes the bytes unchanged.
        const QByteArray folder = QFile::encodeName(dir.path()) + "/d\xe9j\xe0";
        QCOMPARE(::rename(QFile::encodeName(plain).constData(), folder.constData()), 0);
        QCOMPARE(::rename((folder + "/planted.nfo").constData(), (folder + "/caf\xe9.nfo").constData()), 0);
        // The guard runs on every way out of the test, including a failed QCOMPARE that returns
        // early, and removes the folder by its byte name.
        const auto removeAtEnd = qScopeGuard([&] { testfiles::removeNative(folder); });

        // The shell passes the name's bytes, which QProcess cannot.
        const ProgramRun run = programrun::runProgram(
            QStringLiteral("/bin/sh"), dir.path(),
            {QStringLiteral("-c"),
             QStringLiteral("exec \"$0\" --check \"$(printf 'd\\351j\\340/caf\\351.nfo')\""),
             QStringLiteral(PIXTREL_PROGRAM)});
        // sh makes the word after the -c script its $0, so exec runs pixtrel itself. The printf
        // octal escapes give the same bytes the folder and file were renamed to. Each such byte
        // shows in the report as one U+FFFD, and the status is 1 from the errors in Faults.
        QString expected = FaultReport;
        expected.replace(QStringLiteral("planted.nfo"), QStringLiteral("d\uFFFDj\uFFFD/caf\uFFFD.nfo"));
        QCOMPARE(run.out, expected);
        QCOMPARE(run.err, QString());
        QCOMPARE(run.status, 1);
    }

    void list_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("extra"); // more arguments after the file
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        const QString none;
        // Each output line holds these fields, separated by tabs: the sprite number, the picture's
        // index within the sprite, the line in the file, the kind, the sheet, the depth, the zoom,
        // then the rectangle and the two offsets. A dash stands where a value does not apply, and
        // a mask row repeats the size and offsets of the picture before it.
        QTest::newRow("encoder's version 32 file")
            << encoderfiles::fixture(QStringLiteral("v32/sprites/parts.nfo")) << QStringList{} << 0
            << QStringLiteral("0\t0\t7\tpseudo\t-\t-\t-\t-\t-\t-\t-\t-\t-\n"
                              "1\t0\t8\treal\tsprites/parts00.png\t8bpp\tnormal\t34\t8\t16\t12\t-8\t-6\n"
                              "1\t1\t9\treal\tsprites/parts00.png\t8bpp\tzi2\t66\t8\t32\t24\t-16\t-12\n"
                              "1\t2\t10\treal\tsprites/parts00.32.png\t32bpp\tnormal\t18\t8\t16\t12\t-8\t-6\n"
                              "1\t3\t11\treal\tsprites/parts00.png\tmask\tnormal\t114\t8\t16\t12\t-8\t-6\n"
                              "2\t0\t12\tpseudo\t-\t-\t-\t-\t-\t-\t-\t-\t-\n"
                              "3\t0\t13\treal\tsprites/parts00.png\t8bpp\tnormal\t162\t8\t8\t8\t-4\t-5\n"
                              "4\t0\t14\treal\tsprites/parts00.png\t8bpp\tnormal\t178\t8\t16\t12\t-3\t-2\n")
            << none;
        // An old-style file has no depth or zoom, so both show as dashes.
        QTest::newRow("encoder's version 6 file")
            << encoderfiles::fixture(QStringLiteral("v6/sprites/parts.nfo")) << QStringList{} << 0
            << QStringLiteral("0\t0\t4\tpseudo\t-\t-\t-\t-\t-\t-\t-\t-\t-\n"
                              "1\t0\t5\treal\tsprites/parts00.pcx\t-\t-\t34\t8\t16\t12\t-8\t-6\n"
                              "1\t1\t6\treal\tsprites/parts00.pcx\t-\t-\t66\t8\t32\t24\t-16\t-12\n"
                              "2\t0\t7\tpseudo\t-\t-\t-\t-\t-\t-\t-\t-\t-\n"
                              "3\t0\t8\treal\tsprites/parts00.pcx\t-\t-\t130\t8\t8\t8\t-4\t-5\n"
                              "4\t0\t9\treal\tsprites/parts00.pcx\t-\t-\t146\t8\t16\t12\t-3\t-2\n")
            << none;
        // These rows come from the lines that list appends to the planted project. The written 9
        // gives way to position 2 for the include, and the comment line is no sprite but still
        // counts as a line. The unnumbered line becomes sprite 3 with its backslash kept.
        QTest::newRow("numbers by position, an include, a path with a backslash")
            << QStringLiteral("planted.nfo") << QStringList{} << 0
            << QStringLiteral("0\t0\t4\tpseudo\t-\t-\t-\t-\t-\t-\t-\t-\t-\n"
                              "1\t0\t5\treal\tsheet.png\t8bpp\tnormal\t0\t0\t16\t12\t-8\t-6\n"
                              "1\t1\t6\treal\tsheet.png\t8bpp\tzi2\t16\t0\t32\t24\t-16\t-12\n"
                              "2\t0\t7\tinclude\tsounds/horn.wav\t-\t-\t-\t-\t-\t-\t-\t-\n"
                              "3\t0\t9\treal\tsub\\sheet.png\t32bpp\tzo2\t1\t2\t3\t4\t5\t6\n")
            << none;
        QTest::newRow("a file that cannot be read")
            << QStringLiteral("nosuch.nfo") << QStringList{} << 2 << none
            << QStringLiteral("nosuch.nfo: error: the file was not found\n");
        // --list accepts exactly one file, so naming the planted file twice is a usage error.
        QTest::newRow("one file only")
            << QStringLiteral("planted.nfo") << QStringList{QStringLiteral("planted.nfo")} << 2 << none
            << QStringLiteral("pixtrel: --list takes one file. Try 'pixtrel --help'.\n");
        // The --check that comes after the file is still refused with status 2.
        QTest::newRow("not with --check")
            << QStringLiteral("planted.nfo") << QStringList{QStringLiteral("--check")} << 2 << none
            << QStringLiteral("pixtrel: --check and --list cannot be given together. Try 'pixtrel --help'.\n");
    }
    void list()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, extra);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QTemporaryDir dir;
        // The appended lines are an include written as 9, a comment, and an unnumbered 32bpp line.
        // Rows that name a fixture file read that file instead.
        QVERIFY(!planted::writeProject(dir.path(), 32,
                                       "    9 ** sounds/horn.wav \n"
                                       "// a comment between sprites\n"
                                       "   sub\\sheet.png 32bpp 1 2 3 4 5 6 zo2\n")
                     .isEmpty());
        const ProgramRun run = runProgram(dir.path(), QStringList{QStringLiteral("--list"), file} + extra);
        // Both streams are compared exactly here, unlike check, where standard error is matched by
        // its start.
        QCOMPARE(run.out, out);
        QCOMPARE(run.err, err);
        QCOMPARE(run.status, status);
    }

    // Output that cannot be written is no clean answer: a script must not take it for one.
    void unwritableOutput_data()
    {
        QTest::addColumn<QByteArray>("lines");
        QTest::newRow("a note alone") << QByteArray("    2 sheet.png 8bpp 0 24 16 12 0 0 normal\n");
        QTest::newRow("file with errors") << QByteArray("    2 sheet.png 8bpp 0 40 16 12 0 0 normal\n");
    }
    void unwritableOutput()
    {
        QFETCH(QByteArray, lines);
        QTemporaryDir dir;
        const QString nfo = planted::writeProject(dir.path(), 32, lines);
        // Writes to /dev/full fail, so every report line the check tries to print is lost.
        FILE *full = std::fopen("/dev/full", "w");
        // Systems without /dev/full skip the test rather than fail it.
        if (!full)
            QSKIP("no /dev/full here");
        FILE *err = std::tmpfile();
        // cli::check is called in process so that standard output can be swapped for /dev/full.
        // The failed write must turn the status into cli::Unreadable, both for a file with errors
        // and for one with only a note.
        const int status = cli::check({nfo}, full, err, {true, false});
        std::fclose(full);
        std::fclose(err);
        QCOMPARE(status, int(cli::Unreadable));
    }

    // Both commands leave every folder as they found it: no preview, no settings, no cache.
    void writesNothing_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("--check") << QStringLiteral("--check");
        QTest::newRow("--list") << QStringLiteral("--list");
    }
    void writesNothing()
    {
        QFETCH(QString, command);
        QTemporaryDir dir;
        const QString project = dir.filePath(QStringLiteral("project"));
        const QString home = dir.filePath(QStringLiteral("home"));
        const QString work = dir.filePath(QStringLiteral("work"));
        // The version 6 fixture is copied so that its sheets sit in a folder the test owns and
        // watches.
        QVERIFY(encoderfiles::copyTree(encoderfiles::fixture(QStringLiteral("v6")), project));
        QVERIFY(QDir().mkpath(home) && QDir().mkpath(work));
        // The PCX sheets are the ones the window would make previews of.
        const QString nfo = project + QStringLiteral("/sprites/parts.nfo");
        // The snapshot spans the project, home and work folders together and is taken after they
        // exist, so creating them does not count.
        const QStringList before = snapshot(dir.path());
        // Running from work with a home under the temporary folder keeps anything the program
        // might write inside the snapshot.
        const ProgramRun run = runProgram(work, {command, nfo}, home);
        QCOMPARE(run.status, 0);
        // --list of a good file must print rows, while --check of the clean fixture may print
        // nothing.
        QVERIFY(!run.out.isEmpty() || command == QLatin1String("--check"));
        QCOMPARE(snapshot(dir.path()), before);
    }
};

// The class is declared in this .cpp file, so its moc output is included right after it for the
// Q_OBJECT slots to link.
PIXTREL_TEST_MAIN_CORE(tst_CliCommands)
#include "tst_clicommands.moc"
