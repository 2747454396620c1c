/*
 * Tests cPCXread, which decodes a PCX sheet from memory or from a file into a bottom-up,
 * four-byte-padded BMP bitmap with a colour table, and can save that bitmap as a BMP preview.
 * pcxFile builds every input byte by byte from a Sheet description, so each case states its width,
 * planes, bytes per line and body directly, and decoded pixels are compared as hex. Failing loads
 * must leave the previously loaded picture in place. Further cases check size and data-ratio
 * limits, refusal of files that are not regular, memory exhaustion under an address-space limit,
 * header-only reads, BMP output read back by Qt and by IsWholeBmpPreview, and agreement with
 * external encoders when they are installed.
 */
#include "imaging/bmppreview.h"
#include "imaging/cpcxread.h"
#include "imaging/pcxwriter.h"
#include "imaging/sheetlimits.h"

#include "testmain.h"

#include <QDir>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <sys/resource.h>
#include <sys/stat.h>

// Under AddressSanitizer a failed allocation must come back as a null pointer, as it does
// without it, so that the test of memory running out sees the decoder's refusal.
extern "C" const char *__asan_default_options() {
    return "allocator_may_return_null=1";
}

namespace {

// Describes one test sheet for pcxFile. The aggregate order is bits, planes, width, height,
// bytesPerLine, rle, body, table, so {8, 1, 3, 2, 3, true, ...} is an 8-bit, single-plane, 3 x 2
// sheet with 3 bytes per line and run-length data.
struct Sheet {
    quint8 bits = 8;
    quint8 planes = 1;
    int width = 1;
    int height = 1;
    int bytesPerLine = 1;
    bool rle = false;
    QByteArray body;
    bool table = true; // the 256-colour table at the end (8-bit sheets only)
};

// The colour-map triples of the header: entry i is (16i, 16i + 1, 16i + 2).
quint8 mapByte(int offset) {
    // Offset 5, the third byte of entry 1, gives 5 / 3 * 16 + 5 % 3 = 16 + 2 = 18.
    return quint8(offset / 3 * 16 + offset % 3);
}

// Colour i of the 256-colour table: red i, green 255 - i, blue i xor 0x55.
QByteArray colourTable() {
    // The 0x0C marker comes first, then 256 RGB triples: 769 bytes, which with the 128-byte header
    // makes 897.
    QByteArray t(1, char(0x0C));
    for (int i = 0; i < 256; ++i)
        t.append(char(i)).append(char(255 - i)).append(char(i ^ 0x55));
    return t;
}

// Written here byte by byte, independently of the header code under test.
QByteArray pcxFile(const Sheet &s) {
    QByteArray h(128, '\0');
    auto *b = reinterpret_cast<uchar *>(h.data());
    // The PCX header layout: manufacturer at 0, version at 1, encoding at 2 (1 for run-length),
    // bits per pixel at 3, then four little-endian 16-bit window edges at 4, 6, 8 and 10. The
    // minimums stay zero, so a width of 3 is stored as a maximum X of 2.
    b[0] = 10;
    b[1] = 5;
    b[2] = s.rle ? 1 : 0;
    b[3] = s.bits;
    qToLittleEndian<qint16>(qint16(s.width - 1), b + 8);
    qToLittleEndian<qint16>(qint16(s.height - 1), b + 10);
    // Both resolution fields say 300.
    qToLittleEndian<qint16>(300, b + 12);
    qToLittleEndian<qint16>(300, b + 14);
    // Bytes 16 to 63 hold the 16 three-byte entries of the header colour map.
    for (int i = 0; i < 48; ++i)
        b[16 + i] = mapByte(i);
    // Byte 64 stays zero as the reserved byte; the plane count goes at 65, bytes per line at 66
    // and the palette flags at 68, here 1.
    b[65] = s.planes;
    qToLittleEndian<qint16>(qint16(s.bytesPerLine), b + 66);
    qToLittleEndian<qint16>(1, b + 68);
    QByteArray file = h + s.body;
    // Only an 8-bit single-plane sheet with table set gets the trailing table; every other sheet
    // ends after its body.
    if (s.bits == 8 && s.planes == 1 && s.table)
        file += colourTable();
    return file;
}

QByteArray hex(const char *text) {
    return QByteArray::fromHex(text);
}

// The hex is decoded once and the result repeated, so repeat("FF00", 50) gives 100 bytes.
QByteArray repeat(const char *byteHex, int count) {
    return QByteArray::fromHex(byteHex).repeated(count);
}

// The 3 x 2 sheet of run-length data: first scan line 1 2 3, second line three 7s.
QByteArray smallSheet() {
    // Five body bytes: literals 01 02 03, then C3 07, a run of three 07s.
    return pcxFile({8, 1, 3, 2, 3, true, hex("010203C307")});
}

// Copies the decoder's palette as raw bytes, four per entry, to compare it with the blue, green,
// red, zero entries that a BMP holds.
QByteArray paletteBytes(const cPCXread &pcx) {
    return QByteArray(reinterpret_cast<const char *>(pcx.palette().constData()),
                      pcx.palette().size() * 4);
}

// Records each progress callback as "kind:text" in call order, so tests can check the exact
// sequence the decoder reports.
class Recorder : public PcxProgress {
public:
    QStringList events;
    void warning(const QString &text) override { events << QStringLiteral("warning:") + text; }
    void start(qint64 maximum) override { events << QStringLiteral("start:%1").arg(maximum); }
    void value(qint64 v) override { events << QStringLiteral("value:%1").arg(v); }
    void done(const QString &text) override { events << QStringLiteral("done:") + text; }
};

bool writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The address space this process has mapped, from /proc/self/status.
qint64 mappedBytes() {
    // Reads the VmSize line, which is given in kB: "VmSize:  123456 kB" yields 123456 * 1024 =
    // 126418944 bytes. The result is -1 when the file or the line cannot be read.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

// Lets this process map only `headroom` bytes more than it has mapped now, until destroyed.
class AddressSpaceLimit {
public:
    // Lowers the soft RLIMIT_AS limit to the current size plus headroom. ok() stays false if the
    // old limit or the current size cannot be read, or if setrlimit fails, and then the destructor
    // restores nothing.
    explicit AddressSpaceLimit(qint64 headroom) {
        m_ok = getrlimit(RLIMIT_AS, &m_old) == 0 && mappedBytes() > 0;
        if (!m_ok)
            return;
        rlimit tight = m_old;
        tight.rlim_cur = rlim_t(mappedBytes() + headroom);
        m_ok = setrlimit(RLIMIT_AS, &tight) == 0;
    }
    // Puts the saved limit back, so later tests run without the tighter one.
    ~AddressSpaceLimit() {
        if (m_ok)
            setrlimit(RLIMIT_AS, &m_old);
    }
    bool ok() const { return m_ok; }

private:
    rlimit m_old{};
    bool m_ok = false;
};

// Reads a little-endian field at a byte offset, which is how BMP header fields are stored.
quint32 u32(const QByteArray &b, int at) {
    return qFromLittleEndian<quint32>(b.constData() + at);
}

quint16 u16(const QByteArray &b, int at) {
    return qFromLittleEndian<quint16>(b.constData() + at);
}

} // namespace

class tst_cPCXread : public QObject {
    Q_OBJECT

private slots:
    void decodesPixels_data();
    void decodesPixels();
    void buildsColourTables_data();
    void buildsColourTables();
    void rejectsAndKeepsPreviousImage_data();
    void rejectsAndKeepsPreviousImage();
    void paletteFlagsAndEncoding_data();
    void paletteFlagsAndEncoding();
    void reportsRunLengthProgress();
    void writesBmp_data();
    void writesBmp();
    void saveFailsWithoutImageOrFolder();
    void convertsToImageAndDraws();
    void loadsFromFile();
    void matchesIndependentEncoder_data();
    void matchesIndependentEncoder();
    void refusesSheetsTooLargeForTheirData_data();
    void refusesSheetsTooLargeForTheirData();
    void refusesWhatIsNoRegularFile_data();
    void refusesWhatIsNoRegularFile();
    void readsOnlyWhatTheHeaderCanNeed();
    void refusesWhenMemoryRunsOut_data();
    void refusesWhenMemoryRunsOut();
    void readsHeaderOnly();
    void replacesBmpByRenaming();
    void judgesPreviews_data();
    void judgesPreviews();
};

void tst_cPCXread::decodesPixels_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("bitCount");
    QTest::addColumn<QByteArray>("pixels"); // the bitmap, bottom row first
    QTest::addColumn<bool>("endsEarly");     // the data ends before the image: a warning

