#include "document/nfodocument.h"
#include "files/safefile.h"

#include "programrun.h"
#include "testfiles.h"
#include "testmain.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <unistd.h>

using namespace nfo;

namespace {

using programrun::pidOfEndedProcess;
using testfiles::readFile;
using testfiles::writeFile;

// What saves left in a folder.
QStringList leftovers(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*pixtrel-*")}, QDir::Files | QDir::Hidden);
}

struct Run {
    bool crashed = true;
    int signal = 0;
    int exitCode = -1;
    qint64 pid = 0;
    QByteArray err;
};

// Saves size bytes over path in a process of its own (see safewrite.cpp).
Run safewrite(const QString &path, qint64 size, const QStringList &options)
{
    QProcess p;
    p.start(QStringLiteral(SAFEWRITE_PATH), QStringList{path, QString::number(size)} + options);
    Run run;
    if (!p.waitForStarted(60000))
        return run;
    run.pid = p.processId();
    p.waitForFinished(60000);
    run.crashed = p.exitStatus() != QProcess::NormalExit;
    run.exitCode = run.crashed ? -1 : p.exitCode();
    // QProcess does not tell which signal; the killed runs here all die of SIGKILL.
    run.err = p.readAllStandardError();
    return run;
}

const QByteArray Old = QByteArray(1000, 'o');

// Bytes that differ from place to place, so that a block in the wrong place shows.
QByteArray pattern(qint64 size, char seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char(seed + (i * 7 + i / 1000) % 50);
    return bytes;
}

} // namespace

// Saves that a file-size limit or a crash cut short: the file stays whole or can be restored.
class tst_SafeSave : public QObject
{
    Q_OBJECT

private slots:
    // Under ulimit -f a write past the limit used to end the program with SIGXFSZ: the
    // edits were lost, a file written in place was left neither old nor new.
    void fileSizeLimitFailsTheSave_data()
    {
        QTest::addColumn<bool>("hardLinked"); // written in place
        QTest::newRow("new copy renamed over the file") << false;
        QTest::newRow("hard-linked file written in place") << true;
    }
    void fileSizeLimitFailsTheSave()
    {
        QFETCH(bool, hardLinked);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("x.nfo"));
        QVERIFY(writeFile(path, Old));
        if (hardLinked)
            QVERIFY(::link(QFile::encodeName(path).constData(),
                           QFile::encodeName(dir.filePath(QStringLiteral("y.nfo"))).constData()) == 0);

