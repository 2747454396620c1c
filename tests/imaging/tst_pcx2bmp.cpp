/*
 * Tests the pcx2bmp command-line tool from outside, running it as a child process and judging only
 * its exit code, its standard output and error, and the files it leaves behind. pcx2bmp() starts
 * the tool, optionally under a file-size limit or with the readwatch library preloaded to cut the
 * watched input short or cap how much of it may be read. initTestCase must run first: it writes
 * the small run-length sheet into the shared temporary folder, and convertsSheet, printsHeader and
 * the failsWithOneLine rows read it from there. rawSheet builds a larger uncompressed sheet for
 * the tests that need size, and tests that count a folder's files make their own folder.
 */
#include "imaging/bmppreview.h"
#include "imaging/pcxwriter.h"

#include "testmain.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Outcome of one run; exitCode stays -1 when the tool timed out or ended on a signal, so a test
// expecting 0 or 1 cannot pass by accident.
struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// How readwatch (preloaded) treats the watched file: see readwatch.cpp.
struct Watch {
    QString file;
    // -1 means unset, and the matching variable is then left out of the child's environment.
    qint64 shrinkTo = -1;
    qint64 readLimit = -1;
};

// sizeLimit below 0 means no limit; an empty watch.file means no preload and the inherited
// environment.
Run pcx2bmp(const QStringList &args, const Watch &watch = {}, qint64 sizeLimit = -1) {
    QProcess p;
    if (sizeLimit >= 0) {
        // As under ulimit -f, with the signal at its default as a shell leaves it.
        p.setChildProcessModifier([sizeLimit] {
            // Soft and hard limit are both set to the same byte count, so the child cannot raise
            // its own limit.
            const struct rlimit limit = {rlim_t(sizeLimit), rlim_t(sizeLimit)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::signal(SIGXFSZ, SIG_DFL);
        });
    }
    if (!watch.file.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(READWATCH_PATH));
        env.insert(QStringLiteral("PIXTREL_WATCH_FILE"), QFileInfo(watch.file).canonicalFilePath());
        if (watch.shrinkTo >= 0)
            env.insert(QStringLiteral("PIXTREL_SHRINK_TO"), QString::number(watch.shrinkTo));
        if (watch.readLimit >= 0)
            env.insert(QStringLiteral("PIXTREL_READ_LIMIT"), QString::number(watch.readLimit));
        // The sanitizers' runtime would insist on coming first.
        QStringList asan =
            env.value(QStringLiteral("ASAN_OPTIONS")).split(u':', Qt::SkipEmptyParts);
        // Appended after whatever ASAN_OPTIONS the test itself was given, so those options still
        // reach the tool.
        asan.append(QStringLiteral("verify_asan_link_order=0"));
        env.insert(QStringLiteral("ASAN_OPTIONS"), asan.join(u':'));
        p.setProcessEnvironment(env);
    }
    p.start(QStringLiteral(PCX2BMP_PATH), args);
    Run run;
    // A crash (a signal) leaves exitCode -1.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return run;
    // Output is read only after a normal exit; a run still going after 60 seconds returns the same
    // empty Run as a crash.
    run.exitCode = p.exitCode();
    run.out = p.readAllStandardOutput();
    run.err = p.readAllStandardError();
    return run;
}

// Mostly index 0, with one pixel of index 1 and the bottom-right corner of index 2, whose colour
// is one blue step from index 0's; convertsSheet compares every pixel, so all three must come
// through as their own colours.
QImage sheet() {
    QImage image(33, 7, QImage::Format_Indexed8);
    image.setColorTable({qRgb(0, 0, 255), qRgb(200, 10, 10), qRgb(0, 0, 254)});
    image.fill(0);
    image.setPixel(4, 5, 1);
    image.setPixel(32, 6, 2);
    return image;
}

// A raw 8-bit sheet of 512 x 512 pixels with its colour table: 263041 bytes.
QByteArray rawSheet(const QString &path) {
    QImage image(512, 512, QImage::Format_Indexed8);
    image.setColorTable({qRgb(0, 0, 255), qRgb(200, 10, 10)});
    image.fill(1);
    PcxWriter raw;
    // Without run-length coding the file is 128 header bytes, 512 x 512 = 262144 pixel bytes, one
    // marker byte and 768 colour-table bytes: 263041.
    raw.rle = false;
    if (!raw.write(image, path))
        return {};
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A bare header for bits x planes, width x height, with the given bytes after it.
QByteArray header(int bits, int planes, int width, int height, const QByteArray &data) {
    QByteArray h(128, '\0');
    auto *b = reinterpret_cast<uchar *>(h.data());
    // PCX header fields: manufacturer 10, version 5, run-length encoding 1, then bits per pixel;
    // the window runs from 0,0 to width-1,height-1.
    b[0] = 10;
    b[1] = 5;
    b[2] = 1;
    b[3] = uchar(bits);
    qToLittleEndian<qint16>(qint16(width - 1), b + 8);
    qToLittleEndian<qint16>(qint16(height - 1), b + 10);
    // Planes at offset 65, bytes per line at 66 set to the width, palette info 1 at 68; every
    // other header byte stays zero.
    b[65] = uchar(planes);
    qToLittleEndian<qint16>(qint16(width), b + 66);
    qToLittleEndian<qint16>(1, b + 68);
    return h + data;
}

void write(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    // QVERIFY and QCOMPARE return only from this helper, so a failed write is recorded but the
    // calling test carries on.
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

} // namespace

class tst_pcx2bmp : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void convertsSheet();
    void warnsWhenDataEndsEarly_data();
    void warnsWhenDataEndsEarly();
    void printsHeader();
    void printsHeaderReadingOnlyIt();
    void failsWithOneLine_data();
    void failsWithOneLine();
    void refusesOutput_data();
    void refusesOutput();
    void fileSizeLimitFailsTheConversion();
    void helpAndVersion_data();
    void helpAndVersion();

private:
    // Shared by every test slot and removed with the test object, so files written by one test are
    // still there for the next.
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
    // Both sides are compared as RGB32, so the test checks colours and not how the bitmap stores
    // them.
    const QImage bmp(out, "BMP");
    QCOMPARE(bmp.convertToFormat(QImage::Format_RGB32),
             sheet().convertToFormat(QImage::Format_RGB32));
}