    // The first scan line becomes the last row; each row padded to 4 bytes.
    QTest::newRow("8-bit RLE 3x2") << smallSheet() << 8 << hex("07070700 01020300") << false;
    // Width 5 gives a stride of 8, so all six bytes of each line, including the padding byte 99 or
    // 98, fit in a row and two zeros follow.
    QTest::newRow("8-bit raw, odd width, BytesPerLine 6 within stride")
        << pcxFile({8, 1, 5, 2, 6, false, hex("0A0B0C0D0E99 101112131498")}) << 8
        << hex("1011121314980000 0A0B0C0D0E990000") << false;
    // Width 3 gives a stride of 4 with six bytes per line, so only the first four bytes of each
    // line are kept: 01020304 and 11121314.
    QTest::newRow("8-bit raw, BytesPerLine beyond stride")
        << pcxFile({8, 1, 3, 2, 6, false, hex("010203040506 111213141516")}) << 8
        << hex("11121314 01020304") << false;
    // C8 05 is a run of eight 05s: six fill the first line and two begin the second, which 0A 0B
    // 0C 0D finish. Each line is then cut to the stride of 4.
    QTest::newRow("8-bit RLE, run across lines and beyond stride")
        << pcxFile({8, 1, 3, 2, 6, true, hex("C805 0A0B0C0D")}) << 8 << hex("05050A0B 05050505")
        << false;
    // C0 55 is a run of none, C1 07 a single 07, and FF 09 sixty-three 09s, which together fill
    // the 64-byte first line. BF is below C0 and so is a literal, and FF 01 then fills the second
    // line with 01s.
    QTest::newRow("run codes C0, C1, FF and literal BF")
        << pcxFile({8, 1, 64, 2, 64, true, hex("C055 C107 FF09 BF FF01")}) << 8
        << hex("BF") + repeat("01", 63) + hex("07") + repeat("09", 63) << false;
    // Line one is 01020304, line two is two 09s before the data ends, and line three gets nothing.
    // Bottom row first, the rows are zeros, 09090000 and 01020304.
    QTest::newRow("data ends early: zero padded")
        << pcxFile({8, 1, 4, 3, 4, true, hex("01020304 C209")}) << 8
        << hex("00000000 09090000 01020304") << true;
    // C5 starts a run of five, but no value byte follows, so it adds nothing and the line keeps 01
    // 02 followed by zeros.
    QTest::newRow("run code as the last byte")
        << pcxFile({8, 1, 4, 1, 4, true, hex("0102C5")}) << 8 << hex("01020000") << true;
    // Without a table the file is 130 bytes, below the 897 that an 8-bit file with its table
    // takes, yet it loads without a warning.
    QTest::newRow("8-bit file shorter than 897 bytes")
        << pcxFile({8, 1, 2, 1, 2, false, hex("0304"), false}) << 8 << hex("03040000") << false;
    // The red plane is 10 11, green 20 21 and blue 30 31. Each BMP pixel is stored blue, green,
    // red, giving 30 20 10 and then 31 21 11, and the six-byte row is padded to eight.
    QTest::newRow("24-bit RLE 2x1")
        << pcxFile({8, 3, 2, 1, 2, true, hex("1011 2021 3031")}) << 24 << hex("302010 312111 0000")
        << false;
    // Each plane line has four bytes for three pixels; the fourth byte (FF or 00) is dropped, and
    // the nine-byte rows are padded to twelve.
    QTest::newRow("24-bit raw 3x2, plane padding unused")
        << pcxFile(
               {8, 3, 3, 2, 4, false, hex("010203FF 040506FF 070809FF 0A0B0C00 0D0E0F00 10111200")})
        << 24 << hex("100D0A 110E0B 120F0C 000000 070401 080502 090603 000000") << false;
    // Only two bytes per plane line for a width of 3, so the third pixel has no data and stays
    // black.
    QTest::newRow("24-bit BytesPerLine below width")
        << pcxFile({8, 3, 3, 1, 2, false, hex("0102 0304 0506")}) << 24
        << hex("050301 060402 000000 000000") << false;
    // Each line's two bytes are copied as they are into a four-byte row.
    QTest::newRow("1-bit 10x2") << pcxFile({1, 1, 10, 2, 2, false, hex("A5C0 FF40")}) << 1
                                << hex("FF400000 A5C00000") << false;
    // Colour indices 5, 10 and 15 spread over four bit planes, plane 0 the lowest bit.
    QTest::newRow("4-plane 3x1") << pcxFile({1, 4, 3, 1, 1, false, hex("A0 60 A0 60")}) << 4
                                 << hex("5AF00000") << false;
}

