/*
 * Tests how the command line is read and how the program starts with a file. The read test passes
 * ReadCommandLine a program path plus arguments and checks each field of the returned CommandLine:
 * whether the run ends there, its exit status, how standard output begins, the error text and the
 * file to open. programWithoutDisplay runs the built program with the display variables removed
 * and checks its exit code and both streams. startWithFile runs frmStart::run on a regular file, a
 * missing path, a named pipe or a folder, inspects the main window from a queued call that then
 * closes it, and checks the title, the open path and the warning that ScriptedPrompts recorded.
 */
#include "nfofixture.h"
#include "scriptedprompts.h"
#include "testmain.h"

#include "shell/appsettings.h"
#include "shell/commandline.h"
#include "shell/frmmain.h"
#include "shell/frmstart.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QDir>
#include <QWindow>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

class tst_CommandLine : public QObject
{
    Q_OBJECT

private slots:
    void read_data()
    {
        QTest::addColumn<QStringList>("arguments"); // after the program's name
        QTest::addColumn<bool>("finished");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("output"); // what standard output begins with
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("file");
        // An empty string stands for no output, no error or no file; read also checks that output
        // is empty exactly when this column is.
        const QString none;
        const QString usage = QStringLiteral("Usage: pixtrel [options] [FILE]\n");
        const QString version = QStringLiteral("Pixtrel 1.2.0\n");
        // With no arguments the run goes on (finished is false) with status 0 and nothing to open.
        QTest::newRow("nothing") << QStringList{} << false << 0 << none << none << none;
        QTest::newRow("a file") << QStringList{u"a b.nfo"_s} << false << 0 << none << none
                                << QStringLiteral("a b.nfo");
        // "--" ends the options, so the next argument is taken as the file even though it begins
        // with a dash.
        QTest::newRow("a file that begins with a dash")
            << QStringList{u"--"_s, u"-x.nfo"_s} << false << 0 << none << none
            << QStringLiteral("-x.nfo");
        QTest::newRow("--version")
            << QStringList{u"--version"_s} << true << 0 << version << none << none;
        // The version request ends the run, and the file after it is not reported.
        QTest::newRow("-v with a file")
            << QStringList{u"-v"_s, u"a.nfo"_s} << true << 0 << version << none << none;
        QTest::newRow("--help") << QStringList{u"--help"_s} << true << 0 << usage << none << none;
        QTest::newRow("-h") << QStringList{u"-h"_s} << true << 0 << usage << none << none;
        // The error names the option without its dashes, and the status is 1.
        QTest::newRow("unknown option")
            << QStringList{u"--frobnicate"_s, u"a.nfo"_s} << true << 1 << none
            << QStringLiteral("pixtrel: Unknown option 'frobnicate'. Try 'pixtrel --help'.")
            << none;
        QTest::newRow("two files")
            << QStringList{u"a.nfo"_s, u"b.nfo"_s} << true << 1 << none
            << QStringLiteral(
                   "pixtrel: Only one file can be opened at a time. Try 'pixtrel --help'.")
            << none;
        // What QApplication takes for itself is no error.
        QTest::newRow("Qt's options") << QStringList{u"-platform"_s, u"offscreen"_s,
                                                     u"-style=fusion"_s, u"-reverse"_s, u"a.nfo"_s}
                                      << false << 0 << none << none << QStringLiteral("a.nfo");
    }
    void read()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, finished);
        QFETCH(int, status);
        QFETCH(QString, output);
        QFETCH(QString, error);
        QFETCH(QString, file);
        // The first element plays the part of the program's own name and is not taken as an
        // argument.
        const CommandLine command =
            ReadCommandLine(QStringList{QStringLiteral("/usr/bin/pixtrel")} + arguments);
        QCOMPARE(command.finished, finished);
        QCOMPARE(command.status, status);
        // startsWith passes for any text when the expected output is empty, so the next check is
        // what ties empty to empty.
        QVERIFY2(command.output.startsWith(output), qPrintable(command.output));
        QCOMPARE(command.output.isEmpty(), output.isEmpty());
        QCOMPARE(command.error, error);
        QCOMPARE(command.file, file);
    }

    // The program itself, started where there is no display at all.
    void programWithoutDisplay_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("error");
        QTest::newRow("--version")
            << QStringLiteral("--version") << 0 << QStringLiteral("Pixtrel 1.2.0\n") << QString();
        QTest::newRow("unknown option") << QStringLiteral("--bogus") << 1 << QString()
                                        << QStringLiteral("pixtrel: Unknown option 'bogus'. Try "
                                                          "'pixtrel --help'.\n");
    }
    void programWithoutDisplay()
    {
        QFETCH(QString, argument);
        QFETCH(int, status);
        QFETCH(QString, output);
        QFETCH(QString, error);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Removing these variables leaves the program no display to use; --version and an unknown
        // option must still give their normal output and status.
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QLatin1String(name));
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(PIXTREL_PROGRAM), {argument});
        QVERIFY(program.waitForFinished());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), status);
        // Unlike command.error in read, the text on standard error ends with a newline.
        QCOMPARE(QString::fromLocal8Bit(program.readAllStandardOutput()), output);
        QCOMPARE(QString::fromLocal8Bit(program.readAllStandardError()), error);
    }

    // The start with a file named: it opens, or the window says why not and waits without a
    // document. A pipe or a folder is no missing file: it used to be called one.
    void startWithFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("said");
        QTest::newRow("existing file") << QStringLiteral("file") << QString();
        QTest::newRow("missing file") << QStringLiteral("missing") << QStringLiteral(" does not exist.");
        QTest::newRow("named pipe") << QStringLiteral("fifo") << QStringLiteral("named pipe");
        QTest::newRow("folder") << QStringLiteral("folder") << QStringLiteral("folder");
    }
    void startWithFile()
    {
        QFETCH(QString, kind);
        QFETCH(QString, said);
        // Clears the stored settings so that earlier runs do not change what this start shows.
        appsettings::clear();
        // Prompts shown while it lives are recorded in shown and answered from its script rather
        // than put on screen.
        ScriptedPrompts prompts;
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("start.nfo"));
        // For "missing" nothing is created, so the path stays absent inside the new temporary
        // folder.
        if (kind == QStringLiteral("file"))
            fixture::nfoFile(file, 2);
        else if (kind == QStringLiteral("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        else if (kind == QStringLiteral("folder"))
            QVERIFY(QDir().mkpath(file));
        const bool exists = kind == QStringLiteral("file");

        QString title;
        QString nfoPath;
        bool shown = false;
        // Looks at the window once the program runs, then closes it as the user would.
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                // Queued, this runs only once frmStart::run has its event loop going; the window's
                // state is read first, then closing it lets run return, with 0 expected.
                const QWidgetList windows = QApplication::topLevelWidgets();
                for (QWidget *widget : windows) {
                    if (auto *main = qobject_cast<frmMain *>(widget)) {
                        shown = main->isVisible();
                        title = main->windowHandle()->title();
                        nfoPath = main->NfoPath();
                        main->close();
                    }
                }
            },
            Qt::QueuedConnection);
        QCOMPARE(frmStart::run(*qApp, file), 0);

        QVERIFY(shown);
        QCOMPARE(nfoPath, exists ? file : QString());
        // The title has no modified mark, because a freshly opened document is unchanged.
        QCOMPARE(title, exists ? QStringLiteral("start.nfo - Pixtrel 1.2.0")
                               : QStringLiteral("Pixtrel 1.2.0"));
        if (exists) {
            QVERIFY(prompts.shown.isEmpty());
        } else {
            // Every case except the regular file must give exactly one warning, and nothing else.
            QCOMPARE(prompts.shown.size(), 1);
            QCOMPARE(prompts.shown[0].icon, Prompts::Icon::Warning);
            QVERIFY2(prompts.shown[0].text.contains(said), qPrintable(prompts.shown[0].text));
            // Only a path that does not exist gets the "does not exist" text; a pipe or a folder
            // must be described otherwise.
            if (kind == QStringLiteral("missing"))
                QCOMPARE(prompts.shown[0].text,
                         QStringLiteral("The file ") + file + QStringLiteral(" does not exist."));
            else
                QVERIFY(!prompts.shown[0].text.contains(QStringLiteral("does not exist")));
        }
    }
};

PIXTREL_TEST_MAIN(tst_CommandLine)
#include "tst_commandline.moc"
