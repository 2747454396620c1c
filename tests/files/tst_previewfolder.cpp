/*
 * Checks that PreviewFolder gives each running editor a private preview folder under a root, and
 * clears what ended editors left there. open(root) first clears the root, then makes a folder with
 * a lock file beside it, and a normal end removes both. The cases expect the clearing to remove a
 * folder when its lock names an ended process or when it has no lock at all, to keep a folder
 * whose lock is held, to act only on entries named like editor folders, and never to follow links
 * or enter a root that is itself a link. Locks are either written by hand in QLockFile's layout or
 * held for real with QLockFile, and each case checks what is left in the root.
 */
#include "files/previewfolder.h"

#include "programrun.h"
#include "testfiles.h"
#include "testmain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>

using programrun::pidOfEndedProcess;
using testfiles::writeFile;

// Each running editor's own preview folder, and what crashed editors left behind.
class tst_PreviewFolder : public QObject
{
    Q_OBJECT

private slots:
    void ownFolderLivesWithTheEditor()
    {
        QTemporaryDir root;
        QString folder;
        {
            // The inner block ends both PreviewFolder objects before the final check that the root
            // is empty.
            PreviewFolder previews;
            QVERIFY2(previews.open(root.path()), qPrintable(previews.errorString()));
            folder = previews.path();
            // The folder is a child of the root and ends with a slash, so file names can be
            // appended to it directly.
            QVERIFY(folder.startsWith(root.path() + u'/'));
            QVERIFY(folder.endsWith(u'/'));
            QVERIFY(QFileInfo(folder).isDir());
            // Masking with 0x0077 keeps only the group and others permission bits; none may be
            // set, so only the owner can use the folder.
            QCOMPARE(QFile::permissions(folder) & 0x0077, QFile::Permissions());
            // The lock is a sibling of the folder: the folder path without its trailing slash,
            // plus ".lock".
            QVERIFY(QFileInfo::exists(QDir::cleanPath(folder) + QStringLiteral(".lock")));
            // A preview file that the second editor's start-up clearing must leave in place.
            QVERIFY(writeFile(folder + QStringLiteral("sheet-0123456789abcdef.bmp"), "BM"));

            // A second editor gets a folder of its own and leaves the first one alone.
            PreviewFolder second;
            QVERIFY(second.open(root.path()));
            QVERIFY(second.path() != folder);
            QVERIFY(QFileInfo::exists(folder + QStringLiteral("sheet-0123456789abcdef.bmp")));
        }
        // A normal end takes the folder and its lock away.
        QCOMPARE(
            QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList());
    }

    void startUpRemovesWhatEndedEditorsLeft_data()
    {
        QTest::addColumn<QString>("lock"); // what holds the folder's lock
        QTest::addColumn<bool>("kept");
        // pidOfEndedProcess supplies the id of a process that no longer runs, so the lock names a
        // dead owner.
        QTest::newRow("editor crashed: its process is gone") << QStringLiteral("ended") << false;
        // A folder with no lock beside it counts as left behind as well.
        QTest::newRow("no lock at all") << QStringLiteral("none") << false;
        QTest::newRow("editor still running") << QStringLiteral("running") << true;
    }
    void startUpRemovesWhatEndedEditorsLeft()
    {
        QFETCH(QString, lock);
        QFETCH(bool, kept);

        QTemporaryDir root;
        // The folder has the same name form as the editor folders in the other cases.
        const QString left = root.filePath(QStringLiteral("editor-1-deadbeef"));
        QVERIFY(QDir().mkdir(left));
        QVERIFY(writeFile(left + QStringLiteral("/trams-0123456789abcdef.bmp"), "BM"));
        // Older than any stale-lock age: a running editor is judged by its process alone.
        QLockFile running(left + QStringLiteral(".lock"));
        if (lock == QStringLiteral("ended")) {
            const qint64 pid = pidOfEndedProcess();
            QVERIFY(pid > 0);
            // The lock text in QLockFile's layout: process id, application name, and an empty host
            // name line.
            QVERIFY(writeFile(left + QStringLiteral(".lock"),
                              QByteArray::number(pid) + "\npixtrel\n\n"));
        } else if (lock == QStringLiteral("running")) {
            // This test process holds the lock, and it is running.
            QVERIFY(running.tryLock(0));
            // Dated two days back, so that its age alone would make the lock look stale; the row
            // still expects the folder kept.
            QFile(left + QStringLiteral(".lock"))
                .setFileTime(QDateTime::currentDateTime().addDays(-2),
                             QFileDevice::FileModificationTime);
        }

        PreviewFolder previews;
        // Opening clears the root first; the folder and its lock are removed or kept together, and
        // the new folder is made in either case.
        QVERIFY(previews.open(root.path()));
        QCOMPARE(QFileInfo::exists(left), kept);
        QCOMPARE(QFileInfo::exists(left + QStringLiteral(".lock")), kept);
        QVERIFY(QFileInfo(previews.path()).isDir());
    }