void tst_cPCXread::decodesPixels() {
    QFETCH(QByteArray, file);
    QFETCH(int, bitCount);
    QFETCH(QByteArray, pixels);
    QFETCH(bool, endsEarly);

    cPCXread pcx;
    Recorder progress;
    // Loading from memory reports through the Recorder; on failure errorString is printed.
    QVERIFY2(pcx.LoadPCXData(file, progress), qPrintable(pcx.errorString()));
    QVERIFY(pcx.isLoaded());
    const QString warning = QStringLiteral("the data ends early; the rest is blank");
    QCOMPARE(pcx.warningString(), endsEarly ? warning : QString());
    QCOMPARE(progress.events.contains(QStringLiteral("warning:") + warning), endsEarly);
    QCOMPARE(pcx.BitCount(), bitCount);
    // Compared as spaced hex, so a mismatch shows which bytes differ.
    QCOMPARE(pcx.pixels().toByteArray().toHex(' '), pixels.toHex(' '));
    const BITMAPINFOHEADER &info = pcx.infoHeader();
    // The header's image size must equal the bitmap, and each row is padded to four bytes: 8 bytes
    // over 2 rows for the 3 x 2 sheet.
    QCOMPARE(qsizetype(info.biSizeImage), pixels.size());
    QCOMPARE(pixels.size() % (4 * info.biHeight), 0);
}

void tst_cPCXread::buildsColourTables_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("palette"); // blue, green, red, 0 per entry

    // The 256-colour table as BMP entries: blue i xor 0x55, green 255 - i, red i, then a zero.
    // This reverses the file's red, green, blue order.
    QByteArray table;
    for (int i = 0; i < 256; ++i)
        table.append(char(i ^ 0x55)).append(char(255 - i)).append(char(i)).append('\0');
    // Header map entries first to first + count - 1 in BMP order. Entry 14 uses offsets 42 to 44,
    // so mapByte gives 224, 225 and 226, and the entry is stored as 226, 225, 224, 0.
    auto headerEntries = [](int first, int count) {
        QByteArray out;
        for (int i = first; i < first + count; ++i)
            out.append(char(mapByte(3 * i + 2)))
                .append(char(mapByte(3 * i + 1)))
                .append(char(mapByte(3 * i)))
                .append('\0');
        return out;
    };

    QTest::newRow("8-bit with its table") << smallSheet() << table;
    // Sixteen header colours followed by 240 black entries, 256 in all.
    QTest::newRow("8-bit without a table: header colours, then black")
        << pcxFile({8, 1, 2, 1, 2, false, hex("0304"), false})
        << headerEntries(0, 16) + QByteArray(240 * 4, '\0');
    // A 1-bit sheet gets two entries, taken from header entries 14 and 15.
    QTest::newRow("1-bit: header entries 14 and 15")
        << pcxFile({1, 1, 8, 1, 2, false, hex("FF00")}) << headerEntries(14, 2);
    QTest::newRow("4-plane: header entries 0 to 15")
        << pcxFile({1, 4, 8, 1, 1, false, hex("00000000")}) << headerEntries(0, 16);
    // A 24-bit sheet has no colour table, so the palette is empty.
    QTest::newRow("24-bit: none") << pcxFile({8, 3, 1, 1, 2, false, hex("0000 0000 0000")})
                                  << QByteArray();
}

void tst_cPCXread::buildsColourTables() {
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, palette);

    cPCXread pcx;
    QVERIFY(pcx.LoadPCXData(file));
    QCOMPARE(paletteBytes(pcx).toHex(' '), palette.toHex(' '));
}

