/*
 * Loads encoder fixtures and hand-made samples into NfoDocument and checks how sprites are
 * numbered, how a version 32 sprite's several pictures are read and chosen, and how an edit
 * rewrites a single line. Small helpers read a fixture into a document and turn each sprite into a
 * short text, so a whole file compares in one QCOMPARE. Saving an unchanged document must give
 * back the same bytes. When grfcodec is installed, an edited copy is encoded and decoded beside an
 * unedited one to show that only the edited value changed.
 */
#include "testmain.h"
#include "encoderfiles.h"

#include "document/nfodocument.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUndoStack>

using namespace nfo;

using encoderfiles::copyTree;
using encoderfiles::runGrfcodec;

namespace {

const QString temp = QStringLiteral("/cache/pixtrel/");

QString fixture(const QString &relative)
{
    // PIXTREL_FIXTURES is a string literal fixed at build time, and relative paths below it use
    // forward slashes.
    return QStringLiteral(PIXTREL_FIXTURES "/") + relative;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, which load below treats as failure.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool load(NfoDocument &doc, const QString &path)
{
    const QByteArray bytes = readFile(path);
    doc.load(path, bytes, temp);
    // The document is loaded even from empty bytes, and only the return value tells the caller, so
    // an empty fixture fails a test just as a missing one does.
    return !bytes.isEmpty();
}

// Each sprite as "number:kind" and, for a real sprite, ":" and its list of pictures.
QStringList describe(const NfoDocument &doc)
{
    QStringList out;
    for (int i = 0; i < doc.rowCount(); ++i) {
        const SpriteRow &row = doc.rows()[i];
        // ColSprite shows the number as written in the line, which can differ from the position i.
        QString text = QString::fromLatin1(doc.cell(i, 0, ColSprite)) + u':';
        switch (row.kind) {
        case SpriteRow::Kind::Pseudo:
            text += QStringLiteral("pseudo");
            break;
        case SpriteRow::Kind::Include:
            text += QStringLiteral("include");
            break;
        case SpriteRow::Kind::Real:
            // For a real sprite ColEntries gives a summary such as "2 entries" or the pictures'
            // names, depending on the file.
            text += QStringLiteral("real:") + QString::fromLatin1(doc.cell(i, 0, ColEntries));
            break;
        }
        out.append(text);
    }
    return out;
}



} // namespace

class tst_EncoderFiles : public QObject
{
    Q_OBJECT

private slots:
    // Sprites are numbered by their position among pseudo, include and real entries, as the
    // encoder numbers them; "|" lines, comments and pseudo data lines are no sprites.
    void numbering_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("sprites");
        QTest::addColumn<int>("pseudoCount");
        QTest::addColumn<int>("mismatches");
        QTest::addColumn<QStringList>("sheets");

