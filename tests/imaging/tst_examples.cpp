// The example graphics set in examples/sprites/ is made here: two tram sheets drawn on pure
// blue and the NFO file that cuts them into sprites. The test fails when the committed files
// differ from what this code makes; run it with PIXTREL_WRITE_EXAMPLES=1 to write them anew.

#include "imaging/cpcxread.h"
#include "imaging/gamepalette.h"
#include "imaging/pcxwriter.h"

#include "testmain.h"

#include <QDir>
#include <QFile>

namespace {

// Indices of the game's DOS palette, which the sheets carry as their own: what the viewer shows
// is what the game will show.
enum Colour : uchar {
    Blue = 0,       // index 0, pure blue: transparent
    NearBlue = 147, // a blue that is not index 0: drawn, not transparent
    Dark = 3,
    Glass = 160,
    Roof = 6,
    Light = 68,
};

// The four body colours, each with its shade: red, green, yellow, white.
constexpr uchar Bodies[4][2] = {{163, 181}, {98, 97}, {66, 64}, {14, 11}};

QList<QRgb> colourTable() {
    const imaging::PaletteColours &dos = imaging::paletteColours(imaging::GamePalette::Dos);
    return QList<QRgb>(dos.begin(), dos.end());
}

struct Sprite {
    int sheet; // 1 or 2
    QRect rect;
};

void put(QImage &image, int x, int y, uchar index) {
    image.scanLine(y)[x] = index;
}

// A tram seen from the side: roof, a row of windows, body and shade, two bogies. The shape
// reaches all four edges of its rectangle; one window is open to the blue behind it.
void drawSide(QImage &image, const QRect &r, int body, bool nearBlue) {
    const int w = r.width();
    const int h = r.height();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool corner = (y < 2 && (x + y < 2 || (w - 1 - x) + y < 2));
            const bool bogie = y >= h - 2 && !((x >= 5 && x < 13) || (x >= w - 13 && x < w - 5));
            if (corner || bogie)
                continue;
            uchar c = Bodies[body][0];
            if (y < 2)
                c = Roof;
            else if (y >= h - 2)
                c = Dark;
            else if (y >= h - 5)
                c = Bodies[body][1];
            else if (y >= 4 && y < 9 && (x - 3) % 9 < 6 && x >= 3 && x < w - 4)
                c = Glass;
            put(image, r.left() + x, r.top() + y, c);
        }
    }
    // An open window: pure blue inside the shape.
    for (int y = 5; y < 8; ++y)
        for (int x = 13; x < 16; ++x)
            put(image, r.left() + x, r.top() + y, Blue);
    put(image, r.left() + w - 3, r.top() + h - 6, Light);
    if (nearBlue)
        put(image, r.left() + w / 2, r.top() + h / 2, NearBlue);
}

// A tram seen from the front: roof, windscreen with a blue gap, lights, one bogie.
void drawFront(QImage &image, const QRect &r, int body) {
    const int w = r.width();
    const int h = r.height();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool corner = (y < 3 && (x + y < 3 || (w - 1 - x) + y < 3));
            const bool bogie = y >= h - 3 && (x < 4 || x >= w - 4);
            if (corner || bogie)
                continue;
            uchar c = Bodies[body][0];
            if (y < 3)
                c = Roof;
            else if (y >= h - 3)
                c = Dark;
            else if (y >= 5 && y < 15 && x >= 3 && x < w - 3)
                c = Glass;
            else if (y == h - 7 && (x == 4 || x == w - 5))
                c = Light;
            else if (y >= h - 8)
                c = Bodies[body][1];
            put(image, r.left() + x, r.top() + y, c);
        }
    }
    for (int x = w / 2 - 1; x <= w / 2; ++x)
        put(image, r.left() + x, r.top() + 9, Blue);
}

QImage blankSheet() {
    QImage sheet(320, 120, QImage::Format_Indexed8);
    sheet.setColorTable(colourTable());
    sheet.fill(Blue);
    return sheet;
}