void tst_cPCXread::rejectsAndKeepsPreviousImage_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("headerPasses"); // the warning line is set only then

    const QByteArray good = smallSheet();
    // Copies the good sheet and overwrites bytes starting at the given offset.
    auto patched = [&](int at, QByteArray bytes) {
        QByteArray f = good;
        f.replace(at, bytes.size(), bytes);
        return f;
    };
    QTest::newRow("empty file") << QByteArray() << false;
    QTest::newRow("truncated header") << good.left(127) << false;
    QTest::newRow("manufacturer 11") << patched(0, hex("0B")) << false;
    QTest::newRow("version 1") << patched(1, hex("01")) << false;
    QTest::newRow("version 3 is valid but not loaded") << patched(1, hex("03")) << true;
    QTest::newRow("encoding 2") << patched(2, hex("02")) << false;
    // From offset 4: minimum X 5, minimum Y 0, maximum X 4.
    QTest::newRow("MaxX below MinX") << patched(4, hex("0500 0000 0400")) << false;
    // From offset 6: minimum Y 1, maximum X 0, maximum Y 0.
    QTest::newRow("MaxY below MinY") << patched(6, hex("0100 0000 0000")) << false;
    // A minimum X of 0x8000 reads as -32768 and the maximum as 32767, a width of 65536.
    QTest::newRow("edges overflow 16 bits") << patched(4, hex("0080 0000 FF7F")) << false;
    // A maximum X of 32767 from 0 gives a width of 32768, one more than a signed 16-bit value
    // holds.
    QTest::newRow("width 32768") << patched(4, hex("0000 0000 FF7F")) << false;
    QTest::newRow("reserved byte 1") << patched(64, hex("01")) << false;
    QTest::newRow("planes 0") << patched(65, hex("00")) << false;
    QTest::newRow("planes 5") << patched(65, hex("05")) << false;
    // This and the next three rows pass the header check, so a warning event is recorded, and the
    // load fails after it.
    QTest::newRow("8 bits in 2 planes") << patched(65, hex("02")) << true;
    QTest::newRow("4 bits in 1 plane") << patched(3, hex("04")) << true;
    QTest::newRow("BytesPerLine 0") << patched(66, hex("0000")) << true;
    // 0xFFFF reads as -1.
    QTest::newRow("BytesPerLine negative") << patched(66, hex("FFFF")) << true;
    // 32767 x 32767 pixels at 3 bytes each is about 3.2 billion bytes.
    QTest::newRow("24-bit bitmap over 2 GB")
        << pcxFile({8, 3, 32767, 32767, 32767, true, QByteArray()}) << true;
}

void tst_cPCXread::rejectsAndKeepsPreviousImage() {
    QFETCH(QByteArray, file);
    QFETCH(bool, headerPasses);

    cPCXread pcx;
    // A good picture is loaded first, to see that a failed load leaves it in place.
    QVERIFY(pcx.LoadPCXData(smallSheet()));
    const QByteArray before = pcx.pixels().toByteArray();

    Recorder progress;
    QVERIFY(!pcx.LoadPCXData(file, progress));
    QVERIFY(!pcx.errorString().isEmpty());
    // Only a header that passes records its warning event; a refusal during the header check
    // reports nothing.
    QCOMPARE(progress.events.size(), headerPasses ? 1 : 0);

    // Size, depth, pixels, the 256-entry palette and the stored header version all stay those of
    // the 3 x 2 sheet.
    QVERIFY(pcx.isLoaded());
    QCOMPARE(pcx.Width(), 3);
    QCOMPARE(pcx.Height(), 2);
    QCOMPARE(pcx.BitCount(), 8);
    QCOMPARE(pcx.pixels().toByteArray(), before);
    QCOMPARE(pcx.palette().size(), 256);
    QCOMPARE(pcx.header().Version, quint8(5));
}

void tst_cPCXread::paletteFlagsAndEncoding_data() {
    QTest::addColumn<int>("paletteInfo");
    QTest::addColumn<bool>("rle");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<bool>("grayscale");

    const QString unknown = QStringLiteral("Warning: Unknown palette flags in this PCX.");
    QTest::newRow("colour, RLE") << 1 << true << QString() << false;
    QTest::newRow("grayscale, raw") << 2 << false << QString() << true;
    QTest::newRow("flags 0 still load") << 0 << true << unknown << false;
    QTest::newRow("flags 3 still load") << 3 << false << unknown << false;
}

void tst_cPCXread::paletteFlagsAndEncoding() {
    QFETCH(int, paletteInfo);
    QFETCH(bool, rle);
    QFETCH(QString, warning);
    QFETCH(bool, grayscale);

    QByteArray file = pcxFile({8, 1, 2, 1, 2, rle, hex("0102")});
    // The palette flags sit at offset 68, where pcxFile wrote 1; each row overwrites them.
    qToLittleEndian<qint16>(qint16(paletteInfo), file.data() + 68);
    Recorder progress;
    cPCXread pcx;
    QVERIFY(pcx.LoadPCXData(file, progress));
    // The first event is the warning line, which is empty for flags 1 and 2.
    QCOMPARE(progress.events.first(), QStringLiteral("warning:") + warning);
    QCOMPARE(pcx.Grayscale(), grayscale);
    QCOMPARE(pcx.Compressed(), rle);
    QCOMPARE(pcx.pixels().toByteArray(), hex("01020000"));
}

void tst_cPCXread::reportsRunLengthProgress() {
    Recorder progress;
    cPCXread pcx;
    // Five compressed bytes: the bar runs from 0 to index 4 and ends with "Done.".
    QVERIFY(pcx.LoadPCXData(smallSheet(), progress));
    // The warning line comes first even when it is empty.
    QCOMPARE(progress.events.first(), QStringLiteral("warning:"));
    QCOMPARE(progress.events.at(1), QStringLiteral("start:4"));
    QCOMPARE(progress.events.at(2), QStringLiteral("value:0"));
    // The last value is checked second from the end, since done follows it.
    QCOMPARE(progress.events.at(progress.events.size() - 2), QStringLiteral("value:4"));
    QCOMPARE(progress.events.last(), QStringLiteral("done:Done."));

    Recorder raw;
    // Raw data reports no progress bar at all, only the empty warning line.
    QVERIFY(pcx.LoadPCXData(pcxFile({8, 1, 2, 1, 2, false, hex("0102")}), raw));
    QCOMPARE(raw.events, QStringList{QStringLiteral("warning:")});
}

