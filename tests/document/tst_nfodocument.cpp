/*
 * Checks NfoDocument from the outside: loading sprite descriptions from bytes with load() or from
 * disk with open(), reading rows, cells and lines, editing with undo, writing the bytes back with
 * serialize(), saving, and noticing changes other programs make on disk; SpriteTableModel is
 * checked as a view kept in step with the document. The helpers in the anonymous namespace turn a
 * document into pipe-joined rows and read, write and stat files for the checks. A document must be
 * loaded or opened before rows or lines are asked for, and edits come before the save whose
 * outcome moves isModified() and the saved values. Several cases use POSIX calls directly (link,
 * chown, fork, mkfifo, setrlimit through FullDisk) and skip themselves where the machine refuses
 * them.
 */
#include "fulldisk.h"
#include "testmain.h"

#include <algorithm>

#include "document/nfodocument.h"
#include "document/spritetablemodel.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUndoStack>

#include <cstring>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace nfo;

namespace {

// Preview cache folder handed to every load; previewNames expects each preview path to start with
// it.
const QString temp = QStringLiteral("/cache/pixtrel/");

// A sprite's first picture as "cell|cell|...|cell", in the columns of an old-style file.
QString joinRow(const NfoDocument &doc, int sprite)
{
    // One cell per column from ColSprite to ColPcxNumber inclusive, ten in all, so a pseudo sprite
    // reads "0|    [pseudo sprite]||||||||" with eight empty cells after its label.
    QStringList cells;
    // Picture index 0 is the sprite's first picture; Latin-1 turns each byte into exactly one
    // character, so bytes that are not valid text still show up one for one instead of being
    // replaced.
    for (int column = ColSprite; column <= ColPcxNumber; ++column)
        cells.append(QString::fromLatin1(doc.cell(sprite, 0, column)));
    return cells.join(u'|');
}

QStringList joinRows(const NfoDocument &doc)
{
    // One joined string per row, in row order, from 0 to rowCount() - 1.
    QStringList rows;
    for (int sprite = 0; sprite < doc.rowCount(); ++sprite)
        rows.append(joinRow(doc, sprite));
    return rows;
}

QByteArray readFile(const QString &path)
{
    // A file that cannot be opened reads as an empty array; reader() takes an empty fixture as a
    // failure for that reason.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // True only when every byte was written: a short write counts as failure like a failed open.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

struct stat statOf(const QString &path)
{
    // Zero-initialised, so a path lstat cannot reach gives a struct of zeros rather than stray
    // values.
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

// Exactly two 4 KiB pages, so that any longer save needs another block of the disk.
QByteArray pageSizedNfo()
{
    // Twenty-eight bytes: four spaces, "0", eight fields each led by one space, then CR LF.
    const QByteArray sprite("    0 a.pcx 1 2 01 3 4 5 6\r\n");
    // "// " (3) + 8192 - 28 - 5 = 8159 x's + CR LF (2) + the sprite line (28) adds up to exactly
    // 8192 bytes.
    return "// " + QByteArray(8192 - sprite.size() - 5, 'x') + "\r\n" + sprite;
}

// What a save left beside the file: nothing, whatever happened.
QStringList leftovers(const QString &folder)
{
    // Hidden is included so temporary names starting with a dot are counted too; every save case
    // expects an empty list here.
    return QDir(folder).entryList({QStringLiteral("*pixtrel-*")}, QDir::Files | QDir::Hidden);
}

} // namespace

// Each slot builds a document from fixed bytes or files in a temporary folder and compares what
// the document reports with values worked out by hand.
class tst_NfoDocument : public QObject
{
    Q_OBJECT

private slots:
    void reader_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("rows");
        // In every row of this table lastSprite equals the number of rows minus one, whatever
        // numbers the lines carry: -1 with no rows, 2 for three pseudo sprites all numbered 0.
        QTest::addColumn<int>("lastSprite");
        QTest::addColumn<int>("pseudoCount");
        QTest::addColumn<QStringList>("sheets");
        // Zero means no error; otherwise the LoadError code the load must return while still
        // keeping the rows it could read.
        QTest::addColumn<int>("errorCode");

        // Comment lines give no row; the two pseudo sprites and one real sprite keep their file
        // order.
        QTest::newRow("real and pseudo, comments kept out")
            << QStringLiteral("real_and_pseudo.nfo")
            << QStringList{QStringLiteral("0|    [pseudo sprite]||||||||"),
                           QStringLiteral("1|sprites\\trains.pcx|66|8|01|18|64|-31|-9|0"),
                           QStringLiteral("2|    [pseudo sprite]||||||||")}
            << 2 << 2 << QStringList{QStringLiteral("sprites\\trains.pcx")} << 0;
        // The sheet name keeps its letter case as written in the file.
        QTest::newRow("capital PCX")
            << QStringLiteral("capital_pcx.nfo")
            << QStringList{QStringLiteral("0|SPRITES\\A.PCX|1|2|01|3|4|-5|-6|0")} << 0 << 0
            << QStringList{QStringLiteral("SPRITES\\A.PCX")} << 0;
        // A pcx name inside a comment does not make the line a sprite, so the result is the same
        // as an empty file: no rows and lastSprite -1.
        QTest::newRow("comment naming a pcx is no sprite")
            << QStringLiteral("comment_with_pcx.nfo") << QStringList{} << -1 << 0 << QStringList{}
            << 0;
        // The pseudo rows all show number 0, yet lastSprite is 2 and pseudoCount 3, counting the
        // three lines.
        QTest::newRow("pseudo sprites wherever the star stands")
            << QStringLiteral("star_off_position.nfo")
            << QStringList{QStringLiteral("0|    [pseudo sprite]||||||||"),
                           QStringLiteral("0|    [pseudo sprite]||||||||"),
                           QStringLiteral("0|    [pseudo sprite]||||||||")}
            << 2 << 3 << QStringList{} << 0;
        // Lines the encoder takes for sprites and cannot read keep their number, damaged and
        // drawn from no sheet.
        QTest::newRow("a star without a size is a damaged sprite")
            << QStringLiteral("earlier_star.nfo") << QStringList{QStringLiteral("0|||||||||-1")} << 0
            << 0 << QStringList{} << 0;
        // PCX# goes 0, 0, 1, 2: a new sheet entry starts each time a sprite names a different
        // sheet from the one before, so a.pcx is listed twice.
        QTest::newRow("sheets A A B A")
            << QStringLiteral("sheets_a_a_b_a.nfo")
            << QStringList{QStringLiteral("0|a.pcx|0|0|01|1|1|0|0|0"),
                           QStringLiteral("1|a.pcx|0|0|01|1|1|0|0|0"),
                           QStringLiteral("2|b.pcx|0|0|01|1|1|0|0|1"),
                           QStringLiteral("3|a.pcx|0|0|01|1|1|0|0|2")}
            << 3 << 0
            << QStringList{QStringLiteral("a.pcx"), QStringLiteral("b.pcx"), QStringLiteral("a.pcx")}
            << 0;
        // No sprite lines gives no rows, lastSprite -1 and no sheets, with no error code.
        QTest::newRow("no sprites") << QStringLiteral("no_sprites.nfo") << QStringList{} << -1 << 0
                                    << QStringList{} << 0;
        // The last line has no line end and is still read as a full sprite.
        QTest::newRow("only sprite lines, last without line end")
            << QStringLiteral("only_sprite_lines.nfo")
            << QStringList{QStringLiteral("0|a.pcx|1|2|01|3|4|5|6|0"),
                           QStringLiteral("1|    [pseudo sprite]||||||||"),
                           QStringLiteral("2|a.pcx|7|8|01|9|10|11|12|0")}
            << 2 << 1 << QStringList{QStringLiteral("a.pcx")} << 0;
        // A doubled space leaves an empty field and moves each later value one column right, so
        // the last value 6 falls off the row.
        QTest::newRow("two spaces shift the fields")
            << QStringLiteral("two_spaces.nfo")
            << QStringList{QStringLiteral("0|a.pcx|1||2|01|3|4|5|0")} << 0 << 0
            << QStringList{QStringLiteral("a.pcx")} << 0;
        // Anything after the ninth field is left out of the cells, though serialize() still keeps
        // the whole line.
        QTest::newRow("text after the last field is not taken")
            << QStringLiteral("text_after_fields.nfo")
            << QStringList{QStringLiteral("0|a.pcx|1|2|01|3|4|5|6|0")} << 0 << 0
            << QStringList{QStringLiteral("a.pcx")} << 0;
        // A line that stops early keeps the fields it has, reports ErrorShortLine, and reading
        // goes on with the next line.
        QTest::newRow("too few fields")
            << QStringLiteral("too_few_fields.nfo")
            << QStringList{QStringLiteral("0|a.pcx|1|2|01|||||0"),
                           QStringLiteral("1|a.pcx|1|2|01|3|4|5|6|0")}
            << 1 << 0 << QStringList{QStringLiteral("a.pcx")} << int(ErrorShortLine);
        // The number read from the line is shown as written; it neither adds rows nor moves
        // lastSprite.
        QTest::newRow("sprite number beyond the file is only informational")
            << QStringLiteral("number_beyond_file.nfo")
            << QStringList{QStringLiteral("99999|a.pcx|1|2|01|3|4|5|6|0")} << 0 << 0
            << QStringList{QStringLiteral("a.pcx")} << 0;
        // The first line becomes a damaged row with PCX# -1; the sheet list is compared with the
        // same bytes decoded as local 8-bit text, while joinRow shows them byte by byte.
        QTest::newRow("NUL and high bytes")
            << QStringLiteral("nul_and_high_bytes.nfo")
            << QStringList{QStringLiteral("0|||||||||-1"),
                           QStringLiteral("0|\u00e9t\u00e9.pcx|1|2|01|3|4|5|6|0")}
            << 1 << 0 << QStringList{QString::fromLocal8Bit("\xe9t\xe9.pcx")} << 0;
        // A name that is only the extension names no sheet, so the line is kept as a damaged
        // sprite with PCX# -1.
        QTest::newRow("a bare extension names no sheet: a damaged sprite")
            << QStringLiteral("pcx_at_start.nfo") << QStringList{QStringLiteral("0|||||||||-1")} << 0
            << 0 << QStringList{} << 0;
        QStringList thirtyFour;
        // Every seventh sprite is pseudo: numbers 0, 7, 14, 21 and 28, which is five.
        for (int i = 0; i < 34; ++i)
            thirtyFour.append(i % 7 == 0 ? QStringLiteral("%1|    [pseudo sprite]||||||||").arg(i)
                                         : QStringLiteral("%1|sprites\\s.pcx|0|0|01|18|64|-31|-9|0").arg(i));
        // Thirty-four rows, so lastSprite is 33; all real sprites share one sheet, giving a single
        // entry.
        QTest::newRow("34 sprites, 5 pseudo, one sheet")
            << QStringLiteral("thirty_four_sprites.nfo") << thirtyFour << 33 << 5
            << QStringList{QStringLiteral("sprites\\s.pcx")} << 0;
    }
    void reader()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, rows);
        QFETCH(int, lastSprite);
        QFETCH(int, pseudoCount);
        QFETCH(QStringList, sheets);
        QFETCH(int, errorCode);

