/*
 * Tests the NML reader, its expression evaluator and its literal editor against fixture files,
 * inline sources and, when nmlc is installed, nmlc's own compiled NFO. The helpers in the
 * anonymous namespace turn both a read NmlModel and an NfoDocument into the same
 * one-line-per-sprite text, so a model can be compared with nmlc's output string for string. Each
 * data-driven slot pairs a `_data` table with a slot that fetches its columns. Edit tests read the
 * source first, hand that model with the same source bytes to editValue or editValues, then read
 * the edited bytes back to see the new value land.
 */
#include "nmlfixtures.h"
#include "testfiles.h"
#include "testmain.h"

#include "document/nfodocument.h"
#include "document/nmledit.h"
#include "document/nmlexpr.h"
#include "document/nmlreader.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>

using namespace nml;

namespace {

using nmlfixtures::compile;
using nmlfixtures::copyFixtures;
using nmlfixtures::fixtureFolder;
using nmlfixtures::nmlc;
using testfiles::readFile;
using testfiles::writeFile;

// Joins the name onto the fixture folder with '/' and returns the file's raw bytes, unparsed.
QByteArray fixture(const QString &name) { return readFile(fixtureFolder() + u'/' + name); }

// Evaluates one expression alone, with x = 7 and s = "sheet.png" in scope.
QString evaluateText(const QByteArray &text)
{
    // The check below reads tokens[pos] after parsing, so the list is expected to end with an End
    // token that parsing stops at.
    const TokenList tokens = tokenize(text);
    ExprArena arena;
    qint32 pos = 0;
    // parseExpression advances pos past what it consumed and returns a node index into arena; a
    // negative index means no expression came out, as the deep nesting row expects for 5000 nested
    // parentheses.
    const qint32 node = parseExpression(text, tokens.tokens, &pos, arena);
    if (node < 0)
        return QStringLiteral("no expression");
    // Parsing can stop at a token it cannot continue with, as in 0X1F, where the text after the
    // '0' is not part of a number; anything left before End is reported instead of evaluated.
    if (tokens.tokens[size_t(pos)].type != TokenType::End)
        return QStringLiteral("stopped early");
    // The scope holds only x and s, so any other name evaluates to Unknown with a reason, which
    // the unknown name row checks.
    Scope scope;
    Value x;
    x.kind = Value::Kind::Int;
    x.number = 7;
    scope.insert("x", x);
    Value s;
    s.kind = Value::Kind::String;
    s.string = "sheet.png";
    scope.insert("s", s);
    // The source text is passed with the arena so a reason can quote it, as in "too large:
    // 0x7FFFFFFFFFFFFFFF + 1".
    const Value v = evaluate(text, arena, node, scope, "tmpl_t");
    // Ints print as decimal and strings in double quotes; Unknown falls out of the switch to print
    // its reason after "unknown: ".
    switch (v.kind) {
    case Value::Kind::Int:
        return QString::number(v.number);
    case Value::Kind::String:
        return u'"' + QString::fromUtf8(v.string) + u'"';
    case Value::Kind::Unknown:
        break;
    }
    return QStringLiteral("unknown: ") + v.reason;
}

// One picture as "sheet depth zoom x,y wxh xrel,yrel".
QString pictureText(const QByteArray &sheet, int depth, QByteArrayView zoom,
                    const std::array<qint64, 6> &v)
{
    // Formats sheet, depth with "bpp", zoom name, then position, size and offset, e.g.
    // "gfx/parts.png 8bpp normal 0,0 4x4 -2,-3".
    return QStringLiteral("%1 %2bpp %3 %4,%5 %6x%7 %8,%9")
        .arg(QString::fromUtf8(sheet))
        .arg(depth)
        .arg(QString::fromLatin1(zoom.toByteArray()))
        .arg(v[0])
        .arg(v[1])
        .arg(v[2])
        .arg(v[3])
        .arg(v[4])
        .arg(v[5]);
}

// Each sprite of the model: "empty", "recolour" or its pictures joined by " | ".
QStringList describe(const NmlModel &model)
{
    QStringList out;
    // Sprites are walked by index because pictures() takes the sprite's index, not the sprite.
    for (int s = 0; s < model.sprites.size(); ++s) {
        const NmlSprite &sprite = model.sprites[s];
        // Skipping these keeps the list aligned with describeNfo's, which sees only what nmlc
        // wrote.
        if (sprite.unused)   // nmlc leaves it out
            continue;
        if (sprite.kind == NmlSprite::Kind::Empty) {
            out.append(QStringLiteral("empty"));
            continue;
        }
        if (sprite.kind == NmlSprite::Kind::Recolour) {
            out.append(QStringLiteral("recolour"));
            continue;
        }
        QStringList pictures;
        for (const NmlPicture &p : model.pictures(s)) {
            // Copies each value's number into the slots in value order, which pictureText prints
            // as x,y wxh xrel,yrel.
            std::array<qint64, 6> v{};
            for (int i = 0; i < ValueCount; ++i)
                v[size_t(i)] = p.values[size_t(i)].value;
            // The model resolves the picture's sheet, so a file named in the entry wins over the
            // block's, as blockForms checks.
            pictures.append(pictureText(model.sheet(p), p.depth, nfo::zoomName(p.zoom), v));
        }
        // All pictures of one sprite share one string in the model's order, so the alternatives
        // compare as a whole.
        out.append(pictures.join(QStringLiteral(" | ")));
    }
    return out;
}

// nmlc's sprites in the same form, read with the NFO reader: real sprites with their pictures
// (mask lines left out: they are the picture's mask), and the pseudo sprites nmlc writes for
// empty ("* 1 00") and recolour ("* 257 00 ...") entries. Every other pseudo sprite is one of
// nmlc's actions and is skipped.
QStringList describeNfo(const nfo::NfoDocument &doc)
{
    QStringList out;
    for (int i = 0; i < doc.rowCount(); ++i) {
        const nfo::SpriteRow &row = doc.rows()[i];
        if (row.kind == nfo::SpriteRow::Kind::Pseudo) {
            // simplified() collapses runs of blanks so the split yields single words; words[0] is
            // never compared, only the three words after it.
            const QByteArray line = doc.line(row.line).simplified();
            const QList<QByteArray> words = line.split(' ');
            // An empty entry's line has exactly four words; a recolour line is longer, so only its
            // first four words are matched.
            if (words.size() == 4 && words[1] == "*" && words[2] == "1" && words[3] == "00")
                out.append(QStringLiteral("empty"));
            else if (words.size() >= 4 && words[1] == "*" && words[2] == "257" && words[3] == "00")
                out.append(QStringLiteral("recolour"));
            // Every pseudo sprite ends here, matched or not, so nmlc's action sprites add no row.
            continue;
        }
        // Rows that are neither pseudo nor real add nothing.
        if (row.kind != nfo::SpriteRow::Kind::Real)
            continue;
        QStringList pictures;
        for (int e = 0; e < row.entries.size(); ++e) {
            const nfo::SpriteEntry &entry = row.entries[e];
            // Masks are left out so each real sprite lists only the pictures describe() lists for
            // the model.
            if (entry.mask)
                continue;
            std::array<qint64, 6> v{};
            // These columns follow the slot order of describe(), so both helpers print the same
            // text for the same picture.
            const int columns[] = {nfo::ColXPos,  nfo::ColYPos, nfo::ColXSize,
                                   nfo::ColYSize, nfo::ColXRel, nfo::ColYRel};
            for (int c = 0; c < 6; ++c)
                v[size_t(c)] = doc.entryValue(i, e, columns[c]);
            // The file path is cut from the entry's own NFO line, so the sheet is the name nmlc
            // wrote.
            pictures.append(pictureText(entry.path(doc.line(entry.line)).toByteArray(),
                                        entry.depth, nfo::zoomName(entry.zoom), v));
        }
        out.append(pictures.join(QStringLiteral(" | ")));
    }
    return out;
}

} // namespace

