/*
 * Tests the document checks. It writes small projects with planted faults into temporary folders,
 * opens them as NfoDocument, and compares what checkDocument and the sheet checks report with the
 * kind, severity, sprite, entry, line, text and overhang each row expects. Fault-free projects,
 * files the encoder wrote, and fresh encode and decode round trips must give no errors or
 * warnings. Where grfcodec is installed, it is also run on each encoder row, and it must refuse a
 * file exactly when the row says so. Other cases cover rechecking one sprite or one sheet, an
 * early stop, the document walk against the per-sheet snapshot, transparency against cutSprite,
 * and sheet sizes from headers.
 */
#include "encoderfiles.h"
#include "plantedfaults.h"
#include "testmain.h"

#include "document/checks.h"
#include "document/nfodocument.h"
#include "imaging/sheetloader.h"
#include "imaging/sheetread.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using checks::Kind;
using checks::Problem;
using checks::Severity;

// Registered so that these enums can be columns of the data-driven rows.
Q_DECLARE_METATYPE(checks::Kind)
Q_DECLARE_METATYPE(checks::Severity)

namespace {

// Gathers the document problems and the sheet problems into one sorted list. The default detail
// reads pixels, which the crop-margin notes need.
QList<Problem> everything(const nfo::NfoDocument &document,
                          checks::SheetDetail detail = checks::SheetDetail::Pixels)
{
    QList<Problem> problems = checks::checkDocument(document);
    problems += checks::checkSheets(checks::sheetPictures(document), detail);
    checks::sortProblems(problems);
    return problems;
}

// One problem per line, "line: severity: sprite N.E: text", for failure messages; an empty list
// gives an empty string.
QString describe(const QList<Problem> &problems)
{
    QStringList lines;
    for (const Problem &p : problems)
        lines.append(QStringLiteral("%1: %2: sprite %3.%4: %5")
                         .arg(p.line)
                         .arg(checks::severityName(p.severity))
                         .arg(p.sprite)
                         .arg(p.entry)
                         .arg(p.text));
    return lines.join(u'\n');
}

// An empty path counts as a failure before any open is tried. The load error is not looked at.
bool open(nfo::NfoDocument &document, const QString &path)
{
    nfo::LoadError failure;
    return !path.isEmpty() && document.open(path, QString(), &failure);
}

// Whether grfcodec encodes the NFO file, run in its folder as Encode GRF runs it there. Some
// faulty lines make it loop for ever: what does not end in a few seconds failed.
bool grfcodecAccepts(const QString &nfo, QString *said)
{
    const QFileInfo info(nfo);
    QProcess process;
    // Run in the NFO's folder because the file names its sheets relative to it. Both output
    // channels are merged so that the message holds everything the tool said.
    process.setWorkingDirectory(info.path());
    process.setProcessChannelMode(QProcess::MergedChannels);
    // -f: the test's sheets carry a palette of their own.
    process.start(QStringLiteral("grfcodec"),
                  {QStringLiteral("-e"), QStringLiteral("-f"), QStringLiteral("-s"),
                   info.completeBaseName() + QStringLiteral(".grf"), QStringLiteral(".")});
    // Waits three seconds at most. A run still going is killed and waited for, so that no process
    // is left behind, and counts as refused.
    const bool ended = process.waitForFinished(3000);
    if (!ended) {
        process.kill();
        process.waitForFinished();
    }
    *said = QString::fromLocal8Bit(process.readAll()).simplified();
    // Acceptance needs a normal exit, code 0, and the .grf present, named from the NFO's base
    // name: parts.nfo gives parts.grf.
    return ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 &&
           QFileInfo::exists(info.path() + u'/' + info.completeBaseName() + QStringLiteral(".grf"));
}

} // namespace

class tst_Checks : public QObject
{
    Q_OBJECT

private slots:
    // The clean lines alone give nothing to report, in either layout.
    void cleanProjectHasNoProblems_data()
    {
        QTest::addColumn<int>("version");
        QTest::newRow("version 32, PNG") << 32;
        QTest::newRow("version 6, PCX") << 6;
    }
    // writeProject with no extra lines gives the fault-free project; the version chooses the PNG
    // or the PCX layout.
    void cleanProjectHasNoProblems()
    {
        QFETCH(int, version);
        QTemporaryDir dir;
        nfo::NfoDocument document;
        QVERIFY(open(document, planted::writeProject(dir.path(), version, {})));
        const QList<Problem> problems = everything(document);
        QVERIFY2(problems.isEmpty(), qPrintable(describe(problems)));
    }

    // Each fault planted after the clean lines (from line 7 on) is found once, at its sprite,
    // picture and line, and nothing else is reported.
    void plantedFault_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<Severity>("severity");
        QTest::addColumn<int>("sprite");
        QTest::addColumn<int>("entry");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QMargins>("outside");

