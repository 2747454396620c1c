#include "document/nfodocument.h"
#include "document/nmlproject.h"
#include "document/nmlreader.h"
#include "document/spriteformat.h"
#include "files/localpath.h"
#include "nmlfixtures.h"
#include "programrun.h"
#include "testfiles.h"
#include "testmain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUndoStack>

#include <cstdio>

// NML sources opened as documents: the same rows the NFO files give, value edits that change
// only a literal's digits in the source, and --list / --check on them.

namespace {

using nmlfixtures::copyFixtures;
using nmlfixtures::nmlc;
using nmlfixtures::realSprites;
using programrun::ProgramRun;
using testfiles::readFile;

// Compiles folder/file with nmlc and reads the real sprites of the NFO it wrote; false
// when there are none.
bool compile(const QString &folder, const QString &file, QStringList *sprites, QString *output)
{
    return nmlfixtures::compile(folder, file, realSprites, sprites, output) && !sprites->isEmpty();
}

// The bytes that differ between two texts of the same length around one change.
QByteArray changedBytes(const QByteArray &before, const QByteArray &after, qsizetype *at)
{
    qsizetype start = 0;
    while (start < before.size() && start < after.size() && before[start] == after[start])
        ++start;
    qsizetype endBefore = before.size();
    qsizetype endAfter = after.size();
    while (endBefore > start && endAfter > start && before[endBefore - 1] == after[endAfter - 1]) {
        --endBefore;
        --endAfter;
    }
    *at = start;
    return before.mid(start, endBefore - start) + " -> " + after.mid(start, endAfter - start);
}

ProgramRun runProgram(const QString &folder, const QStringList &arguments)
{
    return programrun::runProgram(QStringLiteral(PIXTREL_PROGRAM), folder, arguments);
}

} // namespace