void tst_cPCXread::writesBmp_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("offBits");
    QTest::addColumn<int>("fileSize");

    // A 14-byte file header plus a 40-byte info header is 54; 256 palette entries of 4 bytes bring
    // the offset to 1078, and two 4-byte rows bring the size to 1086.
    QTest::newRow("8-bit 3x2") << smallSheet() << 1078 << 1086;
    // Still 256 palette entries without a table in the file, so the offset is again 1078, plus one
    // 4-byte row.
    QTest::newRow("8-bit without a table")
        << pcxFile({8, 1, 2, 1, 2, false, hex("0304"), false}) << 1078 << 1082;
    // No palette, so pixels start at 54; one 6-byte row padded to 8 gives 62.
    QTest::newRow("24-bit 2x1") << pcxFile({8, 3, 2, 1, 2, true, hex("1011 2021 3031")}) << 54
                                << 62;
    // Two palette entries: 54 + 8 = 62, then two 4-byte rows give 70.
    QTest::newRow("1-bit 10x2") << pcxFile({1, 1, 10, 2, 2, false, hex("A5C0 FF40")}) << 62 << 70;
    // Sixteen entries: 54 + 64 = 118, then one 4-byte row gives 122.
    QTest::newRow("4-plane 3x1") << pcxFile({1, 4, 3, 1, 1, false, hex("A0 60 A0 60")}) << 118
                                 << 122;
}

void tst_cPCXread::writesBmp() {
    QFETCH(QByteArray, file);
    QFETCH(int, offBits);
    QFETCH(int, fileSize);

    cPCXread pcx;
    QVERIFY(pcx.LoadPCXData(file));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sheet.bmp"));
    QVERIFY(pcx.SaveToBmp(path));

    QFile out(path);
    QVERIFY(out.open(QIODevice::ReadOnly));
    const QByteArray bmp = out.readAll();
    QCOMPARE(bmp.size(), fileSize);
    QCOMPARE(bmp.left(2), QByteArrayLiteral("BM"));
    // BMP file header: total size at 2, a zero reserved field at 6, the pixel offset at 10. The
    // info header starts at 14 and gives its own size, 40.
    QCOMPARE(u32(bmp, 2), quint32(fileSize));
    QCOMPARE(u32(bmp, 6), 0u);
    QCOMPARE(u32(bmp, 10), quint32(offBits));
    QCOMPARE(u32(bmp, 14), 40u);
    QCOMPARE(qint32(u32(bmp, 18)), pcx.Width());
    QCOMPARE(qint32(u32(bmp, 22)), pcx.Height());
    // One plane, the decoder's bit count, no compression, and an image size equal to the decoded
    // bitmap.
    QCOMPARE(u16(bmp, 26), quint16(1));
    QCOMPARE(u16(bmp, 28), quint16(pcx.BitCount()));
    QCOMPARE(u32(bmp, 30), 0u);
    QCOMPARE(qsizetype(u32(bmp, 34)), pcx.pixels().size());
    QCOMPARE(u32(bmp, 38), 2953u); // the sheets say 300 dpi
    QCOMPARE(u32(bmp, 42), 2953u);
    // The colours-used and colours-important fields are zero.
    QCOMPARE(u32(bmp, 46), 0u);
    QCOMPARE(u32(bmp, 50), 0u);
    // Between the headers and the pixels lie exactly the palette bytes.
    QCOMPARE(bmp.mid(54, offBits - 54), paletteBytes(pcx));
    QCOMPARE(bmp.mid(offBits), pcx.pixels().toByteArray());

    // Qt's own BMP reader sees the picture the decoder holds.
    const QImage read(path, "BMP");
    QVERIFY(!read.isNull());
    // Both are compared as RGB32, so an indexed image and a direct image of the same colours
    // compare equal.
    QCOMPARE(read.convertToFormat(QImage::Format_RGB32),
             pcx.toImage().convertToFormat(QImage::Format_RGB32));
}

void tst_cPCXread::saveFailsWithoutImageOrFolder() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("none.bmp"));
    cPCXread pcx;
    // With nothing loaded, the save fails and creates no file.
    QVERIFY(!pcx.SaveToBmp(path));
    QVERIFY(!QFile::exists(path));
    QVERIFY(pcx.toImage().isNull());

    QVERIFY(pcx.LoadPCXData(smallSheet()));
    // A loaded picture still fails to save when the target folder does not exist.
    QVERIFY(!pcx.SaveToBmp(dir.filePath(QStringLiteral("missing/folder/sheet.bmp"))));
}

void tst_cPCXread::convertsToImageAndDraws() {
    cPCXread pcx;
    QVERIFY(pcx.LoadPCXData(smallSheet()));
    const QImage image = pcx.toImage();
    QCOMPARE(image.size(), QSize(3, 2));
    // Index i is red i, green 255 - i, blue i xor 0x55.
    auto colour = [](int i) { return qRgb(i, 255 - i, i ^ 0x55); };
    // The first scan line is the top row of the image, though it is stored last in the bitmap:
    // pixel (0, 0) is index 1 and (2, 0) is index 3.
    QCOMPARE(image.pixel(0, 0), colour(1));
    QCOMPARE(image.pixel(2, 0), colour(3));
    QCOMPARE(image.pixel(1, 1), colour(7));

    // A white canvas larger than the picture, so any painting outside the 3 x 2 block at (10, 20)
    // would show.
    QImage canvas(20, 30, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        pcx.Draw(painter, 10, 20);
    }
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            // x from 10 to 12 and y from 20 to 21 cover the picture's three columns and two rows.
            const bool inside = x >= 10 && x <= 12 && y >= 20 && y <= 21;
            const QRgb expected = inside ? image.pixel(x - 10, y - 20) : qRgb(255, 255, 255);
            QCOMPARE(canvas.pixel(x, y), expected);
        }
    }

    QVERIFY(pcx.LoadPCXData(pcxFile({8, 3, 2, 1, 2, true, hex("1011 2021 3031")})));
    // Pixel 1 of the 24-bit sheet takes 11, 21 and 31 from the red, green and blue planes.
    QCOMPARE(pcx.toImage().pixel(1, 0), qRgb(0x11, 0x21, 0x31));
}

