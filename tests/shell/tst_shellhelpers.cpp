/*
 * Tests the shell and viewer helpers: file checks, folder and dialog-filter strings, the open
 * dialog, the application icon and folder, and how long text is shortened in labels, message boxes
 * and shown paths. A ScriptedPrompts object lives for the span of a test. Tests read from it the
 * arguments each dialog got and the messages shown, and set on it the files a dialog returns.
 * Data-driven tests pair a `_data` slot that fills rows with a slot that fetches each row.
 */
#include "scriptedprompts.h"
#include "testmain.h"

#include "viewer/elidedlabel.h"
#include "shell/moddialog.h"
#include "shell/modmain.h"
#include "shell/prompts.h"
#include "viewer/shorttext.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

class tst_ShellHelpers : public QObject
{
    Q_OBJECT

private slots:
    void fileExists()
    {
        QTemporaryDir dir;
        // Creates an empty file by opening it for writing. The QFile closes when the lambda
        // returns, so later checks see a finished file.
        const auto touch = [&](const QString &name) {
            QFile file(dir.filePath(name));
            return file.open(QIODevice::WriteOnly);
        };
        QVERIFY(touch(QStringLiteral("a.pcx")));
        QVERIFY(touch(QStringLiteral(".hidden.pcx")));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));

        QVERIFY(FileExists(dir.filePath(QStringLiteral("a.pcx"))));
        QVERIFY(FileExists(dir.filePath(QStringLiteral(".hidden.pcx"))));
        // A directory does not count as a file. Wildcards are taken literally, not matched, so
        // `*.pcx` and `?.pcx` fail although `a.pcx` exists.
        QVERIFY(!FileExists(dir.filePath(QStringLiteral("folder"))));
        QVERIFY(!FileExists(dir.filePath(QStringLiteral("*.pcx"))));
        QVERIFY(!FileExists(dir.filePath(QStringLiteral("?.pcx"))));
        QVERIFY(!FileExists(dir.filePath(QStringLiteral("b.pcx"))));
        // An empty path must give false rather than match the current folder.
        QVERIFY(!FileExists(QString()));
    }

    void getFolder_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("folder");
        // The folder keeps its trailing separator, for example `/nfo/sprites/x.nfo` gives
        // `/nfo/sprites/`. A path with no separator gives an empty string.
        QTest::newRow("slash") << QStringLiteral("/nfo/sprites/x.nfo") << QStringLiteral("/nfo/sprites/");
        QTest::newRow("backslash") << QStringLiteral("c:\\nfo\\sprites\\x.nfo")
                                   << QStringLiteral("c:\\nfo\\sprites\\");
        QTest::newRow("no separator") << QStringLiteral("x.nfo") << QString();
        QTest::newRow("ends with separator") << QStringLiteral("/nfo/") << QStringLiteral("/nfo/");
    }
    void getFolder()
    {
        QFETCH(QString, path);
        QFETCH(QString, folder);
        QCOMPARE(GetFolder(path), folder);
    }

    void dialogFilter_data()
    {
        QTest::addColumn<QString>("bar");
        QTest::addColumn<QString>("qt");
        QTest::newRow("nfo") << QStringLiteral("NFO Files|*.nfo") << QStringLiteral("NFO Files (*.nfo)");
        // A trailing bar adds no empty filter. Semicolons in the pattern half become spaces, while
        // those in the description stay. Further pairs are joined by `;;`.
        QTest::newRow("trailing bar") << QStringLiteral("NFO Files|*.nfo|")
                                      << QStringLiteral("NFO Files (*.nfo)");
        QTest::newRow("pictures") << QStringLiteral("Image files (bmp; gif; jpg)|*.bmp;*.gif;*.jpg")
                                  << QStringLiteral("Image files (bmp; gif; jpg) (*.bmp *.gif *.jpg)");
        QTest::newRow("two pairs") << QStringLiteral("A|*.a|B|*.b") << QStringLiteral("A (*.a);;B (*.b)");
    }
    void dialogFilter()
    {
        QFETCH(QString, bar);
        QFETCH(QString, qt);
        QCOMPARE(::dialogFilter(bar), qt);
    }

    void showOpenDialog()
    {
        ScriptedPrompts prompts;
        // No file is set on the prompts yet, so the dialog returns empty. The first recorded
        // dialog holds the converted filter, the title and the start folder, in that order.
        QCOMPARE(ShowOpenDialog(nullptr, QStringLiteral("NFO Files|*.nfo"), QStringLiteral("T"),
                                QStringLiteral("/start/")),
                 QString()); // cancelled
        QCOMPARE(prompts.dialogs[0], (QStringList{QStringLiteral("NFO Files (*.nfo)"),
                                                  QStringLiteral("T"), QStringLiteral("/start/")}));
        // Once a file is set, the next dialog returns it unchanged.
        prompts.files = {QStringLiteral("/start/x.nfo")};
        QCOMPARE(ShowOpenDialog(nullptr, QStringLiteral("NFO Files|*.nfo"), QStringLiteral("T"),
                                QStringLiteral("/start/")),
                 QStringLiteral("/start/x.nfo"));
    }

    void appIcon()
    {
        QImage surface(40, 40, QImage::Format_ARGB32);
        surface.fill(Qt::transparent);
        QPainter painter(&surface);
        DrawAppIcon(painter, 4, 4);
        painter.end();
        // Counts non-transparent pixels. More than 200 shows the icon was really drawn, not just a
        // dot.
        int drawn = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                drawn += qAlpha(surface.pixel(x, y)) != 0;
        QVERIFY(drawn > 200);
        QCOMPARE(qAlpha(surface.pixel(2, 2)), 0); // nothing left of or above (4, 4)
        QCOMPARE(qAlpha(surface.pixel(37, 37)), 0); // nor beyond 32 x 32
    }

    void appFolder()
    {
        // The root path is kept as it is, while `/opt/pixtrel` gains exactly one trailing slash.
        SetAppFolder(QStringLiteral("/"));
        QCOMPARE(AppFolder(), QStringLiteral("/"));
        SetAppFolder(QStringLiteral("/opt/pixtrel"));
        QCOMPARE(AppFolder(), QStringLiteral("/opt/pixtrel/"));
        QVERIFY(!ProgramFolder().endsWith(u'/'));
    }

    // A 10 MB path used to freeze a label or a message for minutes while it was laid out.
    void longPathsShortenedInTheMiddle_data()
    {
        QTest::addColumn<QString>("path");
        const QString start = QStringLiteral("/start/");
        const QString end = QStringLiteral("/end.pcx");
        // `10 << 20` is 10,485,760 characters. One row has no blank for line breaking to use; the
        // other offers a break point every three characters.
        QTest::newRow("10 MB without a blank") << start + QString(10 << 20, u'a') + end;
        QString spaced;
        spaced.reserve(10 << 20);
        // Appends whole `ab ` runs, so the string may overshoot the target by up to two
        // characters.
        while (spaced.size() < 10 << 20)
            spaced += QStringLiteral("ab ");
        QTest::newRow("10 MB with blanks") << start + spaced + end;
    }
    void longPathsShortenedInTheMiddle()
    {
        QFETCH(QString, path);
        // Elides to a 300 pixel width. The result must stay short yet keep both the start and the
        // file name, and the tooltip must match the shown text.
        ElidedLabel label(path, Qt::ElideMiddle, nullptr);
        label.resize(300, 20);
        label.show();
        QVERIFY(label.text().size() < 1000);
        QVERIFY(label.text().startsWith(QStringLiteral("/start/")));
        QVERIFY(label.text().endsWith(QStringLiteral("/end.pcx")));
        QCOMPARE(label.toolTip(), label.text());
        // Grabbing forces a paint, so the test also fails if painting the label hangs or yields
        // nothing.
        QVERIFY(!label.grab().isNull());

        ScriptedPrompts prompts;
        showMessage(nullptr, Prompts::Icon::Critical,
                    QStringLiteral("The file ") + path + QStringLiteral(" was not found."));
        // `value(0)` yields an empty entry when no message was recorded, so the checks below fail
        // instead of reading past the list.
        const QString shown = prompts.shown.value(0).text;
        QVERIFY2(shown.size() < 1100, qPrintable(QString::number(shown.size())));
        QVERIFY(shown.startsWith(QStringLiteral("The file /start/")));
        QVERIFY(shown.endsWith(QStringLiteral("/end.pcx was not found.")));

        // `shownPath` keeps only the end of the path, here `end.pcx`, under 200 characters.
        const QString elided = shorttext::shownPath(path);
        QVERIFY(elided.size() < 200);
        QVERIFY(elided.endsWith(QStringLiteral("end.pcx")));
    }

    void shortTextsStayWhole()
    {
        ScriptedPrompts prompts;
        // A message with blank lines and a path of normal length must pass through the message
        // box, `shownPath` and the label without any eliding.
        const QString text = QStringLiteral("Save changes to /home/me/ttd/sprites/trams.nfo before "
                                            "proceeding?\n\nError code: 53\nThe file was not found.");
        showMessage(nullptr, Prompts::Icon::Question, text);
        QCOMPARE(prompts.shown.value(0).text, text);
        QCOMPARE(shorttext::shownPath(QStringLiteral("/home/me/ttd/trams.nfo")),
                 QStringLiteral("/home/me/ttd/trams.nfo"));
        QCOMPARE(ElidedLabel(text, Qt::ElideMiddle, nullptr).text(), text);
    }
};

PIXTREL_TEST_MAIN(tst_ShellHelpers)
#include "tst_shellhelpers.moc"