// Each foo_data slot fills the table that the slot foo of the same name reads with QFETCH, and
// QTest runs foo once per row.
class tst_NmlReader : public QObject
{
    Q_OBJECT

private slots:
    // Integer expressions come out as nmlc folds them: floor division, Python's modulo, and
    // unary minus ranking with binary minus ("-7 / 2" is -(7 / 2)).
    void expressions_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("value");
        QTest::newRow("decimal") << QByteArray("42") << QStringLiteral("42");
        QTest::newRow("hex") << QByteArray("0x1F") << QStringLiteral("31");
        // Only lowercase 0x starts a hex number here, so 0X1F leaves tokens before End.
        QTest::newRow("0X is no hex prefix") << QByteArray("0X1F") << QStringLiteral("stopped early");
        QTest::newRow("precedence") << QByteArray("2 + 3 * 4") << QStringLiteral("14");
        QTest::newRow("parentheses") << QByteArray("(2 + 3) * 4") << QStringLiteral("20");
        QTest::newRow("minus of a quotient") << QByteArray("-7 / 2") << QStringLiteral("-3");
        // With parentheses the floor applies to -7 itself: -3.5 floors to -4.
        QTest::newRow("quotient of a negative") << QByteArray("(-7) / 2") << QStringLiteral("-4");
        // 7 / -2 is -3.5, floored to -4 rather than truncated to -3.
        QTest::newRow("floor division by a negative") << QByteArray("7 / -2") << QStringLiteral("-4");
        // Read as -(7 % 3), which is -1.
        QTest::newRow("minus of a remainder") << QByteArray("-7 % 3") << QStringLiteral("-1");
        // Floor of 7 / -3 is -3, so 7 % -3 = 7 - (-3)(-3) = -2, taking the divisor's sign.
        QTest::newRow("remainder takes the divisor's sign") << QByteArray("7 % -3") << QStringLiteral("-2");
        // The minus binds to x before the addition: -7 + 10 = 3.
        QTest::newRow("unary minus then plus") << QByteArray("-x + 10") << QStringLiteral("3");
        QTest::newRow("left associative") << QByteArray("20 - 5 - 3") << QStringLiteral("12");
        QTest::newRow("comparison") << QByteArray("x > 5") << QStringLiteral("1");
        // && binds tighter than ||: 7 > 5 && 7 < 7 is 0, and 0 || 0 is 0.
        QTest::newRow("logic") << QByteArray("x > 5 && x < 7 || 0") << QStringLiteral("0");
        QTest::newRow("ternary") << QByteArray("x == 7 ? 10 : 20") << QStringLiteral("10");
        // Parses as 0 ? 1 : (x == 7 ? 2 : 3), giving 2.
        QTest::newRow("ternary right associative")
            << QByteArray("0 ? 1 : x == 7 ? 2 : 3") << QStringLiteral("2");
        // The flag names evaluate as constants; 1088 is 0x440, the flags of picture 3 in
        // literals.nml.
        QTest::newRow("flags") << QByteArray("ANIM | NOCROP") << QStringLiteral("1088");
        // ! binds tighter than +: !7 is 0, plus 1 is 1.
        QTest::newRow("not") << QByteArray("!x + 1") << QStringLiteral("1");
        // Shifts run left to right: 1 << 4 is 16, then >> 2 gives 4.
        QTest::newRow("shifts") << QByteArray("1 << 4 >> 2") << QStringLiteral("4");
        QTest::newRow("min") << QByteArray("min(x, 3, 9)") << QStringLiteral("3");
        QTest::newRow("string parameter") << QByteArray("s") << QStringLiteral("\"sheet.png\"");
        // x - 7 is 0, so the quotient is Unknown with a reason rather than a crash.
        QTest::newRow("division by zero")
            << QByteArray("x / (x - 7)") << QStringLiteral("unknown: division by zero");
        QTest::newRow("unknown name") << QByteArray("y + 1") << QStringLiteral("unknown: unknown name y");
        // param[...] is known only while the game runs, so nothing can be computed from it here.
        QTest::newRow("game parameter")
            << QByteArray("param[1] + 2") << QStringLiteral("unknown: param[1] is known only in the game");
        // The sum passes qint64's maximum; the reason quotes the expression's own text.
        QTest::newRow("overflow")
            << QByteArray("0x7FFFFFFFFFFFFFFF + 1") << QStringLiteral("unknown: too large: 0x7FFFFFFFFFFFFFFF + 1");
        QTest::newRow("fraction") << QByteArray("1.5") << QStringLiteral("unknown: not a whole number: 1.5");
        // 5000 nested parentheses give a negative node instead of recursion that deep.
        QTest::newRow("deep nesting")
            << QByteArray(5000, '(') + "1" + QByteArray(5000, ')') << QStringLiteral("no expression");
    }
    void expressions()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, value);
        // Errors are compared as their rendered reason strings.
        QCOMPARE(evaluateText(text), value);
    }

    // A literal is rewritten in its own form; only its digits and sign change.
    void rewriteLiteral_data()
    {
        QTest::addColumn<QByteArray>("literal");
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("decimal") << QByteArray("12") << qint64(7) << QByteArray("7");
        QTest::newRow("sign added") << QByteArray("3") << qint64(-4) << QByteArray("-4");
        QTest::newRow("sign removed") << QByteArray("-3") << qint64(4) << QByteArray("4");
        // The blank between sign and digits stays when the result is still negative.
        QTest::newRow("blank after sign kept") << QByteArray("- 5") << qint64(-6) << QByteArray("- 6");
        // Zero takes no sign, so the sign and its blank both go.
        QTest::newRow("sign and blank removed") << QByteArray("- 5") << qint64(0) << QByteArray("0");
        QTest::newRow("hex lower") << QByteArray("0x1f") << qint64(0x2a) << QByteArray("0x2a");
        // Hex letters keep the case of the original literal's letters.
        QTest::newRow("hex upper") << QByteArray("0x1F") << qint64(0x2a) << QByteArray("0x2A");
        // A negative hex literal made positive loses its '-' but keeps its 0x.
        QTest::newRow("hex negative") << QByteArray("-0x2") << qint64(7) << QByteArray("0x7");
        QTest::newRow("hex made negative") << QByteArray("0x1") << qint64(-3) << QByteArray("-0x3");
        // Leading zeros keep the literal's width: 0x0010 becomes 0x0020 and 007 becomes 012.
        QTest::newRow("zero padded") << QByteArray("0x0010") << qint64(0x20) << QByteArray("0x0020");
        QTest::newRow("decimal padded") << QByteArray("007") << qint64(12) << QByteArray("012");
        // A name is no literal; the empty result stands for a refusal.
        QTest::newRow("not a literal") << QByteArray("x") << qint64(1) << QByteArray();
    }
    void rewriteLiteral()
    {
        QFETCH(QByteArray, literal);
        QFETCH(qint64, value);
        QFETCH(QByteArray, expected);
        QCOMPARE(nml::rewriteLiteral(literal, value), expected);
    }

    // Every entry takes the next number in file order, templates expanded; the pictures of a
    // sprite follow nmlc's order (zoom level, then depth).
    void fixtureSprites_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("sprites");
        // Prefix shared by the expected pictures on the 8bpp sheet at normal zoom.
        const QString p = QStringLiteral("gfx/parts.png 8bpp normal ");
        QTest::newRow("literals") << QStringLiteral("literals.nml")
                                  << QStringList{p + QLatin1String("0,0 4x4 -2,-3"),      p + QLatin1String("16,16 6x4 1,-2"),
                                                 p + QLatin1String("32,0 8x7 -4,-8"),     p + QLatin1String("48,0 10x7 -5,2"),
                                                 QStringLiteral("empty"),  QStringLiteral("recolour"),
                                                 p + QLatin1String("0,16 4x7 0,0"),       p + QLatin1String("64,32 12x13 -6,-6"),
                                                 p + QLatin1String("80,32 4x13 0,0")};
        // tmpl_pair makes the pairs at 0-1, 2-3 and 5-6; sprite 4 is written on its own between
        // them.
        QTest::newRow("template used several times")
            << QStringLiteral("template_uses.nml")
            << QStringList{p + QLatin1String("0,0 6x4 -3,-2"),   p + QLatin1String("16,0 8x4 -4,-2"), p + QLatin1String("32,16 6x4 -3,-2"),
                           p + QLatin1String("48,16 8x4 -4,-2"), p + QLatin1String("96,0 4x4 1,1"),   p + QLatin1String("64,48 6x4 -3,-2"),
                           p + QLatin1String("80,48 8x4 -4,-2")};
        QTest::newRow("template in a template with a ternary")
            << QStringLiteral("nested_ternary.nml")
            << QStringList{p + QLatin1String("0,0 4x4 -2,-2"),   p + QLatin1String("16,0 10x4 -5,-2"),  p + QLatin1String("32,0 4x4 -2,-2"),
                           p + QLatin1String("0,32 4x4 -2,-2"),  p + QLatin1String("16,32 10x4 -5,-2"), p + QLatin1String("32,32 10x4 -5,-2")};
        // Each alternatives sprite adds a 32bpp normal and a 32bpp zi2 picture after its 8bpp one,
        // in zoom then depth order.
        const QString n32 = QStringLiteral(" | gfx/parts_zi2.png 32bpp normal ");
        const QString z32 = QStringLiteral(" | gfx/parts_zi2.png 32bpp zi2 ");
        QTest::newRow("alternatives")
            << QStringLiteral("alternatives.nml")
            << QStringList{p + QLatin1String("0,0 6x4 -3,-2") + n32 + QLatin1String("0,32 6x4 -3,-2") + z32 + QLatin1String("0,0 12x8 -6,-4"),
                           p + QLatin1String("16,0 8x4 -4,-2") + n32 + QLatin1String("16,32 8x4 -4,-2") + z32 + QLatin1String("32,0 12x8 -6,-4"),
                           p + QLatin1String("32,0 10x4 -5,-2") + n32 + QLatin1String("32,32 10x4 -5,-2") + z32 +
                               QLatin1String("64,0 20x8 -10,-4")};
        // The first sprite fits h = 7, its height: width 4 + h / 2 = 4 + 3 = 7 and yrel -h / 2 =
        // -(7 / 2) = -3.
        QTest::newRow("computed from a parameter")
            << QStringLiteral("computed_param.nml")
            << QStringList{p + QLatin1String("0,16 7x7 -1,-3"), p + QLatin1String("9,16 4x7 -4,-2"), p + QLatin1String("32,16 9x10 -1,-5"),
                           p + QLatin1String("41,16 4x10 -4,0")};
    }
    void fixtureSprites()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, sprites);
        const NmlModel model = readNml(fixture(file));
        QCOMPARE(describe(model), sprites);
        // Problems are printed before the check so a failure shows which lines the reader objected
        // to.
        for (const NmlProblem &p : model.problems)
            qWarning("line %d: %s", p.line, qPrintable(p.text));
        QVERIFY(model.problems.isEmpty());
    }

    // Where each value is written, the lines of template sprites, masks and flags.
    void origins()
    {
        const NmlModel literals = readNml(fixture(QStringLiteral("literals.nml")));
        QCOMPARE(literals.sprites.size(), 9);
        const NmlPicture &second = *literals.picture(1, 0);
        QCOMPARE(second.line, 14);
        // A picture written straight in a block has useLine 0; one made by a template use carries
        // the use's line, as the 17 below shows.
        QCOMPARE(second.useLine, 0);
        QCOMPARE(second.values[ValueY].origin, SpriteValue::Origin::Entry);
        // A value written in the entry itself moves only its own sprite.
        QCOMPARE(literals.spritesMoved(second.values[ValueY]), 1);
        QCOMPARE(literals.picture(2, 0)->flags, qint64(0x40));
        QCOMPARE(literals.picture(3, 0)->flags, qint64(0x440));
        // Sprite 7 of literals.nml sits in a replace block.
        QCOMPARE(literals.blockType(literals.sprites[7]), QByteArray("replace"));

        const NmlModel uses = readNml(fixture(QStringLiteral("template_uses.nml")));
        const NmlPicture &made = *uses.picture(2, 0);
        QCOMPARE(made.line, 11);
        QCOMPARE(made.useLine, 17);
        QCOMPARE(uses.templateName(made), QByteArray("tmpl_pair"));
        QCOMPARE(made.values[ValueWidth].origin, SpriteValue::Origin::Template);
        QCOMPARE(made.values[ValueWidth].templateName(), QByteArray("tmpl_pair"));
        // The template's literal width makes three sprites, so an edit of it moves all three.
        QCOMPARE(uses.spritesMoved(made.values[ValueWidth]), 3);
        QCOMPARE(originText(uses, made.values[ValueWidth]), QStringLiteral("template tmpl_pair: 3 sprites"));
        // x is handed on unchanged from the use's "32": editing it moves both sprites of that use.
        QCOMPARE(made.values[ValueX].origin, SpriteValue::Origin::Argument);
        QCOMPARE(uses.spritesMoved(made.values[ValueX]), 2);
        // x + 16 makes the second sprite's x computed, so it has no single literal to edit.
        QCOMPARE(uses.picture(3, 0)->values[ValueX].origin, SpriteValue::Origin::Computed);
        QCOMPARE(uses.picture(3, 0)->values[ValueX].reason(),
                 QStringLiteral("computed from x + 16 in tmpl_pair"));
        // Sprite 2 shares its numbers with other uses of tmpl_pair; sprite 4 is written alone and
        // shares none.
        QVERIFY(uses.sharesValues(2, 0));
        QVERIFY(!uses.sharesValues(4, 0));

        const NmlModel computed = readNml(fixture(QStringLiteral("computed_param.nml")));
        const NmlPicture &first = *computed.picture(0, 0);
        QCOMPARE(first.values[ValueWidth].reason(),
                 QStringLiteral("computed from 4 + h / 2 in tmpl_vehicle_basic"));
        QCOMPARE(first.values[ValueYRel].reason(),
                 QStringLiteral("computed from -h / 2 in tmpl_vehicle_basic"));
        QCOMPARE(first.values[ValueHeight].origin, SpriteValue::Origin::Argument);

        const NmlModel alt = readNml(fixture(QStringLiteral("alternatives.nml")));
        // Each alternatives sprite has three pictures; index 2 is the zi2 picture with the mask.
        QCOMPARE(alt.pictures(1).size(), size_t(3));
        QCOMPARE(alt.mask(*alt.picture(1, 2)), QByteArray("gfx/parts_mask.png"));
        QCOMPARE(alt.picture(1, 2)->useLine, 22);
        // findPicture matches zoom and depth together; there is no 8bpp zi2 picture, so it gives
        // -1.
        QCOMPARE(alt.findPicture(1, nfo::Zoom::In2, 32), 2);
        QCOMPARE(alt.findPicture(1, nfo::Zoom::In2, 8), -1);
        QVERIFY(!alt.hasPreprocessorLines());
    }

    // The listing rows carry one row per picture and one for each other entry.
    void listing()
    {
        // One picture per entry plus the empty and recolour entries give nine rows for
        // literals.nml.
        const QList<ListRow> rows = listRows(readNml(fixture(QStringLiteral("literals.nml"))));
        QCOMPARE(rows.size(), 9);
        QCOMPARE(rows[4].kind, QByteArray("empty"));
        QCOMPARE(rows[5].kind, QByteArray("recolour"));
        QCOMPARE(rows[5].line, 21);
        QCOMPARE(rows[1].kind, QByteArray("real"));
        QCOMPARE(rows[1].sheet, QByteArray("gfx/parts.png"));
        QCOMPARE(rows[1].zoom, QByteArray("normal"));
        QCOMPARE(rows[1].values[ValueY], qint64(16));
        const QList<ListRow> alt = listRows(readNml(fixture(QStringLiteral("alternatives.nml"))));
        // Three sprites of three pictures each give nine rows.
        QCOMPARE(alt.size(), 9);
        // Rows run sprite by sprite, picture by picture, so row 5 is sprite 1's third picture.
        QCOMPARE(alt[5].sprite, 1);
        QCOMPARE(alt[5].picture, 2);
        QCOMPARE(alt[5].zoom, QByteArray("zi2"));
        QCOMPARE(alt[5].depth, 32);
    }

    // Edits change only the literal's characters, and refuse what they cannot change soundly.
    void edits_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("sprite");
        QTest::addColumn<int>("picture");
        QTest::addColumn<int>("value");
        QTest::addColumn<qint64>("newValue");
        QTest::addColumn<QByteArray>("before");   // a piece of the file that changes...
        QTest::addColumn<QByteArray>("after");    // ...into this; empty: refused
        QTest::addColumn<QString>("refusal");
        const QString lit = QStringLiteral("literals.nml");
        // Only "-2" turns into "5"; the blanks before it stay as they were.
        QTest::newRow("entry xrel") << lit << 0 << 0 << int(ValueXRel) << qint64(5)
                                    << QByteArray("[ 0,  0,  4,  4, -2, -3]")
                                    << QByteArray("[ 0,  0,  4,  4, 5, -3]") << QString();
        // The edit keeps hex form: 0x10 becomes 0x20.
        QTest::newRow("hex stays hex") << lit << 1 << 0 << int(ValueY) << qint64(32)
                                       << QByteArray("[16, 0x10, 6") << QByteArray("[16, 0x20, 6")
                                       << QString();
        QTest::newRow("hex gains a sign") << lit << 1 << 0 << int(ValueXRel) << qint64(-3)
                                          << QByteArray("4, 0x1, -0x2]") << QByteArray("4, -0x3, -0x2]")
                                          << QString();
        // The spaced sign stays spaced since the value stays negative.
        QTest::newRow("spaced minus") << lit << 3 << 0 << int(ValueXRel) << qint64(-9)
                                      << QByteArray("7, - 5, 2") << QByteArray("7, - 9, 2") << QString();
        QTest::newRow("replace block") << lit << 8 << 0 << int(ValueHeight) << qint64(9)
                                       << QByteArray("[80, 32, 4, 13, 0, 0]")
                                       << QByteArray("[80, 32, 4, 9, 0, 0]") << QString();
        // Sprite 5's width is a literal in the template body, so one change in the file covers
        // every use.
        QTest::newRow("template literal")
            << QStringLiteral("template_uses.nml") << 5 << 0 << int(ValueWidth) << qint64(7)
            << QByteArray("[x, y, 6, 4, -3, -2]") << QByteArray("[x, y, 7, 4, -3, -2]") << QString();
        // y is handed on unchanged from the use, so the edit lands in that use's call.
        QTest::newRow("template argument")
            << QStringLiteral("template_uses.nml") << 3 << 0 << int(ValueY) << qint64(20)
            << QByteArray("tmpl_pair(32, 16)") << QByteArray("tmpl_pair(32, 20)") << QString();
        QTest::newRow("alternative picture")
            << QStringLiteral("alternatives.nml") << 2 << 2 << int(ValueXRel) << qint64(-11)
            << QByteArray("[64, 0, 20, 8, -10, -4]") << QByteArray("[64, 0, 20, 8, -11, -4]")
            << QString();
        // A computed value is refused, with the reason naming the expression and template.
        QTest::newRow("computed") << QStringLiteral("template_uses.nml") << 1 << 0 << int(ValueX)
                                  << qint64(3) << QByteArray() << QByteArray()
                                  << QStringLiteral("computed from x + 16 in tmpl_pair");
        QTest::newRow("ternary") << QStringLiteral("nested_ternary.nml") << 1 << 0 << int(ValueWidth)
                                 << qint64(3) << QByteArray() << QByteArray()
                                 << QStringLiteral("computed from wide ? 10 : 4 in tmpl_box");
        // The range is checked before writing: width 0 and a yrel of 40000, beyond 16 bits, are
        // refused with the sprite's number.
        QTest::newRow("width 0") << lit << 0 << 0 << int(ValueWidth) << qint64(0) << QByteArray()
                                 << QByteArray()
                                 << QStringLiteral("sprite 0: width 0 is outside what nmlc accepts");
        QTest::newRow("offset beyond 16 bits")
            << lit << 0 << 0 << int(ValueYRel) << qint64(40000) << QByteArray() << QByteArray()
            << QStringLiteral("sprite 0: yrel 40000 is outside what nmlc accepts");
        // Sprite 4 is the empty entry, which has no pictures.
        QTest::newRow("empty entry") << lit << 4 << 0 << int(ValueX) << qint64(1) << QByteArray()
                                     << QByteArray() << QStringLiteral("sprite 4 has no picture 0");
        QTest::newRow("no such picture") << lit << 0 << 1 << int(ValueX) << qint64(1) << QByteArray()
                                         << QByteArray() << QStringLiteral("sprite 0 has no picture 1");
    }
    void edits()
    {
        QFETCH(QString, file);
        QFETCH(int, sprite);
        QFETCH(int, picture);
        QFETCH(int, value);
        QFETCH(qint64, newValue);
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QFETCH(QString, refusal);
        const QByteArray source = fixture(file);
        const NmlModel model = readNml(source);
        const NmlEditResult result = editValue(source, model, sprite, picture, value, newValue);
        QCOMPARE(result.refusal, refusal);
        // Success must match an empty refusal; a refused edit has no bytes worth checking.
        QCOMPARE(result.ok, refusal.isEmpty());
        if (!result.ok)
            return;
        // The piece must occur once, so the replace below cannot touch anything else; the result
        // must equal the source with just that swap.
        QCOMPARE(source.count(before), 1);
        QByteArray expected = source;
        expected.replace(before, after);
        QCOMPARE(result.bytes, expected);
        // Reading the edited bytes back checks the new literal yields the asked value.
        QCOMPARE(readNml(result.bytes).picture(sprite, picture)->values[size_t(value)].value,
                 newValue);
    }

    // A shift of many sprites changes each literal once, however many of them it makes.
    void shiftOfMany()
    {
        const QByteArray source = fixture(QStringLiteral("template_uses.nml"));
        const NmlModel model = readNml(source);
        QList<NmlValueEdit> edits;
        // Asks for xrel + 1 on every sprite; sprites sharing a template literal all ask the same
        // value, so they agree.
        for (int s = 0; s < model.sprites.size(); ++s)
            edits.append({s, 0, ValueXRel, model.picture(s, 0)->values[ValueXRel].value + 1});
        const NmlEditResult result = editValues(source, model, edits);
        QVERIFY2(result.ok, qPrintable(result.refusal));
        // The xrels -3 and -4 come from tmpl_pair's two literals used three times, plus sprite 4's
        // own 1, so seven sprites need three literals changed.
        QCOMPARE(result.literalsChanged, 3);
        const NmlModel moved = readNml(result.bytes);
        // Every sprite, shared or not, must read back exactly one higher.
        for (int s = 0; s < model.sprites.size(); ++s)
            QCOMPARE(moved.picture(s, 0)->values[ValueXRel].value,
                     model.picture(s, 0)->values[ValueXRel].value + 1);

        // Two sprites of one template literal asked for different values: nothing changes.
        const NmlEditResult clash = editValues(source, model,
                                               {{0, 0, ValueXRel, 1}, {2, 0, ValueXRel, 2}});
        QVERIFY(!clash.ok);
        QCOMPARE(clash.refusal, QStringLiteral("sprites 0 and 2 share the number on line 11 but "
                                               "would set it to 1 and 2"));
        // One refused edit refuses them all.
        QVERIFY(!editValues(source, model, {{0, 0, ValueXRel, 1}, {1, 0, ValueX, 2}}).ok);
    }

    // Newer nml names zoom, depth and mask in the spriteset itself; an entry without a
    // rectangle is the sheet's whole image, its size read from the sheet.
    void blockForms()
    {
        const QByteArray newer = "spriteset(s, ZOOM_LEVEL_IN_2X, BIT_DEPTH_32BPP, \"gfx/parts_zi2.png\", "
                                 "\"gfx/parts_mask.png\") { [0, 0, 2, 2, 1, 1] [3, 4, ANIM] }";
        // The second argument is the folder sheets are looked up in, needed to read an image's
        // size for the whole-image entry.
        const NmlModel model = readNml(newer, fixtureFolder());
        QCOMPARE(model.sprites.size(), 2);
        const NmlPicture &p = *model.picture(0, 0);
        QCOMPARE(p.zoom, nfo::Zoom::In2);
        QCOMPARE(p.depth, 32);
        QCOMPARE(model.mask(p), QByteArray("gfx/parts_mask.png"));
        const NmlPicture &whole = *model.picture(1, 0);
        // [3, 4, ANIM] has no rectangle: 3 and 4 are the offsets, and width and height come from
        // the sheet's image.
        QVERIFY(whole.wholeImage);
        QCOMPARE(whole.values[ValueWidth].value, qint64(256));
        QCOMPARE(whole.values[ValueHeight].value, qint64(128));
        QCOMPARE(whole.values[ValueXRel].value, qint64(3));
        QCOMPARE(whole.flags, qint64(0x400));
        QCOMPARE(whole.values[ValueWidth].reason(), QStringLiteral("the whole image of gfx/parts_zi2.png"));
        // A whole-image size comes from the sheet, not the text, so there is no literal to edit.
        QVERIFY(!editValue(newer, model, 1, 0, ValueWidth, 5).ok);
        QVERIFY(model.problems.isEmpty());

        // Named replace blocks take alternatives too; a file and a mask per entry win over the
        // block's.
        const QByteArray named = "replace rep(3081, \"a.png\") { [0, 0, 2, 2, 0, 0, \"b.png\"] }\n"
                                 "alternative_sprites(rep, ZOOM_LEVEL_NORMAL, BIT_DEPTH_32BPP, "
                                 "\"c.png\") { [0, 0, 2, 2, 0, 0, \"d.png\", [\"m.png\", 1, 1]] }";
        const NmlModel replaced = readNml(named);
        // The alternative block adds a picture to the replace block's single sprite instead of a
        // new sprite.
        QCOMPARE(replaced.sprites.size(), 1);
        QCOMPARE(replaced.blockName(replaced.sprites[0]), QByteArrayView("rep"));
        QCOMPARE(replaced.pictures(0).size(), size_t(2));
        // The entry's own "b.png" wins over the block's "a.png", and "d.png" over "c.png".
        QCOMPARE(replaced.sheet(*replaced.picture(0, 0)), QByteArray("b.png"));
        QCOMPARE(replaced.sheet(*replaced.picture(0, 1)), QByteArray("d.png"));
        QCOMPARE(replaced.mask(*replaced.picture(0, 1)), QByteArray("m.png"));
    }

    // A long file is split into tokens a window at a time: blocks that run across a window's
    // end, and a template used from far beyond its own window, read as in a short file, with
    // every literal's place in the whole file.
    void longFileInWindows()
    {
        QByteArray text = "template tmpl_a(x) {\n    [x, 7, 4, 4, -2, -2]\n}\n";
        constexpr int Blocks = 8000; // over 65,536 tokens
        for (int i = 0; i < Blocks; ++i) {
            // Odd blocks use the template, so x comes from the argument and y from the template's
            // 7; even blocks write x literally with y 0.
            text += i % 2 ? "spriteset(s" + QByteArray::number(i) + ", \"a.png\") { tmpl_a(" +
                                QByteArray::number(i) + ") }\n"
                          : "spriteset(s" + QByteArray::number(i) + ", \"a.png\") { [" +
                                QByteArray::number(i) + ", 0, 1, 1, 0, 0] }\n";
        }
        const NmlModel model = readNml(text);
        QVERIFY(model.problems.isEmpty());
        QCOMPARE(model.sprites.size(), qsizetype(Blocks));
        // Spot checks across the file, including the first and last two blocks.
        for (int i : {0, 1, 3120, 3121, 3122, 6241, 6242, Blocks - 2, Blocks - 1}) {
            const NmlPicture *p = model.picture(i, 0);
            QVERIFY(p);
            QCOMPARE(p->values[ValueX].value, qint64(i));
            QCOMPARE(p->values[ValueY].value, qint64(i % 2 ? 7 : 0));
        }
        const NmlPicture *last = model.picture(Blocks - 2, 0);
        const NmlEditResult edit = editValue(text, model, Blocks - 2, 0, ValueX, 5);
        QVERIFY(edit.ok);
        // The offset counts from the start of the whole file, so the byte there is the new digit.
        QCOMPARE(edit.bytes.mid(last->values[ValueX].offset, 1), QByteArray("5"));
        QCOMPARE(readNml(edit.bytes).picture(Blocks - 2, 0)->values[ValueX].value, qint64(5));
    }

    // '#' lines are found and never expanded; the rest of the file is still read.
    void preprocessorLines()
    {
        const QByteArray source = "#include \"header.pnml\"\n"
                                  "  #define X 4\n"
                                  "spriteset(s, \"a.png\") { [0, 0, 1, 1, 0, 0] # not a line start\n"
                                  "}\n";
        const NmlModel model = readNml(source);
        QCOMPARE(model.hashLines, (QList<qint32>{1, 2}));
        QVERIFY(model.hasPreprocessorLines());
        QCOMPARE(model.sprites.size(), 0);   // the stray '#' spoils that block, as for nmlc
        QCOMPARE(model.problems.size(), 1);
        QCOMPARE(model.problems[0].line, 3);
    }

    // Odd and broken input never crashes the reader and never loops for long.
    void robustness_data()
    {
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<int>("sprites");
        QTest::newRow("empty file") << QByteArray() << 0;
        QTest::newRow("unterminated string") << QByteArray("spriteset(a, \"x.png) { [1,2] }") << 0;
        // An unterminated comment at the end still leaves the block before it read.
        QTest::newRow("unterminated comment") << QByteArray("spriteset(a, \"x.png\") { [1,2] } /* x") << 1;
        QTest::newRow("unclosed block") << QByteArray("spriteset(a, \"x.png\") { [1,2]") << 0;
        QTest::newRow("keyword alone at the end") << QByteArray("template") << 0;
        // Recursion through the template is cut off, and one sprite still comes out.
        QTest::newRow("template using itself")
            << QByteArray("template t(a) { t(a) [0,0] }\nspriteset(s, \"x.png\") { t(1) }") << 1;
        QTest::newRow("templates using each other")
            << QByteArray("template t(a) { u(a) }\ntemplate u(a) { t(a) }\n"
                          "spriteset(s, \"x.png\") { t(1) [0, 0] }")
            << 1;
        // Each t_i uses t_(i-1) twice, so t40 would expand to 2^40 uses; 0 sprites shows the
        // reader gives up instead of expanding.
        QByteArray doubling = "template t0() { }\n";
        for (int i = 1; i <= 40; ++i)
            doubling += "template t" + QByteArray::number(i) + "() { t" + QByteArray::number(i - 1) +
                        "() t" + QByteArray::number(i - 1) + "() }\n";
        doubling += "spriteset(s, \"x.png\") { t40() [0, 0] }";
        QTest::newRow("templates doubling 40 times") << doubling << 0;
        // A use with the wrong argument count is dropped; the literal entry after it still counts.
        QTest::newRow("wrong argument count")
            << QByteArray("template t(a) { [a, a] }\nspriteset(s, \"x.png\") { t(1, 2) [0, 0] }") << 1;
        // The explicit length of 34 keeps the embedded NUL inside the array.
        QTest::newRow("NUL and high bytes")
            << QByteArray("spriteset(s, \"x\xff.png\") {\0 [0, 0] }", 34) << 0;
        // A sprite with more values than a picture needs is still read as one sprite.
        QTest::newRow("sprite of ten values")
            << QByteArray("spriteset(s, \"x.png\") { [1,2,3,4,5,6,7,8,9,10] }") << 1;
        QTest::newRow("alternative for nothing")
            << QByteArray("alternative_sprites(nope, ZOOM_LEVEL_IN_2X, BIT_DEPTH_32BPP, \"x.png\") "
                          "{ [0, 0] }")
            << 0;
        // 100,000 unclosed brackets must not exhaust the stack.
        QTest::newRow("deep brackets") << QByteArray("spriteset(s, \"x.png\") { [") +
                                              QByteArray(100000, '[') << 0;
    }
    void robustness()
    {
        QFETCH(QByteArray, source);
        QFETCH(int, sprites);
        const NmlModel model = readNml(source);
        // Only the sprite count is compared; reaching it without a crash or hang is the main
        // check.
        QCOMPARE(model.sprites.size(), sprites);
    }

    // Bytes changed at random in every fixture: the reader and an edit of whatever it finds
    // must cope with all of them.
    void mangledFixtures()
    {
        // A fixed seed mangles the same bytes on every run, so a failure repeats.
        QRandomGenerator random(2111);
        const QStringList files = QDir(fixtureFolder()).entryList({QStringLiteral("*.nml")});
        QVERIFY(!files.isEmpty());
        // Inserted bytes come from this set of NML punctuation plus 'x', '0', a blank and a
        // newline; sizeof - 1 leaves out the string's terminating NUL.
        const char pieces[] = "[](){},;:?-+/*%\"#x0 \n";
        for (const QString &file : files) {
            const QByteArray source = fixture(file);
            for (int round = 0; round < 150; ++round) {
                QByteArray bytes = source;
                const int changes = 1 + int(random.bounded(4));
                // The loop stops once the array is empty, as no position is left to pick.
                for (int c = 0; c < changes && !bytes.isEmpty(); ++c) {
                    const qsizetype at = random.bounded(int(bytes.size()));
                    switch (random.bounded(3)) {
                    case 0:
                        // Deletes 1 to 8 bytes; QByteArray::remove clips a length that runs past
                        // the end.
                        bytes.remove(at, 1 + random.bounded(8));
                        break;
                    case 1:
                        bytes.insert(at, pieces[random.bounded(int(sizeof pieces - 1))]);
                        break;
                    default:
                        // Overwrites one byte with any value from 0 to 255.
                        bytes[at] = char(random.bounded(256));
                    }
                }
                const NmlModel model = readNml(bytes);
                // Every value of every picture found is edited to 3; the results are ignored, as
                // only surviving the edit is checked.
                for (int s = 0; s < model.sprites.size(); ++s)
                    for (int p = 0; p < int(model.pictures(s).size()); ++p)
                        for (int v = 0; v < ValueCount; ++v)
                            editValue(bytes, model, s, p, v, 3);
            }
        }
    }

    // The reader's sprites equal the real sprites of nmlc's own NFO of each fixture.
    void matchesNmlc_data()
    {
        QTest::addColumn<QString>("file");
        // One row per fixture, so a new .nml file in the folder is compared too.
        for (const QString &file : QDir(fixtureFolder()).entryList({QStringLiteral("*.nml")}))
            QTest::newRow(qPrintable(file)) << file;
    }
    void matchesNmlc()
    {
        QFETCH(QString, file);
        // Without nmlc the row is skipped, not failed.
        if (nmlc().isEmpty())
            QSKIP("nmlc is not installed");
        QTemporaryDir dir;
        // nmlc runs on copies in a temporary folder, so the fixture folder is left as it was.
        QVERIFY(copyFixtures(dir.path()));
        QStringList compiled;
        QString output;
        QVERIFY2(compile(dir.path(), file, describeNfo, &compiled, &output), qPrintable(output));
        // Passing the folder lets the reader find sheets beside the copied file.
        const NmlModel model = readNml(readFile(dir.filePath(file)), dir.path());
        QCOMPARE(describe(model), compiled);
    }

    // An edit followed by a compile changes that sprite alone in nmlc's output (or, for a
    // template literal, exactly the sprites the model says it makes).
    void editThenCompile_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("sprite");
        QTest::addColumn<int>("picture");
        QTest::addColumn<int>("value");
        QTest::addColumn<qint64>("delta");
        QTest::addColumn<QList<int>>("changed");
        QTest::newRow("entry literal") << QStringLiteral("literals.nml") << 1 << 0 << int(ValueXRel)
                                       << qint64(2) << QList<int>{1};
        QTest::newRow("literal of the replace block")
            << QStringLiteral("literals.nml") << 7 << 0 << int(ValueY) << qint64(1) << QList<int>{7};
        // Sprites 0, 2 and 5 share tmpl_pair's yrel literal, so all three change.
        QTest::newRow("template literal") << QStringLiteral("template_uses.nml") << 0 << 0
                                          << int(ValueYRel) << qint64(-1) << QList<int>{0, 2, 5};
        // Picture 2 is the zi2 picture of sprite 0; only that sprite changes.
        QTest::newRow("zi2 picture") << QStringLiteral("alternatives.nml") << 0 << 2 << int(ValueX)
                                     << qint64(2) << QList<int>{0};
    }
    void editThenCompile()
    {
        QFETCH(QString, file);
        QFETCH(int, sprite);
        QFETCH(int, picture);
        QFETCH(int, value);
        QFETCH(qint64, delta);
        QFETCH(QList<int>, changed);
        if (nmlc().isEmpty())
            QSKIP("nmlc is not installed");
        QTemporaryDir dir;
        QVERIFY(copyFixtures(dir.path()));
        QStringList before, after;
        QString output;
        QVERIFY2(compile(dir.path(), file, describeNfo, &before, &output), qPrintable(output));

        const QByteArray source = readFile(dir.filePath(file));
        const NmlModel model = readNml(source);
        const SpriteValue &old = model.picture(sprite, picture)->values[size_t(value)];
        // The model's count of moved sprites must agree with the listed changes before any edit is
        // made.
        QCOMPARE(model.spritesMoved(old), changed.size());
        const NmlEditResult edit = editValue(source, model, sprite, picture, value, old.value + delta);
        QVERIFY2(edit.ok, qPrintable(edit.refusal));
        QVERIFY(writeFile(dir.filePath(file), edit.bytes));
        QVERIFY2(compile(dir.path(), file, describeNfo, &after, &output), qPrintable(output));

        // The edit must not add or drop sprites, and a sprite must differ exactly when it is
        // listed.
        QCOMPARE(after.size(), before.size());
        for (int i = 0; i < before.size(); ++i)
            QVERIFY2((before[i] != after[i]) == changed.contains(i), qPrintable(after[i]));
        // The edited model must match nmlc's new output, not just the old one with a guess
        // applied.
        QCOMPARE(describe(readNml(edit.bytes)), after);
    }
};

// The moc output is included because this Q_OBJECT class is declared in a source file.
PIXTREL_TEST_MAIN_CORE(tst_NmlReader)
#include "tst_nmlreader.moc"
