// The main window on the desktop: its title, the recent files and files dropped on it.

#include "nfofixture.h"
#include "scriptedprompts.h"
#include "testfiles.h"
#include "testmain.h"

#include "document/nfodocument.h"
#include "shell/appsettings.h"
#include "shell/commandline.h"
#include "shell/frmstart.h"
#include "shell/frmmain.h"
#include "shell/modmain.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QToolButton>
#include <QUrl>
#include <QWindow>

using namespace Qt::StringLiterals;

#include <memory>

using namespace fixture;

class tst_Desktop : public QObject, private WindowFixture
{
    Q_OBJECT

private:
    void makeWindow()
    {
        WindowFixture::makeWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    // The title as the window system shows it, with Qt's modified mark worked in.
    QString shownTitle() const { return window->windowHandle()->title(); }

    QString nfo(const QString &relative, bool firstReal = false)
    {
        return fixture::nfoFile(path(relative), 3, firstReal);
    }

    QMenu *recentMenu() const { return child<QMenu>("mnuRecent"); }

    // The recent-file entries as the menu shows them when it opens.
    QStringList recentEntries()
    {
        QMenu *menu = recentMenu();
        emit menu->aboutToShow();
        QStringList entries;
        const QList<QAction *> actions = menu->actions();
        for (const QAction *entry : actions) {
            if (entry->objectName().startsWith(QLatin1String("mnuRecentFile_")))
                entries.append(entry->text() +
                               (entry->isEnabled() ? QString() : QStringLiteral(" (greyed)")));
        }
        return entries;
    }

    QStringList storedRecentFiles() const
    {
        QStringList stored;
        for (int i = 1; i <= 9; ++i) {
            const QString key = QStringLiteral("RecentFile%1").arg(i);
            if (appsettings::contains(appsettings::section(), key))
                stored.append(appsettings::read(appsettings::section(), key));
        }
        return stored;
    }

    void openAndClose(const QString &file)
    {
        window->openPath(file);
        QVERIFY(window->document().isOpen());
        child<QAction>("mnuClose")->trigger();
        QVERIFY(!window->document().isOpen());
    }

    // Drags the data over the window to the point and drops it there, as the window system
    // delivers it. Returns whether the drag was accepted.
    bool drop(const QMimeData &data, QPoint at = {})
    {
        if (at.isNull())
            at = window->rect().center();
        QWindow *target = window->windowHandle();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        if (!enter.isAccepted()) {
            QDragLeaveEvent leave;
            QCoreApplication::sendEvent(target, &leave);
            return false;
        }
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &dropped);
        // The file is opened once the drop is over.
        QCoreApplication::processEvents();
        return dropped.isAccepted();
    }

