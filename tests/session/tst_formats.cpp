/*
 * Tests that NFO files of both layouts, NML sources and a format defined here all load, edit,
 * undo, redo and save through NfoDocument, and open and show through EditSession. ToyFormat keeps
 * its file's lines as the source of all values, builds version 32 NFO text from them for display,
 * and after each change passes the rebuilt lines and sprite list to the document through
 * replaceValues. Its undo steps hold the whole text before and after an edit. initTestCase
 * registers it for *.toy before any test runs, and the later tests that open .toy files rely on
 * that. The include test is skipped when no C preprocessor is found.
 */
#include "nfosamples.h"
#include "testmain.h"

#include "document/nfodocument.h"
#include "document/nmlproject.h"
#include "document/spriteformat.h"
#include "session/editsession.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUndoCommand>
#include <QUndoStack>

using namespace nfo;

namespace {

using nfosamples::oldStyle;
using nfosamples::version32;

// One spriteset of two sprites, each written as x, y, width, height and the two relative offsets;
// the NML row edits sprite 1's x from 16 to 17.
const QByteArray nmlSource("grf {\n"
                           "    grfid: \"PX\\01\\02\";\n"
                           "    name: string(STR_NAME);\n"
                           "    desc: string(STR_NAME);\n"
                           "    version: 1;\n"
                           "    min_compatible_version: 1;\n"
                           "}\n"
                           "spriteset(set_a, \"gfx/a.png\") {\n"
                           "    [ 0, 0, 4, 4, -2, -3]\n"
                           "    [16, 0, 6, 4, 1, -2]\n"
                           "}\n");

// A format of the tests' own: each line "SHEET X Y W H XREL YREL" is a sprite of one 8bpp
// picture. It is shown through version 32 lines made from its text, and an edit writes the
// number into its own line, as any format outside the program's would.
class ToyFormat : public SpriteFormat
{
public:
    using SpriteFormat::SpriteFormat;

    QString name() const override { return QStringLiteral("Toy"); }

    FormatRead read(const QString &, const QByteArray &bytes, const LineProgress &) override
    {
        // Splitting "a\nb\n" gives three pieces, the last empty; dropping it leaves two sprites.
        m_lines = bytes.split('\n');
        if (!m_lines.isEmpty() && m_lines.last().isEmpty())
            m_lines.removeLast();
        FormatRead read;
        read.lines = LineStore(shownLines());
        read.list = readSprites(read.lines);
        // The file counts as usable only when at least one sprite was read.
        read.usable = !read.list.rows.isEmpty();
        return read;
    }

    // The newline added back makes an unedited file serialize to its own bytes, as the tests
    // compare; a file without a final newline would gain one.
    QByteArray serialize() const override { return m_lines.join('\n') + '\n'; }

    // Only entry 0 exists, as every toy sprite has a single picture. For ColXSize, fieldOf gives
    // 3, so "b.png 7 8 9 10 11 12" becomes "b.png 7 8 19 10 11 12"; field 0, the sheet, is never a
    // target.
    bool setValue(int sprite, int entry, int column, qint32 value) override
    {
        const int field = fieldOf(column);
        if (entry != 0 || field < 0 || sprite < 0 || sprite >= m_lines.size())
            return false;
        QList<QByteArray> fields = m_lines[sprite].split(' ');
        fields[field] = QByteArray::number(value);
        m_lines[sprite] = fields.join(' ');
        show(sprite);
        return true;
    }

    // All edits are applied first and one Step is pushed for them; if the text comes out
    // unchanged, no step is pushed and false is returned. No edit is reported as skipped.
    bool editValues(const QString &text, const QList<ValueEdit> &edits, int,
                    QList<int> *skipped) override
    {
        if (skipped)
            skipped->clear();
        const QByteArray before = serialize();
        for (const ValueEdit &edit : edits)
            setValue(edit.sprite, edit.entry, edit.column, edit.value);
        if (serialize() == before)
            return false;
        // QUndoStack::push calls redo at once; apply then finds the text already equal to m_after
        // and does nothing.
        document().undoStack()->push(new Step(this, before, serialize(), text));
        return true;
    }

    // No sprite of this format can be reverted.
    bool revertSprite(int) override { return false; }

private:
    // The whole text before and after an edit; the edit is made already when it is pushed.
    class Step : public QUndoCommand
    {
    public:
        // The edit is already made when the Step is built, so it only has to move between the two
        // texts.
        Step(ToyFormat *format, QByteArray before, QByteArray after, const QString &text)
            : m_format(format), m_before(std::move(before)), m_after(std::move(after))
        {
            setText(text);
        }
        void redo() override { m_format->apply(m_after); }
        void undo() override { m_format->apply(m_before); }

    private:
        // The Step does not delete the format.
        ToyFormat *m_format;
        QByteArray m_before;
        QByteArray m_after;
    };