        // Left unused: rows without an overhang take the lambdas' default of zero margins.
        const QMargins none;
        // Adds one version-32 row. The outside column defaults to zero margins, which every row
        // that is not about leaving the sheet expects.
        const auto v32 = [](const char *name, const char *lines, Kind kind, Severity severity,
                            int sprite, int entry, int line, const char *text,
                            QMargins outside = {}) {
            QTest::newRow(name) << 32 << QByteArray(lines) << kind << severity << sprite << entry
                                << line << QString::fromUtf8(text) << outside;
        };
        // The planted sheet is 64x48. A rectangle at x -3 starts 3 px past the left edge, giving
        // margins of 3, 0, 0, 0 in QMargins' left, top, right and bottom order.
        v32("rectangle past the left edge", "    2 sheet.png 8bpp -3 0 16 12 0 0 normal\n",
            Kind::OutsideSheet, Severity::Error, 2, 0, 7,
            "rectangle -3,0 16x12 leaves the sheet 64x48 by 3 px at the left", QMargins(3, 0, 0, 0));
        v32("rectangle past the top edge", "    2 sheet.png 8bpp 0 -5 16 12 0 0 normal\n",
            Kind::OutsideSheet, Severity::Error, 2, 0, 7,
            "rectangle 0,-5 16x12 leaves the sheet 64x48 by 5 px at the top", QMargins(0, 5, 0, 0));
        // 50 + 16 = 66, which is 2 px past the width of 64.
        v32("rectangle past the right edge", "    2 sheet.png 8bpp 50 0 16 12 0 0 normal\n",
            Kind::OutsideSheet, Severity::Error, 2, 0, 7,
            "rectangle 50,0 16x12 leaves the sheet 64x48 by 2 px at the right",
            QMargins(0, 0, 2, 0));
        // 40 + 12 = 52, which is 4 px past the height of 48.
        v32("rectangle past the bottom edge", "    2 sheet.png 8bpp 0 40 16 12 0 0 normal\n",
            Kind::OutsideSheet, Severity::Error, 2, 0, 7,
            "rectangle 0,40 16x12 leaves the sheet 64x48 by 4 px at the bottom",
            QMargins(0, 0, 0, 4));
        // Both edges go into one problem: y -1 is 1 px above the top, and 60 + 8 = 68 is 4 px past
        // the right.
        v32("rectangle past two edges", "    2 sheet.png 8bpp 60 -1 8 12 0 0 normal\n",
            Kind::OutsideSheet, Severity::Error, 2, 0, 7,
            "rectangle 60,-1 8x12 leaves the sheet 64x48 by 1 px at the top and 4 px at the right",
            QMargins(0, 1, 4, 0));
        v32("a | picture past the bottom",
            "    2 sheet.png 8bpp 0 0 16 12 0 0 normal\n    | sheet.png 8bpp 16 30 32 24 0 0 zi2\n",
            Kind::OutsideSheet, Severity::Error, 2, 1, 8,
            "rectangle 16,30 32x24 leaves the sheet 64x48 by 6 px at the bottom",
            QMargins(0, 0, 0, 6));
        // The mask line gives only a position and takes its picture's 16x12, so 56 + 16 = 72 is 8
        // px past the right.
        v32("a mask past the right: its size is its picture's",
            "    2 sheet.png 8bpp 0 0 16 12 0 0 normal\n    | sheet.png mask 56 0\n",
            Kind::OutsideSheet, Severity::Error, 2, 1, 8,
            "rectangle 56,0 16x12 leaves the sheet 64x48 by 8 px at the right",
            QMargins(0, 0, 8, 0));
        v32("missing sheet", "    2 gone/sheet.png 8bpp 0 0 16 12 0 0 normal\n",
            Kind::SheetUnread, Severity::Error, 2, 0, 7, "sheet gone/sheet.png is missing");
        // Only the first sprite naming the missing sheet is reported, and the text counts the
        // pictures of both sprites.
        v32("missing sheet named by two sprites: one error, at the first",
            "    2 gone.png 8bpp 0 0 16 12 0 0 normal\n    3 gone.png 8bpp 0 0 16 12 0 0 normal\n",
            Kind::SheetUnread, Severity::Error, 2, 0, 7,
            "sheet gone.png is missing (2 pictures are drawn from it)");
        // broken.png is written by plantedFault as plain text. Only the start of the message is
        // compared, since the reader's reason follows the colon.
        v32("sheet that is no picture", "    2 broken.png 8bpp 0 0 16 12 0 0 normal\n",
            Kind::SheetUnread, Severity::Error, 2, 0, 7, "sheet broken.png cannot be read: ");
        v32("damaged: a value that is no number", "    2 sheet.png 8bpp 0 1O 16 12 0 0 normal\n",
            Kind::Damaged, Severity::Error, 2, 0, 7, "line not understood: its YPOS value \"1O\" is not a whole number");
        // The line stops after XSIZE 16, so YSIZE is the first value missing.
        v32("damaged: too few values", "    2 sheet.png 8bpp 0 0 16\n", Kind::Damaged,
            Severity::Error, 2, 0, 7, "line not understood: the line ends before its YSIZE value");
        v32("damaged: a zoom level the encoder does not know",
            "    2 sheet.png 8bpp 0 0 16 12 0 0 zi3\n", Kind::Damaged, Severity::Error, 2, 0, 7,
            "line not understood: its zoom \"zi3\" is none of normal, zi4, zi2, zo2, zo4 and zo8");
        v32("damaged | line", "    2 sheet.png 8bpp 0 0 16 12 0 0 normal\n    | sheet.png 8bpp 16 0\n",
            Kind::Damaged, Severity::Error, 2, 1, 8,
            "line not understood: the line ends before its XSIZE value");
        v32("zero width", "    2 sheet.png 8bpp 0 0 0 12 0 0 normal\n", Kind::BadSize,
            Severity::Error, 2, 0, 7, "size 0x12: width must be at least 1");
        v32("negative height", "    2 sheet.png 8bpp 0 0 16 -4 0 0 normal\n", Kind::BadSize,
            Severity::Error, 2, 0, 7, "size 16x-4: height must be at least 1");
        v32("zero size both ways", "    2 sheet.png 8bpp 0 0 0 0 0 0 normal\n", Kind::BadSize,
            Severity::Error, 2, 0, 7, "size 0x0: width and height must be at least 1");
        // Written number 5 at position 2 is 3 more, a warning only.
        v32("one written number off", "    5 sheet.png 8bpp 0 0 16 12 0 0 normal\n",
            Kind::Numbering, Severity::Warning, 2, 0, 7,
            "written number 5 is 3 more than its position (sprite 2)");
        // Three sprites in a row, a pseudo sprite among them, each one ahead by the same amount,
        // give a single warning at the first of them.
        v32("a run of numbers off by the same amount is one warning",
            "    3 sheet.png 8bpp 0 0 16 12 0 0 normal\n"
            "    4 * 1\t 00\n"
            "    5 sheet.png 8bpp 0 0 16 12 0 0 normal\n",
            Kind::Numbering, Severity::Warning, 2, 0, 7,
            "written numbers 3 to 5 are each 1 more than their positions (sprites 2 to 4)");
        // zi2 is twice the normal size, so about 32x24 is expected from 16x12, and a width of 20
        // is reported.
        v32("zi2 picture too narrow",
            "    2 sheet.png 8bpp 0 0 16 12 0 0 normal\n    | sheet.png 8bpp 16 0 20 24 0 0 zi2\n",
            Kind::ZoomSize, Severity::Warning, 2, 1, 8,
            "zi2 8bpp picture 20x24 does not fit its zoom level: about 32x24 expected from the "
            "normal picture's 16x12");
        // zo2 is half the normal size: about 8x6 is expected from 16x12, not 16x12.
        v32("zo2 picture as large as the normal one",
            "    2 sheet.png 8bpp 0 0 16 12 0 0 normal\n    | sheet.png 8bpp 0 0 16 12 0 0 zo2\n",
            Kind::ZoomSize, Severity::Warning, 2, 1, 8,
            "zo2 8bpp picture 16x12 does not fit its zoom level: about 8x6 expected from the "
            "normal picture's 16x12");
        // Only the right edge has a transparent column, so cropping shrinks 33x24 to 32x24.
        v32("a transparent margin on one side only",
            "    2 sheet.png 8bpp 16 0 33 24 0 0 normal\n", Kind::CropMargins, Severity::Note, 2,
            0, 7, "transparent margins of 1 px at the right: crop to content would make it 32x24");
        v32("no note for a nocrop picture",
            "    2 sheet.png 8bpp 0 24 16 12 0 0 normal nocrop\n    3 sheet.png 8bpp 0 -1 16 12 0 0 normal\n",
            Kind::OutsideSheet, Severity::Error, 3, 0, 8,
            "rectangle 0,-1 16x12 leaves the sheet 64x48 by 1 px at the top", QMargins(0, 1, 0, 0));
        // 2 px on each side: 16 - 4 and 12 - 4 make 12x8.
        v32("transparent margins", "    2 sheet.png 8bpp 0 24 16 12 0 0 normal\n",
            Kind::CropMargins, Severity::Note, 2, 0, 7,
            "transparent margins of 2 px at the left, 2 px at the top, 2 px at the right and "
            "2 px at the bottom: crop to content would make it 12x8");