        QTest::newRow("pseudo data over several lines, alternative, include")
            << QStringLiteral("numbering/pseudo_include_alt.nfo")
            << QStringList{QStringLiteral("0:pseudo"), QStringLiteral("1:pseudo"),
                           QStringLiteral("2:real:2 entries"), QStringLiteral("3:include")}
            << 3 << 0 << QStringList{QStringLiteral("sprites\\a.pcx")};
        // The written numbers 7, 5 and 3 sit at positions 1, 2 and 3, so two of them disagree.
        // Each sheet is listed once in pcxFiles, however often it is used.
        QTest::newRow("written numbers disagree, sheets listed once")
            << QStringLiteral("numbering/written_numbers_disagree.nfo")
            << QStringList{QStringLiteral("0:pseudo"), QStringLiteral("7:real:normal zi2"),
                           QStringLiteral("5:real:32bpp+mask"), QStringLiteral("3:real:normal")}
            << 1 << 2
            << QStringList{QStringLiteral("sprites\\a.png"), QStringLiteral("sprites\\b file.PNG")};
        // parts00.png comes before parts00.32.png, and both keep the backslash separator.
        QTest::newRow("encoder, version 32")
            << QStringLiteral("encoder/v32/sprites/parts.nfo")
            << QStringList{QStringLiteral("0:pseudo"),
                           QStringLiteral("1:real:normal zi2 32bpp+mask"),
                           QStringLiteral("2:pseudo"), QStringLiteral("3:real:normal"),
                           QStringLiteral("4:real:normal")}
            << 2 << 0
            << QStringList{QStringLiteral("sprites\\parts00.png"),
                           QStringLiteral("sprites\\parts00.32.png")};
        QTest::newRow("encoder, version 6 with an alternative")
            << QStringLiteral("encoder/v6/sprites/parts.nfo")
            << QStringList{QStringLiteral("0:pseudo"), QStringLiteral("1:real:2 entries"),
                           QStringLiteral("2:pseudo"), QStringLiteral("3:real:1 entry"),
                           QStringLiteral("4:real:1 entry")}
            << 2 << 0 << QStringList{QStringLiteral("sprites\\parts00.pcx")};
    }
    void numbering()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, sprites);
        QFETCH(int, pseudoCount);
        QFETCH(int, mismatches);
        QFETCH(QStringList, sheets);
        NfoDocument doc;
        QVERIFY(load(doc, fixture(file)));
        QCOMPARE(describe(doc), sprites);
        // lastSprite is the highest position, one less than the number of sprites.
        QCOMPARE(doc.lastSprite(), int(sprites.size()) - 1);
        QCOMPARE(doc.pseudoCount(), pseudoCount);
        QCOMPARE(doc.numberMismatches(), mismatches);
        QCOMPARE(doc.pcxFiles(), sheets);
    }

    void version32Pictures()
    {
        NfoDocument doc;
        QVERIFY(load(doc, fixture(QStringLiteral("encoder/v32/sprites/parts.nfo"))));
        QVERIFY(doc.isVersion32());
        QCOMPARE(doc.columns().size(), 13);
        // Sprite 1's four pictures set maxEntries to 4.
        QCOMPARE(doc.maxEntries(), 4);

        const auto values = [&](int sprite, int entry) {
            QStringList cells;
            for (int column : {ColDepth, ColXPos, ColYPos, ColXSize, ColYSize, ColXRel, ColYRel,
                               ColZoom, ColFlags, ColPcxNumber})
                cells.append(QString::fromLatin1(doc.cell(sprite, entry, column)));
            return cells.join(u' ');
        };
        // An empty flags cell leaves two spaces between the zoom and ColPcxNumber, which indexes
        // pcxFiles; here 1 is parts00.32.png.
        QCOMPARE(values(1, 0), QStringLiteral("8bpp 34 8 16 12 -8 -6 normal  0"));
        QCOMPARE(values(1, 1), QStringLiteral("8bpp 66 8 32 24 -16 -12 zi2  0"));
        QCOMPARE(values(1, 2), QStringLiteral("32bpp 18 8 16 12 -8 -6 normal  1"));
        // A mask takes size, offsets and zoom from the picture before it.
        QCOMPARE(values(1, 3), QStringLiteral("mask 114 8 16 12 -8 -6 normal  0"));
        QCOMPARE(values(3, 0), QStringLiteral("8bpp 162 8 8 8 -4 -5 normal chunked 0"));

        // The choice of picture, and what stands in when the sprite has no such picture.
        bool exact = false;
        // The requested zoom and depth pick entry 1, zi2 8bpp, and entry 2, normal 32bpp, exactly.
        QCOMPARE(doc.chooseEntry(1, {Zoom::In2, 8, 0}, &exact), 1);
        QVERIFY(exact);
        QCOMPARE(doc.chooseEntry(1, {Zoom::Normal, 32, 0}, &exact), 2);
        QVERIFY(exact);
        // With no 4x zoom in sprite 1, or no 32bpp picture in sprite 3, entry 0 stands in and
        // exact is false.
        QCOMPARE(doc.chooseEntry(1, {Zoom::In4, 8, 0}, &exact), 0);
        QVERIFY(!exact);
        QCOMPARE(doc.chooseEntry(3, {Zoom::Normal, 32, 0}, &exact), 0);
        QVERIFY(!exact);
        QCOMPARE(doc.entryName(1, 2), QStringLiteral("normal 32bpp"));
        // Sprite 0 is a pseudo sprite with no picture, so the result is -1.
        QCOMPARE(doc.chooseEntry(0, {}, &exact), -1);
    }

    // A version 32 line changes only the edited number's characters, right-aligned in its old
    // field when it fits; an old-style line is rebuilt, its sprite number kept whole.
    void edits_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("value");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray aligned("    1 sprites/parts00.png  8bpp   66    8   32   24  -16  -12 zi2");
        // "-16" sits in a five-character field, and -15 takes its place with the same spaces.
        QTest::newRow("aligned, same width")
            << aligned << int(ColXRel) << -15
            << QByteArray("    1 sprites/parts00.png  8bpp   66    8   32   24  -15  -12 zi2");
        // 3 is padded to the old field width, so the columns after it stay where they were.
        QTest::newRow("aligned, narrower stays right-aligned")
            << aligned << int(ColXRel) << 3
            << QByteArray("    1 sprites/parts00.png  8bpp   66    8   32   24    3  -12 zi2");
        QTest::newRow("aligned, fills its field")
            << aligned << int(ColXPos) << 1234
            << QByteArray("    1 sprites/parts00.png  8bpp 1234    8   32   24  -16  -12 zi2");
        // 123456 is wider than its field, so the spaces before it stay and the rest of the line
        // moves right.
        QTest::newRow("aligned, wider than its field")
            << aligned << int(ColXPos) << 123456
            << QByteArray("    1 sprites/parts00.png  8bpp   123456    8   32   24  -16  -12 zi2");
        QTest::newRow("single spaces, flags and comment kept")
            << QByteArray("5 sprites/b file.PNG 32bpp 0 0 8 8 -4 -4 normal nocrop // note")
            << int(ColYRel) << -10
            << QByteArray("5 sprites/b file.PNG 32bpp 0 0 8 8 -4 -10 normal nocrop // note");
        // A size of 0 is raised to 1.
        QTest::newRow("size kept at least 1")
            << QByteArray("1 a.png 8bpp 0 0 8 8 0 0 normal") << int(ColXSize) << 0
            << QByteArray("1 a.png 8bpp 0 0 1 8 0 0 normal");
        // 40000 is cut to 32767, the largest signed 16-bit value.
        QTest::newRow("offset kept within 16 bits")
            << QByteArray("1 a.png 8bpp 0 0 8 8 0 0 normal") << int(ColYRel) << 40000
            << QByteArray("1 a.png 8bpp 0 0 8 8 0 32767 normal");
        // In old-style lines the sprite number keeps all its digits and any leading spaces.
        QTest::newRow("old style, six-digit number kept")
            << QByteArray("488599 a.pcx 1 2 01 3 4 5 6") << int(ColXPos) << 7
            << QByteArray("488599 a.pcx 7 2 01 3 4 5 6");
        QTest::newRow("old style, seven-digit number kept")
            << QByteArray("  1234567 a.pcx 1 2 01 3 4 5 6") << int(ColYRel) << -1
            << QByteArray("  1234567 a.pcx 1 2 01 3 4 5 -1");
        QTest::newRow("old style without a number")
            << QByteArray("a.pcx 1 2 01 3 4 5 6") << int(ColXRel) << 9
            << QByteArray("a.pcx 1 2 01 3 4 9 6");
        // Places and lengths beyond a byte, which pictures keep apart.
        const QByteArray blanks(300, ' ');
        // The Y offset -4 becomes -10 across 300 blanks, and the blanks stay as they are.
        QTest::newRow("values far after the sheet")
            << "1 a.png 8bpp" + blanks + "0 0 8 8 -4 -4 normal" << int(ColYRel) << -10
            << "1 a.png 8bpp" + blanks + "0 0 8 8 -4 -10 normal";
        // The 301-character value is replaced by 9, right-aligned in the same width: 300 spaces
        // and the digit.
        QTest::newRow("a value longer than a byte")
            << "1 a.png 8bpp " + QByteArray(300, '0') + "7 0 8 8 -4 -4 normal" << int(ColXPos) << 9
            << "1 a.png 8bpp " + blanks + "9 0 8 8 -4 -4 normal";
        QTest::newRow("old style, a path longer than a byte")
            << "1 " + QByteArray(300, 'd') + "/a.pcx 1 2 01 3 4 5 6" << int(ColXRel) << 9
            << "1 " + QByteArray(300, 'd') + "/a.pcx 1 2 01 3 4 9 6";
    }
    void edits()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, column);
        QFETCH(int, value);
        QFETCH(QByteArray, expected);
        NfoDocument doc;
        // Every row is loaded under a version 32 header, old-style lines included.
        const QByteArray bytes = "// (Info version 32)\n" + line + '\n';
        doc.load(QStringLiteral("/x/sprites/x.nfo"), bytes, temp);
        QCOMPARE(doc.rowCount(), 1);
        QVERIFY(doc.editValue(0, column, value));
        QCOMPARE(doc.line(1), expected);
        // The depth is read where it is written, however far the values after it are.
        if (doc.entry(0, 0)->inPlace)
            QVERIFY(doc.cell(0, 0, ColDepth).endsWith("bpp"));
        // One undo must bring back the loaded bytes exactly.
        doc.undoStack()->undo();
        QCOMPARE(doc.serialize(), bytes);
    }

    void alternativeLineEdits()
    {
        NfoDocument doc;
        QVERIFY(load(doc, fixture(QStringLiteral("numbering/pseudo_include_alt.nfo"))));
        // Entry 1 of sprite 2 is its | alternative line, so only that line changes and the
        // sprite's first line stays.
        QVERIFY(doc.editEntryValue(2, 1, ColXRel, -7));
        QCOMPARE(doc.line(8), QByteArray("    | sprites/a.pcx 30 10 01 16 16 -7 -8"));
        QCOMPARE(doc.line(7), QByteArray("    2 sprites/a.pcx 10 10 01 8 8 -4 -4"));
        QVERIFY(!doc.editEntryValue(2, 2, ColXRel, 1)); // no third picture
        QVERIFY(!doc.editEntryValue(3, 0, ColXRel, 1)); // an include
    }

    void unchangedSaveIsIdentical_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("version 32") << QStringLiteral("encoder/v32");
        QTest::newRow("version 6") << QStringLiteral("encoder/v6");
    }
    void unchangedSaveIsIdentical()
    {
        QFETCH(QString, folder);
        QTemporaryDir dir;
        // Saving writes the file, so the fixture is copied to a temporary folder first.
        QVERIFY(copyTree(fixture(folder), dir.path()));
        const QString path = dir.filePath(QStringLiteral("sprites/parts.nfo"));
        const QByteArray before = readFile(path);
        NfoDocument doc;
        QVERIFY(load(doc, path));
        QString error;
        QVERIFY2(doc.save(&error), qPrintable(error));
        // An unchanged save must write back exactly the bytes that were read, spacing and line
        // ends included.
        QCOMPARE(readFile(path), before);
    }

    // The edited file encodes, and decoded again it differs from the unedited one only in the
    // edited picture's value.
    void editedFileEncodes()
    {
        // The test needs grfcodec on the PATH and is skipped otherwise.
        if (QStandardPaths::findExecutable(QStringLiteral("grfcodec")).isEmpty())
            QSKIP("grfcodec is not installed (Debian package grfcodec)");
        QTemporaryDir dir;
        // Copies a and b start identical, and only b is edited and saved.
        QVERIFY(copyTree(fixture(QStringLiteral("encoder/v32")), dir.filePath(QStringLiteral("a"))));
        QVERIFY(copyTree(fixture(QStringLiteral("encoder/v32")), dir.filePath(QStringLiteral("b"))));

        NfoDocument doc;
        QVERIFY(load(doc, dir.filePath(QStringLiteral("b/sprites/parts.nfo"))));
        QCOMPARE(doc.entryName(1, 1), QStringLiteral("zi2 8bpp"));
        QVERIFY(doc.editEntryValue(1, 1, ColXRel, -13));
        QString error;
        QVERIFY2(doc.save(&error), qPrintable(error));

        // Each copy is encoded to parts.grf, and that file alone is then decoded in a fresh
        // folder, so the decoded sprites and sheets come from the grf and not from the copy's own
        // files.
        for (const char *side : {"a", "b"}) {
            const QString folder = dir.filePath(QLatin1String(side));
            QString failure = runGrfcodec(folder, {QStringLiteral("-e"), QStringLiteral("-g"),
                                                QStringLiteral("2"), QStringLiteral("parts.grf")});
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
            const QString out = folder + QStringLiteral("/decoded");
            QVERIFY(QDir().mkpath(out));
            QVERIFY(QFile::copy(folder + QStringLiteral("/parts.grf"), out + QStringLiteral("/parts.grf")));
            failure = runGrfcodec(out, {QStringLiteral("-d"), QStringLiteral("-w"), QStringLiteral("208"),
                                     QStringLiteral("parts.grf")});
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
        }
        const auto lines = [&](const char *side) {
            return readFile(dir.filePath(QLatin1String(side) + QStringLiteral("/decoded/sprites/parts.nfo")))
                .split('\n');
        };
        const QByteArrayList a = lines("a");
        const QByteArrayList b = lines("b");
        QCOMPARE(a.size(), b.size());
        QByteArrayList differ;
        // The line counts were checked equal first, so both lists can be walked by one index; only
        // b's differing lines are kept.
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (a[i] != b[i])
                differ.append(b[i]);
        }
        // The single difference is the zi2 picture's X offset, edited from -16 to -13 and kept
        // through the round trip.
        QCOMPARE(differ, QByteArrayList{
                             "    | sprites/parts00.png  8bpp   66    8   32   24  -13  -12 zi2"});
        // The sheets' pixels are the same.
        for (const char *sheet : {"parts00.png", "parts00.32.png"}) {
            const QString name = QStringLiteral("/decoded/sprites/") + QLatin1String(sheet);
            QCOMPARE(readFile(dir.filePath(QStringLiteral("b") + name)),
                     readFile(dir.filePath(QStringLiteral("a") + name)));
        }
    }
};

// The class is declared in this .cpp file, so its moc output is included right after it.
PIXTREL_TEST_MAIN_CORE(tst_EncoderFiles)
#include "tst_encoderfiles.moc"