void tst_cPCXread::loadsFromFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sheet.pcx"));
    // An odd width, with one pixel set in the last column of the last row.
    QImage image(33, 7, QImage::Format_Indexed8);
    image.setColorTable({qRgb(0, 0, 255), qRgb(200, 10, 10), qRgb(1, 2, 3)});
    image.fill(0);
    image.setPixel(4, 5, 1);
    image.setPixel(32, 6, 2);
    // PcxWriter writes the file, and reading it back must give the same colours.
    QVERIFY(PcxWriter().write(image, path));

    cPCXread pcx;
    QVERIFY(pcx.LoadPCXFile(path));
    QCOMPARE(pcx.toImage().convertToFormat(QImage::Format_RGB32),
             image.convertToFormat(QImage::Format_RGB32));

    // A missing file fails, the error names the file, and the 33-wide picture stays.
    QVERIFY(!pcx.LoadPCXFile(dir.filePath(QStringLiteral("missing.pcx"))));
    QVERIFY(pcx.errorString().contains(QStringLiteral("missing.pcx")));
    QCOMPARE(pcx.Width(), 33);
}

void tst_cPCXread::matchesIndependentEncoder_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("encode");   // source.ppm -> sheet.pcx
    QTest::addColumn<QStringList>("readBack"); // sheet.pcx -> read.ppm
    QTest::addColumn<int>("bitCount");
    QTest::addColumn<bool>("lossless"); // ImageMagick's palette merges (0,0,254) into blue

    const QStringList imRead{QStringLiteral("sheet.pcx"), QStringLiteral("read.ppm")};
    QTest::newRow("ImageMagick 8-bit")
        << QStringLiteral("convert")
        << QStringList{QStringLiteral("source.ppm"), QStringLiteral("-type"),
                       QStringLiteral("palette"), QStringLiteral("sheet.pcx")}
        << imRead << 8 << false;
    QTest::newRow("ImageMagick 24-bit")
        << QStringLiteral("convert")
        << QStringList{QStringLiteral("source.ppm"), QStringLiteral("-type"),
                       QStringLiteral("truecolor"), QStringLiteral("sheet.pcx")}
        << imRead << 24 << true;
    // The netpbm tools read stdin and write stdout, so encode holds only the flag and readBack
    // stays empty.
    QTest::newRow("netpbm 8-bit") << QStringLiteral("ppmtopcx")
                                  << QStringList{QStringLiteral("-8bit")} << QStringList() << 8
                                  << true;
    QTest::newRow("netpbm 24-bit")
        << QStringLiteral("ppmtopcx") << QStringList{QStringLiteral("-24bit")} << QStringList()
        << 24 << true;
}

void tst_cPCXread::matchesIndependentEncoder() {
    QFETCH(QString, program);
    QFETCH(QStringList, encode);
    QFETCH(QStringList, readBack);
    QFETCH(int, bitCount);
    QFETCH(bool, lossless);

    // pcxtoppm decodes for netpbm, while ImageMagick's convert works in both directions; if either
    // program is missing, the case is skipped.
    const bool netpbm = program == QStringLiteral("ppmtopcx");
    const QString reader = netpbm ? QStringLiteral("pcxtoppm") : program;
    if (QStandardPaths::findExecutable(program).isEmpty() ||
        QStandardPaths::findExecutable(reader).isEmpty())
        QSKIP("the encoder is not installed");

    // A sprite sheet in miniature: odd width, pure blue around shapes, a few colours.
    QImage source(37, 13, QImage::Format_RGB32);
    // A blue background with a band of varied colours, one near-blue pixel and a white corner.
    source.fill(qRgb(0, 0, 255));
    for (int y = 2; y < 10; ++y)
        for (int x = 3; x < 30; ++x)
            source.setPixel(x, y, qRgb(40 + 5 * x, 200 - 10 * y, (x * y) % 7 * 30));
    source.setPixel(10, 5, qRgb(0, 0, 254));
    source.setPixel(36, 12, qRgb(255, 255, 255));

    QTemporaryDir dir;
    QVERIFY(source.save(dir.filePath(QStringLiteral("source.ppm")), "PPM"));
    // Runs one tool in the temporary folder, with files as stdin and stdout when named. It
    // succeeds only on a normal exit with code 0 within 60 s.
    auto run = [&](const QString &exe, const QStringList &args, const QString &in,
                   const QString &out) {
        QProcess p;
        p.setWorkingDirectory(dir.path());
        if (!in.isEmpty())
            p.setStandardInputFile(dir.filePath(in));
        if (!out.isEmpty())
            p.setStandardOutputFile(dir.filePath(out));
        p.start(exe, args);
        return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit &&
               p.exitCode() == 0;
    };
    if (netpbm) {
        QVERIFY(run(program, encode, QStringLiteral("source.ppm"), QStringLiteral("sheet.pcx")));
        QVERIFY(run(reader, {}, QStringLiteral("sheet.pcx"), QStringLiteral("read.ppm")));
    } else {
        QVERIFY(run(program, encode, QString(), QString()));
        QVERIFY(run(reader, readBack, QString(), QString()));
    }

    cPCXread pcx;
    QVERIFY2(pcx.LoadPCXFile(dir.filePath(QStringLiteral("sheet.pcx"))),
             qPrintable(pcx.errorString()));
    QCOMPARE(pcx.BitCount(), bitCount);
    const QImage decoded = pcx.toImage().convertToFormat(QImage::Format_RGB32);
    const QImage theirs =
        QImage(dir.filePath(QStringLiteral("read.ppm"))).convertToFormat(QImage::Format_RGB32);
    // The decoder must agree with the tool's own reading of the file; only lossless rows must also
    // match the source exactly.
    QCOMPARE(decoded, theirs);
    if (lossless)
        QCOMPARE(decoded, source);
}