class tst_NmlDocument : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    nfo::NfoDocument m_doc;

    QString path(const QString &name) const { return m_dir.path() + u'/' + name; }
    bool open(const QString &name)
    {
        nfo::LoadError failure;
        return m_doc.open(path(name), m_dir.path() + QStringLiteral("/cache/"), &failure);
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
        QVERIFY(copyFixtures(m_dir.path()));
    }

    void fixtures_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("pseudo");   // recolour and empty entries
        QTest::newRow("literals") << "literals.nml" << 9 << 2;
        QTest::newRow("template uses") << "template_uses.nml" << 7 << 0;
        QTest::newRow("nested ternary") << "nested_ternary.nml" << 6 << 0;
        QTest::newRow("alternatives") << "alternatives.nml" << 3 << 0;
        QTest::newRow("computed parameter") << "computed_param.nml" << 4 << 0;
        QTest::newRow("unused sets") << "unused_sets.nml" << 5 << 0;
    }

    // Every fixture opens as a document whose real sprites are exactly nmlc's, masks and
    // alternatives included; the file is saved as it was read, byte for byte.
    void fixtures()
    {
        QFETCH(QString, file);
        QFETCH(int, rows);
        QFETCH(int, pseudo);
        QVERIFY(open(file));
        QCOMPARE(m_doc.format().name(), QStringLiteral("NML"));
        QVERIFY(m_doc.isVersion32());
        QCOMPARE(m_doc.rowCount(), rows);
        int pseudoRows = 0;
        for (const nfo::SpriteRow &row : m_doc.rows())
            pseudoRows += row.isPseudo() ? 1 : 0;
        QCOMPARE(pseudoRows, pseudo);
        QCOMPARE(m_doc.serialize(), readFile(path(file)));
        QVERIFY(m_doc.columns().contains(nfo::ColLine));
        // Every sheet resolves to a file that is there.
        for (const QString &sheet : m_doc.pcxPaths())
            QVERIFY2(QFileInfo(sheet).isFile(), qPrintable(sheet));
        if (nmlc().isEmpty())
            QSKIP("nmlc is not installed");
        QStringList compiled;
        QString output;
        QVERIFY2(compile(m_dir.path(), file, &compiled, &output), qPrintable(output));
        QCOMPARE(realSprites(m_doc), compiled);
    }

    // An entry without a rectangle takes its sheet's whole size, measured from the folder the
    // sheets are found from. In a folder whose name is not UTF-8 the sheet was looked for by
    // Qt's replacement name: the size came out 0 x 0, or from a sheet of the same name above.
    void wholeSheetMeasuredInAnyFolder_data()
    {
        QTest::addColumn<QByteArray>("folder");
        QTest::newRow("UTF-8 folder") << QByteArray("d\xc3\xa9j\xc3\xa0");
        QTest::newRow("Latin-1 folder") << QByteArray("d\xe9j\xe0");
    }
    void wholeSheetMeasuredInAnyFolder()
    {
        QFETCH(QByteArray, folder);
        const QByteArray base = QFile::encodeName(m_dir.path()) + '/' + folder;
        const auto removeAtEnd = qScopeGuard([&] { testfiles::removeNative(base); });
        // The project, made under a plain name and then given its own.
        const QString plain = path(QStringLiteral("plain"));
        QVERIFY(QDir().mkpath(plain + QStringLiteral("/gfx")));
        QVERIFY(QImage(64, 32, QImage::Format_RGB32).save(plain + QStringLiteral("/gfx/whole.png")));
        QVERIFY(testfiles::writeFile(plain + QStringLiteral("/whole.nml"),
                                     "spriteset(whole_set, \"gfx/whole.png\") { [-2, -3] }\n"));
        QCOMPARE(::rename(QFile::encodeName(plain).constData(), base.constData()), 0);
        // A sheet of the same name in the folder above must not be the one measured.
        QVERIFY(QDir().mkpath(path(QStringLiteral("gfx"))));
        QVERIFY(QImage(16, 8, QImage::Format_RGB32).save(path(QStringLiteral("gfx/whole.png"))));

        nfo::LoadError failure;
        QVERIFY(m_doc.open(localpath::fromNative(base + "/whole.nml"), path(QStringLiteral("cache/")), &failure));
        QCOMPARE(m_doc.rowCount(), 1);
        QCOMPARE(m_doc.entryValue(0, 0, nfo::ColXSize), 64);
        QCOMPARE(m_doc.entryValue(0, 0, nfo::ColYSize), 32);
        QCOMPARE(m_doc.entryValue(0, 0, nfo::ColXRel), -2);
    }

    // The table's line column and the status text name the entry, and for a template's
    // sprite the use and the template's entry.
    void sourceLines()
    {
        QVERIFY(open(QStringLiteral("template_uses.nml")));
        QCOMPARE(m_doc.cell(4, 0, nfo::ColLine), QByteArray("18"));
        QCOMPARE(m_doc.cell(2, 0, nfo::ColLine), QByteArray("17 (11)"));
        QCOMPARE(m_doc.sourceLine(2, 0), 17);
        QCOMPARE(m_doc.lineText(2, 0),
                 QStringLiteral("Line 17: tmpl_pair(32, 16); template tmpl_pair, line 11: "
                                "[x, y, 6, 4, -3, -2] (template argument: 2 sprites; "
                                "template tmpl_pair: 3 sprites)"));
        QCOMPARE(m_doc.valueOrigin(2, 0, nfo::ColXSize), QStringLiteral("template tmpl_pair: 3 sprites"));
        QCOMPARE(m_doc.valueOrigin(4, 0, nfo::ColXRel), QStringLiteral("written in the entry"));
        QCOMPARE(m_doc.spriteAtLine(17), 2);
        QCOMPARE(m_doc.spriteAtLine(18), 4);

        QVERIFY(open(QStringLiteral("literals.nml")));
        QCOMPARE(m_doc.cell(4, 0, nfo::ColPcxFile).trimmed(), QByteArray("[empty sprite]"));
        QCOMPARE(m_doc.cell(5, 0, nfo::ColPcxFile).trimmed(), QByteArray("[recolour sprite]"));
    }

    // After an arrow press (or its undo) the document holds what a fresh read of the edited
    // source gives: every cell, value and status line, the pictures the literal makes included.
    void pressLeavesWhatAReadGives_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("sprite");
        QTest::addColumn<int>("entry");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("value");
        QTest::newRow("entry literal") << "literals.nml" << 1 << 0 << int(nfo::ColXRel) << 2;
        QTest::newRow("more digits") << "literals.nml" << 1 << 0 << int(nfo::ColXRel) << 10;
        QTest::newRow("template literal") << "template_uses.nml" << 0 << 0 << int(nfo::ColXSize) << 7;
        QTest::newRow("argument of a computed value") << "template_uses.nml" << 2 << 0 << int(nfo::ColXPos) << 33;
        QTest::newRow("picture with a mask") << "alternatives.nml" << 0 << 2 << int(nfo::ColXPos) << 2;
        QTest::newRow("sprite after an unused set") << "unused_sets.nml" << 3 << 0 << int(nfo::ColYRel) << -3;
    }
    void pressLeavesWhatAReadGives()
    {
        QFETCH(QString, file);
        QFETCH(int, sprite);
        QFETCH(int, entry);
        QFETCH(int, column);
        QFETCH(int, value);
        const auto shown = [](const nfo::NfoDocument &doc) {
            QStringList out;
            for (int s = 0; s < doc.rowCount(); ++s) {
                for (int e = 0; e < std::max<qsizetype>(1, doc.rows()[s].entries.size()); ++e) {
                    QStringList cells{doc.lineText(s, e)};
                    for (int c : doc.columns())
                        cells.append(QString::fromUtf8(doc.cell(s, e, c)));
                    for (int c : {nfo::ColXPos, nfo::ColYPos, nfo::ColXSize, nfo::ColYSize, nfo::ColXRel, nfo::ColYRel})
                        cells.append(QString::number(doc.entryValue(s, e, c)));
                    out.append(cells.join(u'|'));
                }
            }
            return out;
        };
        QVERIFY(open(file));
        const QStringList before = shown(m_doc);
        QVERIFY(m_doc.editEntryValue(sprite, entry, column, value));
        QCOMPARE(m_doc.entryValue(sprite, entry, column), value);
        QVERIFY(testfiles::writeFile(path(QStringLiteral("again.nml")), m_doc.serialize()));
        nfo::NfoDocument again;
        nfo::LoadError failure;
        QVERIFY(again.open(path(QStringLiteral("again.nml")), m_dir.path() + QStringLiteral("/cache/"), &failure));
        QCOMPARE(shown(m_doc), shown(again));
        m_doc.undoStack()->undo();
        QCOMPARE(shown(m_doc), before);
    }

    // An arrow press changes only the literal's digits; saved and compiled, only that sprite
    // differs in nmlc's output.
    void arrowEdit()
    {
        QVERIFY(open(QStringLiteral("literals.nml")));
        const QByteArray before = m_doc.serialize();
        QCOMPARE(m_doc.entryValue(1, 0, nfo::ColXRel), 1);
        QVERIFY(m_doc.editEntryValue(1, 0, nfo::ColXRel, 2));
        qsizetype at = 0;
        QCOMPARE(changedBytes(before, m_doc.serialize(), &at), QByteArray("1 -> 2"));
        QCOMPARE(m_doc.entryValue(1, 0, nfo::ColXRel), 2);
        QVERIFY(m_doc.isModified());
        QVERIFY(m_doc.isSpriteChanged(1));
        QVERIFY(!m_doc.isSpriteChanged(0));
        if (nmlc().isEmpty())
            QSKIP("nmlc is not installed");
        QStringList was;
        QString output;
        QVERIFY2(compile(m_dir.path(), QStringLiteral("literals.nml"), &was, &output), qPrintable(output));
        QString error;
        QVERIFY2(m_doc.save(&error), qPrintable(error));
        QStringList now;
        QVERIFY2(compile(m_dir.path(), QStringLiteral("literals.nml"), &now, &output), qPrintable(output));
        QCOMPARE(now.size(), was.size());
        for (int i = 0; i < now.size(); ++i) {
            if (i == 1)
                QCOMPARE(now[i], QString(was[i]).replace(QStringLiteral(" 1 -2 normal"),
                                                         QStringLiteral(" 2 -2 normal")));
            else
                QCOMPARE(now[i], was[i]);
        }
    }

    // A literal in a template moves every sprite made from it, as one undo step; presses on
    // the same value merge; undo puts the source back byte for byte.
    void templateEdit()
    {
        QVERIFY(open(QStringLiteral("template_uses.nml")));
        const QByteArray before = m_doc.serialize();
        QSignalSpy changed(&m_doc, &nfo::NfoDocument::valueChanged);
        QVERIFY(m_doc.editEntryValue(0, 0, nfo::ColXSize, 7));
        QVERIFY(m_doc.editEntryValue(0, 0, nfo::ColXSize, 8));
        QCOMPARE(m_doc.undoStack()->count(), 1);
        for (int sprite : {0, 2, 5})
            QCOMPARE(m_doc.entryValue(sprite, 0, nfo::ColXSize), 8);
        for (int sprite : {1, 3, 4, 6})
            QCOMPARE(m_doc.entryValue(sprite, 0, nfo::ColXSize), sprite == 4 ? 4 : 8);
        // Only the edited sprite is announced: the view stays on it.
        for (const QList<QVariant> &signal : std::as_const(changed))
            QCOMPARE(signal.at(0).toInt(), 0);
        qsizetype at = 0;
        QCOMPARE(changedBytes(before, m_doc.serialize(), &at), QByteArray("6 -> 8"));
        m_doc.undoStack()->undo();
        QCOMPARE(m_doc.serialize(), before);
        QCOMPARE(m_doc.entryValue(5, 0, nfo::ColXSize), 6);
        m_doc.undoStack()->redo();
        QCOMPARE(m_doc.entryValue(5, 0, nfo::ColXSize), 8);
        QVERIFY(m_doc.revertSprite(0));
        QCOMPARE(m_doc.serialize(), before);
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("sprite");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("reason");
        QTest::newRow("computed from a parameter")
            << "computed_param.nml" << 1 << int(nfo::ColXPos) << 40
            << "computed from x + 9 in tmpl_vehicle_basic";
        QTest::newRow("ternary") << "nested_ternary.nml" << 1 << int(nfo::ColXSize) << 9
                                 << "computed from wide ? 10 : 4 in tmpl_box";
    }

    // A computed value is shown and refuses edits with the reason; nothing changes.
    void refusals()
    {
        QFETCH(QString, file);
        QFETCH(int, sprite);
        QFETCH(int, column);
        QFETCH(int, value);
        QFETCH(QString, reason);
        QVERIFY(open(file));
        const QByteArray before = m_doc.serialize();
        QSignalSpy refused(&m_doc, &nfo::NfoDocument::editRefused);
        QVERIFY(!m_doc.editEntryValue(sprite, 0, column, value));
        QCOMPARE(m_doc.lastRefusal(), reason);
        QCOMPARE(refused.size(), 1);
        QCOMPARE(m_doc.valueOrigin(sprite, 0, column), reason);
        QCOMPARE(m_doc.serialize(), before);
        QCOMPARE(m_doc.undoStack()->count(), 0);
        QVERIFY(!m_doc.isModified());
    }

    // A shift of many sprites changes each literal once; crop and snap leave a sprite whose
    // values a template shares with other sprites, and do change one of its own.
    void manySprites()
    {
        QVERIFY(open(QStringLiteral("template_uses.nml")));
        QList<nfo::ValueEdit> shift;
        for (int sprite : {0, 2, 5, 4})
            shift.append({sprite, 0, nfo::ColXRel, m_doc.entryValue(sprite, 0, nfo::ColXRel) + 1});
        QVERIFY(m_doc.editValues(QStringLiteral("Shift offsets"), shift));
        QCOMPARE(m_doc.undoStack()->count(), 1);
        QVERIFY(m_doc.serialize().contains("[x, y, 6, 4, -2, -2]"));
        QVERIFY(m_doc.serialize().contains("[96, 0, 4, 4, 2, 1]"));
        for (int sprite : {0, 2, 5})
            QCOMPARE(m_doc.entryValue(sprite, 0, nfo::ColXRel), -2);

        QList<int> skipped;
        const QByteArray shifted = m_doc.serialize();
        QVERIFY(!m_doc.reshapeRefusal(0, 0).isEmpty());
        QVERIFY(m_doc.reshapeRefusal(4, 0).isEmpty());
        QVERIFY(!m_doc.editValues(nfo::NfoDocument::CropStepText, {{0, 0, nfo::ColXSize, 5}}, &skipped));
        QCOMPARE(skipped, QList<int>{0});
        QCOMPARE(m_doc.lastRefusal(),
                 QStringLiteral("Sprite 0 takes its values from template tmpl_pair, which makes "
                                "3 sprites: crop and snap would move them all."));
        QCOMPARE(m_doc.serialize(), shifted);
        QVERIFY(m_doc.editValues(nfo::NfoDocument::SnapStepText,
                                 {{0, 0, nfo::ColXRel, 0}, {4, 0, nfo::ColXRel, 3}}, &skipped));
        QCOMPARE(skipped, QList<int>{0});
        QCOMPARE(m_doc.entryValue(4, 0, nfo::ColXRel), 3);
        QCOMPARE(m_doc.entryValue(0, 0, nfo::ColXRel), -2);
    }

    // A .pnml file's '#' lines are expanded by the C preprocessor; without one they are named.
    void preprocessorLines()
    {
        QFile file(path(QStringLiteral("with_hash.pnml")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#define UNUSED 1\n"
                   "spriteset(set_hash, \"gfx/parts.png\") {\n"
                   "    [0, 0, 4, 4, 0, 0]\n"
                   "}\n");
        file.close();
        QVERIFY(open(QStringLiteral("with_hash.pnml")));
        QCOMPARE(m_doc.rowCount(), 1);
        if (nml::preprocessorProgram().isEmpty())
            QVERIFY(m_doc.format().summaryNote().startsWith(
                QStringLiteral("The file holds 1 preprocessor (#) line(s), first at line 1: they "
                               "are not expanded here, and nmlc does not expand them either. No C preprocessor")));
        else
            QCOMPARE(m_doc.format().summaryNote(), QString());
        QVERIFY(open(QStringLiteral("literals.nml")));
        QVERIFY(m_doc.format().summaryNote().isEmpty());
    }

    // A spriteset nothing refers to makes no sprites in nmlc's GRF: --list, the table and the
    // status bar say so, and the sprites after it carry nmlc's numbers.
    void unusedSets()
    {
        QVERIFY(open(QStringLiteral("unused_sets.nml")));
        QCOMPARE(m_doc.cell(1, 0, nfo::ColSprite), QByteArray("unused"));
        QVERIFY2(m_doc.lineText(4, 0).startsWith(QStringLiteral("Unused: nothing refers to spriteset set_orphan")),
                 qPrintable(m_doc.lineText(4, 0)));
        QCOMPARE(m_doc.cell(3, 0, nfo::ColSprite), QByteArray("1"));
        const ProgramRun list = runProgram(m_dir.path(), {QStringLiteral("--list"), QStringLiteral("unused_sets.nml")});
        QCOMPARE(list.status, 0);
        QCOMPARE(list.out, QStringLiteral("0\t0\t12\treal\tgfx/parts.png\t8bpp\tnormal\t0\t0\t6\t4\t-3\t-2\n"
                                          "-\t0\t17\tunused\tgfx/parts.png\t8bpp\tnormal\t16\t0\t8\t4\t-4\t-2\n"
                                          "-\t0\t18\tunused\tgfx/parts.png\t8bpp\tnormal\t32\t0\t8\t4\t-4\t-2\n"
                                          "1\t0\t22\treal\tgfx/parts.png\t8bpp\tnormal\t48\t0\t4\t4\t-2\t-2\n"
                                          "-\t0\t27\tunused\tgfx/parts.png\t8bpp\tnormal\t64\t16\t4\t4\t1\t1\n"));
        if (nmlc().isEmpty())
            QSKIP("nmlc is not installed");
        // The listed sprites, each at its number, are nmlc's real sprites.
        QStringList compiled;
        QString output;
        QVERIFY2(nmlfixtures::compile(m_dir.path(), QStringLiteral("unused_sets.nml"),
                                      [](const nfo::NfoDocument &doc) {
                                          QStringList out;
                                          for (const QString &sprite : realSprites(doc))
                                              out.append(sprite.section(u' ', 2, 7));
                                          return out;
                                      },
                                      &compiled, &output),
                 qPrintable(output));
        QStringList listed;
        for (const QString &row : list.out.split(u'\n', Qt::SkipEmptyParts))
            if (row.section(u'\t', 3, 3) != QLatin1String("unused"))
                listed.append(row.section(u'\t', 0, 0) + u' ' + row.section(u'\t', 7).replace(u'\t', u' '));
        QStringList numbered;
        for (int i = 0; i < compiled.size(); ++i)
            numbered.append(QString::number(i) + u' ' + compiled[i]);
        QCOMPARE(listed, numbered);
    }

    // --list's line column is the entry's line; --check reports a template's sprite at the use
    // and names the template's entry.
    void commands()
    {
        const ProgramRun list = runProgram(m_dir.path(), {QStringLiteral("--list"), QStringLiteral("literals.nml")});
        QCOMPARE(list.status, 0);
        const QStringList rows = list.out.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(rows.size(), 9);
        QCOMPARE(rows[1], QStringLiteral("1\t0\t14\treal\tgfx/parts.png\t8bpp\tnormal\t16\t16\t6\t4\t1\t-2"));
        QCOMPARE(rows[4], QStringLiteral("4\t0\t17\tempty\t-\t-\t-\t-\t-\t-\t-\t-\t-"));
        QCOMPARE(rows[5].section(u'\t', 0, 3), QStringLiteral("5\t0\t21\trecolour"));

        const ProgramRun check = runProgram(m_dir.path(), {QStringLiteral("--check"), QStringLiteral("--notes"), QStringLiteral("nested_ternary.nml")});
        QCOMPARE(check.status, 0);
        QVERIFY2(check.out.startsWith(QStringLiteral(
                     "nested_ternary.nml:21: note: sprite 1: transparent margins of 4 px at the right")),
                 qPrintable(check.out));
        QVERIFY(check.out.contains(QStringLiteral("(template tmpl_box, entry at line 11)\n")));

        const ProgramRun none = runProgram(m_dir.path(), {QStringLiteral("--list"), QStringLiteral("lang/english.lng")});
        QCOMPARE(none.status, 2);
    }
};

PIXTREL_TEST_MAIN_CORE(tst_NmlDocument)
#include "tst_nmldocument.moc"