    // The clean-up used to remove any folder or link to one whose lock was free, with
    // everything inside: a link to a user's folder lost that folder's tree.
    void startUpTouchesOnlyEditorFolders_data()
    {
        QTest::addColumn<QString>("kind"); // link, folder or file
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("kept");
        QTest::newRow("link to a user's folder") << QStringLiteral("link") << QStringLiteral("mine") << true;
        // A link whose name fits an editor folder is removed as a link, while the tree it points
        // to stays, as the check on precious shows.
        QTest::newRow("link named as an editor folder, lock beside it")
            << QStringLiteral("link") << QStringLiteral("editor-3-abcdef01") << false;
        QTest::newRow("user's own folder") << QStringLiteral("folder") << QStringLiteral("photos") << true;
        // "editor-3-xyz" does not fit the name form, so the folder is kept even with a dead lock
        // beside it.
        QTest::newRow("folder almost named as an editor's")
            << QStringLiteral("folder") << QStringLiteral("editor-3-xyz") << true;
        QTest::newRow("recovery folder") << QStringLiteral("folder") << QStringLiteral("recovery") << true;
        QTest::newRow("a file") << QStringLiteral("file") << QStringLiteral("notes.txt") << true;
        // The editor folder is removed, but the link inside it is not followed: the user's picture
        // survives.
        QTest::newRow("editor folder holding a link")
            << QStringLiteral("editor folder with link") << QStringLiteral("editor-4-0badf00d") << false;
    }
    void startUpTouchesOnlyEditorFolders()
    {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QFETCH(bool, kept);

        QTemporaryDir root;
        QTemporaryDir user;
        // A file outside the root that no case may lose.
        const QString precious = user.filePath(QStringLiteral("tree/picture.png"));
        QVERIFY(QDir().mkpath(user.filePath(QStringLiteral("tree"))));
        QVERIFY(writeFile(precious, "PNG"));
        const QString path = root.filePath(name);
        if (kind == QStringLiteral("link")) {
            QVERIFY(QFile::link(user.filePath(QStringLiteral("tree")), path));
        } else if (kind == QStringLiteral("folder")) {
            QVERIFY(QDir().mkdir(path));
            QVERIFY(writeFile(path + QStringLiteral("/kept.txt"), "x"));
        } else if (kind == QStringLiteral("file")) {
            QVERIFY(writeFile(path, "x"));
        } else {
            QVERIFY(QDir().mkdir(path));
            QVERIFY(QFile::link(user.filePath(QStringLiteral("tree")), path + QStringLiteral("/link")));
        }
        // A lock beside it as an ended editor leaves one.
        const qint64 pid = pidOfEndedProcess();
        QVERIFY(pid > 0);
        // Every case gets a lock from an ended process, so only the kind and name of the entry
        // decide what happens to it.
        QVERIFY(writeFile(path + QStringLiteral(".lock"), QByteArray::number(pid) + "\npixtrel\n\n"));

        PreviewFolder previews;
        QVERIFY(previews.open(root.path()));
        // exists() follows a link to its target, and isSymLink() still sees the link entry itself,
        // so together they tell whether the entry remains.
        QCOMPARE(QFileInfo(path).exists() || QFileInfo(path).isSymLink(), kept);
        QVERIFY(QFileInfo::exists(precious));
        // kept.txt was written only for the plain folder kind.
        if (kept && kind != QStringLiteral("link") && kind != QStringLiteral("file"))
            QVERIFY(QFileInfo::exists(path + QStringLiteral("/kept.txt")));
    }

    void leftoverLockWithoutFolderGoes()
    {
        QTemporaryDir root;
        const qint64 pid = pidOfEndedProcess();
        QVERIFY(pid > 0);
        const QString lock = root.filePath(QStringLiteral("editor-2-cafef00d.lock"));
        QVERIFY(writeFile(lock, QByteArray::number(pid) + "\npixtrel\n\n"));
        // removeAbandoned clears the root without opening a folder; a lock with no folder and a
        // dead process is removed on its own.
        PreviewFolder::removeAbandoned(root.path());
        QVERIFY(!QFileInfo::exists(lock));
    }

    // A root that is itself a link (a cache folder linked elsewhere) used to be walked into,
    // and the editor folders where it leads deleted.
    void linkedRootIsNotEntered()
    {
        QTemporaryDir root;
        QTemporaryDir user;
        const QString theirs = user.filePath(QStringLiteral("editor-1-deadbeef"));
        QVERIFY(QDir().mkdir(theirs));
        QVERIFY(writeFile(theirs + QStringLiteral("/mine.bmp"), "BM"));
        const QString linked = root.filePath(QStringLiteral("pixtrel"));
        QVERIFY(QFile::link(user.path(), linked));

        PreviewFolder::removeAbandoned(linked);
        PreviewFolder previews;
        // open refuses a root that is a link, and the message names the link without the trailing
        // slash that was passed in.
        QVERIFY(!previews.open(linked + u'/'));
        QCOMPARE(previews.errorString(),
                 QStringLiteral("No preview folder is made there: %1 is a link.").arg(linked));
        // The folder the link leads to is untouched: its editor-named folder and that folder's
        // file both remain.
        QCOMPARE(
            QDir(user.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList{QStringLiteral("editor-1-deadbeef")});
        QVERIFY(QFileInfo::exists(theirs + QStringLiteral("/mine.bmp")));
    }

    void unwritableRootIsReported()
    {
        PreviewFolder previews;
        // A root under /proc cannot be created; open fails with a message and leaves path() empty.
        QVERIFY(!previews.open(QStringLiteral("/proc/no-such-folder/")));
        QVERIFY(!previews.errorString().isEmpty());
        QCOMPARE(previews.path(), QString());
    }
};

PIXTREL_TEST_MAIN_CORE(tst_PreviewFolder)
#include "tst_previewfolder.moc"