void tst_cPCXread::refusesSheetsTooLargeForTheirData_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("reason"); // a part of the error text

    const QString damaged = QStringLiteral("the sheet is damaged");
    const QString tooLarge = QStringLiteral("is too large");
    // A hundred bytes that would decode to 63 times as many: far too few for the header.
    const QByteArray runs = repeat("FF00", 50);
    // 8192 x 8192 is 67,108,864 bytes of pixels, while 50 FF 00 pairs decode to at most 50 x 63 =
    // 3150.
    QTest::newRow("8-bit bomb: 8192 x 8192 from 100 bytes")
        << pcxFile({8, 1, 8192, 8192, 8192, true, runs, false}) << damaged;
    QTest::newRow("24-bit bomb: 4096 x 4096 from 100 bytes")
        << pcxFile({8, 3, 4096, 4096, 4096, true, runs}) << damaged;
    // 65 bytes per line over 64 lines need 4160 bytes, but only 65 are present.
    QTest::newRow("raw 8-bit: 64 times its data and one byte more")
        << pcxFile({8, 1, 65, 64, 65, false, QByteArray(65, '\x01')}) << damaged;
    // A raw 4 x 1 sheet with no body and no table: four bytes are needed and none are present.
    QTest::newRow("header alone") << pcxFile({8, 1, 4, 1, 4, false, QByteArray(), false})
                                  << damaged;
    QTest::newRow("24-bit 32767 x 32767 from its header alone")
        << pcxFile({8, 3, 32767, 32767, 32767, true, QByteArray()}) << tooLarge;
    // Data enough for the ratio, yet a decoded picture beyond the cap: 16384 x 11000 x 3.
    QTest::newRow("24-bit above the cap with data enough")
        << pcxFile({8, 3, 16384, 11000, 16384, true, repeat("FF00", 4500000)}) << tooLarge;
    // 8 pixels in 4 planes need only 4 bytes per row, 131,068 in all. But 32767 bytes per line in
    // each of 4 planes over 32767 lines is 4,294,705,156 bytes of scan lines.
    QTest::newRow("scan lines above the cap in a narrow bitmap")
        << pcxFile({1, 4, 8, 32767, 32767, true, repeat("FF00", 4500000)}) << tooLarge;
}

void tst_cPCXread::refusesSheetsTooLargeForTheirData() {
    QFETCH(QByteArray, file);
    QFETCH(QString, reason);

    cPCXread pcx;
    QVERIFY(pcx.LoadPCXData(smallSheet()));
    QVERIFY(!pcx.LoadPCXData(file));
    QVERIFY2(pcx.errorString().contains(reason), qPrintable(pcx.errorString()));
    // The previous 3 x 2 picture, with 8 bytes of pixels, survives the refusal.
    QCOMPARE(pcx.Width(), 3);
    QCOMPARE(pcx.pixels().size(), 8);

    // From a file the same, and the header check comes before the data is read.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bomb.pcx"));
    // The same bytes written to disk must fail through LoadPCXFile with the same reason.
    QVERIFY(writeFile(path, file));
    QVERIFY(!pcx.LoadPCXFile(path));
    QVERIFY2(pcx.errorString().contains(reason), qPrintable(pcx.errorString()));
}

void tst_cPCXread::refusesWhatIsNoRegularFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO") << QStringLiteral("fifo");
    QTest::newRow("symbolic link to /dev/zero") << QStringLiteral("zero");
    QTest::newRow("folder") << QStringLiteral("folder");
}

