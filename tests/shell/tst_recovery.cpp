// What an interrupted save left, met by the window at the next open: the copy of the old bytes
// offered back only where the save itself tore the file, found through any path; a cache folder
// that is a link; a file swapped for a link while it was open.

#include "testmain.h"
#include "windowfixture.h"

#include "document/nfodocument.h"
#include "session/editsession.h"
#include "viewer/shorttext.h"

#include <QAction>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>

#include <unistd.h>

using namespace fixture;

namespace {

// 4,000 sprites (about 140 KB, three blocks of a save's record), each at x.
QByteArray sprites(int x)
{
    QByteArray bytes("// (Info version 7)\r\n");
    for (int i = 0; i < 4000; ++i)
        bytes += realLine(i, "s.pcx", QByteArray::number(x) + " 6 01 20 80 -10 -5");
    return bytes;
}

const QByteArray Old = sprites(60);
const QByteArray New = sprites(61);
const QByteArray Edited = sprites(62);

struct Killed {
    bool crashed = false;
    QByteArray err;
};

// Saves bytes over path in a process of its own, which is killed at the named point of an
// in-place write (see tests/document/safewrite.cpp) or, without one, finishes.
Killed save(const QString &path, const QByteArray &bytes, const QString &killAt)
{
    const QString from = path + QStringLiteral(".new-bytes");
    writeFile(from, bytes);
    QStringList arguments{path, QStringLiteral("0"), QStringLiteral("--from"), from};
    if (!killAt.isEmpty())
        arguments += {QStringLiteral("--kill-at"), killAt};
    QProcess p;
    p.start(QStringLiteral(SAFEWRITE_PATH), arguments);
    p.waitForFinished(60000);
    QFile::remove(from);
    return {p.exitStatus() != QProcess::NormalExit, p.readAllStandardError()};
}

QStringList leftoversIn(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*pixtrel-*")}, QDir::Files | QDir::Hidden);
}

const QFileDevice::Permissions ReadOnlyFolder = QFile::ReadOwner | QFile::ExeOwner;
const QFileDevice::Permissions OwnFolder = ReadOnlyFolder | QFile::WriteOwner;

} // namespace

class tst_Recovery : public QObject, private WindowFixture
{
    Q_OBJECT

private:
    QString cacheRoot() const
    {
        return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
               QStringLiteral("/pixtrel");
    }

private slots:
    void init() { setUp(); }
    void cleanup()
    {
        tearDown();
        // A linked cache folder goes; the next window makes a real one.
        if (QFileInfo(cacheRoot()).isSymLink())
            QFile::remove(cacheRoot());
    }

