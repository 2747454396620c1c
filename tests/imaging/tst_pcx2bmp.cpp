#include "imaging/pcxwriter.h"

#include "testmain.h"

#include <QProcess>
#include <QTemporaryDir>

namespace {

struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run pcx2bmp(const QStringList &args) {
    QProcess p;
    p.start(QStringLiteral(PCX2BMP_PATH), args);
    Run run;
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = p.exitCode();
    run.out = p.readAllStandardOutput();
    run.err = p.readAllStandardError();
    return run;
}

QImage sheet() {
    QImage image(33, 7, QImage::Format_Indexed8);
    image.setColorTable({qRgb(0, 0, 255), qRgb(200, 10, 10), qRgb(0, 0, 254)});
    image.fill(0);
    image.setPixel(4, 5, 1);
    image.setPixel(32, 6, 2);
    return image;
}

} // namespace

class tst_pcx2bmp : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void convertsSheet();
    void printsHeader();
    void failsWithOneLine_data();
    void failsWithOneLine();

private:
    QTemporaryDir m_dir;
    QString m_sheet;
};

void tst_pcx2bmp::initTestCase() {
    m_sheet = m_dir.filePath(QStringLiteral("sheet.pcx"));
    QVERIFY(PcxWriter().write(sheet(), m_sheet));
}

void tst_pcx2bmp::convertsSheet() {
    const QString out = m_dir.filePath(QStringLiteral("sheet.bmp"));
    const Run run = pcx2bmp({m_sheet, out});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray());
    const QImage bmp(out, "BMP");
    QCOMPARE(bmp.convertToFormat(QImage::Format_RGB32),
             sheet().convertToFormat(QImage::Format_RGB32));
}

void tst_pcx2bmp::printsHeader() {
    const Run run = pcx2bmp({QStringLiteral("--info"), m_sheet});
    QCOMPARE(run.exitCode, 0);
    const QByteArray expected[] = {"Size:        33 x 7", "Bit count:   8", "Planes:      1",
                                   "Encoding:    run-length (1)",
                                   "Palette:     256 colours from the table at the end"};
    for (const QByteArray &line : expected)
        QVERIFY2(run.out.contains(line), run.out.constData());
}

void tst_pcx2bmp::failsWithOneLine_data() {
    QTest::addColumn<QByteArray>("input"); // written to in.pcx unless empty
    QTest::addColumn<QStringList>("args");

    QByteArray good;
    {
        QFile f(m_sheet);
        QVERIFY(f.open(QIODevice::ReadOnly));
        good = f.readAll();
    }
    const QString in = m_dir.filePath(QStringLiteral("in.pcx"));
    const QString out = m_dir.filePath(QStringLiteral("out.bmp"));
    QByteArray version3 = good;
    version3[1] = 3;
    version3[68] = 0; // unknown palette flags: the warning must not make a second line
    QTest::newRow("no arguments") << QByteArray() << QStringList();
    QTest::newRow("unknown option") << QByteArray() << QStringList{QStringLiteral("--x"), out};
    QTest::newRow("missing input") << QByteArray() << QStringList{in, out};
    QTest::newRow("truncated header") << good.left(90) << QStringList{in, out};
    QTest::newRow("version 3, unknown palette flags") << version3 << QStringList{in, out};
    QTest::newRow("info on a broken file")
        << good.left(10) << QStringList{QStringLiteral("--info"), in};
    QTest::newRow("output folder missing")
        << good << QStringList{in, m_dir.filePath(QStringLiteral("no/such/out.bmp"))};
}

void tst_pcx2bmp::failsWithOneLine() {
    QFETCH(QByteArray, input);
    QFETCH(QStringList, args);

    const QString in = m_dir.filePath(QStringLiteral("in.pcx"));
    const QString out = m_dir.filePath(QStringLiteral("out.bmp"));
    QFile::remove(in);
    QFile::remove(out);
    if (!input.isEmpty()) {
        QFile f(in);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(input);
    }
    const Run run = pcx2bmp(args);
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err.count('\n'), 1);
    QVERIFY(run.err.endsWith('\n'));
    QVERIFY(!QFile::exists(out));
}

PIXTREL_TEST_MAIN_CORE(tst_pcx2bmp)
#include "tst_pcx2bmp.moc"