        // Version-6 rows. Their lines give XPOS, YPOS, a compression byte, then the height before
        // the width: "0 40 01 12 16" is the rectangle 0,40 16x12.
        const auto v6 = [](const char *name, const char *lines, Kind kind, Severity severity,
                           int sprite, int entry, int line, const char *text,
                           QMargins outside = {}) {
            QTest::newRow(name) << 6 << QByteArray(lines) << kind << severity << sprite << entry
                                << line << QString::fromUtf8(text) << outside;
        };
        v6("version 6: past the bottom of a PCX sheet", "    2 sheet.pcx 0 40 01 12 16 0 0\n",
           Kind::OutsideSheet, Severity::Error, 2, 0, 7,
           "rectangle 0,40 16x12 leaves the sheet 64x48 by 4 px at the bottom", QMargins(0, 0, 0, 4));
        // The double space leaves an empty YPOS field. The line is reported as damaged rather than
        // read with its values moved along.
        v6("version 6: two spaces shift the values", "    2 sheet.pcx 0  0 01 12 16 0 0\n",
           Kind::Damaged, Severity::Error, 2, 0, 7,
           "line not understood: its YPOS value is empty");
        // The same margins note as the version-32 row, drawn from a PCX sheet.
        v6("version 6: transparent margins on a PCX sheet", "    2 sheet.pcx 0 24 01 12 16 0 0\n",
           Kind::CropMargins, Severity::Note, 2, 0, 7,
           "transparent margins of 2 px at the left, 2 px at the top, 2 px at the right and "
           "2 px at the bottom: crop to content would make it 12x8");
        // The compression byte's 0x40 bit tells the encoder not to crop.
        v6("version 6: no note where the encoder may not crop",
           "    2 sheet.pcx 0 24 41 12 16 0 0\n    3 sheet.pcx 70 0 01 12 16 0 0\n",
           Kind::OutsideSheet, Severity::Error, 3, 0, 8,
           "rectangle 70,0 16x12 leaves the sheet 64x48 by 22 px at the right",
           QMargins(0, 0, 22, 0));
        // Pictures of different depths or zoom levels are not compared in older files.
        v6("version 6: no zoom levels to check",
           "    2 sheet.pcx 0 0 01 12 16 0 0\n    | sheet.pcx 16 0 01 24 20 0 0\n"
           "    3 sheet.pcx 0 -2 01 12 16 0 0\n",
           Kind::OutsideSheet, Severity::Error, 3, 0, 9,
           "rectangle 0,-2 16x12 leaves the sheet 64x48 by 2 px at the top", QMargins(0, 2, 0, 0));
        // Only keeps the compiler from warning about the unused none.
        Q_UNUSED(none);
    }
    void plantedFault()
    {
        QFETCH(int, version);
        QFETCH(QByteArray, lines);
        QFETCH(Kind, kind);
        QFETCH(Severity, severity);
        QFETCH(int, sprite);
        QFETCH(int, entry);
        QFETCH(int, line);
        QFETCH(QString, text);
        QFETCH(QMargins, outside);

        QTemporaryDir dir;
        const QString nfo = planted::writeProject(dir.path(), version, lines);
        // broken.png exists for every row, but only the row that names it may report it.
        QVERIFY(planted::writeFile(dir.filePath(QStringLiteral("broken.png")), "not a picture"));
        nfo::NfoDocument document;
        QVERIFY(open(document, nfo));
        const QList<Problem> problems = everything(document);
        // Exactly one problem: the fault-free lines together with the planted ones must give
        // nothing else.
        QVERIFY2(problems.size() == 1, qPrintable(describe(problems)));
        const Problem &found = problems.first();
        QCOMPARE(found.kind, kind);
        QCOMPARE(found.severity, severity);
        QCOMPARE(found.sprite, sprite);
        QCOMPARE(found.entry, entry);
        QCOMPARE(found.line, line);
        // A prefix match, so a row can leave out a part that varies, as the unreadable-sheet row
        // does with the reader's reason.
        QVERIFY2(found.text.startsWith(text), qPrintable(found.text));
        QCOMPARE(found.outside, outside);

        // Headers alone find the same errors and warnings; only the notes need pixels.
        const QList<Problem> sizeOnly = everything(document, checks::SheetDetail::Size);
        // With Size detail only the headers are read, so a crop note disappears, and any other
        // problem must be identical.
        QCOMPARE(sizeOnly.size(), kind == Kind::CropMargins ? 0 : 1);
        if (kind != Kind::CropMargins)
            QCOMPARE(sizeOnly.first(), found);

        // The command line's walk over the document finds what the snapshot finds.
        for (const auto detail : {checks::SheetDetail::Pixels, checks::SheetDetail::Size})
            QCOMPARE(checks::checkDocumentSheets(document, detail),
                     checks::checkSheets(checks::sheetPictures(document), detail));
    }

    // The faults the encoder meets, each found by its code at its line, and what grfcodec makes
    // of the same file: an error where it refuses the file, a warning where it warns and
    // encodes. Where grfcodec is not installed, its column is left out.
    void encoderAgrees_data()
    {
        // With whole true, the text replaces the entire NFO file; otherwise it is added after the
        // fault-free lines.
        QTest::addColumn<QByteArray>("text");   // the whole file, or the clean lines and these
        QTest::addColumn<bool>("whole");
        QTest::addColumn<QString>("code");
        QTest::addColumn<Severity>("severity");
        QTest::addColumn<int>("line");
        QTest::addColumn<bool>("accepted");     // grfcodec 6.0.6 encodes it
        const auto row = [](const char *name, const char *lines, const char *code,
                            Severity severity, int line, bool accepted) {
            QTest::newRow(name) << QByteArray(lines) << false << QString::fromLatin1(code)
                                << severity << line << accepted;
        };
        const auto file = [](const char *name, const char *text, const char *code,
                             Severity severity, int line, bool accepted) {
            QTest::newRow(name) << QByteArray(text) << true << QString::fromLatin1(code)
                                << severity << line << accepted;
        };
        // Short names for the many rows below.
        const Severity E = Severity::Error;
        const Severity W = Severity::Warning;
        // Lines the encoder takes for sprites: each keeps its number, so the sprite after it
        // is not reported as misnumbered.
        row("words that are no sprite", "hello world\n    3 sheet.png 8bpp 0 0 16 12 0 0 normal\n",
            "line-not-understood", E, 7, false);
        // The pseudo sprite's size is "x", not a number of bytes.
        row("a pseudo sprite without a size", "    2 * x\n    3 sheet.png 8bpp 0 0 16 12 0 0 normal\n",
            "line-not-understood", E, 7, false);
        row("a sheet without a blank after it", "    2 sheet.png\n", "line-not-understood", E, 7, false);
        row("a .bmp sheet", "    2 sheet.bmp 8bpp 0 0 16 12 0 0 normal\n", "line-not-understood",
            E, 7, false);
        row("a quoted sheet name", "    2 \"sheet.png\" 8bpp 0 0 16 12 0 0 normal\n",
            "line-not-understood", E, 7, false);
        row("a bare | line", "    |\n", "line-not-understood", E, 7, false);
        row("hex after a real sprite", "    2 01 02\n", "line-not-understood", E, 7, false);
        // Pixels and sheets.
        row("white pixels in the rectangle", "    2 sheet.png 8bpp 48 32 16 16 0 0 normal nocrop\n",
            "white-pixels", W, 7, true);
        // rgba.png is the transparent 64x48 ARGB sheet saved by encoderAgrees, and an 8bpp picture
        // cannot be taken from it.
        row("8bpp from an RGBA sheet", "    2 rgba.png 8bpp 0 0 16 12 0 0 normal\n", "depth-sheet",
            E, 7, false);
        // A sheet of its own: grfcodec keeps a sheet open once read, and checks the depth only then.
        row("32bpp from a palette sheet", "    2 palette.png 32bpp 0 0 16 12 0 0 normal\n",
            "depth-sheet", E, 7, false);
        row("a sheet named in another letter case", "    2 Sheet.png 8bpp 0 0 16 12 0 0 normal\n",
            "path-case", E, 7, false);
        row("a depth word in capitals", "    2 sheet.png 8BPP 0 0 16 12 0 0 normal\n", "word-case",
            E, 7, false);
        row("a zoom word with a capital", "    2 sheet.png 8bpp 0 0 16 12 0 0 Normal\n", "word-case",
            E, 7, false);
        // Pseudo sprites and includes.
        row("fewer bytes than declared", "    2 * 3\t 01 02\n", "pseudo-length", W, 7, true);
        // G is not a hex digit.
        row("hex that does not parse", "    2 * 1\t 0G\n", "pseudo-data", E, 7, false);
        row("a quoted string not closed", "    2 * 2\t \"ab\n", "pseudo-data", E, 7, false);
        row("a size without bytes", "    2 * 1\n    01\n", "pseudo-data", E, 7, false);
        row("a missing include", "    2 ** gone.dat\n", "include-missing", E, 7, false);
        // Offsets.
        row("an offset beyond 16 bits", "    2 sheet.png 8bpp 0 0 16 12 40000 0 normal\n",
            "value-range", E, 7, false);
        // -3000 fits in 16 bits, so the encoder only warns and still encodes.
        row("offsets far off the tile", "    2 sheet.png 8bpp 0 0 16 12 -3000 0 normal\n",
            "offset-far", W, 7, true);
        // The game shows one picture of a zoom level and depth; the encoder writes both.
        row("a second normal picture of another size",
            "    2 sheet.png 8bpp 0 0 16 12 0 0 normal\n    | sheet.png 8bpp 16 0 32 24 0 0 normal\n",
            "same-zoom-size", E, 8, true);
        // The header.
        file("no header", "    0 * 4\t 01 02 03 04\n", "header", E, 1, false);
        file("two header lines: the encoder skips the first sprite",
             "// Automatically generated by GRFCODEC. Do not modify!\n// (Info version 32)\n"
             "    0 * 4\t 01 02 03 04\n    1 sheet.png 8bpp 0 0 16 12 0 0 normal\n",
             "header", E, 3, false);
        file("version 32 lines in a version 7 file",
             "// Automatically generated by GRFCODEC. Do not modify!\n// (Info version 7)\n"
             "// Format: x\n    0 * 4\t 01 02 03 04\n    1 sheet.png 8bpp 0 0 16 12 0 0 normal\n",
             "header", E, 2, false);
    }
    void encoderAgrees()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, whole);
        QFETCH(QString, code);
        QFETCH(Severity, severity);
        QFETCH(int, line);
        QFETCH(bool, accepted);

        QTemporaryDir dir;
        // For whole-file rows, writeProject still writes the sheets, and the NFO it wrote is then
        // overwritten with the row's text.
        const QString nfo = planted::writeProject(dir.path(), 32, whole ? QByteArray() : text);
        if (whole)
            QVERIFY(planted::writeFile(nfo, text));
        // The two extra sheets the depth rows name: an RGBA one and a palette one.
        QImage rgba(64, 48, QImage::Format_ARGB32);
        rgba.fill(Qt::transparent);
        QVERIFY(rgba.save(dir.filePath(QStringLiteral("rgba.png"))));
        QVERIFY(planted::drawSheet().save(dir.filePath(QStringLiteral("palette.png"))));
        nfo::NfoDocument document;
        QVERIFY(open(document, nfo));
        QList<Problem> problems = checks::checkDocument(document);
        problems += checks::checkDocumentSheets(document, checks::SheetDetail::Faults);
        checks::sortProblems(problems);
        // Notes are dropped, since only errors and warnings are compared with the encoder.
        problems.removeIf([](const Problem &p) { return p.severity == Severity::Note; });
        QVERIFY2(!problems.isEmpty(), "nothing found");
        const Problem &found = problems.first();
        // A file the encoder refuses may hold more than one fault; one it takes, no other.
        QVERIFY2(checks::kindCode(found.kind) == code && found.severity == severity &&
                     found.line == line && (problems.size() == 1 || !accepted),
                 qPrintable(describe(problems)));

        // Without grfcodec on the path, the row is judged on the checks alone.
        if (QStandardPaths::findExecutable(QStringLiteral("grfcodec")).isEmpty())
            return;
        QString said;
        const bool encoded = grfcodecAccepts(nfo, &said);
        // The encoder must encode exactly the rows marked accepted; whatever it printed is the
        // failure message.
        QVERIFY2(encoded == accepted, qPrintable(said));
        // A file the encoder refuses must have been reported as an error, not only as a warning.
        if (!accepted)
            QCOMPARE(found.severity, Severity::Error);
    }

    // Patterns made on purpose give notes at most: a 1x1 stand-in for the normal picture
    // beside the zoomed art, and a zoomed box padded a little past its scaled size.
    void deliberatePatternsAreQuiet_data()
    {
        QTest::addColumn<QByteArray>("lines");
        // zi4 is four times the normal size, so a 1x1 normal picture expects far less than 32x24;
        // the mismatch may only be a note.
        QTest::newRow("a 1x1 stand-in beside 4x art")
            << QByteArray("    2 sheet.png 8bpp 0 0 1 1 0 0 normal\n"
                          "    | sheet.png 8bpp 16 0 32 24 -16 -12 zi4\n");
        // At zi2, a 12x10 normal picture expects about 24x20, so the 32x24 box is padded past
        // that.
        QTest::newRow("a padded GUI box")
            << QByteArray("    2 sheet.png 8bpp 0 0 12 10 0 0 normal\n"
                          "    | sheet.png 8bpp 16 0 32 24 0 0 zi2\n");
    }
    void deliberatePatternsAreQuiet()
    {
        QFETCH(QByteArray, lines);
        QTemporaryDir dir;
        nfo::NfoDocument document;
        QVERIFY(open(document, planted::writeProject(dir.path(), 32, lines)));
        QList<Problem> problems = everything(document);
        // The ZoomSize problem must still be reported, only as a note.
        QVERIFY2(std::any_of(problems.cbegin(), problems.cend(),
                             [](const Problem &p) { return p.kind == Kind::ZoomSize; }),
                 "the size is still told, as a note");
        problems.removeIf([](const Problem &p) { return p.severity == Severity::Note; });
        QVERIFY2(problems.isEmpty(), qPrintable(describe(problems)));
    }

    // A file with more pictures on a sheet than the walk makes at once, sheets interleaved, a
    // missing one among them and damaged lines: the walk reports what the snapshot does.
    void walkOverManyPicturesAgreesWithSnapshot()
    {
        QTemporaryDir dir;
        QByteArray lines;
        // Sprites 2 to 8999. Each multiple of 7 names the missing gone.png. Numbers ending in 003
        // in the thousands get a bad XPOS "x". Other multiples of 5 add a zi2 picture, and every
        // other sprite moves its x by sprite mod 60.
        for (int sprite = 2; sprite < 9000; ++sprite) {
            const QByteArray number = "    " + QByteArray::number(sprite);
            // The order of the tests decides the overlaps: a multiple of 35 names gone.png and
            // gets no zi2 picture.
            if (sprite % 7 == 0)
                lines += number + " gone.png 8bpp 0 0 16 12 0 0 normal\n";
            else if (sprite % 1000 == 3)
                lines += number + " sheet.png 8bpp x 0 16 12 0 0 normal\n";
            else if (sprite % 5 == 0)
                lines += number + " sheet.png 8bpp 0 0 16 12 0 0 normal\n    | sheet.png 8bpp 0 " +
                         QByteArray::number(sprite % 40) + " 16 12 0 0 zi2\n";
            else
                lines += number + " sheet.png 8bpp " + QByteArray::number(sprite % 60) +
                         " 24 16 12 0 0 normal\n";
        }
        nfo::NfoDocument document;
        QVERIFY(open(document, planted::writeProject(dir.path(), 32, lines)));
        const QList<Problem> snapshot =
            checks::checkSheets(checks::sheetPictures(document), checks::SheetDetail::Pixels);
        QCOMPARE(checks::checkDocumentSheets(document, checks::SheetDetail::Pixels), snapshot);
        QVERIFY(std::any_of(snapshot.begin(), snapshot.end(), [](const Problem &p) {
            // The multiples of 7 from 7 to 8995 number 8995 / 7 = 1285, all counted in the one
            // missing-sheet error.
            return p.kind == Kind::SheetUnread && p.text.contains(QLatin1String("(1285 pictures"));
        }));
        QVERIFY(std::any_of(snapshot.begin(), snapshot.end(), [](const Problem &p) {
            // x runs up to 59, and 59 + 16 = 75 passes the width of 64, so plain sprites with x
            // above 48 leave the sheet; one past 8000 must be among them.
            return p.kind == Kind::OutsideSheet && p.sprite > 8000;
        }));
    }

    // Files the real encoder wrote, in both of its layouts, and the hand-written file it
    // encoded them from: no errors and no warnings.
    void encoderFilesHaveNoErrors_data()
    {
        QTest::addColumn<QString>("nfo");
        // The source's sheet has a palette of its own (grfcodec took it with -f): the game draws
        // it in its own, which the palette warning says once.
        QTest::addColumn<bool>("ownPalette");
        QTest::newRow("grfcodec -d (version 32, PNG)")
            << encoderfiles::fixture(QStringLiteral("v32/sprites/parts.nfo")) << false;
        QTest::newRow("grfcodec -d -o pcx (version 6, PCX)")
            << encoderfiles::fixture(QStringLiteral("v6/sprites/parts.nfo")) << false;
        QTest::newRow("the source grfcodec encoded")
            << encoderfiles::fixture(QStringLiteral("source/sprites/parts.nfo")) << true;
    }
    void encoderFilesHaveNoErrors()
    {
        QFETCH(QString, nfo);
        QFETCH(bool, ownPalette);
        nfo::NfoDocument document;
        QVERIFY(open(document, nfo));
        QList<Problem> problems = everything(document);
        problems.removeIf([](const Problem &p) { return p.severity == Severity::Note; });
        // removeIf returns how many it removed: exactly one palette warning for the source file,
        // none for the decoded ones.
        const qsizetype palette = problems.removeIf([](const Problem &p) {
            return p.kind == Kind::Palette && p.severity == Severity::Warning;
        });
        QCOMPARE(palette, ownPalette ? 1 : 0);
        QVERIFY2(problems.isEmpty(), qPrintable(describe(problems)));
    }

    // A GRF encoded here by grfcodec from the encoder fixture's source and decoded again, in
    // both of the encoder's output layouts.
    void freshEncoderRoundTripHasNoErrors_data()
    {
        QTest::addColumn<QStringList>("decode");
        QTest::addColumn<bool>("eightBitOnly"); // PCX sheets hold no 32bpp pictures
        QTest::newRow("PNG sheets") << QStringList{QStringLiteral("-d")} << false;
        QTest::newRow("PCX sheets") << QStringList{QStringLiteral("-d"), QStringLiteral("-o"),
                                                   QStringLiteral("pcx"), QStringLiteral("-xx")}
                                    << true;
    }
    void freshEncoderRoundTripHasNoErrors()
    {
        QFETCH(QStringList, decode);
        QFETCH(bool, eightBitOnly);
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("source"));
        const QString out = dir.filePath(QStringLiteral("out"));
        QVERIFY(encoderfiles::copyTree(encoderfiles::fixture(QStringLiteral("source")), source));
        // The PCX decode holds no 32bpp pictures, so every line mentioning 32bpp or mask is
        // dropped from the copied source before encoding.
        if (eightBitOnly) {
            QFile file(source + QStringLiteral("/sprites/parts.nfo"));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QByteArray kept;
            for (const QByteArray &line : file.readAll().split('\n')) {
                if (!line.contains("32bpp") && !line.contains("mask"))
                    kept += line + '\n';
            }
            file.close();
            QVERIFY(planted::writeFile(file.fileName(), kept));
        }
        // Encodes the copied source. An empty failure string means the run succeeded.
        QString failure = encoderfiles::runGrfcodec(
            source, {QStringLiteral("-e"), QStringLiteral("-f"), QStringLiteral("-g"),
                     QStringLiteral("2"), QStringLiteral("parts.grf")});
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY(QDir().mkpath(out));
        // Moving the GRF to a folder of its own makes the decode write its sprites folder there,
        // apart from the source.
        QVERIFY(QFile::rename(source + QStringLiteral("/parts.grf"), out + QStringLiteral("/parts.grf")));
        failure = encoderfiles::runGrfcodec(out, decode + QStringList{QStringLiteral("parts.grf")});
        QVERIFY2(failure.isEmpty(), qPrintable(failure));

        nfo::NfoDocument document;
        QVERIFY(open(document, out + QStringLiteral("/sprites/parts.nfo")));
        // More than three rows, so that the decode really gave sprites to check.
        QVERIFY(document.rowCount() > 3);
        QList<Problem> problems = everything(document);
        problems.removeIf([](const Problem &p) { return p.severity == Severity::Note; });
        QVERIFY2(problems.isEmpty(), qPrintable(describe(problems)));
    }

    // After an edit only the edited sprite is looked at again; its sheet check uses the sheet
    // the window already holds.
    void recheckOneSprite()
    {
        QTemporaryDir dir;
        nfo::NfoDocument document;
        QVERIFY(open(document, planted::writeProject(dir.path(), 32,
                                                     "    2 sheet.png 8bpp 0 0 0 12 0 0 normal\n"
                                                     "    3 sheet.png 8bpp 0 0 16 12 0 0 normal\n")));
        // Sprite 2's zero width gives one problem, and sprite 3 gives none.
        QCOMPARE(checks::checkSprite(document, 2).size(), 1);
        QVERIFY(checks::checkSprite(document, 3).isEmpty());

        // The edit is made in the document without saving, and checkSprite sees it at once.
        QVERIFY(document.setValue(2, nfo::ColXSize, 16));
        QVERIFY(checks::checkSprite(document, 2).isEmpty());
        // YPOS 40 with height 12 reaches 52, which is 4 px past the height of 48, as the margins
        // below expect.
        QVERIFY(document.setValue(3, nfo::ColYPos, 40));
        // Limited to sprite 3, this gives one sheet with one picture.
        const QList<checks::SheetPictures> pictures = checks::sheetPictures(document, {3});
        QCOMPARE(pictures.size(), 1);
        QCOMPARE(pictures.first().pictures.size(), 1);
        // The sheet is drawn again in memory, as a window would hold it, and checkPictures uses it
        // instead of reading the file.
        const imaging::Sheet held{planted::drawSheet(), imaging::Transparency::PaletteIndexZero};
        const QList<Problem> problems = checks::checkPictures(pictures.first(), held);
        QCOMPARE(problems.size(), 1);
        QCOMPARE(problems.first().sprite, 3);
        QCOMPARE(problems.first().outside, QMargins(0, 0, 0, 4));
    }

    // When a sheet changes on disk, the sprites drawn from it, and only those, are checked again.
    void recheckOneSheet()
    {
        QTemporaryDir dir;
        nfo::NfoDocument document;
        QVERIFY(open(document, planted::writeProject(dir.path(), 32,
                                                     "    2 other.png 8bpp 0 30 16 12 0 0 normal\n"
                                                     "    3 sheet.png 8bpp 0 30 16 12 0 0 normal\n")));
        QVERIFY(planted::drawSheet().save(dir.filePath(QStringLiteral("other.png"))));
        // The path of the sheet named by sprite 3's first picture.
        const QString sheet = document.pcxPaths().value(document.entry(3, 0)->sheet);
        checks::SheetPictures pictures = checks::sheetPicturesOf(document, sheet);
        QCOMPARE(pictures.pictures.size(), 3); // sprite 1's two pictures and sprite 3
        // Before the change, every picture on the sheet fits.
        QVERIFY(checks::checkSheets({pictures}, checks::SheetDetail::Size).isEmpty());

        // The sheet is overwritten with its top 64x40. Sprite 3 at y 30 with height 12 reaches 42,
        // which is 2 px past.
        QVERIFY(planted::drawSheet().copy(0, 0, 64, 40).save(sheet));
        // The same SheetPictures gives a new result, because the sheet is read when the check
        // runs.
        const QList<Problem> problems = checks::checkSheets({pictures}, checks::SheetDetail::Size);
        QCOMPARE(problems.size(), 1);
        QCOMPARE(problems.first().sprite, 3);
        QVERIFY2(problems.first().text.endsWith(QLatin1String("sheet 64x40 by 2 px at the bottom")),
                 qPrintable(problems.first().text));
    }

    // A stop asked for before the work starts leaves every sheet unread.
    void stopEndsEarly()
    {
        QTemporaryDir dir;
        nfo::NfoDocument document;
        QVERIFY(open(document, planted::writeProject(dir.path(), 32,
                                                     "    2 gone.png 8bpp 0 0 16 12 0 0 normal\n")));
        // With the stop already set, not even the missing sheet is reported. Cleared, the same
        // call gives its one error.
        std::atomic_bool stop = true;
        QVERIFY(checks::checkSheets(checks::sheetPictures(document), checks::SheetDetail::Pixels, &stop)
                    .isEmpty());
        stop = false;
        QCOMPARE(checks::checkSheets(checks::sheetPictures(document), checks::SheetDetail::Pixels, &stop)
                     .size(),
                 1);
    }

    // The quick look at a picture's edges must agree with the pixels cutSprite leaves out, for
    // every way a sheet marks them.
    void clearPixelsAgreeWithCut_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<imaging::Transparency>("transparency");
        // A 20x20 indexed piece of the planted sheet.
        QImage indexed = planted::drawSheet().copy(0, 20, 20, 20);
        QImage indexedBlueAt7 = indexed;
        // Index 7 made pure blue: under PaletteIndexZero it stays a colour, and under BlueKey it
        // is clear.
        indexedBlueAt7.setColor(7, qRgb(0, 0, 255));
        QImage indexedClearAt5 = indexed;
        // A palette entry with alpha 0 at index 5.
        indexedClearAt5.setColor(5, qRgba(1, 2, 3, 0));
        QTest::newRow("palette PNG: index 0") << indexed << imaging::Transparency::PaletteIndexZero;
        QTest::newRow("palette PNG: blue elsewhere is a colour")
            << indexedBlueAt7 << imaging::Transparency::PaletteIndexZero;
        QTest::newRow("palette PNG: a clear palette entry")
            << indexedClearAt5 << imaging::Transparency::PaletteIndexZero;
        QTest::newRow("PCX: blue wherever it is") << indexedBlueAt7 << imaging::Transparency::BlueKey;
        QImage argb(8, 8, QImage::Format_ARGB32);
        // On every third diagonal the pixel is opaque pure blue. Elsewhere alpha is 0 where x * y
        // is a multiple of 4: pixel 2,2 is clear, pixel 1,1 is opaque.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                argb.setPixel(x, y, (x + y) % 3 == 0 ? qRgba(0, 0, 255, 255)
                                                     : qRgba(x * 30, y * 30, 9, (x * y) % 4 ? 255 : 0));
        QTest::newRow("32bpp: alpha only, blue is a colour") << argb << imaging::Transparency::Alpha;
        // Converting to RGB32 drops alpha, so only pure blue can mark a pixel clear.
        QTest::newRow("RGB: blue key")
            << argb.convertToFormat(QImage::Format_RGB32) << imaging::Transparency::BlueKey;
        QTest::newRow("other format: blue key")
            << argb.convertToFormat(QImage::Format_RGB888) << imaging::Transparency::BlueKey;
    }
    void clearPixelsAgreeWithCut()
    {
        QFETCH(QImage, image);
        QFETCH(imaging::Transparency, transparency);
        const imaging::Sheet sheet{image, transparency};
        QPoint offset;
        // Cuts the whole image; the pixels it leaves with alpha 0 are what ClearPixels must agree
        // with.
        const QImage cut = imaging::cutSprite(sheet, 0, 0, image.width(), image.height(), &offset);
        int clear = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const bool expected = qAlpha(cut.pixel(x, y)) == 0;
                QVERIFY2(imaging::ClearPixels(sheet).isClear(x, y) == expected,
                         qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
                clear += expected;
            }
        }
        // At least one clear pixel, so the row compares something.
        QVERIFY(clear > 0);
    }

    // Sizes from the headers alone match the decoded sheets, for both formats.
    void sizeFromHeader_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("PNG") << QStringLiteral("sheet.png");
        QTest::newRow("PCX") << QStringLiteral("sheet.pcx");
    }
    void sizeFromHeader()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        QVERIFY(!planted::writeProject(dir.path(), 32, {}).isEmpty());
        // readSheetSize reads only the header and leaves the image null; readSheetOnce decodes the
        // whole sheet.
        const imaging::SheetRead header = imaging::readSheetSize(dir.filePath(name));
        const imaging::SheetRead whole = imaging::readSheetOnce(dir.filePath(name));
        QCOMPARE(header.size, QSize(planted::SheetWidth, planted::SheetHeight));
        QVERIFY(header.sheet.image.isNull());
        QCOMPARE(whole.size, header.size);
        QVERIFY(!whole.sheet.image.isNull());
        // A file that does not exist is not ok and is flagged as missing.
        const imaging::SheetRead missing = imaging::readSheetSize(dir.filePath(QStringLiteral("no") + name));
        QVERIFY(!missing.ok());
        QVERIFY(missing.missing);
    }
};

PIXTREL_TEST_MAIN_CORE(tst_Checks)
#include "tst_checks.moc"