    // A copy of the old bytes used to be offered with Yes as the default whatever became of the
    // file since: Enter put a week-old copy over work repaired or edited in another program. It
    // was not found either when the file was opened through a linked folder.
    void copyOfferedOnlyOverATornFile_data()
    {
        QTest::addColumn<QString>("killAt");
        QTest::addColumn<QByteArray>("after");  // what another program wrote since, if anything
        // The file's folder read-only: 1 while saving (the copy kept in the recovery folder),
        // 2 also when opened.
        QTest::addColumn<int>("readOnly");
        QTest::addColumn<bool>("throughLink");  // opened through a linked folder
        QTest::addColumn<int>("defaultButton"); // NoButton: not offered at all
        QTest::addColumn<QByteArray>("afterEnter");

        QTest::newRow("torn by the save: Enter restores")
            << QStringLiteral("half-written") << QByteArray() << 0 << false << int(Prompts::Yes)
            << Old;
        QTest::newRow("edited after the crash: Enter keeps the edits")
            << QStringLiteral("half-written") << Edited << 0 << false << int(Prompts::No)
            << Edited;
        QTest::newRow("file as before the save: copy goes unasked")
            << QStringLiteral("backup-synced") << QByteArray() << 0 << false
            << int(Prompts::NoButton) << Old;
        QTest::newRow("file as the save meant it: copy goes unasked")
            << QStringLiteral("backup-synced") << New << 0 << false << int(Prompts::NoButton)
            << New;
        QTest::newRow("torn, copy in the recovery folder, opened through a linked folder")
            << QStringLiteral("half-written") << QByteArray() << 1 << true << int(Prompts::Yes)
            << Old;
        QTest::newRow("torn in a read-only folder: the file as it was kept in the recovery folder")
            << QStringLiteral("half-written") << QByteArray() << 2 << false << int(Prompts::Yes)
            << Old;
    }
    void copyOfferedOnlyOverATornFile()
    {
        QFETCH(QString, killAt);
        QFETCH(QByteArray, after);
        QFETCH(int, readOnly);
        QFETCH(bool, throughLink);
        QFETCH(int, defaultButton);
        QFETCH(QByteArray, afterEnter);

        const QString folder = path(QStringLiteral("real"));
        const QString file = folder + QStringLiteral("/f.nfo");
        QVERIFY(writeFile(file, Old));
        QVERIFY(writeSheet(folder + QStringLiteral("/s.pcx")));
        // A second name makes the save write in place.
        QVERIFY(::link(QFile::encodeName(file).constData(),
                       QFile::encodeName(folder + QStringLiteral("/g.nfo")).constData()) == 0);
        if (readOnly)
            QVERIFY(QFile::setPermissions(folder, ReadOnlyFolder));
        const Killed run = save(file, New, killAt);
        if (readOnly < 2)
            QFile::setPermissions(folder, OwnFolder);
        QVERIFY2(run.crashed, run.err.constData());
        const QByteArray torn = readFile(file);
        if (!after.isEmpty())
            QVERIFY(writeFile(file, after));
        const QByteArray before = readFile(file);

        QString opened = file;
        if (throughLink) {
            QVERIFY(QFile::link(folder, path(QStringLiteral("linked"))));
            opened = path(QStringLiteral("linked/f.nfo"));
        }
        makeWindow();
        // Enter takes the default.
        prompts->answers = {defaultButton == Prompts::NoButton ? Prompts::Yes
                                                               : Prompts::Button(defaultButton)};
        window->openPath(opened);
        QFile::setPermissions(folder, OwnFolder);

        QCOMPARE(readFile(file), afterEnter);
        QCOMPARE(leftoversIn(folder), QStringList());
        QCOMPARE(leftoversIn(cacheRoot() + QStringLiteral("/recovery")), QStringList());
        QVERIFY(window->document().isOpen());
        if (defaultButton == Prompts::NoButton) {
            QCOMPARE(prompts->shown.size(), 0);
            return;
        }
        QVERIFY(!prompts->shown.isEmpty());
        const Prompts::Button shownDefault = prompts->shown[0].defaultButton;
        QCOMPARE(int(shownDefault), defaultButton);
        QVERIFY(prompts->shown[0].text.startsWith(
            QStringLiteral("A save of %1 did not finish").arg(opened)));
        const QString kept =
            readOnly == 2 ? cacheRoot() + QStringLiteral("/recovery/f.nfo.before-restore")
                          : opened + QStringLiteral(".before-restore");
        if (defaultButton == Prompts::Yes) {
            // What the file held is kept beside it, and the window says where.
            QCOMPARE(readFile(kept), torn);
            QCOMPARE(prompts->shown.size(), 2);
            QCOMPARE(
                prompts->shown[1].text,
                QStringLiteral("%1 was restored from the copy. The file as it was is kept as %2.")
                    .arg(opened, shorttext::shownPath(kept)));
        } else {
            QVERIFY(
                prompts->shown[0].text.contains(QStringLiteral("the file was changed after that")));
            QVERIFY(prompts->shown[0].text.contains(
                QStringLiteral("The file now: %1 bytes").arg(QLocale().toString(before.size()))));
            QVERIFY(!QFileInfo::exists(kept));
        }
    }

    // A restore never takes the name of an earlier restore's keeping.
    void restoreKeepsUnderAFreeName()
    {
        const QString file = path(QStringLiteral("f.nfo"));
        QVERIFY(writeFile(file, Old));
        QVERIFY(writeSheet(path(QStringLiteral("s.pcx"))));
        QVERIFY(::link(QFile::encodeName(file).constData(),
                       QFile::encodeName(path(QStringLiteral("g.nfo"))).constData()) == 0);
        QVERIFY(save(file, New, QStringLiteral("half-written")).crashed);
        const QByteArray torn = readFile(file);
        QVERIFY(writeFile(file + QStringLiteral(".before-restore"), "earlier"));
        makeWindow();
        prompts->answers = {Prompts::Yes};
        window->openPath(file);
        QCOMPARE(readFile(file), Old);
        QCOMPARE(readFile(file + QStringLiteral(".before-restore")), QByteArray("earlier"));
        QCOMPARE(readFile(file + QStringLiteral(".before-restore-2")), torn);
    }