    static std::unique_ptr<QMimeData> files(const QList<QUrl> &urls)
    {
        auto data = std::make_unique<QMimeData>();
        data->setUrls(urls);
        return data;
    }

private slots:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void caption_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("caption");
        QTest::newRow("no file") << QString() << QStringLiteral("Pixtrel 1.2.0");
        QTest::newRow("a file") << QStringLiteral("/data/sprites/trams.nfo")
                                << QStringLiteral("trams.nfo[*] - Pixtrel 1.2.0");
        QTest::newRow("a mark in the name") << QStringLiteral("/x/odd[*].nfo")
                                            << QStringLiteral("odd[*][*].nfo[*] - Pixtrel 1.2.0");
    }
    void caption()
    {
        QFETCH(QString, path);
        QFETCH(QString, caption);
        QCOMPARE(MainCaption(path), caption);
    }

    // The title follows the document through opening, an edit, saving and closing.
    void titleFollowsDocument()
    {
        makeWindow();
        QCOMPARE(shownTitle(), QStringLiteral("Pixtrel 1.2.0"));

        const QString file = nfo(QStringLiteral("sprites/trams.nfo"), true);
        window->openPath(file);
        QCOMPARE(shownTitle(), QStringLiteral("trams.nfo - Pixtrel 1.2.0"));
        QVERIFY(!window->isWindowModified());

        child<QToolButton>("cmdRel_1")->click();
        QVERIFY(window->document().isModified());
        QVERIFY(window->isWindowModified());
        QCOMPARE(shownTitle(), QStringLiteral("trams.nfo* - Pixtrel 1.2.0"));

        child<QAction>("mnuSave")->trigger();
        QCOMPARE(shownTitle(), QStringLiteral("trams.nfo - Pixtrel 1.2.0"));

        child<QToolButton>("cmdRel_1")->click();
        prompts->answers = {Prompts::No};
        child<QAction>("mnuClose")->trigger();
        QCOMPARE(shownTitle(), QStringLiteral("Pixtrel 1.2.0"));
        QVERIFY(!window->isWindowModified());

        // A file that cannot be read leaves the plain caption.
        window->openPath(path(QStringLiteral("gone.nfo")));
        QCOMPARE(shownTitle(), QStringLiteral("Pixtrel 1.2.0"));
    }

    // Newest first, eight at most, each once; kept in the settings for the next start.
    void recentFilesFollowOpens()
    {
        makeWindow();
        QVERIFY(!recentMenu()->menuAction()->isEnabled());
        QStringList opened;
        for (int i = 1; i <= 9; ++i) {
            opened.prepend(nfo(QStringLiteral("f%1.nfo").arg(i)));
            openAndClose(opened.first());
        }
        openAndClose(opened.at(3)); // f6 again
        QVERIFY(recentMenu()->menuAction()->isEnabled());
        QCOMPARE(recentEntries(),
                 (QStringList{u"&1 f6.nfo"_s, u"&2 f9.nfo"_s, u"&3 f8.nfo"_s, u"&4 f7.nfo"_s,
                              u"&5 f5.nfo"_s, u"&6 f4.nfo"_s, u"&7 f3.nfo"_s, u"&8 f2.nfo"_s}));
        const QStringList expected{opened.at(3), opened.at(0), opened.at(1), opened.at(2),
                                   opened.at(4), opened.at(5), opened.at(6), opened.at(7)};
        QCOMPARE(storedRecentFiles(), expected);

        // The next start shows the same list, with a file that went away greyed.
        window->close();
        QFile::remove(opened.at(0));
        makeWindow();
        const QStringList entries = recentEntries();
        QCOMPARE(entries.size(), 8);
        QCOMPARE(entries.at(0), QStringLiteral("&1 f6.nfo"));
        QCOMPARE(entries.at(1), QStringLiteral("&2 f9.nfo (greyed)"));

        // It also greys when the file goes while the program runs.
        QFile::remove(opened.at(3));
        QCOMPARE(recentEntries().at(0), QStringLiteral("&1 f6.nfo (greyed)"));
    }

    void recentEntryTexts()
    {
        makeWindow();
        const QString first = nfo(QStringLiteral("one/same.nfo"));
        const QString second = nfo(QStringLiteral("two/same.nfo"));
        const QString ampersand = nfo(QStringLiteral("R&D.nfo"));
        for (const QString &file : {first, second, ampersand})
            openAndClose(file);
        // Two files of one name are told apart by their paths; '&' is no mnemonic.
        QCOMPARE(recentEntries(),
                 (QStringList{QStringLiteral("&1 R&&D.nfo"), QStringLiteral("&2 ") + second,
                              QStringLiteral("&3 ") + first}));
        QCOMPARE(child<QAction>("mnuRecentFile_2")->toolTip(), second);
    }

    void clearList()
    {
        makeWindow();
        openAndClose(nfo(QStringLiteral("a.nfo")));
        openAndClose(nfo(QStringLiteral("b.nfo")));
        QCOMPARE(recentEntries().size(), 2);
        child<QAction>("mnuClearRecent")->trigger();
        QVERIFY(recentEntries().isEmpty());
        QVERIFY(storedRecentFiles().isEmpty());
        QVERIFY(!recentMenu()->menuAction()->isEnabled());
    }

    // Qt 6 reads a file name that is not UTF-8 as replacement characters: such a file given on
    // the command line or kept in the recent files could not be opened.
    void fileNamedInAnotherEncoding()
    {
        makeWindow();
        const QByteArray folder = QFile::encodeName(path(QString())) + "/d\xe9j\xe0";
        const QByteArray raw = folder + "/caf\xe9.nfo";
        const auto removeAtEnd = qScopeGuard([&] { testfiles::removeNative(folder); });
        nfo(QStringLiteral("plain/plain.nfo"), true);
        QCOMPARE(::rename(QFile::encodeName(path(QStringLiteral("plain"))).constData(),
                          folder.constData()),
                 0);
        QCOMPARE(::rename((folder + "/plain.nfo").constData(), raw.constData()), 0);
        const QByteArray before = testfiles::readNative(raw);
        QVERIFY(!before.isEmpty());

        QByteArray program("pixtrel");
        QByteArray argument = raw;
        char *argv[] = {program.data(), argument.data(), nullptr};
        const QString file = ReadCommandLine(2, argv).file;
        OpenStartFile(*window, file);
        QVERIFY(prompts->shown.isEmpty());
        QVERIFY(window->document().isOpen());
        QCOMPARE(window->NfoPath(), file);
        QCOMPARE(shownTitle(), QStringLiteral("caf\uFFFD.nfo - Pixtrel 1.2.0"));
        QCOMPARE(storedRecentFiles(),
                 QStringList{QStringLiteral("bytes:") +
                             QString::fromLatin1(raw.toPercentEncoding("/"))});

        // Saved under its own name, with no file of a mangled name beside it.
        child<QToolButton>("cmdRel_1")->click();
        child<QAction>("mnuSave")->trigger();
        QVERIFY(!window->document().isModified());
        QVERIFY(testfiles::readNative(raw) != before);
        QCOMPARE(testfiles::namesIn(folder), (QList<QByteArray>{"caf\xe9.nfo", "s.pcx"}));

        // At the next start it is in the recent files, and opens from there.
        window->close();
        makeWindow();
        QCOMPARE(recentEntries(), QStringList{QStringLiteral("&1 caf\uFFFD.nfo")});
        child<QAction>("mnuRecentFile_1")->trigger();
        QVERIFY(prompts->shown.isEmpty());
        QCOMPARE(window->NfoPath(), file);
        QVERIFY(window->document().isOpen());

        // A file manager's drag gives its bytes percent-encoded.
        child<QAction>("mnuClose")->trigger();
        const QUrl url = QUrl::fromEncoded("file://" + raw.toPercentEncoding("/"));
        QVERIFY(drop(*files({url}), window->rect().center()));
        QTRY_COMPARE(window->NfoPath(), file);
        window->close();
    }

    // Opening another file, from the recent files or by a drop, asks about unsaved changes
    // first; the sprite number box passes the drop on to the window.
    void openAnotherAsksFirst_data()
    {
        QTest::addColumn<bool>("byDrop");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("switched");
        QTest::addColumn<bool>("saved");
        for (bool byDrop : {false, true}) {
            const char *how = byDrop ? "drop" : "recent file";
            QTest::addRow("%s, Yes", how) << byDrop << int(Prompts::Yes) << true << true;
            QTest::addRow("%s, No", how) << byDrop << int(Prompts::No) << true << false;
            QTest::addRow("%s, Cancel", how) << byDrop << int(Prompts::Cancel) << false << false;
        }
    }
    void openAnotherAsksFirst()
    {
        QFETCH(bool, byDrop);
        QFETCH(int, answer);
        QFETCH(bool, switched);
        QFETCH(bool, saved);
        makeWindow();
        const QString other = nfo(QStringLiteral("other/other.nfo"));
        openAndClose(other);
        const QString first = nfo(QStringLiteral("first/first.nfo"), true);
        const QByteArray bytes = readFile(first);
        window->openPath(first);
        child<QToolButton>("cmdRel_1")->click();
        prompts->shown.clear();
        prompts->answers = {Prompts::Button(answer)};

        if (byDrop) {
            auto *box = child<QLineEdit>("txtSprite");
            QVERIFY(box->isEnabled());
            const QPoint onBox = box->mapTo(window.get(), box->rect().center());
            QVERIFY(drop(*files({QUrl::fromLocalFile(other)}), onBox));
        } else {
            QCOMPARE(recentEntries().at(1), QStringLiteral("&2 other.nfo"));
            child<QAction>("mnuRecentFile_2")->trigger();
        }

        QCOMPARE(prompts->shown.value(0).text, QStringLiteral("Save changes to ") + first +
                                                   QStringLiteral(" before proceeding?"));
        QCOMPARE(window->NfoPath(), switched ? other : first);
        QCOMPARE(window->document().isModified(), !switched);
        QCOMPARE(readFile(first) != bytes, saved);
        if (switched)
            QCOMPARE(recentEntries().at(0), QStringLiteral("&1 other.nfo"));
    }

    void dropOpens_data()
    {
        QTest::addColumn<QStringList>("names"); // files in the drag, made in the test folder
        QTest::addColumn<bool>("remote");
        QTest::addColumn<QString>("opened"); // empty: the drag is refused
        const QString none;
        QTest::newRow("an NFO file") << QStringList{u"a.nfo"_s} << false << QStringLiteral("a.nfo");
        QTest::newRow("upper-case extension")
            << QStringList{u"B.NFO"_s} << false << QStringLiteral("B.NFO");
        QTest::newRow("the NFO file among others")
            << QStringList{u"sheet.pcx"_s, u"c.nfo"_s, u"d.nfo"_s} << false
            << QStringLiteral("c.nfo");
        QTest::newRow("no NFO file")
            << QStringList{u"notes.txt"_s, u"sheet.pcx"_s} << false << none;
        QTest::newRow("a remote NFO file") << QStringList{u"e.nfo"_s} << true << none;
    }
    void dropOpens()
    {
        QFETCH(QStringList, names);
        QFETCH(bool, remote);
        QFETCH(QString, opened);
        makeWindow();
        QList<QUrl> urls;
        for (const QString &name : names) {
            const QString file = nfo(name);
            urls.append(remote ? QUrl(QStringLiteral("https://example.org/") + name)
                               : QUrl::fromLocalFile(file));
        }
        QCOMPARE(drop(*files(urls)), !opened.isEmpty());
        QCOMPARE(window->NfoPath(), opened.isEmpty() ? QString() : path(opened));
        QVERIFY(prompts->shown.isEmpty());
    }
};

PIXTREL_TEST_MAIN(tst_Desktop)
#include "tst_desktop.moc"