        const Run run = safewrite(path, 5000, {QStringLiteral("--ignore"), QStringLiteral("--limit"),
                                               QStringLiteral("3000")});
        QVERIFY2(!run.crashed, "the file-size signal ended the save");
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QByteArray(std::strerror(EFBIG))), run.err.constData());
        QCOMPARE(readFile(path), Old);
        QCOMPARE(leftovers(dir.path()), QStringList());
        QVERIFY(findRecoveryCopy(path).path.isEmpty());

        // Within the limit the same save goes through.
        const Run small = safewrite(path, 2000, {QStringLiteral("--ignore"), QStringLiteral("--limit"),
                                                 QStringLiteral("3000")});
        QCOMPARE(small.exitCode, 0);
        QCOMPARE(readFile(path), QByteArray(2000, 'N'));
        QCOMPARE(leftovers(dir.path()), QStringList());
    }

    // Killed (kill -9) while writing a hard-linked file in place, the file held new bytes and
    // the old tail. The old bytes are now on disk beforehand, beside the file or, in a
    // read-only folder, in the recovery folder, and a later start offers them.
    void crashWhileWritingInPlaceLeavesACopy_data()
    {
        QTest::addColumn<QString>("killAt");
        QTest::addColumn<bool>("readOnlyFolder");
        QTest::addColumn<bool>("restore"); // else discard
        QTest::newRow("half written, restored") << QStringLiteral("half-written") << false << true;
        QTest::newRow("half written, kept as it is") << QStringLiteral("half-written") << false << false;
        QTest::newRow("copy made, nothing written yet")
            << QStringLiteral("backup-synced") << false << true;
        QTest::newRow("read-only folder, half written, restored")
            << QStringLiteral("half-written") << true << true;
    }
    void crashWhileWritingInPlaceLeavesACopy()
    {
        QFETCH(QString, killAt);
        QFETCH(bool, readOnlyFolder);
        QFETCH(bool, restore);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("x.nfo"));
        QVERIFY(writeFile(path, Old));
        QVERIFY(::link(QFile::encodeName(path).constData(),
                       QFile::encodeName(dir.filePath(QStringLiteral("y.nfo"))).constData()) == 0);
        if (readOnlyFolder)
            QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));

        const Run run = safewrite(path, 1500, {QStringLiteral("--kill-at"), killAt});
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(run.crashed);
        const QByteArray mixed = readFile(path);
        if (killAt == QStringLiteral("half-written"))
            QCOMPARE(mixed.left(1000), QByteArray(750, 'N') + QByteArray(250, 'o'));

        const RecoveryCopy copy = findRecoveryCopy(path);
        QVERIFY(copy.isValid());
        QCOMPARE(copy.pid, run.pid);
        QCOMPARE(copy.size, Old.size());
        QCOMPARE(copy.path.startsWith(recoveryFolder()), readOnlyFolder);
        QCOMPARE(readFile(copy.path), Old);
        QCOMPARE(copy.state, killAt == QStringLiteral("half-written") ? RecoveryCopy::State::Torn
                                                                      : RecoveryCopy::State::Whole);

        QString reason;
        if (restore) {
            QVERIFY2(restoreRecoveryCopy(path, &reason), qPrintable(reason));
            QCOMPARE(readFile(path), Old);
            // Still one file with two names.
            QCOMPARE(readFile(dir.filePath(QStringLiteral("y.nfo"))), Old);
        } else {
            QVERIFY2(discardRecoveryCopy(path, &reason), qPrintable(reason));
            QCOMPARE(readFile(path), mixed);
        }
        QVERIFY(!QFile::exists(copy.path));
        QVERIFY(!findRecoveryCopy(path).isValid());
        QVERIFY(!restoreRecoveryCopy(path, &reason));
        QCOMPARE(leftovers(dir.path()), QStringList());
    }

    // What the file holds next to the copy an in-place save left and the record of what that
    // save meant to write (100,000 old bytes, 230,000 new ones: blocks of 65,536 bytes, the
    // half-way point at 115,000). Only a file the save itself can have left is torn.
    void fileJudgedAgainstTheSavesRecord_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("recordKept");
        const QByteArray old = pattern(100000, 'a');
        const QByteArray now = pattern(230000, 'A');
        const int whole = int(RecoveryCopy::State::Whole);
        const int torn = int(RecoveryCopy::State::Torn);
        const int changed = int(RecoveryCopy::State::Changed);
        QTest::newRow("as before the save") << old << whole << true;
        QTest::newRow("as the save meant it") << now << whole << true;
        QTest::newRow("space claimed, nothing written")
            << old + QByteArray(130000, 0) << torn << true;
        QTest::newRow("new first block, old after")
            << now.left(65536) + old.mid(65536) << torn << true;
        QTest::newRow("new up to the half-way point, nothing after")
            << now.left(115000) << torn << true;
        QTest::newRow("new up to the half-way point, claimed space after")
            << now.left(115000) + QByteArray(115000, 0) << torn << true;
        QTest::newRow("new up to the third block, nothing after")
            << now.left(196608) << torn << true;
        QTest::newRow("new up to inside a block, old after")
            << now.left(70000) + old.mid(70000) << changed << true;
        QTest::newRow("torn, then edited at the end")
            << now.left(65536) + old.mid(65536).chopped(1) + 'x' << changed << true;
        QTest::newRow("edited after the save") << now.left(229999) + 'x' << changed << true;
        QTest::newRow("shorter than the old bytes") << old.left(50000) << changed << true;
        QTest::newRow("no record, as the save meant it") << now << changed << false;
        QTest::newRow("no record, as before the save") << old << whole << false;
    }
    void fileJudgedAgainstTheSavesRecord()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, state);
        QFETCH(bool, recordKept);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("x.nfo"));
        QVERIFY(writeFile(path, pattern(100000, 'a')));
        QVERIFY(::link(QFile::encodeName(path).constData(),
                       QFile::encodeName(dir.filePath(QStringLiteral("y.nfo"))).constData()) == 0);
        const QString bytes = dir.filePath(QStringLiteral("new-bytes"));
        QVERIFY(writeFile(bytes, pattern(230000, 'A')));
        const Run run = safewrite(path, 0,
                                  {QStringLiteral("--from"), bytes, QStringLiteral("--kill-at"),
                                   QStringLiteral("backup-synced")});
        QVERIFY(run.crashed);
        const QString copy = dir.filePath(QStringLiteral(".x.nfo.pixtrel-backup-%1").arg(run.pid));
        QVERIFY(QFile::exists(copy + QStringLiteral(".intent")));
        if (!recordKept)
            QVERIFY(QFile::remove(copy + QStringLiteral(".intent")));
        QVERIFY(writeFile(path, file));

        const RecoveryCopy found = findRecoveryCopy(path);
        QCOMPARE(found.path, copy);
        QCOMPARE(int(found.state), state);
        QCOMPARE(found.fileSize, file.size());
        QCOMPARE(found.originalPath, recordKept ? path : QString());
        QVERIFY(discardRecoveryCopy(path));
        QCOMPARE(leftovers(dir.path()), QStringList());
    }

    // Copies and new copies are told apart by the process that made them.
    void leftoversOfOtherProcesses_data()
    {
        QTest::addColumn<QString>("mark");   // pixtrel-tmp- or pixtrel-backup-
        QTest::addColumn<QString>("owner");  // the process named: ended, running, or this one
        QTest::addColumn<bool>("offered");   // findRecoveryCopy reports it
        QTest::addColumn<bool>("keptOnOpen");
        const QString tmp = QStringLiteral("tmp");
        const QString backup = QStringLiteral("backup");
        const QString ended = QStringLiteral("ended");
        const QString running = QStringLiteral("running");
        // An earlier process had this one's number (after a restart, or in a sandbox that
        // numbers processes anew): its leftovers used to stay until the next save.
        const QString self = QStringLiteral("this process");
        QTest::newRow("new copy of an ended save") << tmp << ended << false << false;
        QTest::newRow("new copy of a running save") << tmp << running << false << true;
        QTest::newRow("new copy under this process's number") << tmp << self << false << false;
        // The number now belongs to a process started after the copy was written.
        const QString later = QStringLiteral("started later");
        QTest::newRow("new copy under a later process's number") << tmp << later << false << false;
        QTest::newRow("old bytes under a later process's number")
            << backup << later << true << true;
        QTest::newRow("old bytes of an ended save") << backup << ended << true << true;
        QTest::newRow("old bytes of a running save") << backup << running << false << true;
        QTest::newRow("old bytes under this process's number") << backup << self << true << true;
    }
    void leftoversOfOtherProcesses()
    {
        QFETCH(QString, mark);
        QFETCH(QString, owner);
        QFETCH(bool, offered);
        QFETCH(bool, keptOnOpen);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("x.nfo"));
        const QByteArray bytes("    0 a.pcx 1 2 01 3 4 5 6\n");
        QVERIFY(writeFile(path, bytes));
        const qint64 pid = owner == QStringLiteral("ended")           ? pidOfEndedProcess()
                           : owner == QStringLiteral("running")       ? qint64(::getppid())
                           : owner == QStringLiteral("started later") ? qint64(::getppid())
                                                                      : qint64(::getpid());
        QVERIFY(pid > 0);
        const QString left =
            dir.filePath(QStringLiteral(".x.nfo.pixtrel-%1-%2").arg(mark).arg(pid));
        QVERIFY(writeFile(left, "partial"));
        if (owner == QStringLiteral("started later")) {
            QFile file(left);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addDays(-1),
                                     QFileDevice::FileModificationTime));
        }

        QCOMPARE(findRecoveryCopy(path).isValid(), offered);
        NfoDocument doc;
        LoadError failure;
        QVERIFY(doc.open(path, dir.path() + u'/', &failure));
        QCOMPARE(QFile::exists(left), keptOnOpen);
        // A save goes on regardless and never takes bytes from either.
        doc.setValue(0, ColXPos, 7);
        QString reason;
        QVERIFY2(doc.save(&reason), qPrintable(reason));
        QCOMPARE(readFile(path), QByteArray("    0 a.pcx 7 2 01 3 4 5 6\n"));
        QCOMPARE(QFile::exists(left), keptOnOpen);
    }
};

PIXTREL_TEST_MAIN_CORE(tst_SafeSave)
#include "tst_safesave.moc"
