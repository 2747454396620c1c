#include "files/groupsave.h"

#include "testmain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

int stopAt = 0; // how many hook calls the child makes before it dies

void dieAtHook(const char *)
{
    if (--stopAt <= 0)
        ::_exit(3);
}

} // namespace

// Several files saved as one: all of them or, when a copy cannot be written, none; a process
// killed among the renames leaves a journal, and the next open finishes the save.
class tst_GroupSave : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    QStringList paths;

    QList<nfo::GroupWrite> edits() const
    {
        return {{paths[0], "new a\n"}, {paths[1], "new b\n"}, {paths[2], "new c\n"}};
    }

    // Saves the edits in a process of its own that dies at the given hook call; returns its
    // exit status (3 when the hook ended it).
    int saveKilledAt(int hooks)
    {
        const pid_t child = ::fork();
        if (child == 0) {
            stopAt = hooks;
            nfo::setGroupSaveHook(dieAtHook);
            QString reason;
            nfo::writeFilesTogether(edits(), dir.path(), &reason);
            ::_exit(0);
        }
        int status = 0;
        return ::waitpid(child, &status, 0) == child ? WEXITSTATUS(status) : -1;
    }

private slots:
    void init()
    {
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("src")));
        paths = {dir.filePath(QStringLiteral("root.pnml")), dir.filePath(QStringLiteral("src/b.pnml")),
                 dir.filePath(QStringLiteral("src/c.pnml"))};
        for (const QString &path : std::as_const(paths))
            QVERIFY(writeFile(path, "old\n"));
    }

    void savesEveryFileOrNone()
    {
        QString reason;
        QList<nfo::FileStamp> stamps;
        QVERIFY2(nfo::writeFilesTogether(edits(), dir.path(), &reason, &stamps), qPrintable(reason));
        QCOMPARE(readFile(paths[0]), QByteArray("new a\n"));
        QCOMPARE(readFile(paths[2]), QByteArray("new c\n"));
        QCOMPARE(stamps.size(), 3);
        QCOMPARE(stamps[1].size, 6);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Hidden | QDir::Files), QStringList{QStringLiteral("root.pnml")});

        // A file in a folder that is gone cannot get its copy: nothing changes.
        QList<nfo::GroupWrite> broken = edits();
        broken[0].bytes = "newer a\n";
        broken.append({dir.filePath(QStringLiteral("gone/d.pnml")), "d\n"});
        QVERIFY(!nfo::writeFilesTogether(broken, dir.path(), &reason));
        QVERIFY2(reason.endsWith(QLatin1String("No file was changed.")), qPrintable(reason));
        QCOMPARE(readFile(paths[0]), QByteArray("new a\n"));
        QCOMPARE(QDir(dir.filePath(QStringLiteral("src"))).entryList(QDir::Hidden | QDir::Files),
                 (QStringList{QStringLiteral("b.pnml"), QStringLiteral("c.pnml")}));
    }

    void aSaveCutShortIsFinishedAtTheNextOpen_data()
    {
        QTest::addColumn<int>("hooks"); // the hook call the process dies at
        QTest::addColumn<int>("renamed");
        QTest::newRow("journal written") << 1 << 0;
        QTest::newRow("after one rename") << 2 << 1;
        QTest::newRow("after two renames") << 3 << 2;
    }

    void aSaveCutShortIsFinishedAtTheNextOpen()
    {
        QFETCH(int, hooks);
        QFETCH(int, renamed);
        QCOMPARE(saveKilledAt(hooks), 3);
        int done = 0;
        for (const QString &path : std::as_const(paths))
            done += readFile(path).startsWith("new") ? 1 : 0;
        QCOMPARE(done, renamed);

        const QStringList finished = nfo::finishInterruptedGroupSaves(dir.path());
        QCOMPARE(finished.size(), 3 - renamed);
        for (qsizetype i = 0; i < paths.size(); ++i)
            QCOMPARE(readFile(paths[i]), edits()[i].bytes);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Hidden | QDir::Files), QStringList{QStringLiteral("root.pnml")});
        QVERIFY(nfo::finishInterruptedGroupSaves(dir.path()).isEmpty());
    }

    // A file changed after the save was cut short is newer work: finishing the save leaves it.
    void finishingNeverOverwritesNewerWork()
    {
        QVERIFY(saveKilledAt(1) >= 0);
        QTest::qWait(20);
        QVERIFY(writeFile(paths[1], "fixed by hand\n"));
        const QStringList finished = nfo::finishInterruptedGroupSaves(dir.path());
        QCOMPARE(finished.size(), 2);
        QCOMPARE(readFile(paths[0]), QByteArray("new a\n"));
        QCOMPARE(readFile(paths[1]), QByteArray("fixed by hand\n"));
        QCOMPARE(readFile(paths[2]), QByteArray("new c\n"));
    }
};

PIXTREL_TEST_MAIN_CORE(tst_GroupSave)
#include "tst_groupsave.moc"
