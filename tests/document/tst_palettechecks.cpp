/*
 * Tests the palette checks by drawing two tiny indexed PNG sheets, a.png and b.png, each with a
 * chosen colour table. It writes an NFO or NML file that uses them, opens that file with
 * `NfoDocument`, and runs the sheet checks along two routes that must agree. Only palette problems
 * are kept; they are formatted as "severity: sprite N: text" and compared with each row's expected
 * list. The colour tables come from the game palettes, plus two altered DOS tables.
 */
#include "testmain.h"

#include "document/checks.h"
#include "document/nfodocument.h"
#include "imaging/gamepalette.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

using imaging::GamePalette;

namespace {

// How a fixture sheet's colour table is made.
enum class Colours { Dos, Windows, DosToyland, DosSwapped, Unknown };

// Copies the chosen game palette into a list for `QImage::setColorTable`. `DosSwapped` exchanges
// entries 10 and 11, both drawn by the sheet. `Unknown` changes entry 200, which no pixel of the
// sheet uses.
QList<QRgb> colourTable(Colours colours)
{
    const auto table = [](GamePalette palette) {
        const imaging::PaletteColours &c = imaging::paletteColours(palette);
        return QList<QRgb>(c.begin(), c.end());
    };
    switch (colours) {
    case Colours::Dos:
        return table(GamePalette::Dos);
    case Colours::Windows:
        return table(GamePalette::Windows);
    case Colours::DosToyland:
        return table(GamePalette::DosToyland);
    case Colours::DosSwapped: {
        // An image editor sorted two colours: 10 and 11 trade places.
        QList<QRgb> swapped = table(GamePalette::Dos);
        std::swap(swapped[10], swapped[11]);
        return swapped;
    }
    case Colours::Unknown: {
        QList<QRgb> changed = table(GamePalette::Dos);
        changed[200] = qRgb(1, 2, 3); // an index no picture uses
        return changed;
    }
    }
    // Reached only for a value outside the listed enumerators; the sheet then gets an empty colour
    // table.
    return {};
}

// Sprite 0 draws indices 10 and 100, sprite 1 indices 11 and 100: the same in DOS and Windows.
void drawSheet(const QString &path, Colours colours)
{
    // Pixels 0–1 and 2–3 form the two sprites' halves, with indices 10, 100, 11 and 100.
    QImage sheet(4, 1, QImage::Format_Indexed8);
    sheet.setColorTable(colourTable(colours));
    const int indices[] = {10, 100, 11, 100};
    for (int x = 0; x < 4; ++x)
        sheet.setPixel(x, 0, uint(indices[x]));
    QVERIFY(sheet.save(path));
}

// Two sprite lines, numbered 1 and 2, both taken from a.png. In NFO rows, sheet b is written but
// never referenced.
const QByteArray nfoSprites = "    1 a.png 8bpp 0 0 2 1 0 0 normal\n"
                              "    2 a.png 8bpp 2 0 2 1 0 0 normal\n";

} // namespace

// Needed so that `Colours` can be a column type for `addColumn` and `QFETCH`.
Q_DECLARE_METATYPE(Colours)

// The palette checks: for an NFO file, a sheet that differs from the palette the file declares
// at indices its sprites use; for NML, the palettes nmlc refuses.
class tst_PaletteChecks : public QObject
{
    Q_OBJECT

private slots:
    void palettes_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<Colours>("a");
        QTest::addColumn<Colours>("b");
        QTest::addColumn<QStringList>("expected");
        // `noPals` adds a one-byte sprite 0 that declares no palette, so DOS applies. In
        // `windows`, sprite 0 carries the "PALS" "W" info block, which the rows treat as declaring
        // Windows.
        const QByteArray v32 = "// (Info version 32)\n";
        const QByteArray noPals = v32 + "    0 * 1\t 00\n" + nfoSprites;
        const QByteArray windows =
            v32 + "    0 * 16\t 14 \"C\" \"INFO\" \"B\" \"PALS\" \\w1 \"W\" 00 00\n" + nfoSprites;
        const QByteArray nml = "spriteset(set_a, \"a.png\") { [0, 0, 2, 1, 0, 0] }\n"
                               "spriteset(set_b, \"b.png\") { [0, 0, 2, 1, 0, 0] }\n";
        const QString nfoFile = QStringLiteral("set.nfo");
        const QString nmlFile = QStringLiteral("set.nml");