    // Field 0 of a line is the sheet, so the six columns map to fields 1 to 6, and any other
    // column to -1.
    static int fieldOf(int column)
    {
        const QList<int> order{ColXPos, ColYPos, ColXSize, ColYSize, ColXRel, ColYRel};
        const qsizetype at = order.indexOf(column);
        return at < 0 ? -1 : int(at) + 1;
    }

    QByteArray shownLines() const
    {
        QByteArray text("// (Info version 32)\n");
        for (qsizetype i = 0; i < m_lines.size(); ++i) {
            QList<QByteArray> fields = m_lines[i].split(' ');
            fields.insert(1, "8bpp");
            text += QByteArray::number(i) + ' ' + fields.join(' ') + " normal\n";
        }
        return text;
    }

    void apply(const QByteArray &bytes)
    {
        // The check skips the redo made on push, when the text is already current.
        if (bytes == serialize())
            return;
        // Reading the bytes again refreshes m_lines; the returned result is not needed.
        read(QString(), bytes, {});
        // -1 is passed rather than one sprite, as an undo or redo may change any line.
        show(-1);
    }

    void show(int sprite)
    {
        // The display is rebuilt from m_lines each time and given to the document, which is then
        // marked modified.
        LineStore lines(shownLines());
        SpriteList list = readSprites(lines);
        document().replaceValues(std::move(lines), std::move(list), sprite);
        document().setModified(true);
    }

    // The file's lines without their newlines, the only store of this format's values.
    QList<QByteArray> m_lines;
};

} // namespace