void tst_cPCXread::refusesWhatIsNoRegularFile() {
    QFETCH(QString, kind);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sheet.pcx"));
    // Each kind is made at the very path the decoder is given.
    if (kind == QStringLiteral("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == QStringLiteral("zero"))
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    else
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sheet.pcx")));

    // A FIFO without a writer would block the open itself; /dev/zero would never end.
    cPCXread pcx;
    // The full load and the header read refuse with the same message; nothing was loaded before,
    // so isLoaded stays false.
    QVERIFY(!pcx.LoadPCXFile(path));
    QCOMPARE(pcx.errorString(), path + QStringLiteral(" is not a regular file"));
    QVERIFY(!pcx.ReadPCXHeader(path));
    QCOMPARE(pcx.errorString(), path + QStringLiteral(" is not a regular file"));
    QVERIFY(!pcx.isLoaded());
}

void tst_cPCXread::readsOnlyWhatTheHeaderCanNeed() {
    // A good 3 x 2 sheet followed by 64 GiB of nothing (a sparse file): more than memory.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.pcx"));
    // A raw 3 x 2 sheet with 4 bytes per line and no table.
    const QByteArray raw = pcxFile({8, 1, 3, 2, 4, false, hex("01020300 07070700"), false});
    QVERIFY(writeFile(path, raw));
    {
        QFile f(path);
        // qint64(64) << 30 is 68,719,476,736 bytes; resize extends the file past the sheet.
        QVERIFY(f.resize(qint64(64) << 30));
    }
    cPCXread pcx;
    // The load succeeds with the right pixels and no warning, so none of the bytes after the sheet
    // were taken as data.
    QVERIFY2(pcx.LoadPCXFile(path), qPrintable(pcx.errorString()));
    QCOMPARE(pcx.pixels().toByteArray(), hex("07070700 01020300"));
    QCOMPARE(pcx.warningString(), QString());
}

void tst_cPCXread::refusesWhenMemoryRunsOut_data() {
    QTest::addColumn<qint64>("headroom");
    QTest::addColumn<QString>("reason");
    // A 8192 x 8192 sheet (64 MiB) of 20 MB of data: first the data does not fit, then the
    // bitmap.
    QTest::newRow("reading the file")
        << qint64(8) * 1024 * 1024 << QStringLiteral("not enough memory to read");
    QTest::newRow("the bitmap")
        << qint64(40) * 1024 * 1024 << QStringLiteral("not enough memory for an image");
}

void tst_cPCXread::refusesWhenMemoryRunsOut() {
    QFETCH(qint64, headroom);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.pcx"));
    // The header of an 8192 x 8192 8-bit sheet, with no body yet.
    QVERIFY(writeFile(path, pcxFile({8, 1, 8192, 8192, 8192, true, QByteArray(), false})));
    {
        QFile f(path);
        // Zero-filled up to 20,000,000 bytes of file.
        QVERIFY(f.resize(20 * 1000 * 1000));
    }
    cPCXread pcx;
    // A picture loaded first must survive the failure.
    QVERIFY(pcx.LoadPCXData(smallSheet()));
    bool loaded = true;
    QString error;
    {
        // The limit lives only in this block, so the checks below run with the old limit back.
        AddressSpaceLimit limit(headroom);
        if (!limit.ok())
            QSKIP("the address space cannot be limited here");
        loaded = pcx.LoadPCXFile(path);
        error = pcx.errorString();
    }
    QVERIFY(!loaded);
    QVERIFY2(error.startsWith(reason), qPrintable(error));
    // The earlier 3 x 2 picture keeps its 8 bytes.
    QCOMPARE(pcx.pixels().size(), 8);
}

void tst_cPCXread::readsHeaderOnly() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sheet.pcx"));
    QVERIFY(writeFile(path, smallSheet()));
    cPCXread pcx;
    // A 24-bit picture is loaded first; reading only a header discards it.
    QVERIFY(pcx.LoadPCXData(pcxFile({8, 3, 2, 1, 2, true, hex("1011 2021 3031")})));
    QVERIFY(pcx.ReadPCXHeader(path));
    QVERIFY(!pcx.isLoaded());
    QCOMPARE(pcx.pixels().size(), 0);
    // Size, depth and colour table come from the 8-bit 3 x 2 file, while the pixels stay empty.
    QCOMPARE(pcx.Width(), 3);
    QCOMPARE(pcx.Height(), 2);
    QCOMPARE(pcx.BitCount(), 8);
    QVERIFY(pcx.hasColourTable());

    // The same limits as a load, from the file's length alone.
    QVERIFY(writeFile(path, pcxFile({8, 1, 8192, 8192, 8192, true, repeat("FF00", 50), false})));
    // The same 8192 x 8192 sheet with 100 bytes of runs is refused from its header and the file's
    // length.
    QVERIFY(!pcx.ReadPCXHeader(path));
    QVERIFY(pcx.errorString().contains(QStringLiteral("the sheet is damaged")));
}

void tst_cPCXread::replacesBmpByRenaming() {
    // A hard link to the old preview keeps the old bytes: the new file was written beside
    // it and renamed over it, never written into it.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sheet.bmp"));
    const QString link = dir.filePath(QStringLiteral("old.bmp"));
    QVERIFY(writeFile(path, QByteArrayLiteral("old preview")));
    // ::link gives the same file a second name, so writing into the file would change both names.
    QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(link).constData()) == 0);

    cPCXread pcx;
    QVERIFY(pcx.LoadPCXData(smallSheet()));
    QVERIFY(pcx.SaveToBmp(path));
    QFile old(link);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArrayLiteral("old preview"));
    // The file now under the old name holds a whole BMP.
    QVERIFY(IsWholeBmpPreview(path));
    // Only the two names are left: no temporary file remains beside them.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList({QStringLiteral("old.bmp"), QStringLiteral("sheet.bmp")}));

    // A failed save names its reason.
    QVERIFY(!pcx.SaveToBmp(dir.filePath(QStringLiteral("missing/sheet.bmp"))));
    // The message starts with "cannot write ".
    QVERIFY2(pcx.errorString().startsWith(QStringLiteral("cannot write ")),
             qPrintable(pcx.errorString()));
}

void tst_cPCXread::judgesPreviews_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("whole");

    QTest::newRow("as written") << QString() << true;
    QTest::newRow("cut short by a crash") << QStringLiteral("truncate") << false;
    QTest::newRow("one byte too many") << QStringLiteral("append") << false;
    QTest::newRow("header size wrong") << QStringLiteral("size field") << false;
    // The height at offset 22 is set to 3, so the header no longer fits the length of the data.
    QTest::newRow("stale: another picture's header") << QStringLiteral("height field") << false;
    QTest::newRow("not a BMP") << QStringLiteral("text") << false;
    QTest::newRow("missing") << QStringLiteral("remove") << false;
    QTest::newRow("a folder") << QStringLiteral("folder") << false;
    // A BMP written by Qt, of another size, still counts as whole.
    QTest::newRow("written by Qt") << QStringLiteral("qt") << true;
}

void tst_cPCXread::judgesPreviews() {
    QFETCH(QString, change);
    QFETCH(bool, whole);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sheet.bmp"));
    cPCXread pcx;
    QVERIFY(pcx.LoadPCXData(smallSheet()));
    QVERIFY(pcx.SaveToBmp(path));
    QFile f(path);
    // The saved bytes are read so that each damaged variant can be derived from them; the file is
    // closed before any change by path.
    QVERIFY(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    f.close();
    if (change == QStringLiteral("truncate")) {
        // Five bytes shorter, so the end of the pixel data is missing.
        QVERIFY(f.resize(bytes.size() - 5));
    } else if (change == QStringLiteral("append")) {
        QVERIFY(writeFile(path, bytes + 'x'));
    } else if (change == QStringLiteral("size field")) {
        // The size field at offset 2 claims four bytes more than the file holds.
        qToLittleEndian<quint32>(quint32(bytes.size() + 4), bytes.data() + 2);
        QVERIFY(writeFile(path, bytes));
    } else if (change == QStringLiteral("height field")) {
        qToLittleEndian<qint32>(3, bytes.data() + 22);
        QVERIFY(writeFile(path, bytes));
    } else if (change == QStringLiteral("text")) {
        // Same length, but every byte is 'x'.
        QVERIFY(writeFile(path, QByteArray(bytes.size(), 'x')));
    } else if (change == QStringLiteral("remove")) {
        QVERIFY(QFile::remove(path));
    } else if (change == QStringLiteral("folder")) {
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sheet.bmp")));
    } else if (change == QStringLiteral("qt")) {
        QImage green(5, 3, QImage::Format_RGB32);
        green.fill(Qt::green);
        QVERIFY(green.save(path, "BMP"));
    }
    QCOMPARE(IsWholeBmpPreview(path), whole);
}

PIXTREL_TEST_MAIN_CORE(tst_cPCXread)
#include "tst_cpcxread.moc"
