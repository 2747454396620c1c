#include "imaging/sheetwatcher.h"

#include "testmain.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

// Which sheets the watcher takes on.
class tst_SheetWatcher : public QObject
{
    Q_OBJECT

private slots:
    // A sheet path holding a NUL used to reach the file system watcher, which warned
    // "Broken filename" for it.
    void pathsThatNameNoFileAreLeftOut()
    {
        QTemporaryDir dir;
        const QString sheet = dir.filePath(QStringLiteral("a.png"));
        QFile file(sheet);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const QString withNul = dir.filePath(QStringLiteral("b")) + QChar(0) + QStringLiteral(".png");

        QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
        imaging::SheetWatcher watcher;
        watcher.watch({sheet, withNul, QString()});
        QCOMPARE(watcher.watchedFiles(), QStringList{sheet});
    }
};

PIXTREL_TEST_MAIN_CORE(tst_SheetWatcher)
#include "tst_sheetwatcher.moc"