// Every format is reached through the document alone: the same edits, undone and reverted,
// in NFO files of both layouts and in NML sources; and a format the program does not know
// opens, shows and edits once registered, with nothing else changed.
class tst_Formats : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Name, file patterns, a test on the path and a factory; registering here, before any
        // test, lets later tests and isSpriteFileName find the format by its .toy ending.
        SpriteFormat::registerFormat(
            {QStringLiteral("Toy"), {QStringLiteral("*.toy")},
             [](const QString &path) { return path.endsWith(QLatin1String(".toy")); },
             [](NfoDocument *document) { return std::make_unique<ToyFormat>(document); }});
    }

    void valueEditsInEveryFormat_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("sprite");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("value");
        // A piece of the edited line or lines, so alignment and line endings are checked too.
        QTest::addColumn<QByteArray>("written"); // what the saved bytes hold after the edit
        // The old layout keeps its CRLF line ending after the edit.
        QTest::newRow("nfo v6") << QStringLiteral("/x/sprites/x.nfo") << oldStyle
                                << QStringLiteral("NFO") << 2 << int(ColXRel) << -30
                                << QByteArray("    2 sprites/a.pcx 66 8 01 18 64 -30 -9\r\n");
        QTest::newRow("nfo v32") << QStringLiteral("/x/sprites/x.nfo") << version32
                                 << QStringLiteral("NFO") << 1 << int(ColYPos) << 9
                                 << QByteArray("  178    9   16");
        QTest::newRow("nml") << QStringLiteral("/x/x.nml") << nmlSource << QStringLiteral("NML")
                             << 1 << int(ColXPos) << 17 << QByteArray("    [17, 0, 6, 4, 1, -2]\n");
        QTest::newRow("toy") << QStringLiteral("/x/x.toy") << QByteArray("a.png 1 2 3 4 5 6\nb.png 7 8 9 10 11 12\n")
                             << QStringLiteral("Toy") << 1 << int(ColXSize) << 19
                             << QByteArray("b.png 7 8 19 10 11 12\n");
    }

    void valueEditsInEveryFormat()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, format);
        QFETCH(int, sprite);
        QFETCH(int, column);
        QFETCH(int, value);
        QFETCH(QByteArray, written);

        NfoDocument doc;
        // Whoever hears of the new document finds its format in place.
        QString heard;
        // The lambda reads the format while documentReset is being handled, so it proves the
        // format is set before the signal goes out.
        connect(&doc, &NfoDocument::documentReset, this, [&] { heard = doc.format().name(); });
        QVERIFY(!doc.load(path, bytes, QStringLiteral("/cache/pixtrel/")).isError());
        QCOMPARE(doc.format().name(), format);
        QCOMPARE(heard, format);
        // Unedited, the document gives back the file's exact bytes.
        QCOMPARE(doc.serialize(), bytes);
        // The old value is kept to check the undo below.
        const qint32 before = doc.entryValue(sprite, 0, column);

        QVERIFY(doc.editEntryValue(sprite, 0, column, value));
        QCOMPARE(doc.entryValue(sprite, 0, column), value);
        QCOMPARE(doc.cell(sprite, 0, column), QByteArray::number(value));
        QVERIFY2(doc.serialize().contains(written), doc.serialize().constData());
        QVERIFY(doc.isModified());
        // Undone, the bytes are the file's again; redone, the edit is back.
        doc.undoStack()->undo();
        QCOMPARE(doc.serialize(), bytes);
        QCOMPARE(doc.entryValue(sprite, 0, column), before);
        doc.undoStack()->redo();
        QVERIFY(doc.serialize().contains(written));

        // The same edit among many, as one step.
        QVERIFY(doc.editValues(QStringLiteral("Shift"), {{sprite, 0, column, value + 1}}));
        // The last command pushed sits at index - 1, and it carries the name given to editValues.
        QCOMPARE(doc.undoStack()->text(doc.undoStack()->index() - 1), QStringLiteral("Shift"));
        QCOMPARE(doc.entryValue(sprite, 0, column), value + 1);
        doc.undoStack()->undo();
        // Two undos take back the Shift and then the first edit, redone above, leaving the file's
        // own bytes.
        doc.undoStack()->undo();
        QCOMPARE(doc.serialize(), bytes);
    }

    // Every file a document is read from is watched: a change to a set's include asks for a
    // check as a change to the opened file does.
    void everyFileOfASetIsWatched()
    {
        if (nml::preprocessorProgram().isEmpty())
            QSKIP("no C preprocessor is installed");
        QTemporaryDir dir;
        const QString set = dir.filePath(QStringLiteral("set"));
        QVERIFY(QDir().mkpath(set + QStringLiteral("/src")));
        // True only when the file opens and every byte is written.
        const auto write = [](const QString &path, const QByteArray &bytes) {
            QFile file(path);
            return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
        };
        QVERIFY(write(set + QStringLiteral("/root.pnml"), "#include \"src/piece.pnml\"\n"));
        QVERIFY(write(set + QStringLiteral("/src/piece.pnml"),
                      nmlSource + "// the piece\n"));
        EditSession session;
        QString error;
        QVERIFY(session.openPreviewFolder(dir.filePath(QStringLiteral("cache/")), &error));
        LoadError failure;
        QVERIFY(session.open(set + QStringLiteral("/root.pnml"), &failure));
        // Two sprites can only come from the included piece, so the include was followed.
        QCOMPARE(session.document().rowCount(), 2);
        QSignalSpy checks(&session, &EditSession::diskCheckNeeded);
        // Only the included file changes; the opened root file stays as it was.
        QVERIFY(write(set + QStringLiteral("/src/piece.pnml"), nmlSource + "// changed\n"));
        QTRY_VERIFY_WITH_TIMEOUT(!checks.isEmpty(), 5000);
        // The document, too, holds the change as new.
        QVERIFY(session.document().takeNewDiskChange());
    }

    void registeredFormatOpensShowsAndEdits()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("sprites")));
        // Index 0 is blue background and index 1 red; the red rectangle covers x 8 to 15 and y 0
        // to 5, sprite 1's picture, so sprite 0's picture is all background.
        QImage sheet(32, 16, QImage::Format_Indexed8);
        sheet.setColorTable({qRgb(0, 0, 255), qRgb(200, 20, 20)});
        sheet.fill(0);
        for (int y = 0; y < 6; ++y)
            for (int x = 8; x < 16; ++x)
                sheet.setPixel(x, y, 1);
        QVERIFY(sheet.save(dir.filePath(QStringLiteral("sprites/toy.png")), "PNG"));
        const QString path = dir.filePath(QStringLiteral("set.toy"));
        const QByteArray text("sprites/toy.png 0 0 8 6 -4 -3\nsprites/toy.png 8 0 8 6 -2 -1\n");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(text);
        }
        // Only the registration in initTestCase makes a .toy name count as a sprite file.
        QVERIFY(SpriteFormat::isSpriteFileName(path));

        EditSession session;
        QString error;
        QVERIFY(session.openPreviewFolder(dir.filePath(QStringLiteral("cache/")), &error));
        LoadError failure;
        QVERIFY(session.open(path, &failure));
        const NfoDocument &doc = session.document();
        QCOMPARE(doc.format().name(), QStringLiteral("Toy"));
        QCOMPARE(doc.rowCount(), 2);
        QCOMPARE(doc.cell(1, 0, ColXPos), QByteArray("8"));

        QSignalSpy ready(&session, &EditSession::pictureReady);
        QVERIFY(session.showSprite(1));
        QVERIFY(!ready.isEmpty());
        SpritePicture picture = ready.last()[0].value<SpritePicture>();
        QCOMPARE(picture.size, QSize(8, 6));
        QCOMPARE(picture.offset, QPoint(-2, -1));
        // Pixel (3, 3) of the cut lies inside the red rectangle, so it must be red.
        QCOMPARE(picture.cut.pixel(3, 3), qRgb(200, 20, 20));

        QVERIFY(session.document().editEntryValue(1, 0, ColXRel, -5));
        // Only the sixth field of the second line changes, from -2 to -5.
        QCOMPARE(doc.serialize(), QByteArray("sprites/toy.png 0 0 8 6 -4 -3\nsprites/toy.png 8 0 8 6 -5 -1\n"));
        QString saveError;
        QVERIFY(session.document().save(&saveError));
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // The saved file holds exactly what the document serializes, and saving clears the
        // modified state.
        QCOMPARE(saved.readAll(), doc.serialize());
        QVERIFY(!doc.isModified());
    }
};

PIXTREL_TEST_MAIN_CORE(tst_Formats)
#include "tst_formats.moc"