        // Swapping entries 10 and 11 changes 2 indices that sprites 1 and 2 draw. The warning
        // counts them and is reported at the first of those sprites.
        QTest::newRow("NFO: reordered colours, DOS by default")
            << nfoFile << noPals << Colours::DosSwapped << Colours::Dos
            << QStringList{QStringLiteral("warning: sprite 1: sheet a.png's palette differs from "
                                          "the game's at 2 indices used by sprites 1-2: they will "
                                          "look different in the game")};
        QTest::newRow("NFO: Windows declared, Windows sheet")
            << nfoFile << windows << Colours::Windows << Colours::Dos << QStringList();
        // DOS and Windows agree at indices 10, 11 and 100, so a DOS sheet passes under a Windows
        // declaration.
        QTest::newRow("NFO: Windows declared, DOS sheet alike at the indices used")
            << nfoFile << windows << Colours::Dos << Colours::Dos << QStringList();
        // In NFO only used indices are compared, so the change at 200 goes unreported. The NML row
        // below shows the same table refused outright.
        QTest::newRow("NFO: a difference no sprite uses")
            << nfoFile << noPals << Colours::Unknown << Colours::Dos << QStringList();
        QTest::newRow("NML: DOS and Windows go together")
            << nmlFile << nml << Colours::Dos << Colours::Windows << QStringList();
        QTest::newRow("NML: a palette nmlc does not know")
            << nmlFile << nml << Colours::Unknown << Colours::Dos
            << QStringList{QStringLiteral("error: sprite 0: sheet a.png's palette is none nmlc "
                                          "knows (DOS, Windows or their toyland forms): nmlc "
                                          "refuses it")};
        // a.png is DOS and b.png is DOS toyland. The error names b.png and is reported at sprite
        // 1, which is set_b's sprite.
        QTest::newRow("NML: toyland mixed with DOS")
            << nmlFile << nml << Colours::Dos << Colours::DosToyland
            << QStringList{QStringLiteral("error: sprite 1: sheet b.png has the DOS toyland "
                                          "palette but a.png has the DOS palette: nmlc refuses "
                                          "images of both")};
    }
    void palettes()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, text);
        QFETCH(Colours, a);
        QFETCH(Colours, b);
        QFETCH(QStringList, expected);
        // The file names match those the fixture text refers to, so the document finds the sheets
        // beside it.
        QTemporaryDir dir;
        drawSheet(dir.filePath(QStringLiteral("a.png")), a);
        drawSheet(dir.filePath(QStringLiteral("b.png")), b);
        QFile file(dir.filePath(fileName));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
        // Closing flushes the text before `NfoDocument` reads the file.
        file.close();
        nfo::NfoDocument document;
        nfo::LoadError failure;
        QVERIFY2(document.open(file.fileName(), QString(), &failure),
                 qPrintable(failure.description));
        // The window's path over snapshots finds what the command line's finds.
        const QList<checks::Problem> problems =
            checks::checkDocumentSheets(document, checks::SheetDetail::Pixels);
        QCOMPARE(checks::checkSheets(checks::sheetPictures(document), checks::SheetDetail::Pixels),
                 problems);
        QStringList found;
        // Problems of other kinds are skipped, so only palette results decide each row. Their
        // order follows the list the checks returned.
        for (const checks::Problem &problem : problems) {
            if (problem.kind == checks::Kind::Palette)
                found.append(checks::severityName(problem.severity) +
                             QStringLiteral(": sprite %1: ").arg(problem.sprite) + problem.text);
        }
        QCOMPARE(found, expected);
    }
};

PIXTREL_TEST_MAIN_CORE(tst_PaletteChecks)
#include "tst_palettechecks.moc"