void tst_pcx2bmp::warnsWhenDataEndsEarly_data() {
    QTest::addColumn<qint64>("keep");   // bytes of the 263041-byte sheet on disk
    QTest::addColumn<bool>("shrinking"); // cut to that length only once the tool reads it

    // 128 + 4096 keeps the header and the first 4096 pixel bytes, 8 of the 512 lines.
    QTest::newRow("cut short beforehand") << qint64(128 + 4096) << false;
    // A mapped file cut short under the tool would kill it with SIGBUS.
    QTest::newRow("cut short while it is read") << qint64(128 + 4096) << true;
    // 128 + 262143 drops the last pixel byte and everything after it, marker and colour table
    // included.
    QTest::newRow("last scan line a byte short, no colour table")
        << qint64(128 + 512 * 512 - 1) << false;
}

void tst_pcx2bmp::warnsWhenDataEndsEarly() {
    QFETCH(qint64, keep);
    QFETCH(bool, shrinking);

    const QString in = m_dir.filePath(QStringLiteral("short.pcx"));
    const QString out = m_dir.filePath(QStringLiteral("short.bmp"));
    const QByteArray whole = rawSheet(in);
    QCOMPARE(whole.size(), 263041);
    Watch watch;
    // When shrinking, the whole file stays on disk and readwatch cuts it to keep bytes; otherwise
    // it is written short beforehand and no preload is used.
    if (shrinking)
        watch = {in, keep, -1};
    else
        write(in, whole.left(keep));
    const Run run = pcx2bmp({in, out}, watch);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray("pcx2bmp: the data ends early; the rest is blank\n"));
    // Even with data missing the tool must write a complete bitmap of the size the header
    // declares.
    QVERIFY(IsWholeBmpPreview(out));
    QCOMPARE(QImage(out, "BMP").size(), QSize(512, 512));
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

void tst_pcx2bmp::printsHeaderReadingOnlyIt() {
    // The header and the colour table's marker byte; decoding would read every byte.
    const QString in = m_dir.filePath(QStringLiteral("large.pcx"));
    QVERIFY(!rawSheet(in).isEmpty());
    // Reads are limited to 1024 of the 263041 bytes, yet the palette line still has to report the
    // table at the end.
    const Run run = pcx2bmp({QStringLiteral("--info"), in}, {in, -1, 1024});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.contains("Size:        512 x 512"), run.out.constData());
    QVERIFY2(run.out.contains("Palette:     256 colours from the table at the end"),
             run.out.constData());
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
    // Byte 1 is the header's version field.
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

    // Headers that declare far more than their data could hold, or more than the cap.
    const QByteArray runs = QByteArray::fromHex("FF00").repeated(50);
    QTest::newRow("8-bit bomb header") << header(8, 1, 8192, 8192, runs) << QStringList{in, out};
    QTest::newRow("24-bit bomb header") << header(8, 3, 4096, 4096, runs) << QStringList{in, out};
    QTest::newRow("info on a bomb header")
        << header(8, 1, 8192, 8192, runs) << QStringList{QStringLiteral("--info"), in};
    // Three planes of 16384 x 11000 declare 540672000 pixel bytes, more than 512 MiB.
    QTest::newRow("above the cap with data enough")
        << header(8, 3, 16384, 11000, QByteArray::fromHex("FF00").repeated(4500000))
        << QStringList{in, out};

    // Inputs that are no regular files; the FIFO has no writer and would block an open.
    const QString fifo = m_dir.filePath(QStringLiteral("fifo.pcx"));
    const QString zero = m_dir.filePath(QStringLiteral("zero.pcx"));
    // The FIFO and the link are made once and reused by later rows and runs.
    if (!QFileInfo::exists(fifo))
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // /dev/zero never ends, so reading it to the end would never finish.
    if (!QFileInfo(zero).isSymLink())
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), zero));
    QTest::newRow("FIFO") << QByteArray() << QStringList{fifo, out};
    QTest::newRow("info on a FIFO") << QByteArray() << QStringList{QStringLiteral("--info"), fifo};
    QTest::newRow("link to /dev/zero") << QByteArray() << QStringList{zero, out};
    // The shared temporary folder itself given as the input.
    QTest::newRow("folder") << QByteArray() << QStringList{m_dir.path(), out};
}