    // Start-up used to walk into the folder a linked cache folder names and delete the editor
    // folders there. Now nothing there is touched: previews go to a private temporary folder,
    // the status bar says so, and a file in a read-only folder is not written in place without
    // a place for the copy of its old bytes.
    void linkedCacheFolderIsNotUsed()
    {
        QDir(cacheRoot()).removeRecursively();
        const QString elsewhere = path(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(elsewhere + QStringLiteral("/editor-1-deadbeef")));
        QVERIFY(writeFile(elsewhere + QStringLiteral("/editor-1-deadbeef/mine.bmp"), "BM"));
        QVERIFY(QFile::link(elsewhere, cacheRoot()));

        makeWindow();
        QCOMPARE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{QStringLiteral("editor-1-deadbeef")});
        QVERIFY(QFileInfo::exists(elsewhere + QStringLiteral("/editor-1-deadbeef/mine.bmp")));
        const QString previews = window->session().tempFolder();
        const QString temporary = QFileInfo(QDir::cleanPath(previews)).path();
        QVERIFY2(previews.startsWith(QDir::tempPath() + QStringLiteral("/pixtrel-previews-")),
                 qPrintable(previews));
        QVERIFY(QFileInfo(previews).isDir());
        QCOMPARE(QFile::permissions(temporary) & 0x0077, QFile::Permissions());
        QCOMPARE(window->findChild<QLabel *>(QStringLiteral("lblStatusNotice"))->text(),
                 QStringLiteral("Previews go to a temporary folder: %1 is a link.")
                     .arg(cacheRoot()));
        QVERIFY(prompts->shown.isEmpty());

        const QString folder = path(QStringLiteral("ro"));
        const QString file = folder + QStringLiteral("/f.nfo");
        QVERIFY(writeFile(file, Old));
        QVERIFY(::link(QFile::encodeName(file).constData(),
                       QFile::encodeName(folder + QStringLiteral("/g.nfo")).constData()) == 0);
        QVERIFY(QFile::setPermissions(folder, ReadOnlyFolder));
        const Killed refused = save(file, New, QString());
        QFile::setPermissions(folder, OwnFolder);
        QVERIFY(!refused.crashed);
        QVERIFY2(refused.err.contains("the recovery folder is not used because"),
                 refused.err.constData());
        QCOMPARE(readFile(file), Old);
        QVERIFY(!QFileInfo::exists(elsewhere + QStringLiteral("/recovery")));

        window->close();
        window.reset();
        QVERIFY(!QFileInfo::exists(temporary));
    }

    // A file swapped for a link while open: the save would write the file the link names, so
    // the question names that file. A file opened through a link asks nothing new.
    void fileSwappedForALink_data()
    {
        QTest::addColumn<bool>("linkedWhenOpened");
        QTest::newRow("swapped while open") << false;
        QTest::newRow("a link from the start") << true;
    }
    void fileSwappedForALink()
    {
        QFETCH(bool, linkedWhenOpened);
        const QString file = path(QStringLiteral("f.nfo"));
        const QString other = path(QStringLiteral("other.nfo"));
        QVERIFY(writeSheet(path(QStringLiteral("s.pcx"))));
        QVERIFY(writeFile(other, Edited));
        if (linkedWhenOpened)
            QVERIFY(QFile::link(other, file));
        else
            QVERIFY(writeFile(file, Old));
        makeWindow();
        window->openPath(file);
        window->document().editEntryValue(1, 0, nfo::ColXRel, 5);
        if (!linkedWhenOpened) {
            QVERIFY(QFile::remove(file));
            QVERIFY(QFile::link(other, file));
        }
        prompts->answers = {Prompts::No};
        window->findChild<QAction *>(QStringLiteral("mnuSave"))->trigger();
        if (linkedWhenOpened) {
            QCOMPARE(prompts->shown.size(), 0);
            QVERIFY(readFile(other).contains("    1 s.pcx 62 6 01 20 80 5 -5"));
            return;
        }
        QCOMPARE(prompts->shown.size(), 1);
        QCOMPARE(prompts->shown[0].text,
                 QStringLiteral("%1 is now a link to %2: overwrite %2?").arg(file, other));
        QCOMPARE(prompts->shown[0].defaultButton, Prompts::No);
        QCOMPARE(readFile(other), Edited);
        QVERIFY(window->document().isModified());
    }
};

PIXTREL_TEST_MAIN(tst_Recovery)
#include "tst_recovery.moc"