        // PIXTREL_FIXTURES is the fixture folder given to the build; each reader fixture sits in
        // its reader subfolder.
        const QByteArray bytes = readFile(QStringLiteral(PIXTREL_FIXTURES "/reader/") + file);
        QVERIFY(!bytes.isEmpty());
        NfoDocument doc;
        // load() takes the bytes directly, so the path never has to exist; it only places the
        // document for resolving sheet names.
        const LoadError error = doc.load(QStringLiteral("/nowhere/x.nfo"), bytes, temp);
        QCOMPARE(joinRows(doc), rows);
        QCOMPARE(doc.lastSprite(), lastSprite);
        QCOMPARE(doc.pseudoCount(), pseudoCount);
        QCOMPARE(doc.pcxFiles(), sheets);
        // One sheet entry, one count and one preview name per entry, so the three lists always
        // have equal length.
        QCOMPARE(doc.pcxCount(), int(sheets.size()));
        QCOMPARE(doc.bmpFiles().size(), sheets.size());
        QCOMPARE(error.code, errorCode);
        // A description is given exactly when there is an error code.
        QCOMPARE(error.description.isEmpty(), errorCode == 0);
        // Every line is kept for saving, whatever was made of it.
        QCOMPARE(doc.serialize().left(bytes.size()), bytes);
    }

    void spriteLineAndOwnLine()
    {
        NfoDocument doc;
        doc.load(QStringLiteral("/x/x.nfo"),
                 "// c\r\n    0 * 1 00\r\n    1 a.pcx 1 2 01 3 4 5 6\r\n    2 a.pcx 1 2 01 3 4 5 6\r\n",
                 temp);
        QCOMPARE(doc.spriteLine(1), 2);
        QCOMPARE(doc.spriteLine(2), 3);
        QCOMPARE(doc.spriteLine(0), 0); // a pseudo sprite gets no entry
        QCOMPARE(doc.rows()[2].line, 3);
    }

    void previewNames()
    {
        // Two sheets with the same file name in different folders, with different bytes.
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("one")));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("two")));
        QVERIFY(writeFile(dir.filePath(QStringLiteral("one/A.PCX")), "x"));
        QVERIFY(writeFile(dir.filePath(QStringLiteral("two/A.PCX")), "y"));
        const QString nfoPath = dir.filePath(QStringLiteral("x.nfo"));

        NfoDocument doc;
        doc.load(nfoPath,
                 "    0 one/A.PCX 0 0 01 1 1 0 0\r\n    1 two/A.PCX 0 0 01 1 1 0 0\r\n"
                 "    2 one/A.PCX 0 0 01 1 1 0 0\r\n",
                 temp);
        // One preview per sheet entry: the repeat of one/A.PCX after two/A.PCX starts a third
        // entry.
        QCOMPARE(doc.bmpFiles().size(), 3);
        // Cache folder, the sheet's base name, a dash, sixteen lowercase hex digits and .bmp.
        const QRegularExpression pattern(QStringLiteral("^/cache/pixtrel/A-[0-9a-f]{16}\\.bmp$"));
        for (const QString &preview : doc.bmpFiles())
            QVERIFY2(pattern.match(preview).hasMatch(), qPrintable(preview));
        // Same file name in two folders: two previews. The same sheet again: the same preview.
        QVERIFY(doc.bmpFiles()[0] != doc.bmpFiles()[1]);
        QCOMPARE(doc.bmpFiles()[0], doc.bmpFiles()[2]);

        // A sheet changed since its preview was made gets a new preview name.
        const QString before = doc.bmpFiles()[0];
        // Rewriting the sheet with other bytes must change the name, so the name depends on more
        // than the path.
        QVERIFY(writeFile(dir.filePath(QStringLiteral("one/A.PCX")), "changed"));
        doc.load(nfoPath, "    0 one/A.PCX 0 0 01 1 1 0 0\r\n", temp);
        QVERIFY(doc.bmpFiles()[0] != before);
    }

    void sheetResolution_data()
    {
        QTest::addColumn<QString>("nfo");
        QTest::addColumn<QString>("listed");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("expected");
        // Each row gives the nfo path, the sheet as listed in it, the files that exist and the
        // path expected, all relative to a fresh temporary folder.
        QTest::newRow("beside the nfo")
            << QStringLiteral("proj/sprites/a.nfo") << QStringLiteral("a.pcx")
            << QStringList{QStringLiteral("proj/sprites/a.pcx")} << QStringLiteral("proj/sprites/a.pcx");
        // "sprites\\a.pcx" is not found beside the nfo but is found against its parent folder
        // proj, where sprites/a.pcx exists.
        QTest::newRow("encoder layout, folder above")
            << QStringLiteral("proj/sprites/a.nfo") << QStringLiteral("sprites\\a.pcx")
            << QStringList{QStringLiteral("proj/sprites/a.pcx")} << QStringLiteral("proj/sprites/a.pcx");
        // The listed path is tried against folders further up, here two above the nfo's own.
        QTest::newRow("project root two folders up")
            << QStringLiteral("root/src/sprites/a.nfo") << QStringLiteral("gfx\\trams\\a.pcx")
            << QStringList{QStringLiteral("root/gfx/trams/a.pcx")} << QStringLiteral("root/gfx/trams/a.pcx");
        QTest::newRow("nearest folder wins")
            << QStringLiteral("p/q/a.nfo") << QStringLiteral("a.pcx")
            << QStringList{QStringLiteral("p/q/a.pcx"), QStringLiteral("p/a.pcx")} << QStringLiteral("p/q/a.pcx");
        // When nothing exists, the listed path is joined to the nfo's own folder.
        QTest::newRow("missing: against the nfo's folder")
            << QStringLiteral("p/q/a.nfo") << QStringLiteral("gone/a.pcx") << QStringList{}
            << QStringLiteral("p/q/gone/a.pcx");
        // Each folder and the file name are matched ignoring letter case one at a time, so
        // Sheets\\Trams.PCX finds sheets/trams.pcx.
        QTest::newRow("written on Windows: letter case aside, folder by folder")
            << QStringLiteral("proj/sprites/a.nfo") << QStringLiteral("Sheets\\Trams.PCX")
            << QStringList{QStringLiteral("proj/sheets/trams.pcx")}
            << QStringLiteral("proj/sheets/trams.pcx");
        // An exact match in a folder further up is taken before a nearer match that only agrees
        // when letter case is ignored.
        QTest::newRow("an exact match further up wins over a nearer one letter case aside")
            << QStringLiteral("p/q/a.nfo") << QStringLiteral("A.pcx")
            << QStringList{QStringLiteral("p/q/a.pcx"), QStringLiteral("p/A.pcx")}
            << QStringLiteral("p/A.pcx");
    }
    void sheetResolution()
    {
        QFETCH(QString, nfo);
        QFETCH(QString, listed);
        QFETCH(QStringList, existing);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QDir root(dir.path());
        for (const QString &file : existing) {
            // Creates the folders each existing file needs; the file's bytes do not matter to
            // resolution.
            QVERIFY(root.mkpath(QFileInfo(file).path()));
            QVERIFY(writeFile(root.filePath(file), "pcx"));
        }
        // resolveSheetPath is static and needs no loaded document.
        QCOMPARE(NfoDocument::resolveSheetPath(root.filePath(nfo), listed), root.filePath(expected));
    }

    // A name in another encoding than the system's is opened by its bytes; a path that only
    // matches letter case aside is said so.
    void sheetNamesAsBytes()
    {
        QTemporaryDir dir;
        // The folder name as bytes, so a sheet name that is not text in the system's encoding can
        // be added byte by byte.
        const QByteArray folder = QFile::encodeName(dir.path());
        const QByteArray latin1 = folder + "/\xe9t\xe9.pcx";
        QVERIFY(writeFile(QFile::decodeName(folder + "/probe"), "x"));
        {
            QFile file;
            // The raw open takes the bytes as they are, where a QFile name would first have to be
            // text.
            const int fd = ::open(latin1.constData(), O_WRONLY | O_CREAT, 0600);
            QVERIFY(fd >= 0);
            // AutoCloseHandle hands the descriptor to QFile, which closes it when the block ends.
            QVERIFY(file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
            QCOMPARE(file.write("sheet"), 5);
        }
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("Gfx")));
        QVERIFY(writeFile(dir.filePath(QStringLiteral("Gfx/b.pcx")), "b"));

        NfoDocument doc;
        // The second sheet is listed as gfx\\B.PCX while the disk holds Gfx/b.pcx, so it only
        // resolves with letter case ignored.
        doc.load(dir.filePath(QStringLiteral("x.nfo")),
                 "    0 \xe9t\xe9.pcx 1 2 01 3 4 5 6\n    1 gfx\\B.PCX 1 2 01 3 4 5 6\n",
                 dir.path() + QStringLiteral("/cache/"));
        QCOMPARE(doc.pcxPaths().size(), 2);
        QFile sheet(doc.pcxPaths()[0]);
        // Opening the resolved path through QFile must reach the byte-named file, so the text path
        // has to encode back to the very same bytes.
        QVERIFY2(sheet.open(QIODevice::ReadOnly), qPrintable(doc.pcxPaths()[0]));
        QCOMPARE(sheet.readAll(), QByteArray("sheet"));
        QCOMPARE(doc.pcxPaths()[1], dir.filePath(QStringLiteral("Gfx/b.pcx")));
        // Only the second sheet needed letter case ignored to be found.
        QCOMPARE(doc.caseFoldedSheets(), 1);
    }

    void lineEnds_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("saved");
        QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << QByteArray("a\r\nb\r\n");
        QTest::newRow("LF") << QByteArray("a\nb\n") << QByteArray("a\nb\n");
        QTest::newRow("lone CR") << QByteArray("a\rb\r") << QByteArray("a\rb\r");
        // Each line keeps its own end, so mixed ends survive unchanged.
        QTest::newRow("mixed kept line by line") << QByteArray("a\nb\r\nc\rd\n")
                                                 << QByteArray("a\nb\r\nc\rd\n");
        QTest::newRow("blank lines") << QByteArray("\r\n\r\na\r\n") << QByteArray("\r\n\r\na\r\n");
        // In each row here a missing last end copies the first line's end, or becomes CR LF when
        // the file has no other line.
        QTest::newRow("last line without end, LF file") << QByteArray("a\nb") << QByteArray("a\nb\n");
        QTest::newRow("last line without end, CR LF file")
            << QByteArray("a\r\nb") << QByteArray("a\r\nb\r\n");
        QTest::newRow("single line without any end") << QByteArray("a") << QByteArray("a\r\n");
        // An empty file stays empty: no line end is invented for it.
        QTest::newRow("empty") << QByteArray() << QByteArray();
    }
    void lineEnds()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, saved);
        NfoDocument doc;
        doc.load(QStringLiteral("/x/x.nfo"), bytes, temp);
        QCOMPARE(doc.serialize(), saved);
    }

    // Blank and comment lines are found by scanning from the line kept before them: every
    // line and line end reads back, an edit of the sprite's line changes only that line, and
    // undoing it gives the file back byte for byte.
    void linesAroundRuns_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("spriteLine");
        QTest::addColumn<QByteArray>("saved");   // serialize() of the unedited file

        const QByteArray sprite("    0 a.pcx 1 2 01 3 4 5 6");
        QTest::newRow("between blank runs") << "\n\n" + sprite + "\n\n// c\n" << 2
                                            << "\n\n" + sprite + "\n\n// c\n";
        QTest::newRow("CR LF, lone CR and LF mixed")
            << "// a\r\n\r" + sprite + "\r\n;x\r\r\n\n" << 2 << "// a\r\n\r" + sprite + "\r\n;x\r\r\n\n";
        QTest::newRow("first line, a run after it") << sprite + "\r\n\r\n  \t\r\n# c" << 0
                                                    << sprite + "\r\n\r\n  \t\r\n# c\r\n";
        QTest::newRow("last line without an end") << "// a\r\r\n\n" + sprite << 3
                                                   << "// a\r\r\n\n" + sprite + "\r";
        QByteArray many;
        for (int i = 0; i < 3000; ++i)
            many += i % 3 == 0 ? "// c\r\n" : i % 3 == 1 ? "\n" : "  \r";
        // The same run follows the sprite, so lines are counted forward from it as well as before
        // it.
        QTest::newRow("run of thousands of lines") << many + sprite + "\n" + many << 3000
                                                   << many + sprite + "\n" + many;
        // 70003 characters before CR LF, longer than 65536.
        const QByteArray wide = "// " + QByteArray(70000, 'x') + "\r\n";
        QTest::newRow("comment lines beyond 64 KiB")
            << wide + wide + "\n" + wide + sprite + "\n" + wide << 4
            << wide + wide + "\n" + wide + sprite + "\n" + wide;
    }
    void linesAroundRuns()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, spriteLine);
        QFETCH(QByteArray, saved);
        NfoDocument doc;
        doc.load(QStringLiteral("/x/x.nfo"), bytes, temp);
        QCOMPARE(doc.rowCount(), 1);
        QCOMPARE(doc.rows()[0].line, spriteLine);
        // Joining each line with its own end bytes must give the input back exactly, including a
        // last line with no end, whereas serialize() adds one.
        QByteArray again;
        for (int i = 0; i < doc.lineCount(); ++i) {
            again += doc.line(i);
            again += lineEndBytes(doc.lineEnd(i));
        }
        QCOMPARE(again, bytes);
        QCOMPARE(doc.serialize(), saved);

        const QByteArray before = doc.line(spriteLine);
        // Setting XREL from 5 to 99 changes only the eighth field of the sprite's line.
        QVERIFY(doc.editValue(0, ColXRel, 99));
        const QByteArray after("    0 a.pcx 1 2 01 3 4 99 6");
        QCOMPARE(doc.line(spriteLine), after);
        // savedLine still holds the line as loaded; the lines around it are the same in both
        // views.
        QCOMPARE(doc.savedLine(spriteLine), before);
        QCOMPARE(doc.line(spriteLine - 1), doc.savedLine(spriteLine - 1));
        QCOMPARE(doc.line(spriteLine + 1), doc.savedLine(spriteLine + 1));
        // The sprite's text appears once in these files, so replacing it in the saved bytes gives
        // the expected output.
        QCOMPARE(doc.serialize(), QByteArray(saved).replace(before, after));
        QVERIFY(doc.isModified());
        // Undo returns to the saved state, so the document is no longer modified and writes the
        // loaded bytes again.
        doc.undoStack()->undo();
        QVERIFY(!doc.isModified());
        QCOMPARE(doc.serialize(), saved);
        doc.undoStack()->redo();
        QCOMPARE(doc.serialize(), QByteArray(saved).replace(before, after));
    }

    void largeInput()
    {
        // 200,000 lines and one line of 100,000 characters load whole.
        QByteArray bytes;
        for (int i = 0; i < 200000; ++i)
            bytes += QByteArray::number(i).rightJustified(5, ' ') + " a.pcx 1 2 01 3 4 5 6\r\n";
        // One more sprite line whose sheet name is 100000 x's long, making 200001 lines in all.
        bytes += QByteArray(100000, 'x') + ".pcx 1 2 01 3 4 5 6\r\n";
        NfoDocument doc;
        const LoadError error = doc.load(QStringLiteral("/x/x.nfo"), bytes, temp);
        QCOMPARE(doc.lineCount(), 200001);
        QCOMPARE(doc.rowCount(), 200001);
        QCOMPARE(doc.lastSprite(), 200000);
        // A number wider than its five-character field is kept whole.
        QCOMPARE(doc.cell(199999, 0, ColSprite), QByteArray("199999"));
        QCOMPARE(doc.cell(99999, 0, ColSprite), QByteArray("99999"));
        QCOMPARE(doc.spriteLine(99999), 99999);
        QCOMPARE(error.code, 0);
        QCOMPARE(doc.serialize(), bytes);
    }

    void editRewritesOwnLineOnly_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("sprite");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("value");
        QTest::addColumn<QByteArray>("expected");
        // Two lines carry number 3 and the third carries 0: edits go by row index, not by the
        // number written on the line.
        const QByteArray jumbled("    3 a.pcx 1 2 01 3 4 5 6\r\n"
                                 "    3 a.pcx 7 8 01 9 10 11 12\r\n"
                                 "    0 b.pcx 0 0 01 1 1 0 0\r\n");
        // Row 0, XPOS from 1 to 2; the other two lines stay as they were.
        QTest::newRow("repeated number, first") << jumbled << 0 << int(ColXPos) << 2
            << QByteArray("    3 a.pcx 2 2 01 3 4 5 6\r\n"
                          "    3 a.pcx 7 8 01 9 10 11 12\r\n"
                          "    0 b.pcx 0 0 01 1 1 0 0\r\n");
        // Row 1, YREL from 12 to -1: the minus sign is written as part of the field.
        QTest::newRow("repeated number, second") << jumbled << 1 << int(ColYRel) << -1
            << QByteArray("    3 a.pcx 1 2 01 3 4 5 6\r\n"
                          "    3 a.pcx 7 8 01 9 10 11 -1\r\n"
                          "    0 b.pcx 0 0 01 1 1 0 0\r\n");
        // Row 2, XSIZE is the seventh field, so "01 1 1 0 0" becomes "01 1 5 0 0".
        QTest::newRow("number pointing elsewhere") << jumbled << 2 << int(ColXSize) << 5
            << QByteArray("    3 a.pcx 1 2 01 3 4 5 6\r\n"
                          "    3 a.pcx 7 8 01 9 10 11 12\r\n"
                          "    0 b.pcx 0 0 01 1 5 0 0\r\n");
        // Forward slashes in the sheet name stay as written and the LF end is kept, while the
        // trailing comment is dropped once the line is rewritten.
        QTest::newRow("path separators kept, trailing text dropped")
            << QByteArray("    0 sprites/trains.pcx 066 8 09 18 64 -31 -9 // tail\n") << 0
            << int(ColXRel) << -30
            << QByteArray("    0 sprites/trains.pcx 066 8 09 18 64 -30 -9\n");
        // The edited field loses its leading zero, while the untouched "09" keeps its own.
        QTest::newRow("edited field rewritten plainly")
            << QByteArray("    0 a.pcx 066 8 09 18 64 -31 -9\r\n") << 0 << int(ColXPos) << 67
            << QByteArray("    0 a.pcx 67 8 09 18 64 -31 -9\r\n");
    }
    void editRewritesOwnLineOnly()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, sprite);
        QFETCH(int, column);
        QFETCH(int, value);
        QFETCH(QByteArray, expected);
        NfoDocument doc;
        doc.load(QStringLiteral("/x/x.nfo"), bytes, temp);
        // Every accepted setValue must emit valueChanged exactly once.
        QSignalSpy changed(&doc, &NfoDocument::valueChanged);
        QVERIFY(!doc.isModified());
        QVERIFY(doc.setValue(sprite, column, value));
        QVERIFY(doc.isModified());
        QCOMPARE(changed.size(), 1);
        // value() reads the new number back from the row.
        QCOMPARE(doc.value(sprite, column), value);
        QCOMPARE(doc.serialize(), expected);
    }

    void editRefused()
    {
        NfoDocument doc;
        doc.load(QStringLiteral("/x/x.nfo"), "    0 * 1 00\r\n    1 a.pcx 1 2 01 3 4 5 6\r\n", temp);
        QVERIFY(!doc.setValue(0, ColXPos, 1)); // pseudo sprite
        QVERIFY(!doc.setValue(1, ColComp, 1)); // not a value the editor changes
        QVERIFY(!doc.setValue(2, ColXPos, 1)); // no such sprite
        // None of the refused edits counts as a change.
        QVERIFY(!doc.isModified());
    }

    void tableModel()
    {
        NfoDocument doc;
        SpriteTableModel model(&doc);
        // Before a document is loaded the model has no columns.
        QCOMPARE(model.columnCount(), 0);
        doc.load(QStringLiteral("/x/x.nfo"), "    0 * 1 00\r\n    1 a/b.pcx 1 2 01 3 4 5 6\r\n", temp);
        QCOMPARE(model.rowCount(), 2);
        // Eleven columns; the header check below covers the first ten, which match the joinRow
        // columns.
        QCOMPARE(model.columnCount(), 11);
        QStringList titles;
        for (int c = 0; c < 10; ++c)
            titles.append(model.headerData(c, Qt::Horizontal).toString());
        QCOMPARE(titles, (QStringList{QStringLiteral("SPRITE"), QStringLiteral("PCX FILE"),
                                      QStringLiteral("XPOS"), QStringLiteral("YPOS"),
                                      QStringLiteral("COMP"), QStringLiteral("YSIZE"),
                                      QStringLiteral("XSIZE"), QStringLiteral("XREL"),
                                      QStringLiteral("YREL"), QStringLiteral("PCX#")}));
        // The model shows forward slashes in sheet names as backslashes; the file itself keeps
        // them, as editRewritesOwnLineOnly shows.
        QCOMPARE(model.data(model.index(1, 1)).toString(), QStringLiteral("a\\b.pcx"));
        QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("    [pseudo sprite]"));

        // A single edit announces a single cell, not a reset.
        QSignalSpy cells(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        doc.setValue(1, ColYRel, 9);
        QCOMPARE(resets.size(), 0);
        QCOMPARE(cells.size(), 1);
        // Model columns follow the Col values, so ColYRel names the edited column directly.
        QCOMPARE(cells[0][0].value<QModelIndex>(), model.index(1, ColYRel));
        QCOMPARE(model.data(model.index(1, ColYRel)).toString(), QStringLiteral("9"));

        // A path of megabytes is shown with both ends, cut in the middle.
        doc.load(QStringLiteral("/x/x.nfo"),
                 "    0 start/" + QByteArray(10 << 20, 'a') + "/end.pcx 1 2 01 3 4 5 6\r\n", temp);
        const QString shown = model.data(model.index(0, ColPcxFile)).toString();
        // Under a thousand characters, keeping the start and the end of the path and cutting in
        // between.
        QVERIFY(shown.size() < 1000);
        QVERIFY(shown.startsWith(QStringLiteral("start\\aaa")));
        QVERIFY(shown.endsWith(QStringLiteral("aaa\\end.pcx")));

        // Closing empties the model: no rows and no columns.
        doc.close();
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.columnCount(), 0);
    }

    void saveUnchangedIsIdentical_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("CR LF") << QByteArray("// h\r\n    0 * 1 00\r\n    1 a.pcx 1 2 01 3 4 5 6\r\n\r\n");
        QTest::newRow("LF") << QByteArray("// h\n    0 * 1 00\n    1 a.pcx 1 2 01 3 4 5 6\n\n");
    }
    void saveUnchangedIsIdentical()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("x.nfo"));
        QVERIFY(writeFile(path, bytes));
        // Owner read and write plus group read, so the save has unusual permissions to keep.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        NfoDocument doc;
        doc.load(path, readFile(path), temp);
        QString error;
        // save() fills the string with the reason when it fails.
        QVERIFY2(doc.save(&error), qPrintable(error));
        QCOMPARE(readFile(path), bytes);
        // Saving replaces the file but keeps its permissions.
        QCOMPARE(QFile::permissions(path) & 0x7077,
                 (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup) & 0x7077);
        // The save leaves no other file in the folder.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("x.nfo")});
    }

    void failedSaveLeavesFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("x.nfo"));
        const QByteArray bytes("    0 a.pcx 1 2 01 3 4 5 6\r\n");
        QVERIFY(writeFile(path, bytes));
        NfoDocument doc;
        doc.load(path, bytes, temp);
        doc.setValue(0, ColXPos, 9);
        // The file is read-only while its folder stays writable, so the save must refuse rather
        // than replace the file.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup);

        QString error;
        QVERIFY(!doc.save(&error));
        // The reason names the file as read-only; the edit is kept as unsaved, and the bytes on
        // disk and the folder's listing are as before.
        QVERIFY(error.contains(QStringLiteral("read-only")));
        QVERIFY(doc.isModified());
        QCOMPARE(readFile(path), bytes);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("x.nfo")});
    }

    // Before the fix, a save on a full disk reported success over a file cut to 4096 bytes.
    void fullDiskLeavesFile_data()
    {
        QTest::addColumn<bool>("tmpfs");
        // With linked set the file gets a second name, so writing happens in place rather than
        // through a new file.
        QTest::addColumn<bool>("linked"); // a second name makes the save write in place
        QTest::newRow("full tmpfs") << true << false;
        QTest::newRow("full tmpfs, in place") << true << true;
        QTest::newRow("file size limit") << false << false;
        QTest::newRow("file size limit, in place") << false << true;
    }
    void fullDiskLeavesFile()
    {
        QFETCH(bool, tmpfs);
        QFETCH(bool, linked);
        FullDisk disk;
        // mountTmpfs reports false where mounting is not allowed; the file size limit rows still
        // run then.
        if (tmpfs && !disk.mountTmpfs())
            QSKIP("This machine does not allow mounting a tmpfs; the file size limit rows "
                  "cover the same failure.");
        const QString path = disk.path() + QStringLiteral("/x.nfo");
        // 8192 bytes, exactly two 4 KiB pages.
        const QByteArray bytes = pageSizedNfo();
        QVERIFY(writeFile(path, bytes));
        const QString other = disk.path() + QStringLiteral("/other.nfo");
        if (linked)
            QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()),
                     0);
        NfoDocument doc;
        LoadError failure;
        QVERIFY(doc.open(path, temp, &failure));
        // Changing XPOS from 1 to 123456789 adds eight digits, so the file would need 8200 bytes
        // and a third page.
        QVERIFY(doc.setValue(0, ColXPos, 123456789)); // the file grows by eight bytes

        // Either the disk is filled, or files are limited to the current 8192 bytes so that 8200
        // cannot be written.
        if (tmpfs)
            disk.fill();
        else
            disk.limitFiles(rlim_t(bytes.size()));
        QString error;
        const bool saved = doc.save(&error);
        // Lifted before any check, since a failed QVERIFY returns at once and would otherwise
        // leave the disk full or the limit in place.
        disk.lift();

        QVERIFY(!saved);
        // The error text must hold the system's message for the failure: no space on a full disk,
        // file too large under the size limit.
        const QString reason = QString::fromLocal8Bit(std::strerror(tmpfs ? ENOSPC : EFBIG));
        QVERIFY2(error.contains(reason), qPrintable(error));
        QVERIFY(doc.isModified());
        QCOMPARE(readFile(path), bytes);
        // The link count is unchanged, so the second name still points at the original file.
        QCOMPARE(statOf(path).st_nlink, nlink_t(linked ? 2 : 1));
        // Whatever the save tried, nothing with a temporary name is left in the folder.
        QVERIFY(leftovers(disk.path()).isEmpty());
    }

    // A release note named .nfo used to open as a document with "Total sprites: -1".
    // Reading the lines of a large file takes as long as reading its bytes: the progress
    // covers both, and a stop while the lines are read leaves nothing open.
    void progressCoversReadingTheLines_data()
    {
        QTest::addColumn<bool>("stop");
        QTest::newRow("to the end") << false;
        QTest::newRow("stopped while the lines are read") << true;
    }
    void progressCoversReadingTheLines()
    {
        QFETCH(bool, stop);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("many.nfo"));
        // A header and 200000 lines in another style, each naming a png sheet; the sprite lines
        // still have to be recognised.
        QByteArray bytes = "// (Info version 32)\n";
        for (int i = 0; i < 200000; ++i)
            bytes += QByteArray::number(i) + " sprites/a.png 8bpp 0 0 8 8 0 0 normal\n";
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        file.close();
        NfoDocument doc;
        QList<qint64> seen;
        LoadError failure;
        // The callback gets bytes done and the total; done * 1000 / total puts each report on a
        // scale of a thousand, and returning false stops the open.
        const bool opened = doc.open(path, QString(), &failure, [&](qint64 done, qint64 total) {
            seen.append(done * 1000 / total);
            // With stop set, the first report past 500 ends the open.
            return !(stop && seen.last() > 500);
        });
        // Some report falls strictly between 500 and 1000, so progress goes on while the lines are
        // read and does not jump from the read bytes to the end.
        QVERIFY(std::any_of(seen.begin(), seen.end(), [](qint64 v) { return v > 500 && v < 1000; }));
        // Reports never go backwards.
        QVERIFY(std::is_sorted(seen.begin(), seen.end()));
        // A stopped open returns false, leaves no document open and reports ErrorCancelled.
        QCOMPARE(opened, !stop);
        QCOMPARE(doc.isOpen(), !stop);
        if (stop)
            QCOMPARE(failure.code, int(ErrorCancelled));
    }

    void textWithoutSpritesIsNoDocument_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("opens");
        // Text with no sprite line, an empty file and comments alone all fail to open.
        QTest::newRow("release notes") << QByteArray("My Set 1.0\r\n\r\nBy someone. Enjoy!\r\n") << false;
        QTest::newRow("empty file") << QByteArray() << false;
        QTest::newRow("comments only") << QByteArray("// (Info version 32)\n// nothing\n") << false;
        // A single pseudo sprite is enough for the file to open.
        QTest::newRow("one pseudo sprite") << QByteArray("    0 * 4\t 04 00 00 00\n") << true;
    }
    void textWithoutSpritesIsNoDocument()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, opens);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("readme.nfo"));
        QVERIFY(writeFile(path, bytes));
        NfoDocument doc;
        LoadError failure;
        QCOMPARE(doc.open(path, temp, &failure), opens);
        QCOMPARE(doc.isOpen(), opens);
        if (opens)
            return;
        QCOMPARE(failure.code, int(ErrorNoSpriteLines));
        // The message names the file by its name only, without its folder.
        QCOMPARE(failure.description,
                 QStringLiteral("The file readme.nfo holds no sprite descriptions."));
    }

    // Saving used to make a new file: a second name kept the old bytes, the owner became the
    // one who saved, and a read-only folder refused the save of a writable file.
    void saveKeepsLinksAndOwner_data()
    {
        QTest::addColumn<QString>("setup");
        // inPlace says whether the file keeps its inode after the edit is written.
        QTest::addColumn<bool>("inPlace");
        // Rows that hand the file to another owner run only as root.
        QTest::addColumn<bool>("needsRoot");
        QTest::newRow("hard link") << QStringLiteral("hard link") << true << false;
        QTest::newRow("symbolic link") << QStringLiteral("symbolic link") << false << false;
        QTest::newRow("read-only folder") << QStringLiteral("read-only folder") << true << false;
        // The owner row gets a new file yet must end with the same owner and group.
        QTest::newRow("owner and group") << QStringLiteral("owner") << false << true;
        QTest::newRow("group that cannot be given back")
            << QStringLiteral("foreign group") << true << true;
    }
    void saveKeepsLinksAndOwner()
    {
        QFETCH(QString, setup);
        QFETCH(bool, inPlace);
        QFETCH(bool, needsRoot);
        if (needsRoot && ::geteuid() != 0)
            QSKIP("Giving a file to another owner needs root.");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("x.nfo"));
        const QString other = dir.filePath(QStringLiteral("other.nfo"));
        const QByteArray bytes("    0 a.pcx 1 2 01 3 4 5 6\r\n");
        const QByteArray edited("    0 a.pcx 7 2 01 3 4 5 6\r\n");
        // In the symbolic-link case the bytes go into the target and path becomes the link to it.
        QVERIFY(writeFile(setup == QStringLiteral("symbolic link") ? other : path, bytes));
        const QByteArray native = QFile::encodeName(path);

        if (setup == QStringLiteral("hard link"))
            QCOMPARE(::link(native.constData(), QFile::encodeName(other).constData()), 0);
        else if (setup == QStringLiteral("symbolic link"))
            QVERIFY(QFile::link(other, path));
        else if (setup == QStringLiteral("owner"))
            QCOMPARE(::chown(native.constData(), 4242, 4343), 0);
        else if (setup == QStringLiteral("foreign group"))
            QCOMPARE(::chown(native.constData(), 4242, 0), 0);
        // For the symbolic link the target is inspected, because statOf does not follow links.
        const struct stat before = statOf(setup == QStringLiteral("symbolic link") ? other : path);

        NfoDocument doc;
        LoadError failure;
        QVERIFY(doc.open(path, temp, &failure));
        doc.setValue(0, ColXPos, 7);
        QString error;
        if (setup == QStringLiteral("foreign group")) {
            // Someone who is not in the file's group saves it: a new file could not get that
            // group back, so the file is written in place.
            QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
            const pid_t child = ::fork();
            if (child == 0) {
                // Supplementary groups are dropped and the group set before the user, since once
                // the user is no longer root the group can no longer be changed.
                const bool ok = ::setgroups(0, nullptr) == 0 && ::setresgid(4242, 4242, 4242) == 0 &&
                                ::setresuid(4242, 4242, 4242) == 0 &&
                                writeFileSafely(path, edited, nullptr);
                ::_exit(ok ? 0 : 1);
            }
            int status = 0;
            // The parent waits for the child and requires it to have exited with status 0.
            QCOMPARE(::waitpid(child, &status, 0), child);
            QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        } else {
            if (setup == QStringLiteral("read-only folder"))
                QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
            QVERIFY2(doc.save(&error), qPrintable(error));
            // Gives the folder write access back so it and its files can be removed afterwards.
            QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QVERIFY(!doc.isModified());
        }

        QCOMPARE(readFile(path), edited);
        const struct stat after = statOf(setup == QStringLiteral("symbolic link") ? other : path);
        // Same inode means the file was written in place; a new inode means it was replaced.
        QCOMPARE(after.st_ino == before.st_ino, inPlace);
        QCOMPARE(after.st_uid, before.st_uid);
        QCOMPARE(after.st_gid, before.st_gid);
        // Owner, group and permissions come through the save unchanged in every row.
        QCOMPARE(after.st_mode, before.st_mode);
        if (setup == QStringLiteral("hard link"))
            QCOMPARE(readFile(other), edited);
        if (setup == QStringLiteral("symbolic link"))
            QVERIFY(QFileInfo(path).isSymLink());
        QVERIFY(leftovers(dir.path()).isEmpty());
    }

    // Opening a pipe used to hang, a link to /dev/zero ate memory without end.
    void openRefusesHostileFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("reason");
        // Each row gives what stands at the path, the LoadError code expected and a phrase the
        // description must hold.
        QTest::newRow("named pipe") << QStringLiteral("fifo") << int(ErrorOpenFailed)
                                    << QStringLiteral("named pipe");
        QTest::newRow("link to /dev/zero") << QStringLiteral("zero") << int(ErrorOpenFailed)
                                           << QStringLiteral("character device");
        QTest::newRow("folder") << QStringLiteral("folder") << int(ErrorOpenFailed)
                                << QStringLiteral("folder");
        QTest::newRow("larger than 256 MiB") << QStringLiteral("huge") << int(ErrorTooLarge)
                                             << QStringLiteral("larger than 256 MiB");
        // Nothing is created for the missing row, so the open finds no file.
        QTest::newRow("missing") << QStringLiteral("missing") << int(ErrorFileNotFound)
                                 << QStringLiteral("not found");
    }
    void openRefusesHostileFiles()
    {
        QFETCH(QString, kind);
        QFETCH(int, code);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("x.nfo"));
        const QByteArray native = QFile::encodeName(path);
        if (kind == QStringLiteral("fifo")) {
            // A named pipe at the file's name.
            QCOMPARE(::mkfifo(native.constData(), 0600), 0);
        } else if (kind == QStringLiteral("zero")) {
            // A symbolic link from the file's name to /dev/zero.
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        } else if (kind == QStringLiteral("folder")) {
            // A folder made at the file's own name.
            QVERIFY(QDir().mkpath(path));
        } else if (kind == QStringLiteral("huge")) {
            // Sparse: no disk is used.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // One byte more than MaxFileSize, whose description the row gives as larger than 256
            // MiB.
            QVERIFY(file.resize(NfoDocument::MaxFileSize + 1));
        }
        NfoDocument doc;
        LoadError failure;
        // Every row fails the open and leaves the document closed.
        QVERIFY(!doc.open(path, temp, &failure));
        QCOMPARE(failure.code, code);
        QVERIFY2(failure.description.contains(reason), qPrintable(failure.description));
        QVERIFY(!doc.isOpen());
    }

    void openReportsProgressAndCanBeCancelled()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("x.nfo"));
        QByteArray bytes;
        // 3 << 20 is 3 MiB, reached by whole 28-byte sprite lines.
        while (bytes.size() < 3 << 20)
            bytes += "    0 a.pcx 1 2 01 3 4 5 6\r\n";
        QVERIFY(writeFile(path, bytes));
        NfoDocument doc;
        LoadError failure;
        QList<qint64> seen;
        // The callback allows only the first report: the second returns false, so the open stops
        // after exactly two reports.
        QVERIFY(!doc.open(path, temp, &failure, [&](qint64 done, qint64 total) {
            seen.append(done);
            // The reading of the bytes and of the lines share one scale of a thousand steps.
            return total == 1000 && seen.size() < 2;
        }));
        QCOMPARE(failure.code, int(ErrorCancelled));
        QCOMPARE(seen.size(), 2);
        QVERIFY(!doc.isOpen());

        seen.clear();
        // An open allowed to run to the end finishes with a report of 1000.
        QVERIFY(doc.open(path, temp, &failure, [&](qint64 done, qint64) {
            seen.append(done);
            return true;
        }));
        QCOMPARE(seen.last(), qint64(1000));
        // Each line ends in CR LF, so the number of LF bytes is the number of lines.
        QCOMPARE(doc.lineCount(), bytes.count('\n'));
    }

    // Another program's change used to be overwritten by the next save without a word.
    void changesByOtherPrograms()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("x.nfo"));
        const QByteArray bytes("    0 a.pcx 1 2 01 3 4 5 6\r\n");
        QVERIFY(writeFile(path, bytes));
        NfoDocument doc;
        LoadError failure;
        QVERIFY(doc.open(path, temp, &failure));
        // Right after opening, the disk and the document agree.
        QCOMPARE(doc.diskState(), NfoDocument::DiskState::Same);

        // Sets the file's modification time ahead of now, without changing its bytes.
        const auto setTime = [&](int secondsAhead) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(secondsAhead),
                                     QFileDevice::FileModificationTime));
        };
        // Touched, bytes the same: no change.
        setTime(10);
        QCOMPARE(doc.diskState(), NfoDocument::DiskState::Same);
        QVERIFY(!doc.takeNewDiskChange());

        // Same size, other bytes: a change, reported once.
        QVERIFY(writeFile(path, "    0 a.pcx 1 2 01 3 4 5 7\r\n"));
        setTime(20);
        QCOMPARE(doc.diskState(), NfoDocument::DiskState::Changed);
        // takeNewDiskChange reports a change once and false after that until the file changes
        // again.
        QVERIFY(doc.takeNewDiskChange());
        QVERIFY(!doc.takeNewDiskChange());
        // Another change after it is new again.
        QVERIFY(writeFile(path, bytes + "    1 a.pcx 1 2 01 3 4 5 6\r\n"));
        QVERIFY(doc.takeNewDiskChange());

        // The document's own save is no change.
        doc.setValue(0, ColXPos, 7);
        QString error;
        QVERIFY(doc.save(&error));
        // After the document's own save the disk matches it, and no change is waiting.
        QCOMPARE(doc.diskState(), NfoDocument::DiskState::Same);
        QVERIFY(!doc.takeNewDiskChange());

        QVERIFY(QFile::remove(path));
        // A removed file is Gone, and takeNewDiskChange does not report it.
        QCOMPARE(doc.diskState(), NfoDocument::DiskState::Gone);
        QVERIFY(!doc.takeNewDiskChange());
    }

    // The saved state moves with a successful save only: a failed one leaves the changes
    // counted from the last good save.
    void savedStateFollowsSaves()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("x.nfo"));
        const QByteArray bytes("    0 a.pcx 1 2 01 3 4 5 6\r\n    1 * 1 00\r\n");
        QVERIFY(writeFile(path, bytes));
        NfoDocument doc;
        doc.load(path, bytes, temp);
        // XREL goes from 5 to 9; the saved value and the saved line still show the loaded file.
        QVERIFY(doc.editValue(0, ColXRel, 9));
        QCOMPARE(doc.entryValue(0, 0, ColXRel), 9);
        QCOMPARE(doc.savedEntryValue(0, 0, ColXRel), 5);
        QCOMPARE(doc.savedLine(0), QByteArray("    0 a.pcx 1 2 01 3 4 5 6"));

        // The file is made read-only, so the save fails and the saved value stays 5.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup);
        QString error;
        QVERIFY(!doc.save(&error));
        QCOMPARE(doc.savedEntryValue(0, 0, ColXRel), 5);
        // With write access back the save succeeds, and the saved value and saved line take on the
        // edit.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        QVERIFY2(doc.save(&error), qPrintable(error));
        QCOMPARE(doc.savedEntryValue(0, 0, ColXRel), 9);
        QCOMPARE(doc.savedLine(0), doc.line(0));
        // Undone after the save, the value is back where it was, four below the saved one.
        doc.undoStack()->undo();
        // Undo returns XREL to 5 while the saved value is 9: 5 - 9 = -4.
        QCOMPARE(doc.entryValue(0, 0, ColXRel) - doc.savedEntryValue(0, 0, ColXRel), -4);
        // A pseudo sprite has no XREL, saved or not, and reads as 0.
        QCOMPARE(doc.savedEntryValue(1, 0, ColXRel), 0); // a pseudo sprite has none

        doc.close();
        // Closing forgets the saved lines along with the document.
        QVERIFY(doc.savedLine(0).isEmpty());
    }

    void saveToVanishedFolderFails()
    {
        QTemporaryDir dir;
        NfoDocument doc;
        // The gone folder is never created, so the save cannot write there and must report a
        // reason.
        doc.load(dir.filePath(QStringLiteral("gone/x.nfo")), "    0 a.pcx 1 2 01 3 4 5 6\r\n", temp);
        QString error;
        QVERIFY(!doc.save(&error));
        QVERIFY(!error.isEmpty());
    }
};

// Builds a main function running every slot of tst_NfoDocument; the core in the name suggests a
// non-GUI application object, going by the name alone.
PIXTREL_TEST_MAIN_CORE(tst_NfoDocument)
#include "tst_nfodocument.moc"