QList<Sprite> drawSheets(QImage &first, QImage &second) {
    QList<Sprite> sprites;
    first = blankSheet();
    second = blankSheet();
    for (int i = 0; i < 4; ++i) {
        const QRect side(8 + 76 * i, 8, 64, 18);
        drawSide(first, side, i, i == 2);
        sprites << Sprite{1, side};
    }
    for (int i = 0; i < 4; ++i) {
        const QRect front(28 + 76 * i, 48, 24, 32);
        drawFront(first, front, i);
        sprites << Sprite{1, front};
    }
    // Articulated trams: two sections in two colours.
    for (int i = 0; i < 4; ++i) {
        const QRect whole(8 + 152 * (i % 2), 10 + 50 * (i / 2), 112, 20);
        drawSide(second, QRect(whole.topLeft(), QSize(56, 20)), i, i == 1);
        drawSide(second, QRect(whole.left() + 56, whole.top(), 56, 20),
                 (i + 1) % 4, false);
        sprites << Sprite{2, whole};
    }
    return sprites;
}

QByteArray pseudoLine(int number, const QList<int> &bytes) {
    QByteArray line = QByteArray::number(number).rightJustified(5, ' ') + " * " +
                      QByteArray::number(bytes.size()) + "\t";
    for (int i = 0; i < bytes.size(); ++i) {
        if (i > 0 && i % 16 == 0)
            line += "\r\n     "; // a long pseudo sprite goes on over continuation lines
        line += ' ' + QByteArray::number(bytes[i], 16).rightJustified(2, '0').toUpper();
    }
    return line + "\r\n";
}

QList<int> textBytes(const char *text) {
    QList<int> bytes;
    for (const char *p = text; *p; ++p)
        bytes << uchar(*p);
    bytes << 0;
    return bytes;
}

QByteArray makeNfo(const QList<Sprite> &sprites) {
    QByteArray nfo = "// Pixtrel example: two tram sheets\r\n"
                     "// (Info version 7)\r\n"
                     "// Format: spritenum pcxfile xpos ypos compression ysize xsize xrel yrel\r\n"
                     "// Eight trams of four colours from the side and the front on trams_1,\r\n"
                     "// four articulated trams on trams_2. Pure blue is transparent.\r\n"
                     "// Sheet paths start at the folder above this one, as the encoder reads "
                     "them.\r\n"
                     "// (Sprite lines: number, sheet, XPOS YPOS COMP YSIZE XSIZE XREL YREL)\r\n";
    int number = 0;
    auto realLine = [&](const Sprite &s) {
        const QRect &r = s.rect;
        const QByteArray fields[] = {QByteArray::number(r.left()),
                                     QByteArray::number(r.top()),
                                     "01",
                                     QByteArray::number(r.height()),
                                     QByteArray::number(r.width()),
                                     QByteArray::number(-(r.width() / 2 - 1)),
                                     QByteArray::number(-(r.height() / 2))};
        QByteArray line = QByteArray::number(number++).rightJustified(5, ' ') + " sprites/trams_" +
                          QByteArray::number(s.sheet) + ".pcx";
        for (const QByteArray &f : fields)
            line += ' ' + f;
        return line + "\r\n";
    };
    // The first sprite is a picture, so that opening the example shows a tram at once; the
    // pseudo sprites follow it, one stands between the sheets and one ends the file.
    const int total = 3 + int(sprites.size()) + 2;
    nfo += realLine(sprites.first());
    nfo += pseudoLine(number++, {total - 1, 0, 0, 0});
    nfo += pseudoLine(number++, QList<int>{0x08, 0x07, 0x50, 0x58, 0x01, 0x01} +
                                    textBytes("Pixtrel example trams") +
                                    textBytes("Two sheets for trying the editor."));
    nfo += pseudoLine(number++, {0x01, 0x01, 0x01, 0x08});
    int sheet = 1;
    for (const Sprite &s : sprites.mid(1)) {
        if (s.sheet != sheet) {
            sheet = s.sheet;
            QList<int> action0{0x00, 0x01, 0x04, 0x01, 0x00};
            for (int i = 0; i < 4; ++i)
                action0 << 0x06 << (0x10 + i) << 0x12 << (0x30 + 8 * i) << 0x0F << 0x00 << 0x00
                        << 0x80;
            nfo += pseudoLine(number++, action0);
        }
        nfo += realLine(s);
    }
    nfo += pseudoLine(number++, {0x03, 0x01, 0x01, 0x00, 0x00, 0x00});
    return nfo;
}

