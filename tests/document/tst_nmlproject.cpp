/*
 * Tests how NML sets split over many files are found, expanded, shown and edited. Before each
 * test, `init` copies the fixture sets into a fresh temporary folder, so every test may write
 * files freely. The tests then reach the code through `findProject`, `expand`, `locateLiteral` and
 * `readBuildLine`, or open a file through `NfoDocument` with the helper `open`. Project settings
 * such as definitions or crop come from a store set with `SpriteFormat::setSettingsStore`; each
 * test that sets one resets it to empty once it is done with it. Tests that need the C
 * preprocessor or nmlc skip themselves when these are not found.
 */
#include "nmlfixtures.h"
#include "testmain.h"

#include "document/checks.h"
#include "document/nfodocument.h"
#include "document/nmlproject.h"
#include "document/spriteformat.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QUndoStack>

using namespace nml;

namespace {

// The fixture sets are never written: tests compare saved files against these originals to show a
// file was left alone.
const QString fixtures = QStringLiteral(PIXTREL_FIXTURES "/nmlprojects");

// Copies every file under from to the same relative path under to, making folders as needed. It
// stops at the first failure and returns false. QFile::copy refuses to replace an existing file,
// so the files copied must not already be in the target.
bool copyTree(const QString &from, const QString &to)
{
    // Only files are listed, so an empty folder of the source is not made in the target.
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // For example, from "/f/nmlprojects" and the file "/f/nmlprojects/cpptree/src/a.pnml" give
        // to + "/cpptree/src/a.pnml".
        const QString target = to + u'/' + QDir(from).relativeFilePath(file);
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(file, target))
            return false;
    }
    return true;
}