void tst_pcx2bmp::failsWithOneLine() {
    QFETCH(QByteArray, input);
    QFETCH(QStringList, args);

    const QString in = m_dir.filePath(QStringLiteral("in.pcx"));
    const QString out = m_dir.filePath(QStringLiteral("out.bmp"));
    // Cleared before each row so that a file left by an earlier row cannot decide this one.
    QFile::remove(in);
    QFile::remove(out);
    if (!input.isEmpty()) {
        QFile f(in);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(input);
    }
    const Run run = pcx2bmp(args);
    QCOMPARE(run.exitCode, 1);
    // Every failure must be reported on exactly one line.
    QCOMPARE(run.err.count('\n'), 1);
    QVERIFY(run.err.endsWith('\n'));
    // A failed run must leave no output file.
    QVERIFY(!QFile::exists(out));
}

// A FIFO named as OUT used to become a regular file, and "pcx2bmp a.pcx a.pcx" overwrote its
// input: OUT must be a regular file other than IN, under any of its names, or not exist.
void tst_pcx2bmp::refusesOutput_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO") << QStringLiteral("fifo");
    QTest::newRow("the input itself") << QStringLiteral("same");
    QTest::newRow("the input through a hard link") << QStringLiteral("hard link");
    QTest::newRow("the input through a symbolic link") << QStringLiteral("symbolic link");
}

void tst_pcx2bmp::refusesOutput() {
    QFETCH(QString, kind);
    // Its own folder, so the file count at the end sees only this test's files.
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.pcx"));
    QVERIFY(QFile::copy(m_sheet, in));
    const QByteArray input = [&] {
        QFile f(in);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    QString out = dir.filePath(QStringLiteral("out.bmp"));
    if (kind == QStringLiteral("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(out).constData(), 0600), 0);
    else if (kind == QStringLiteral("same"))
        out = in;
    else if (kind == QStringLiteral("hard link"))
        QCOMPARE(::link(QFile::encodeName(in).constData(), QFile::encodeName(out).constData()), 0);
    else
        QVERIFY(QFile::link(in, out));

    const Run run = pcx2bmp({in, out});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err.count('\n'), 1);
    QFile f(in);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The input's bytes must be unchanged whatever OUT named.
    QCOMPARE(f.readAll(), input);
    // The FIFO must still be a FIFO, not replaced by a regular file.
    if (kind == QStringLiteral("fifo")) {
        struct stat st = {};
        QCOMPARE(::lstat(QFile::encodeName(out).constData(), &st), 0);
        QVERIFY(S_ISFIFO(st.st_mode));
    }
    // Hidden and System are included so that a leftover temporary file or the FIFO is counted;
    // "same" expects 1 because OUT is the input itself.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(),
             kind == QStringLiteral("same") ? 1 : 2);
}

// Under ulimit -f the write used to end the tool with SIGXFSZ; it now fails with one line
// and leaves neither a half bitmap nor its temporary file.
void tst_pcx2bmp::fileSizeLimitFailsTheConversion() {
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("big.pcx"));
    QVERIFY(!rawSheet(in).isEmpty());
    const QString out = dir.filePath(QStringLiteral("big.bmp"));
    // The 100000-byte limit applies only to the child, so the test can still write the 263041-byte
    // input.
    const Run run = pcx2bmp({in, out}, {}, 100000);
    QCOMPARE(run.exitCode, 1);
    // Either the system's message for EFBIG or the tool's own wording is accepted.
    QVERIFY2(run.err.contains(QByteArray(std::strerror(EFBIG))) ||
                 run.err.contains("too large"), run.err.constData());
    QCOMPARE(run.err.count('\n'), 1);
    // Only the input may remain: no bitmap and no temporary file.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("big.pcx")});
}

void tst_pcx2bmp::helpAndVersion_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<QByteArray>("starts");
    QTest::newRow("--help") << QStringLiteral("--help") << QByteArray("usage: pcx2bmp IN.pcx OUT.bmp");
    QTest::newRow("--version")
        << QStringLiteral("--version")
        << QByteArray("pcx2bmp " + QByteArray::number(PIXTREL_VERSION_MAJOR) + '.' +
                      QByteArray::number(PIXTREL_VERSION_MINOR) + '.' +
                      QByteArray::number(PIXTREL_VERSION_PATCH) + '\n');
}

void tst_pcx2bmp::helpAndVersion() {
    QFETCH(QString, option);
    QFETCH(QByteArray, starts);
    // The option is given alone, with no input or output file.
    const Run run = pcx2bmp({option});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray());
    QVERIFY2(run.out.startsWith(starts), run.out.constData());
}

PIXTREL_TEST_MAIN_CORE(tst_pcx2bmp)
#include "tst_pcx2bmp.moc"