struct Example {
    QString path;
    QByteArray bytes;
};

QList<Example> makeExamples() {
    QImage first, second;
    const QList<Sprite> sprites = drawSheets(first, second);
    const QString dir = QStringLiteral(PIXTREL_SOURCE_DIR "/examples/sprites/");
    const PcxWriter writer;
    return {{dir + QStringLiteral("trams.nfo"), makeNfo(sprites)},
            {dir + QStringLiteral("trams_1.pcx"), writer.write(first)},
            {dir + QStringLiteral("trams_2.pcx"), writer.write(second)}};
}

} // namespace

class tst_Examples : public QObject {
    Q_OBJECT

private slots:
    void committedFilesAreCurrent();
    void realSpritesFitTheirShapes();
};

void tst_Examples::committedFilesAreCurrent() {
    const bool write = qEnvironmentVariableIntValue("PIXTREL_WRITE_EXAMPLES") == 1;
    for (const Example &example : makeExamples()) {
        if (write) {
            QDir().mkpath(QFileInfo(example.path).path());
            QFile out(example.path);
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(out.write(example.bytes), example.bytes.size());
            continue;
        }
        QFile in(example.path);
        QVERIFY2(in.open(QIODevice::ReadOnly), qPrintable(example.path));
        QVERIFY2(in.readAll() == example.bytes,
                 qPrintable(example.path + QStringLiteral(" is out of date; "
                                                          "rerun with PIXTREL_WRITE_EXAMPLES=1")));
    }
}

// Every real sprite's rectangle lies on its sheet and is the bounding box of a drawn shape:
// each of its four edges holds a pixel that is not pure blue.
void tst_Examples::realSpritesFitTheirShapes() {
    QFile nfo(QStringLiteral(PIXTREL_SOURCE_DIR "/examples/sprites/trams.nfo"));
    QVERIFY(nfo.open(QIODevice::ReadOnly));
    int real = 0;
    int number = 0;
    while (!nfo.atEnd()) {
        const QByteArray line = nfo.readLine();
        QVERIFY(line.endsWith("\r\n"));
        if (line.startsWith("//") || line.startsWith("      "))
            continue;
        QCOMPARE(line.left(5).trimmed().toInt(), number++);
        if (!line.contains(".pcx"))
            continue;
        const QList<QByteArray> f = line.simplified().split(' ');
        QCOMPARE(f.size(), 9);
        cPCXread pcx;
        QVERIFY(pcx.LoadPCXFile(QStringLiteral(PIXTREL_SOURCE_DIR "/examples/") +
                                QString::fromLatin1(f[1])));
        const QImage sheet = pcx.toImage();
        const QRect r(f[2].toInt(), f[3].toInt(), f[6].toInt(), f[5].toInt());
        QVERIFY(sheet.rect().contains(r));
        const QRgb blue = qRgb(0, 0, 255);
        auto edgeDrawn = [&](QPoint from, QPoint step, int count) {
            for (int i = 0; i < count; ++i)
                if (sheet.pixel(from + i * step) != blue)
                    return true;
            return false;
        };
        QVERIFY(edgeDrawn(r.topLeft(), {1, 0}, r.width()));
        QVERIFY(edgeDrawn(r.bottomLeft(), {1, 0}, r.width()));
        QVERIFY(edgeDrawn(r.topLeft(), {0, 1}, r.height()));
        QVERIFY(edgeDrawn(r.topRight(), {0, 1}, r.height()));
        QCOMPARE(f[7].toInt(), -(r.width() / 2 - 1));
        ++real;
    }
    QCOMPARE(real, 12);
}

PIXTREL_TEST_MAIN_CORE(tst_Examples)
#include "tst_examples.moc"
