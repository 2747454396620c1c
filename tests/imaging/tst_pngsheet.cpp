#include "imaging/sheetloader.h"
#include "imaging/sheetread.h"

#include "testmain.h"

#include <QFile>
#include <QTemporaryDir>

#include <zlib.h>

namespace {

QByteArray chunk(const char *type, const QByteArray &data)
{
    QByteArray out;
    const quint32 length = quint32(data.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char(length >> shift));
    const QByteArray body = QByteArray(type, 4) + data;
    out.append(body);
    const quint32 crc = quint32(::crc32(0, reinterpret_cast<const Bytef *>(body.constData()),
                                        uInt(body.size())));
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char(crc >> shift));
    return out;
}

// Writes a PNG of that size: 8-bit with a palette (colourType 3), 1-bit with a palette (3
// with bits 1) or RGBA (6). Pixel (5, 7) is index 1 at 1 bit, else 3 in every byte, and the
// rest 0. With all rows false only the first row is written, enough for the header to be
// read. The rows are deflated one by one, never held whole.
bool writePng(const QString &path, int width, int height, int colourType, bool allRows, int bits = 8)
{
    const int bytesPerPixel = colourType == 3 ? 1 : 4;
    QByteArray header;
    for (const quint32 value : {quint32(width), quint32(height)})
        for (int shift = 24; shift >= 0; shift -= 8)
            header.append(char(value >> shift));
    header.append(char(bits)).append(char(colourType)).append(3, '\0');

    z_stream zs{};
    if (deflateInit(&zs, 1) != Z_OK)
        return false;
    QByteArray deflated;
    QByteArray row(1 + (bits == 1 ? (qsizetype(width) + 7) / 8 : qsizetype(width) * bytesPerPixel), '\0');
    const int rows = allRows ? height : 1;
    char buffer[1 << 16];
    for (int y = 0; y < rows; ++y) {
        if (bits == 1)
            row[1] = char(y == 7 ? 0x80 >> 5 : 0);
        else
            for (int b = 0; b < bytesPerPixel; ++b)
                row[1 + 5 * bytesPerPixel + b] = char(y == 7 ? 3 : 0);
        zs.next_in = reinterpret_cast<Bytef *>(row.data());
        zs.avail_in = uInt(row.size());
        const int flush = y + 1 == rows ? Z_FINISH : Z_NO_FLUSH;
        do {
            zs.next_out = reinterpret_cast<Bytef *>(buffer);
            zs.avail_out = sizeof buffer;
            deflate(&zs, flush);
            deflated.append(buffer, qsizetype(sizeof buffer - zs.avail_out));
        } while (zs.avail_out == 0);
    }
    deflateEnd(&zs);

    QByteArray palette;
    for (int index = 0; index < (bits == 1 ? 2 : 256); ++index)
        palette.append(char(index)).append(char(index)).append(char(255 - index));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) &&
           file.write("\x89PNG\r\n\x1a\n") == 8 && file.write(chunk("IHDR", header)) > 0 &&
           (colourType != 3 || file.write(chunk("PLTE", palette)) > 0) &&
           file.write(chunk("IDAT", deflated)) > 0 && file.write(chunk("IEND", {})) > 0;
}

} // namespace

// Sheets near the decoded-size cap: Qt weighs every picture at 32 bits a pixel, so its own
// limit must not refuse an 8-bit sheet the cap allows, and what the cap refuses says why.
class tst_PngSheet : public QObject
{
    Q_OBJECT

private slots:
    // Sheets under the cap that Qt's own limit refused with its bare "Unable to read image
    // data", weighing them at 32 bits a pixel.
    void readsSheetsUnderTheCap_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("index"); // at pixel (5, 7)
        QTest::newRow("8-bit, 256 MiB") << 16384 << 16384 << 8 << int(QImage::Format_Indexed8) << 3;
        QTest::newRow("1-bit, 95 MiB") << 40000 << 20000 << 1 << int(QImage::Format_Mono) << 1;
    }
    void readsSheetsUnderTheCap()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, bits);
        QFETCH(int, format);
        QFETCH(int, index);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("large.png"));
        QVERIFY(writePng(path, width, height, 3, true, bits));

        QString error;
        const imaging::Sheet sheet = imaging::PngSheetFormat().read(path, &error);
        QVERIFY2(!sheet.image.isNull(), qPrintable(error));
        QCOMPARE(int(sheet.image.format()), format);
        QCOMPARE(sheet.image.size(), QSize(width, height));
        QCOMPARE(sheet.image.pixelIndex(5, 7), index);
        QCOMPARE(sheet.image.pixelIndex(5, 8), 0);
        QCOMPARE(sheet.image.pixelIndex(width - 1, height - 1), 0);
    }

    void refusesSheetsOverTheCapWithTheReason_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("colourType");

        QTest::newRow("8-bit, 513 MiB") << 23200 << 23200 << 3;
        QTest::newRow("8-bit, a single row past the cap") << 16384 << 32769 << 3;
        QTest::newRow("32-bit, 513 MiB") << 11600 << 11600 << 6;
    }

    void refusesSheetsOverTheCapWithTheReason()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, colourType);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("huge.png"));
        QVERIFY(writePng(path, width, height, colourType, false));
        const QString reason = QStringLiteral("image of %1 x %2 pixels is too large: it would "
                                              "take more than 512 MiB")
                                   .arg(width)
                                   .arg(height);

        QString error;
        QVERIFY(imaging::PngSheetFormat().read(path, &error).image.isNull());
        QCOMPARE(error, QStringLiteral("The ") + reason + u'.');
        // The problem checks and --check give the same reason.
        QCOMPARE(imaging::readSheetOnce(path).error, QStringLiteral("the ") + reason);
    }
};

PIXTREL_TEST_MAIN_CORE(tst_PngSheet)
#include "tst_pngsheet.moc"