// Writes bytes over the whole file. It is true only when the file opened and every byte was
// written. Tests use it both to make new files and to play another program changing a file of the
// set.
bool writeBack(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A file that cannot be opened reads as an empty array, so a missing file compares unequal rather
// than stopping the test.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Sets kept as many files: which files make a project and which are its roots, and where a
// literal of the preprocessor's output is written.
class tst_NmlProject : public QObject
{
    Q_OBJECT

private:
    // One temporary folder serves the whole object; `init` empties it before each test.
    QTemporaryDir dir;

    // Absolute path of a name relative to the temporary folder, for example "cpptree/trains.pnml".
    QString path(const QString &name) const { return dir.filePath(name); }

private slots:
    // Qt Test runs this before every test function. Files saved or written by the previous test
    // (edits, a Makefile, new folders) are wiped, then the fixtures are copied again.
    // removeRecursively also removes the folder itself, hence the mkpath before copying.
    void init()
    {
        QDir(dir.path()).removeRecursively();
        QVERIFY(QDir().mkpath(dir.path()));
        QVERIFY(copyTree(fixtures, dir.path()));
    }

    // Opens the file as the window does; the document keeps the sprites written in it.
    void open(nfo::NfoDocument &doc, const QString &file)
    {
        nfo::LoadError failure;
        // The empty second argument is passed as it stands. On failure the load error's
        // description is printed.
        QVERIFY2(doc.open(path(file), QString(), &failure), qPrintable(failure.description));
        // Every later check reads cells as the NML format fills them, so the document must have
        // picked that format.
        QCOMPARE(doc.format().name(), QStringLiteral("NML"));
    }

    // Each row names a file and the project that should be found from it. Roots are compared as
    // ordered lists, so trains.pnml must come before trams.pnml.
    void findsTheProjectOfAnyFile_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("roots");   // of the project
        QTest::addColumn<QStringList>("rootsOf"); // that take the file in
        QTest::addColumn<bool>("merged");
        const QStringList both{QStringLiteral("cpptree/trains.pnml"), QStringLiteral("cpptree/trams.pnml")};
        QTest::newRow("root") << "cpptree/trains.pnml" << "cpptree" << both
                              << QStringList{QStringLiteral("cpptree/trains.pnml")} << false;
        QTest::newRow("piece of one root") << "cpptree/src/wagons/boxcar.pnml" << "cpptree" << both
                                           << QStringList{QStringLiteral("cpptree/trains.pnml")} << false;
        // Both roots include the templates file, so both take it in.
        QTest::newRow("shared include") << "cpptree/src/templates.pnml" << "cpptree" << both << both << false;
        // The header holds a grf block but a root includes it: it is no root of its own.
        QTest::newRow("header") << "cpptree/src/header.pnml" << "cpptree" << both
                                << QStringList{QStringLiteral("cpptree/trains.pnml")} << false;
        // In a set joined by a merge script, the project's folder is the pieces' folder and its
        // root is header.nml. No root takes the piece in through an include, so rootsOf is empty.
        QTest::newRow("merge piece") << "merge/src/car.nml" << "merge/src"
                                     << QStringList{QStringLiteral("merge/src/header.nml")} << QStringList() << true;
    }

    void findsTheProjectOfAnyFile()
    {
        QFETCH(QString, file);
        QFETCH(QString, folder);
        QFETCH(QStringList, roots);
        QFETCH(QStringList, rootsOf);
        QFETCH(bool, merged);
        // Paths given and returned are absolute; they are made relative to the temporary folder
        // only to compare with the rows.
        const Project project = findProject(path(file));
        QCOMPARE(project.folder, path(folder));
        QStringList relative;
        for (const QString &root : project.roots)
            relative.append(QDir(dir.path()).relativeFilePath(root));
        QCOMPARE(relative, roots);
        relative.clear();
        for (const QString &root : project.rootsOf(path(file)))
            relative.append(QDir(dir.path()).relativeFilePath(root));
        QCOMPARE(relative, rootsOf);
        QCOMPARE(project.merged, merged);
        // Whatever file the search starts from must be counted among the project's files.
        QVERIFY(project.files.contains(path(file)));
    }

    // Each row gives a literal in the expanded trains set and either the file and line where it is
    // written, or the refusal given when no single file holds it.
    void literalsAreFoundInTheFileThatHoldsThem_data()
    {
        QTest::addColumn<QByteArray>("expandedLine"); // a line of the output, the literal in <>
        QTest::addColumn<QString>("file");            // where it is written; empty: refused
        QTest::addColumn<QByteArray>("sourceLine");   // that file's line, the literal in <>
        QTest::addColumn<QString>("refusal");
        QTest::newRow("entry") << QByteArray("    [<32>, 0, 8, 8, -4, -5]") << "src/wagons/boxcar.pnml"
                               << QByteArray("    [<32>, 0, 8, 8, -4, -5]") << QString();
        QTest::newRow("negative") << QByteArray("    [32, 0, 8, 8, -4, <-5>]") << "src/wagons/boxcar.pnml"
                                  << QByteArray("    [32, 0, 8, 8, -4, <-5>]") << QString();
        QTest::newRow("template") << QByteArray("    [x, 0, 8, 8, -4, <-3>]") << "src/templates.pnml"
                                  << QByteArray("    [x, 0, 8, 8, -4, <-3>]") << QString();
        // In the output the macro TILE_X has become 16, so -2 sits at another column than in the
        // source. The literal must still be found at its own place in boxcar.pnml.
        QTest::newRow("after a macro") << QByteArray("    [16, 8, 8, 8, <-2>, -1]") << "src/wagons/boxcar.pnml"
                                       << QByteArray("    [TILE_X, 8, 8, 8, <-2>, -1]") << QString();
        // Here the 16 comes from the macro's definition in the header, not from the line, so no
        // place is given and the refusal names where the macro is written.
        QTest::newRow("macro") << QByteArray("    [<16>, 8, 8, 8, -2, -1]") << QString() << QByteArray()
                               << QStringLiteral("The value is written as TILE_X in src/header.pnml:8.");
    }

    void literalsAreFoundInTheFileThatHoldsThem()
    {
        QFETCH(QByteArray, expandedLine);
        QFETCH(QString, file);
        QFETCH(QByteArray, sourceLine);
        QFETCH(QString, refusal);
        if (preprocessorProgram().isEmpty())
            QSKIP("no C preprocessor is installed");
        Expansion expansion;
        QString error;
        // Expands the trains root with no definitions; both the output bytes and the list of files
        // read are used below.
        QVERIFY2(expand(path(QStringLiteral("cpptree/trains.pnml")), {}, &expansion, &error), qPrintable(error));
        // Splits "a<b>c" into the line "abc" and the literal's place in it.
        const auto unmark = [](QByteArray line, qsizetype *start, qsizetype *length) {
            *start = line.indexOf('<');
            *length = line.indexOf('>') - *start - 1;
            // The '>' is removed first, so the index of '<' still holds for the second removal.
            // For "[<32>," start is 1, '>' is at 4, length is 4 - 1 - 1 = 2, and the result is
            // "[32,".
            return line.remove(*start + *length + 1, 1).remove(*start, 1);
        };
        qsizetype mark = 0;
        qsizetype length = 0;
        const QByteArray plain = unmark(expandedLine, &mark, &length);
        // Searching with the newline appended matches the line up to its end; at is the byte
        // offset of the first such text in the output.
        const qsizetype at = expansion.bytes.indexOf(plain + '\n');
        QVERIFY2(at >= 0, plain.constData());

        // File contents are kept in the order of expansion.files, so place.file indexes both
        // lists.
        QList<QByteArray> bytes;
        for (const QString &name : std::as_const(expansion.files))
            bytes.append(readFile(name));
        // The literal's offset is the line's offset plus the mark within it. The set's folder is
        // passed so a refusal names files relative to it, as in "src/header.pnml:8".
        const SourcePlace place = locateLiteral(expansion, bytes, qint32(at + mark), qint32(length),
                                                path(QStringLiteral("cpptree")));
        QCOMPARE(place.refusal, refusal);
        if (file.isEmpty()) {
            // A refused literal gives no file index.
            QCOMPARE(place.file, -1);
            return;
        }
        QCOMPARE(expansion.files.value(place.file), path(QStringLiteral("cpptree/") + file));
        const QByteArray source = unmark(sourceLine, &mark, &length);
        const QByteArray &written = bytes[place.file];
        // The place's offset is counted in the source file's own bytes: the first occurrence of
        // the unmarked line there plus the mark within it.
        QCOMPARE(qsizetype(place.offset), written.indexOf(source + '\n') + mark);
        QCOMPARE(qsizetype(place.length), length);
    }

    // Each file of a set shows the sprites written in it, numbered as the set is; a root shows
    // them all.
    void everyFileOpensWithItsSprites_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArrayList>("numbers");
        QTest::addColumn<QByteArrayList>("lines"); // the table's line cell of each
        // A sprite made by a template shows the line that uses the template and, in parentheses,
        // the template's own line.
        QTest::newRow("root") << "cpptree/trains.pnml" << QByteArrayList{"0", "1", "2", "3", "4"}
                              << QByteArrayList{"src/wagons/flatcar.pnml:2",
                                                "src/wagons/boxcar.pnml:2 (src/templates.pnml:3)",
                                                "src/wagons/boxcar.pnml:3", "src/wagons/boxcar.pnml:4",
                                                "src/common/marker.pnml:2"};
        // A piece shows only its own sprites but keeps the numbers they have in the whole set,
        // here 1 to 3.
        QTest::newRow("piece") << "cpptree/src/wagons/boxcar.pnml" << QByteArrayList{"1", "2", "3"}
                               << QByteArrayList{"src/wagons/boxcar.pnml:2 (src/templates.pnml:3)",
                                                 "src/wagons/boxcar.pnml:3", "src/wagons/boxcar.pnml:4"};
        QTest::newRow("templates") << "cpptree/src/templates.pnml" << QByteArrayList{"1"}
                                   << QByteArrayList{"src/wagons/boxcar.pnml:2 (src/templates.pnml:3)"};
        QTest::newRow("other root") << "cpptree/src/trams/tram.pnml" << QByteArrayList{"0"}
                                    << QByteArrayList{"src/trams/tram.pnml:2"};
        // In a merged set, lines are named relative to the pieces' folder, and the piece's sprites
        // are numbered from 0.
        QTest::newRow("merge piece") << "merge/src/car.nml" << QByteArrayList{"0", "1"}
                                     << QByteArrayList{"car.nml:2 (templates.nml:2)", "car.nml:3"};
    }

    void everyFileOpensWithItsSprites()
    {
        QFETCH(QString, file);
        QFETCH(QByteArrayList, numbers);
        QFETCH(QByteArrayList, lines);
        // Only the cpptree rows need the preprocessor; the merge rows still run without one.
        if (preprocessorProgram().isEmpty() && file.startsWith(QLatin1String("cpptree")))
            QSKIP("no C preprocessor is installed");
        nfo::NfoDocument doc;
        open(doc, file);
        QByteArrayList shownNumbers;
        QByteArrayList shownLines;
        for (int sprite = 0; sprite < doc.rowCount(); ++sprite) {
            shownNumbers.append(doc.cell(sprite, 0, nfo::ColSprite));
            shownLines.append(doc.cell(sprite, 0, nfo::ColLine));
        }
        QCOMPARE(shownNumbers, numbers);
        // Numbers taken from the set, such as a piece starting at 1, must not count as mismatches.
        QCOMPARE(doc.numberMismatches(), 0);
        QCOMPARE(shownLines, lines);
        // Opening must not change the text: the document writes back exactly the bytes on disk.
        QCOMPARE(doc.serialize(), readFile(path(file)));
    }

    // The options a set's own build gives nmlc and the preprocessor, read from the words of a
    // build file's line; nothing of it is run.
    void buildLinesGiveStartingOptions_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QStringList>("defines");
        QTest::addColumn<bool>("crop");
        QTest::addColumn<QString>("palette");
        QTest::addColumn<QString>("tags");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("defaultLang");
        // Short options whose values follow as separate words; -c sets crop.
        QTest::newRow("nmlc, short options apart")
            << QByteArray("\tnmlc -c -p DOS -t custom_tags.txt -l lang --grf x.grf x.nml") << QStringList() << true
            << "DOS" << "custom_tags.txt" << "lang" << "";
        // A leading '@' and a full path still name nmlc; values can be joined to the option or
        // given after '='.
        QTest::newRow("nmlc, long and joined")
            << QByteArray("@/usr/bin/nmlc --palette=LEGACY -tsrc/tags.txt --lang-dir=src/lang --default-lang=dutch.lng x.nml")
            << QStringList() << false << "LEGACY" << "src/tags.txt" << "src/lang" << "dutch.lng";
        // The variable before the command is skipped, and quotes keep a value in one word, so the
        // "-c" inside -o's value is not crop.
        QTest::newRow("quoted, and a value taken by another option")
            << QByteArray("NML_DEBUG=1 nmlc -o 'my -c.grf' -l \"my lang\" x.nml") << QStringList() << false << ""
            << "" << "my lang" << "";
        // $(NMLC) is not taken as nmlc, so its -c is ignored. After ';' the second nmlc counts,
        // but its values that are variables leave their fields empty.
        QTest::newRow("variables are skipped")
            << QByteArray("$(NMLC) -c x.nml; nmlc -p $(PALETTE) -l $LANGDIR -t tags.txt x.nml") << QStringList() << false
            << "" << "tags.txt" << "" << "";
        // Definitions can be joined (-DLOWBED) or apart (-D MODE=2); -D$(X) is dropped as a
        // variable. After && the nmlc command gives crop.
        QTest::newRow("gcc's definitions, then nmlc")
            << QByteArray("gcc -C -E -nostdinc -x c-header -DLOWBED -D MODE=2 -D$(X) -o x.nml x.pnml && nmlc -c x.nml")
            << QStringList{QStringLiteral("LOWBED"), QStringLiteral("MODE=2")} << true << "" << "" << "" << "";
        // nmlc as an argument of echo, or after '#', gives nothing.
        QTest::newRow("other programs and comments")
            << QByteArray("echo nmlc -c -p DOS # nmlc -l lang") << QStringList() << false << "" << "" << "" << "";
        // A -D after nmlc belongs to nmlc and adds no definition; only cpp's -DA does.
        QTest::newRow("nmlc's -D is no definition")
            << QByteArray("cpp -DA x.pnml | nmlc -D -p DEFAULT") << QStringList{QStringLiteral("A")} << false
            << "DEFAULT" << "" << "" << "";
    }

    void buildLinesGiveStartingOptions()
    {
        QFETCH(QByteArray, line);
        BuildOptions wanted;
        QFETCH(QStringList, defines);
        wanted.defines = defines;
        QFETCH(bool, crop);
        wanted.crop = crop;
        QFETCH(QString, palette);
        wanted.palette = palette;
        QFETCH(QString, tags);
        wanted.customTags = tags;
        QFETCH(QString, lang);
        wanted.langFolder = lang;
        QFETCH(QString, defaultLang);
        wanted.defaultLang = defaultLang;
        BuildOptions options;
        readBuildLine(line, &options);
        // The definitions are compared on their own first so a failure shows the two lists;
        // operator== then covers every field.
        QCOMPARE(options.defines, wanted.defines);
        QVERIFY(options == wanted);
    }

    // The project's -D definitions change what the set reads: kept ones first, else those of
    // its build files (a Makefile's line continued over two).
    void definitionsChangeWhatTheSetReads_data()
    {
        QTest::addColumn<QByteArray>("makefile");
        QTest::addColumn<QString>("kept"); // null: none kept
        QTest::addColumn<QByteArrayList>("numbers");
        // With no definitions the set holds only sprite 0; defining LOWBED adds sprite 1.
        QTest::newRow("none") << QByteArray() << QString() << QByteArrayList{"0"};
        // Kept definitions are split at blanks: OTHER and LOWBED.
        QTest::newRow("kept") << QByteArray() << QStringLiteral("OTHER LOWBED") << QByteArrayList{"0", "1"};
        // Quoting keeps the blank inside one definition, which still defines LOWBED.
        QTest::newRow("a definition quoted for its blank")
            << QByteArray() << QStringLiteral("\"LOWBED=1 2\"") << QByteArrayList{"0", "1"};
        // The recipe is continued with a backslash, so -DLOWBED on the second line still belongs
        // to the gcc command.
        QTest::newRow("from the Makefile")
            << QByteArray("trains.nml: trains.pnml\n\tgcc -C -E -nostdinc \\\n\t  -x c-header -DLOWBED -o $@ $<\n")
            << QString() << QByteArrayList{"0", "1"};
        // An empty but non-null kept value still counts as kept, so it wins over the Makefile's
        // -DLOWBED and only sprite 0 shows.
        QTest::newRow("kept over the Makefile")
            << QByteArray("all:\n\tcpp -DLOWBED trains.pnml > trains.nml\n") << QStringLiteral("") << QByteArrayList{"0"};
    }

    void definitionsChangeWhatTheSetReads()
    {
        QFETCH(QByteArray, makefile);
        QFETCH(QString, kept);
        QFETCH(QByteArrayList, numbers);
        if (preprocessorProgram().isEmpty())
            QSKIP("no C preprocessor is installed");
        // Written only for the rows that give a Makefile.
        if (!makefile.isEmpty())
            QVERIFY(writeBack(path(QStringLiteral("cpptree/Makefile")), makefile));
        const QString folder = path(QStringLiteral("cpptree"));
        // The store answers only for this set's folder and the Defines name; a null kept value
        // answers nothing, as if no value was ever kept. The function captures local variables by
        // reference, so the store is emptied again right after the open.
        nfo::SpriteFormat::setSettingsStore([&](const QString &key, const QString &name) -> std::optional<QString> {
            if (kept.isNull() || key != folder || name != QLatin1String("Defines"))
                return std::nullopt;
            return kept;
        });
        nfo::NfoDocument doc;
        open(doc, QStringLiteral("cpptree/src/wagons/flatcar.pnml"));
        nfo::SpriteFormat::setSettingsStore({});
        // Settings are kept per set folder, not per opened file, which is why the store compares
        // its key with the folder.
        QCOMPARE(doc.format().settingsKey(), folder);
        QByteArrayList shown;
        for (int sprite = 0; sprite < doc.rowCount(); ++sprite)
            shown.append(doc.cell(sprite, 0, nfo::ColSprite));
        QCOMPARE(shown, numbers);
    }

    // Where the project asks nmlc to crop (-c), notes of margins crop to content would remove
    // tell of nothing left to do, and are not given.
    void nmlcCropsSilenceCropNotes_data()
    {
        QTest::addColumn<QString>("kept");
        QTest::addColumn<int>("notes");
        // With no crop kept the margins give one note; with "1" kept, as nmlc -c would crop them,
        // none.
        QTest::newRow("no -c") << QString() << 1;
        QTest::newRow("-c") << QStringLiteral("1") << 0;
    }
    void nmlcCropsSilenceCropNotes()
    {
        QFETCH(QString, kept);
        QFETCH(int, notes);
        QVERIFY(QDir().mkpath(path(QStringLiteral("crop"))));
        // A 16 by 16 sheet: colour 0 everywhere except an 8 by 8 square of colour 1 from 4 to 11,
        // so each side has a 4-pixel margin. The sprite takes the whole sheet, so cropping to
        // content would remove those margins.
        QImage sheet(16, 16, QImage::Format_Indexed8);
        sheet.setColorTable({qRgb(0, 0, 255), qRgb(200, 30, 30)});
        sheet.fill(0);
        for (int y = 4; y < 12; ++y)
            for (int x = 4; x < 12; ++x)
                sheet.setPixel(x, y, 1);
        QVERIFY(sheet.save(path(QStringLiteral("crop/a.png"))));
        QVERIFY(writeBack(path(QStringLiteral("crop/set.nml")),
                          "spriteset(set_a, \"a.png\") { [0, 0, 16, 16, -8, -8] }\n"));
        const QString folder = path(QStringLiteral("crop"));
        nfo::SpriteFormat::setSettingsStore([&](const QString &key, const QString &name) -> std::optional<QString> {
            if (kept.isNull() || key != folder || name != QLatin1String("Crop"))
                return std::nullopt;
            return kept;
        });
        nfo::NfoDocument doc;
        open(doc, QStringLiteral("crop/set.nml"));
        // Margins are only found when pixels are read, hence the Pixels detail.
        const QList<checks::Problem> found = checks::checkDocumentSheets(doc, checks::SheetDetail::Pixels);
        // The store is reset only after the check, so the check sees the same Crop value as the
        // open.
        nfo::SpriteFormat::setSettingsStore({});
        QCOMPARE(std::count_if(found.begin(), found.end(),
                               [](const checks::Problem &p) { return p.kind == checks::Kind::CropMargins; }),
                 notes);
    }

    // A line nmlc's message names leads to the file and line where it is written: a file of
    // the set as nmlc names it from where it ran, or a line of the private copy of the
    // expansion it compiled, through that copy's markers.
    void compilerMessagesLeadToTheirFile_data()
    {
        QTest::addColumn<QString>("named");  // "": the compiled copy of the expansion
        QTest::addColumn<QByteArray>("line"); // of the expansion, when named is empty
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("file");    // "": none of the set's
        QTest::addColumn<int>("fileLine");
        // A name relative to where nmlc ran, the set's folder; the leading "./" is taken as
        // written.
        QTest::newRow("the opened piece") << "./src/wagons/boxcar.pnml" << QByteArray() << 3
                                          << "cpptree/src/wagons/boxcar.pnml" << 3;
        QTest::newRow("another file of the set") << "src/templates.pnml" << QByteArray() << 3
                                                 << "cpptree/src/templates.pnml" << 3;
        QTest::newRow("a line of the expansion") << "" << QByteArray("    [16, 8, 8, 8, -2, -1]") << 0
                                                 << "cpptree/src/wagons/boxcar.pnml" << 4;
        QTest::newRow("a file of no set") << "/usr/share/nml/none.nml" << QByteArray() << 3 << "" << 0;
        // A relative name that exists nowhere gives the same.
        QTest::newRow("a file that is not there") << "src/gone.pnml" << QByteArray() << 3 << "" << 0;
    }

    void compilerMessagesLeadToTheirFile()
    {
        QFETCH(QString, named);
        QFETCH(QByteArray, line);
        QFETCH(int, number);
        QFETCH(QString, file);
        QFETCH(int, fileLine);
        if (preprocessorProgram().isEmpty())
            QSKIP("no C preprocessor is installed");
        nfo::NfoDocument doc;
        open(doc, QStringLiteral("cpptree/src/wagons/boxcar.pnml"));
        // The build holds the expanded text and the folder nmlc runs from.
        const nfo::FormatBuild build = doc.format().build();
        // The path of the compiled copy is only compared with the name in the message; no file is
        // written there.
        const QString compiled = path(QStringLiteral("scratch/trains.nml"));
        if (named.isEmpty()) {
            named = compiled;
            const QList<QByteArray> lines = build.expanded.split('\n');
            // indexOf counts from 0 and message lines from 1, so a line not found gives 0 and
            // fails the check below.
            number = int(lines.indexOf(line)) + 1;
            QVERIFY(number > 0);
        }
        const nfo::SourceLine place = doc.format().compilerPlace(named, number, build.workingFolder, compiled);
        // An empty expected file means a null path.
        QCOMPARE(place.file, file.isEmpty() ? QString() : path(file));
        QCOMPARE(place.line, fileLine);
    }

    // A piece's sprite sits at another place in the window than in the set: the status line
    // names the set's number.
    void pieceStatusNamesTheSetsNumber()
    {
        if (preprocessorProgram().isEmpty())
            QSKIP("no C preprocessor is installed");
        nfo::NfoDocument doc;
        open(doc, QStringLiteral("cpptree/src/wagons/boxcar.pnml"));
        QVERIFY2(doc.lineText(1, 0).startsWith(QStringLiteral("Sprite 2 of the set, src/wagons/boxcar.pnml:3: ")),
                 qPrintable(doc.lineText(1, 0)));
    }

    // Each root, and each piece, shows the sprites nmlc writes for the set (gcc -E, then nmlc),
    // a piece those of its own at the set's numbers.
    void spritesAreNmlcs_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("root");
        QTest::addColumn<QList<int>>("numbers");
        // trams has two sprites, 0 and 1; tram.pnml holds sprite 0 of them.
        QTest::newRow("trains") << "trains.pnml" << "trains" << QList<int>{0, 1, 2, 3, 4};
        QTest::newRow("boxcar") << "src/wagons/boxcar.pnml" << "trains" << QList<int>{1, 2, 3};
        QTest::newRow("trams") << "trams.pnml" << "trams" << QList<int>{0, 1};
        // marker.pnml is shared, and in trains its sprite is number 4.
        QTest::newRow("shared piece") << "src/common/marker.pnml" << "trains" << QList<int>{4};
        QTest::newRow("tram") << "src/trams/tram.pnml" << "trams" << QList<int>{0};
    }

    void spritesAreNmlcs()
    {
        QFETCH(QString, file);
        QFETCH(QString, root);
        QFETCH(QList<int>, numbers);
        if (nmlfixtures::nmlc().isEmpty() || preprocessorProgram().isEmpty())
            QSKIP("nmlc or a C preprocessor is not installed");
        const QString set = path(QStringLiteral("cpptree"));
        // The graphics and language files go into the set's folder so nmlc finds them from where
        // it compiles.
        QVERIFY(copyTree(nmlfixtures::fixtureFolder() + QStringLiteral("/gfx"), set + QStringLiteral("/gfx")));
        QVERIFY(copyTree(nmlfixtures::fixtureFolder() + QStringLiteral("/lang"), set + QStringLiteral("/lang")));
        Expansion expansion;
        QString error;
        QVERIFY2(expand(set + u'/' + root + QStringLiteral(".pnml"), {}, &expansion, &error), qPrintable(error));
        // The expansion is written inside the set's folder so relative sprite sheet paths resolve
        // as they do for the set.
        QFile whole(set + QStringLiteral("/whole.nml"));
        QVERIFY(whole.open(QIODevice::WriteOnly));
        whole.write(expansion.bytes);
        whole.close();
        QStringList compiled;
        QString output;
        // Compiles the expansion and gives the real sprites nmlc wrote, in set order, in compiled.
        QVERIFY2(nmlfixtures::compile(set, QStringLiteral("whole.nml"), nmlfixtures::realSprites, &compiled, &output),
                 qPrintable(output));

        nfo::NfoDocument doc;
        open(doc, QStringLiteral("cpptree/") + file);
        QStringList wanted;
        // value() gives an empty string for a number past the end, so a short list fails the
        // comparison instead of crashing.
        for (int number : std::as_const(numbers))
            wanted.append(compiled.value(number));
        QCOMPARE(nmlfixtures::realSprites(doc), wanted);
    }

    // An arrow press changes the digits where they are written: in the piece, in the file of
    // the template; a number a macro stands for is refused. Saving writes the files changed.
    void editsLandInTheFileThatHoldsTheNumber()
    {
        if (preprocessorProgram().isEmpty())
            QSKIP("no C preprocessor is installed");
        nfo::NfoDocument doc;
        open(doc, QStringLiteral("cpptree/src/wagons/boxcar.pnml"));
        const QByteArray boxcar = readFile(path(QStringLiteral("cpptree/src/wagons/boxcar.pnml")));
        const QByteArray templates = readFile(path(QStringLiteral("cpptree/src/templates.pnml")));

        // Row 1 is "[32, 0, 8, 8, -4, -5]" in boxcar.pnml; its x offset goes from -4 to -6.
        QVERIFY(doc.editEntryValue(1, 0, nfo::ColXRel, -6));
        QVERIFY(doc.serialize().contains("    [32, 0, 8, 8, -6, -5]\n"));
        // Row 0 is made by the template, so its y offset, -3, is written in templates.pnml and
        // changes to -2.
        QVERIFY(doc.editEntryValue(0, 0, nfo::ColYRel, -2)); // the template's literal
        QCOMPARE(doc.entryValue(0, 0, nfo::ColYRel), -2);
        // Row 2's x position is TILE_X, a macro, so the edit is refused and the refusal names
        // where the macro is defined.
        QVERIFY(!doc.editEntryValue(2, 0, nfo::ColXPos, 17));
        QCOMPARE(doc.lastRefusal(), QStringLiteral("The value is written as TILE_X in src/header.pnml:8."));

        QString error;
        // Saving writes both changed files; trains.pnml, which holds none of the edited literals,
        // must stay as in the fixtures.
        QVERIFY2(doc.save(&error), qPrintable(error));
        QByteArray expected = boxcar;
        expected.replace("[32, 0, 8, 8, -4, -5]", "[32, 0, 8, 8, -6, -5]");
        QCOMPARE(readFile(path(QStringLiteral("cpptree/src/wagons/boxcar.pnml"))), expected);
        expected = templates;
        expected.replace("[x, 0, 8, 8, -4, -3]", "[x, 0, 8, 8, -4, -2]");
        QCOMPARE(readFile(path(QStringLiteral("cpptree/src/templates.pnml"))), expected);
        QCOMPARE(readFile(path(QStringLiteral("cpptree/trains.pnml"))),
                 readFile(fixtures + QStringLiteral("/cpptree/trains.pnml")));

        // A file of the set changed by another program since is never written over.
        QVERIFY(doc.editEntryValue(0, 0, nfo::ColYRel, -1));
        // Appending after the edit plays another program changing the file between load and save.
        QFile other(path(QStringLiteral("cpptree/src/templates.pnml")));
        QVERIFY(other.open(QIODevice::Append));
        other.write("// changed elsewhere\n");
        other.close();
        const QByteArray changed = readFile(path(QStringLiteral("cpptree/src/templates.pnml")));
        // The save is refused: the changed file keeps the other program's bytes, and the document
        // stays unsaved.
        QVERIFY(!doc.save(&error));
        QVERIFY2(error.startsWith(QStringLiteral("src/templates.pnml was changed by another program")), qPrintable(error));
        QCOMPARE(readFile(path(QStringLiteral("cpptree/src/templates.pnml"))), changed);
        QVERIFY(doc.isModified());
        // The -1 edit is undone, and the templates file is put back as the last save left it, so
        // the next save is not refused.
        doc.undoStack()->undo();
        QVERIFY(writeBack(path(QStringLiteral("cpptree/src/templates.pnml")), expected));

        // Undone, both files are as they were; saved again, so is the disk.
        doc.undoStack()->undo();
        doc.undoStack()->undo();
        QCOMPARE(doc.serialize(), boxcar);
        // Saving the undone state writes the templates file back to its fixture bytes.
        QVERIFY(doc.save(&error));
        QCOMPARE(readFile(path(QStringLiteral("cpptree/src/templates.pnml"))), templates);
    }

    // The preprocessor's output kept by a set's build: its sprites show, and a press goes to
    // the file the markers name, never into the output.
    void generatedFileEditsItsSources()
    {
        if (preprocessorProgram().isEmpty())
            QSKIP("no C preprocessor is installed");
        Expansion expansion;
        QString error;
        // The expansion is written as trains.nml, the output a build of this set would keep next
        // to its root.
        QVERIFY2(expand(path(QStringLiteral("cpptree/trains.pnml")), {}, &expansion, &error), qPrintable(error));
        QFile generated(path(QStringLiteral("cpptree/trains.nml")));
        QVERIFY(generated.open(QIODevice::WriteOnly));
        generated.write(expansion.bytes);
        generated.close();

        nfo::NfoDocument doc;
        open(doc, QStringLiteral("cpptree/trains.nml"));
        // The output holds all 5 sprites of the set.
        QCOMPARE(doc.rowCount(), 5);
        // Row 2 is "[32, 0, 8, 8, -4, -5]" from boxcar.pnml; its y position goes from 0 to 1.
        QVERIFY(doc.editEntryValue(2, 0, nfo::ColYPos, 1));
        // The edit is not made in the output's text, which stays byte for byte as expanded.
        QCOMPARE(doc.serialize(), expansion.bytes);
        QVERIFY(doc.save(&error));
        QVERIFY(readFile(path(QStringLiteral("cpptree/src/wagons/boxcar.pnml"))).contains("    [32, 1, 8, 8, -4, -5]\n"));
        // Saving changed the source only; the output on disk is untouched.
        QCOMPARE(readFile(path(QStringLiteral("cpptree/trains.nml"))), expansion.bytes);
        QVERIFY(doc.format().build().refusal.isEmpty());
    }

    // The whole a merge script makes is read as it is, and names the piece to edit instead.
    void mergedWholeNamesItsPiece()
    {
        nfo::NfoDocument doc;
        open(doc, QStringLiteral("merge/cars.nml"));
        // The merged whole shows the 2 sprites of its piece.
        QCOMPARE(doc.rowCount(), 2);
        QCOMPARE(doc.format().openInstead(), path(QStringLiteral("merge/src/car.nml")));
        QCOMPARE(doc.format().summaryNote(),
                 QStringLiteral("cars.nml is made from src/header.nml, src/templates.nml, src/car.nml by a "
                                "script: edits here are lost when it is made again."));
        // The same document reopened on the piece itself names nothing else to open.
        open(doc, QStringLiteral("merge/src/car.nml"));
        QVERIFY(doc.format().openInstead().isEmpty());
    }

    // A change another program makes to any file of the set is a change of the document,
    // reported once; a file only touched is none.
    void changesToAnyFileOfTheSetAreSeen()
    {
        if (preprocessorProgram().isEmpty())
            QSKIP("no C preprocessor is installed");
        nfo::NfoDocument doc;
        open(doc, QStringLiteral("cpptree/src/wagons/boxcar.pnml"));
        // The templates file read by the expansion is watched along with the opened piece.
        QVERIFY(doc.format().otherFiles().contains(path(QStringLiteral("cpptree/src/templates.pnml"))));
        QCOMPARE(doc.diskState(), nfo::NfoDocument::DiskState::Same);
        const QString templates = path(QStringLiteral("cpptree/src/templates.pnml"));
        const QByteArray before = readFile(templates);
        // Writing the same bytes changes only the file's time, which must not count as a change.
        QVERIFY(writeBack(templates, before)); // touched: the same bytes
        QCOMPARE(doc.diskState(), nfo::NfoDocument::DiskState::Same);
        // Lets time pass before the file is changed for real.
        QTest::qWait(20);
        QVERIFY(writeBack(templates, before + "// changed elsewhere\n"));
        QCOMPARE(doc.diskState(), nfo::NfoDocument::DiskState::Changed);
        // A change is handed out once: the second call finds nothing new.
        QVERIFY(doc.takeNewDiskChange());
        QVERIFY(!doc.takeNewDiskChange());
    }

    // A file included twice has each literal read twice: a shift of both sprites writes the
    // number once (it became 100 when written twice), and two values for it are refused.
    void aFileIncludedTwiceIsWrittenOnce()
    {
        if (preprocessorProgram().isEmpty())
            QSKIP("no C preprocessor is installed");
        QVERIFY(QDir().mkpath(path(QStringLiteral("twice"))));
        // The root is the cpptree header followed by two includes of the same file.
        QVERIFY(writeBack(path(QStringLiteral("twice/root.pnml")),
                          readFile(path(QStringLiteral("cpptree/src/header.pnml"))) +
                              "#include \"w.pnml\"\n#include \"w.pnml\"\n"));
        // One sprite, included twice, gives two rows from one literal.
        QVERIFY(writeBack(path(QStringLiteral("twice/w.pnml")),
                          "replace(100, \"gfx/parts.png\") {\n    [9, 0, 4, 4, 0, 0]\n}\n"));
        nfo::NfoDocument doc;
        open(doc, QStringLiteral("twice/w.pnml"));
        QCOMPARE(doc.rowCount(), 2);
        // Both rows get 10 for the one literal, which is written once as 10.
        QVERIFY(doc.editValues(QStringLiteral("Shift"), {{0, 0, nfo::ColXPos, 10}, {1, 0, nfo::ColXPos, 10}}));
        QVERIFY(doc.serialize().contains("    [10, 0, 4, 4, 0, 0]\n"));
        // Rows sharing one literal cannot take two values; the whole edit is refused and the text
        // keeps 10.
        QVERIFY(!doc.editValues(QStringLiteral("Shift"), {{0, 0, nfo::ColXPos, 11}, {1, 0, nfo::ColXPos, 12}}));
        QVERIFY(doc.serialize().contains("    [10, 0, 4, 4, 0, 0]\n"));
    }

    // A merged piece's sprite made by a template edits the template in the pieces' folder, not the
    // piece.
    void mergedPiecesTakeTheirTemplatesFromTheProject()
    {
        nfo::NfoDocument doc;
        open(doc, QStringLiteral("merge/src/car.nml"));
        // Row 0 of car.nml comes from the template "[x, 0, 8, 8, -4, -3]"; its x offset goes from
        // -4 to -5.
        QVERIFY(doc.editEntryValue(0, 0, nfo::ColXRel, -5));
        QString error;
        QVERIFY(doc.save(&error));
        QVERIFY(readFile(path(QStringLiteral("merge/src/templates.nml"))).contains("[x, 0, 8, 8, -5, -3]"));
        // The piece itself holds no edited literal and must stay as in the fixtures.
        QCOMPARE(readFile(path(QStringLiteral("merge/src/car.nml"))),
                 readFile(fixtures + QStringLiteral("/merge/src/car.nml")));
    }
};

PIXTREL_TEST_MAIN_CORE(tst_NmlProject)
#include "tst_nmlproject.moc"
