#include "nmlreader.h"

#include "nmlexpr.h"

#include "files/fileexists.h"
#include "files/localpath.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <climits>
#include <vector>

namespace nml {

namespace {

// The size a sheet's header gives, opened by its bytes; invalid when it cannot be read.
QSize imageSize(const QString &path)
{
    QFile device;
    if (!localpath::openForReading(device, path))
        return {};
    return QImageReader(&device).size();
}

using NotePointer = QExplicitlySharedDataPointer<const SpriteValue::Note>;

struct Item {
    enum class Kind : quint8 { Real, Recolour, Use };
    Kind kind = Kind::Real;
    qint32 offset = 0;      // first byte of the entry ('[' or the template name)
    qint32 endOffset = 0;   // one past its last byte
    qint32 line = 0;
    QList<qint32> args;     // expression nodes
    QByteArray name;        // the template a use names
};

struct Template {
    QByteArray name;
    QList<QByteArray> params;
    QList<Item> items;
    qint32 line = 0;
};

struct Block {
    // Kept for every block of the file while it is read: as small as it goes, nothing of its
    // own on the heap.
    qint32 nameOffset = 0;   // the name's bytes in the source; length 0: none
    qint32 nameLength = 0;
    qint32 line = 0;
    qint32 file = 0;   // sheet names by their index in the model's names; 0 for none
    qint32 mask = 0;
    // The entries between the braces, read again when the block is expanded: holding every
    // block's entries at once would take many times the file.
    qint32 bodyOffset = 0;   // the '{'
    qint32 bodyEnd = 0;      // one past the '}'
    qint32 bodyLine = 0;
    quint8 type = 0;         // its keyword, by its index in blockTypes()
    quint8 depth = 8;
    nfo::Zoom zoom = nfo::Zoom::Normal;
    bool alternative = false;
    bool unused = false;     // a spriteset nothing nmlc writes refers to
};

// One expanded entry of a block: a picture, or a recolour or empty entry.
struct Expanded {
    NmlSprite::Kind kind = NmlSprite::Kind::Real;
    NmlPicture picture;
};

// The keywords of the blocks that make sprites, as their sprites name them.
const QList<QByteArray> &blockTypes()
{
    static const QList<QByteArray> types = {"spriteset",     "replace",    "replacenew",
                                            "base_graphics", "font_glyph", "alternative_sprites"};
    return types;
}

const QSet<QByteArray> &blockKeywords()
{
    static const QSet<QByteArray> words = {"template",   "spriteset",     "replace",
                                           "replacenew", "base_graphics", "font_glyph",
                                           "alternative_sprites"};
    return words;
}

bool zoomFromName(QByteArrayView name, nfo::Zoom *zoom)
{
    static const QHash<QByteArray, nfo::Zoom> zooms = {
        {"ZOOM_LEVEL_NORMAL", nfo::Zoom::Normal}, {"ZOOM_LEVEL_IN_4X", nfo::Zoom::In4},
        {"ZOOM_LEVEL_IN_2X", nfo::Zoom::In2},     {"ZOOM_LEVEL_OUT_2X", nfo::Zoom::Out2},
        {"ZOOM_LEVEL_OUT_4X", nfo::Zoom::Out4},   {"ZOOM_LEVEL_OUT_8X", nfo::Zoom::Out8}};
    const auto found = zooms.constFind(name.toByteArray());
    if (found == zooms.constEnd())
        return false;
    *zoom = *found;
    return true;
}

class Reader
{
public:
    Reader(const QByteArray &source, const QString &sheetFolder)
        : m_source(source)
        , m_sheetFolder(sheetFolder)
        , m_lexer(source, 0, qint32(std::min<qsizetype>(source.size(), 0x7fffffff)), 1)
        , m_tokens(&m_window)
    {
    }

    NmlModel read()
    {
        scan();
        // Blocks are read again one at a time when they are expanded, each expression going as
        // soon as it has served, to keep the peak low.
        std::vector<Token>().swap(m_window);
        build();
        m_arena = {};
        m_blocks = {};   // clear() would keep the room
        m_templates.clear();
        // Without the room its appends left, if any: the model is held as long as the file is
        // open.
        m_model.sprites.squeeze();
        m_model.pictureList.squeeze();
        m_model.blockNames.squeeze();
        countLiteralUses();
        return std::move(m_model);
    }

private:
    // ---- tokens

    QByteArrayView text(const Token &t) const
    {
        return QByteArrayView(m_source).sliced(t.offset, t.length);
    }
    const Token &at(qint32 pos) const
    {
        m_reached = std::max(m_reached, pos);
        return (*m_tokens)[size_t(std::clamp<qint32>(pos, 0, qint32(m_tokens->size()) - 1))];
    }
    bool isPunct(qint32 pos, const char *p) const
    {
        const Token &t = at(pos);
        return t.type == TokenType::Punct && text(t) == QByteArrayView(p);
    }
    bool isIdent(qint32 pos, const char *word = nullptr) const
    {
        const Token &t = at(pos);
        return t.type == TokenType::Identifier && (!word || text(t) == QByteArrayView(word));
    }

    void problem(qint32 line, const QString &text) { m_model.problems.append({line, text}); }

    // ---- parsing

    // Makes the tokens from pos on in the window at least ahead many, or all that are left.
    // Tokens before pos are dropped once there are many of them.
    void fill(qint32 *pos, qsizetype ahead)
    {
        if (*pos >= WindowStep) {
            m_window.erase(m_window.begin(), m_window.begin() + *pos);
            *pos = 0;
        }
        const qsizetype have = qsizetype(m_window.size()) - 1 - *pos;   // the End token aside
        if (m_window.empty() && m_lexer.atEnd())
            m_window.push_back(m_lexer.end());
        if (have >= ahead || m_lexer.atEnd())
            return;
        if (!m_window.empty())
            m_window.pop_back();
        m_lexer.lex(&m_window, &m_model.hashLines, ahead - std::max<qsizetype>(have, 0));
        m_window.push_back(m_lexer.end());
    }

    // The file's tokens are split as the scan goes, a window at a time: a construct that
    // runs into the window's end is read again with a larger one.
    void scan()
    {
        qint32 pos = 0;
        fill(&pos, WindowStep);
        while (at(pos).type != TokenType::End || !m_lexer.atEnd()) {
            fill(&pos, WindowStep);
            if (at(pos).type == TokenType::End)
                continue;
            const Token &t = at(pos);
            if (t.type == TokenType::Identifier && blockKeywords().contains(text(t).toByteArray())) {
                const QByteArray word = text(t).toByteArray();
                const qint32 line = t.line;
                qint32 next = pos;
                const std::pair mark(m_arena.nodes.size(), m_arena.kids.size());
                bool ok = false;
                for (qsizetype ahead = WindowStep;; ahead *= 2) {
                    m_reached = pos;
                    next = pos;
                    ok = word == "template" ? parseTemplate(&next) : parseBlock(&next);
                    if (ok || m_lexer.atEnd() || m_reached < qint32(m_window.size()) - 1)
                        break;
                    m_arena.nodes.resize(mark.first);
                    m_arena.kids.resize(mark.second);
                    fill(&pos, ahead * 2);
                }
                // Only templates keep their expressions from here on.
                if (!ok || word != "template") {
                    m_arena.nodes.resize(mark.first);
                    m_arena.kids.resize(mark.second);
                }
                if (ok) {
                    pos = next;
                    continue;
                }
                problem(line, QStringLiteral("the %1 block could not be read").arg(QString::fromUtf8(word)));
            }
            noteToken(at(pos));
            ++pos;
        }
        markUnusedSets();
    }

    // ---- what nmlc leaves out

    // nmlc writes a spriteset's sprites only when a statement it writes refers to the set:
    // statements outside its graph of sprite groups (items with their graphics, and the
    // rest) always count; a switch, random_switch, spritegroup, spritelayout or produce block
    // counts only when one that counts refers to it. The statements are followed by their
    // tokens outside the sprite blocks: each top-level statement's keyword, the name it
    // declares, and the names it uses.
    static bool isGroupKeyword(QByteArrayView word)
    {
        return word == "switch" || word == "random_switch" || word == "spritegroup" ||
               word == "spritelayout" || word == "produce";
    }

    void noteToken(const Token &t)
    {
        const QByteArrayView word = text(t);
        if (!m_inStatement) {
            // A stray token between statements starts none.
            if (t.type != TokenType::Identifier)
                return;
            m_inStatement = true;
            m_statements.push_back({word, {}, qint32(m_uses.size())});
            m_braces = m_parens = m_argument = 0;
            m_sawGrf = m_sawGrf || word == "grf";
            return;
        }
        Statement &statement = m_statements.back();
        if (t.type == TokenType::Punct) {
            if (word == "{") {
                ++m_braces;
            } else if (word == "}") {
                if (--m_braces <= 0)
                    m_inStatement = false;
            } else if (word == "(") {
                ++m_parens;
            } else if (word == ")") {
                --m_parens;
            } else if (word == "," && m_braces == 0 && m_parens == 1) {
                ++m_argument;
            } else if (word == ";" && m_braces == 0 && m_parens == 0) {
                m_inStatement = false;
            }
            return;
        }
        if (t.type != TokenType::Identifier)
            return;
        // The name a sprite group declares: switch(FEATURE, SELF, name, ...), produce(name,
        // ...), spritegroup name {...}, spritelayout name(...) {...}.
        if (m_braces == 0 && statement.name.isEmpty() && isGroupKeyword(statement.keyword)) {
            const QByteArrayView key = statement.keyword;
            const bool declares = key == "produce" ? m_parens == 1 && m_argument == 0
                                  : key == "spritegroup" || key == "spritelayout"
                                      ? m_parens == 0
                                      : m_parens == 1 && m_argument == 2;
            if (declares) {
                statement.name = word;
                return;
            }
        }
        m_uses.push_back(word);
    }

    void markUnusedSets()
    {
        // Only a whole set (one with its grf block) says what nothing refers to.
        if (!m_sawGrf)
            return;
        QHash<QByteArrayView, QList<qsizetype>> groups;
        QList<qsizetype> todo;
        for (qsizetype i = 0; i < qsizetype(m_statements.size()); ++i) {
            const Statement &statement = m_statements[size_t(i)];
            if (isGroupKeyword(statement.keyword) && !statement.name.isEmpty())
                groups[statement.name].append(i);
            else
                todo.append(i);
        }
        QSet<QByteArrayView> used;
        QSet<qsizetype> done(todo.cbegin(), todo.cend());
        while (!todo.isEmpty()) {
            const qsizetype i = todo.takeLast();
            const qint32 from = m_statements[size_t(i)].firstUse;
            const qint32 to = i + 1 < qsizetype(m_statements.size()) ? m_statements[size_t(i + 1)].firstUse
                                                                     : qint32(m_uses.size());
            for (qint32 u = from; u < to; ++u) {
                const QByteArrayView name = m_uses[size_t(u)];
                if (used.contains(name))
                    continue;
                used.insert(name);
                for (qsizetype group : groups.value(name))
                    if (!done.contains(group)) {
                        done.insert(group);
                        todo.append(group);
                    }
            }
        }
        for (Block &block : m_blocks)
            block.unused = block.type == 0 && block.nameLength > 0 && !used.contains(nameOf(block));
        std::vector<Statement>().swap(m_statements);
        std::vector<QByteArrayView>().swap(m_uses);
    }

    // A comma-separated expression list up to and including close.
    bool expressionList(qint32 *pos, const char *close, QList<qint32> *out)
    {
        if (isPunct(*pos, close)) {
            ++*pos;
            return true;
        }
        for (;;) {
            qint32 reached = 0;
            const qint32 node = parseExpression(m_source, *m_tokens, pos, m_arena, &reached);
            m_reached = std::max(m_reached, reached);
            if (node < 0)
                return false;
            out->append(node);
            if (isPunct(*pos, ",")) {
                ++*pos;
                continue;
            }
            if (isPunct(*pos, close)) {
                ++*pos;
                return true;
            }
            return false;
        }
    }

    // The entries between '{' and '}'.
    bool contents(qint32 *pos, QList<Item> *items)
    {
        if (!isPunct(*pos, "{"))
            return false;
        ++*pos;
        while (!isPunct(*pos, "}")) {
            if (at(*pos).type == TokenType::End)
                return false;
            // A label names the entry for spritegroups; it does not change the entry.
            if (isIdent(*pos) && isPunct(*pos + 1, ":"))
                *pos += 2;
            Item item;
            const Token &first = at(*pos);
            item.offset = first.offset;
            item.line = first.line;
            if (isPunct(*pos, "[")) {
                ++*pos;
                if (!expressionList(pos, "]", &item.args))
                    return false;
                item.kind = Item::Kind::Real;
            } else if (isIdent(*pos, "recolour_sprite") && isPunct(*pos + 1, "{")) {
                *pos += 2;
                int depth = 1;
                while (depth > 0) {
                    if (at(*pos).type == TokenType::End)
                        return false;
                    if (isPunct(*pos, "{"))
                        ++depth;
                    else if (isPunct(*pos, "}"))
                        --depth;
                    ++*pos;
                }
                item.kind = Item::Kind::Recolour;
            } else if (isIdent(*pos) && isPunct(*pos + 1, "(") &&
                       !blockKeywords().contains(text(first).toByteArray())) {
                item.kind = Item::Kind::Use;
                item.name = text(first).toByteArray();
                *pos += 2;
                if (!expressionList(pos, ")", &item.args))
                    return false;
            } else {
                return false;
            }
            const Token &last = at(*pos - 1);
            item.endOffset = last.offset + last.length;
            items->append(std::move(item));
        }
        ++*pos;
        return true;
    }

    bool parseTemplate(qint32 *pos)
    {
        Template tmpl;
        tmpl.line = at(*pos).line;
        if (!isIdent(*pos + 1) || !isPunct(*pos + 2, "("))
            return false;
        tmpl.name = text(at(*pos + 1)).toByteArray();
        *pos += 3;
        while (!isPunct(*pos, ")")) {
            if (!isIdent(*pos))
                return false;
            tmpl.params.append(text(at(*pos)).toByteArray());
            ++*pos;
            if (isPunct(*pos, ","))
                ++*pos;
            else if (!isPunct(*pos, ")"))
                return false;
        }
        ++*pos;
        if (!contents(pos, &tmpl.items))
            return false;
        if (m_templates.contains(tmpl.name)) {
            problem(tmpl.line, QStringLiteral("template %1 is declared again; the first one counts")
                                   .arg(QString::fromUtf8(tmpl.name)));
            return true;
        }
        m_model.templates.append(QString::fromUtf8(tmpl.name));
        m_templates.insert(tmpl.name, std::move(tmpl));
        return true;
    }

    bool parseBlock(qint32 *pos)
    {
        Block block;
        const QByteArrayView type = text(at(*pos));
        block.type = quint8(blockTypes().indexOf(type));
        block.line = at(*pos).line;
        block.alternative = type == "alternative_sprites";
        ++*pos;
        const bool named = type != "spriteset" && !block.alternative;
        if (named && isIdent(*pos) && isPunct(*pos + 1, "(")) {
            block.nameOffset = at(*pos).offset;
            block.nameLength = at(*pos).length;
            ++*pos;
        }
        if (!isPunct(*pos, "("))
            return false;
        ++*pos;
        QList<qint32> params;
        if (!expressionList(pos, ")", &params))
            return false;
        block.bodyOffset = at(*pos).offset;
        block.bodyLine = at(*pos).line;
        QList<Item> items;
        if (!contents(pos, &items))
            return false;
        block.bodyEnd = at(*pos - 1).offset + at(*pos - 1).length;

        if (!named && !params.isEmpty()) {
            const ExprNode &first = m_arena.nodes[size_t(params.first())];
            if (first.op == ExprNode::Op::Name) {
                block.nameOffset = qint32(first.text.data() - m_source.constData());
                block.nameLength = qint32(first.text.size());
            }
        }
        int strings = 0;
        bool sawZoom = false, sawDepth = false;
        for (qint32 node : std::as_const(params)) {
            const ExprNode &n = m_arena.nodes[size_t(node)];
            if (n.op == ExprNode::Op::String) {
                (strings++ == 0 ? block.file : block.mask) = nameId(n.text);
            } else if (n.op == ExprNode::Op::Name && zoomFromName(n.text, &block.zoom)) {
                sawZoom = true;
            } else if (n.op == ExprNode::Op::Name && n.text.startsWith("BIT_DEPTH_")) {
                sawDepth = true;
                if (n.text == "BIT_DEPTH_32BPP")
                    block.depth = 32;
                else if (n.text != "BIT_DEPTH_8BPP")
                    problem(block.line, QStringLiteral("unknown colour depth ") + QString::fromUtf8(n.text));
            }
        }
        if (block.alternative && (!sawZoom || !sawDepth))
            problem(block.line, QStringLiteral("alternative_sprites needs a zoom level and a colour depth"));
        if (block.alternative && block.nameLength == 0)
            problem(block.line, QStringLiteral("alternative_sprites names no block"));
        if (block.depth == 8 && block.mask != 0)
            problem(block.line, QStringLiteral("a mask file is only for 32bpp sprites"));
        m_blocks.append(std::move(block));
        return true;
    }

    // One copy of each sheet, mask or template name however many pictures name it; 0 is the
    // empty name.
    qint32 nameId(const QByteArray &name)
    {
        if (name.isEmpty())
            return 0;
        const auto found = m_nameIds.constFind(name);
        if (found != m_nameIds.constEnd())
            return *found;
        m_model.names.append(name);
        return *m_nameIds.insert(name, qint32(m_model.names.size() - 1));
    }
    qint32 nameId(QByteArrayView name) { return nameId(name.toByteArray()); }
    QByteArrayView nameOf(const Block &block) const
    {
        return QByteArrayView(m_source).sliced(block.nameOffset, block.nameLength);
    }

    // ---- expansion

    struct Context {
        qint32 file = 0;   // names in the model's list
        qint32 mask = 0;
        nfo::Zoom zoom = nfo::Zoom::Normal;
        int depth = 8;
        qint32 blockLine = 0;
        qint32 useLine = 0;
    };

    void expand(const QList<Item> &items, const Scope &scope, const QByteArray &where,
                const Context &context, int depth, QList<Expanded> *out)
    {
        for (const Item &item : items) {
            if (m_expanded >= MaxExpandedSprites) {
                if (!m_tooMany)
                    problem(item.line, QStringLiteral("more than %1 entries and template uses: the rest are not read")
                                           .arg(MaxExpandedSprites));
                m_tooMany = true;
                return;
            }
            switch (item.kind) {
            case Item::Kind::Recolour: {
                Expanded e;
                e.kind = NmlSprite::Kind::Recolour;
                setPlace(&e.picture, item, where, context);
                out->append(e);
                ++m_expanded;
                break;
            }
            case Item::Kind::Real:
                out->append(realEntry(item, scope, where, context));
                ++m_expanded;
                break;
            case Item::Kind::Use:
                // Uses count too, so templates that expand to nothing cannot loop for ages.
                ++m_expanded;
                use(item, scope, where, context, depth, out);
                break;
            }
        }
    }

    void use(const Item &item, const Scope &scope, const QByteArray &where, const Context &context,
             int depth, QList<Expanded> *out)
    {
        const auto found = m_templates.constFind(item.name);
        if (found == m_templates.constEnd()) {
            problem(item.line, QStringLiteral("unknown template ") + QString::fromUtf8(item.name));
            return;
        }
        if (depth >= MaxTemplateDepth) {
            problem(item.line, QStringLiteral("templates nested more than %1 deep (does %2 use itself?)")
                                   .arg(MaxTemplateDepth)
                                   .arg(QString::fromUtf8(item.name)));
            return;
        }
        if (m_active.contains(item.name)) {
            // nmlc refuses a template that includes itself; expand nothing for that use.
            problem(item.line, QStringLiteral("template %1 uses itself").arg(QString::fromUtf8(item.name)));
            return;
        }
        const Template &tmpl = *found;
        if (tmpl.params.size() != item.args.size()) {
            problem(item.line, QStringLiteral("template %1 takes %2 values, given %3")
                                   .arg(QString::fromUtf8(item.name))
                                   .arg(tmpl.params.size())
                                   .arg(item.args.size()));
            return;
        }
        Scope inner;
        for (qsizetype i = 0; i < tmpl.params.size(); ++i)
            inner.insert(tmpl.params[i], evaluate(m_source, m_arena, item.args[i], scope, where));
        Context next = context;
        if (next.useLine == 0)
            next.useLine = item.line;
        m_active.append(item.name);
        expand(tmpl.items, inner, tmpl.name, next, depth + 1, out);
        m_active.removeLast();
    }

    void setPlace(NmlPicture *picture, const Item &item, const QByteArray &where,
                  const Context &context)
    {
        picture->line = item.line;
        picture->useLine = context.useLine;
        picture->templateId = nameId(where);
        picture->blockLine = context.blockLine;
        picture->zoom = context.zoom;
        picture->depth = context.depth;
    }

    SpriteValue spriteValue(const Value &v, const Item &item, const QByteArray &where)
    {
        SpriteValue out;
        SpriteValue::Note note;
        note.templateName = where;
        note.reason = v.reason;
        note.dependsOn = v.dependsOn;
        out.known = v.isInt();
        out.value = v.isInt() ? v.number : 0;
        if (v.isInt() && v.isLiteral()) {
            out.offset = v.literalOffset;
            out.length = v.literalLength;
            note.templateName = v.literalTemplate;
            if (!v.literalTemplate.isEmpty())
                out.origin = SpriteValue::Origin::Template;
            else if (v.literalOffset >= item.offset && v.literalOffset < item.endOffset)
                out.origin = SpriteValue::Origin::Entry;
            else
                out.origin = SpriteValue::Origin::Argument;
            note.reason.clear();
        } else if (v.kind == Value::Kind::String) {
            note.reason = QStringLiteral("a string where a number belongs");
        }
        // Most values are a literal alone: they keep no list of their own.
        if (out.offset >= 0 && v.dependsOn.size() == 1 && v.dependsOn.first() == out.offset)
            note.dependsOn.clear();
        out.note = shared(std::move(note));
        return out;
    }

    // The note to keep for a value: none when it says nothing, and one for all the values of a
    // template whose note names the template alone.
    NotePointer shared(SpriteValue::Note note)
    {
        if (!note.reason.isEmpty() || !note.dependsOn.isEmpty())
            return NotePointer(new SpriteValue::Note(std::move(note)));
        if (note.templateName.isEmpty())
            return {};
        NotePointer &kept = m_templateNotes[note.templateName];
        if (!kept)
            kept = NotePointer(new SpriteValue::Note(std::move(note)));
        return kept;
    }

    Expanded realEntry(const Item &item, const Scope &scope, const QByteArray &where,
                       const Context &context)
    {
        Expanded e;
        NmlPicture &p = e.picture;
        setPlace(&p, item, where, context);
        const qsizetype n = item.args.size();
        if (n == 0) {
            e.kind = NmlSprite::Kind::Empty;
            return e;
        }
        if (n < 2 || n > 9) {
            problem(item.line, QStringLiteral("a real sprite takes 2 to 9 values, this one has %1").arg(n));
            e.kind = NmlSprite::Kind::Empty;
            return e;
        }
        QList<Value> values;
        for (qint32 node : item.args)
            values.append(evaluate(m_source, m_arena, node, scope, where));
        auto isArray = [&](qsizetype i) {
            return m_arena.nodes[size_t(item.args[i])].op == ExprNode::Op::Array;
        };
        qsizetype next = 0;
        if (n >= 6) {
            for (int i = 0; i < 4; ++i)
                p.values[size_t(i)] = spriteValue(values[i], item, where);
            next = 4;
        } else {
            p.wholeImage = true;
        }
        p.values[ValueXRel] = spriteValue(values[next], item, where);
        p.values[ValueYRel] = spriteValue(values[next + 1], item, where);
        next += 2;
        if (next < n && !isArray(next) && values[next].kind != Value::Kind::String) {
            if (values[next].isInt())
                p.flags = values[next].number;
            else
                problem(item.line, QStringLiteral("sprite flags not read: ") + values[next].reason);
            ++next;
        }
        p.sheetId = context.file;
        if (next < n && !isArray(next)) {
            if (values[next].kind == Value::Kind::String)
                p.sheetId = nameId(values[next].string);
            else
                problem(item.line, QStringLiteral("the sprite's file name is not a string"));
            ++next;
        }
        p.maskId = context.mask;
        if (next < n) {
            const ExprNode &mask = m_arena.nodes[size_t(item.args[next])];
            if (mask.op == ExprNode::Op::Array) {
                if (mask.kidCount == 0)
                    p.maskId = 0;
                else if (mask.kidCount & 1) {
                    const Value file = evaluate(m_source, m_arena, m_arena.kid(mask, 0), scope, where);
                    if (file.kind == Value::Kind::String)
                        p.maskId = nameId(file.string);
                }
            } else if (values[next].kind == Value::Kind::String) {
                p.maskId = nameId(values[next].string);
            }
            ++next;
        }
        if (next < n)
            problem(item.line, QStringLiteral("a real sprite with %1 values too many").arg(n - next));
        if (p.sheetId == 0)
            problem(item.line, QStringLiteral("no sheet file for this sprite"));
        if (p.depth == 8 && p.maskId != 0)
            problem(item.line, QStringLiteral("a mask file is only for 32bpp sprites"));
        if (p.wholeImage)
            fillWholeImage(&p);
        return e;
    }

    void fillWholeImage(NmlPicture *p)
    {
        QSize size;
        if (!m_sheetFolder.isEmpty()) {
            const QString path = QDir(m_sheetFolder).filePath(QString::fromUtf8(m_model.sheet(*p)));
            auto cached = m_imageSizes.constFind(path);
            if (cached == m_imageSizes.constEnd())
                cached = m_imageSizes.insert(path, imageSize(path));
            size = *cached;
        }
        auto *whole = new SpriteValue::Note;
        whole->reason = QStringLiteral("the whole image of ") + QString::fromUtf8(m_model.sheet(*p));
        const NotePointer note(whole);
        const qint64 numbers[] = {0, 0, size.width(), size.height()};
        for (int i = 0; i < 4; ++i) {
            SpriteValue &v = p->values[size_t(i)];
            v.known = size.isValid();
            v.value = size.isValid() ? numbers[i] : 0;
            v.note = note;
        }
    }

    // The entries of a block read before: its body is split into tokens again and parsed as
    // it was the first time.
    QList<Item> readBody(const Block &block)
    {
        const TokenList body = tokenize(m_source, block.bodyOffset, block.bodyEnd, block.bodyLine);
        m_tokens = &body.tokens;
        qint32 pos = 0;
        QList<Item> items;
        if (!contents(&pos, &items))
            items.clear();
        m_tokens = nullptr;
        return items;
    }

    // ---- the sprites

    void build()
    {
        // The named blocks sorted by name, the first of a name first: a hash of every name
        // would take several times the file for a file of small blocks.
        std::vector<qint32> named;
        for (qsizetype i = 0; i < m_blocks.size(); ++i)
            if (!m_blocks[i].alternative && m_blocks[i].nameLength > 0)
                named.push_back(qint32(i));
        std::stable_sort(named.begin(), named.end(), [this](qint32 a, qint32 b) {
            return nameOf(m_blocks[a]) < nameOf(m_blocks[b]);
        });
        std::vector<qint32> again;
        for (size_t k = 1; k < named.size(); ++k)
            if (nameOf(m_blocks[named[k]]) == nameOf(m_blocks[named[k - 1]]))
                again.push_back(named[k]);
        std::sort(again.begin(), again.end());
        for (qint32 i : again)
            problem(m_blocks[i].line, QStringLiteral("a block named %1 exists already")
                                          .arg(QString::fromUtf8(nameOf(m_blocks[i]))));
        // The block of that name, -1 for none.
        const auto byName = [&](QByteArrayView name) -> qsizetype {
            const auto found = std::lower_bound(
                named.cbegin(), named.cend(), name,
                [this](qint32 i, QByteArrayView n) { return nameOf(m_blocks[i]) < n; });
            return found != named.cend() && nameOf(m_blocks[*found]) == name ? *found : -1;
        };
        // The blocks alternative_sprites name wait for them; the others become sprites at once,
        // kept aside only while such a block before them waits.
        QSet<qsizetype> waiting;
        for (const Block &b : std::as_const(m_blocks))
            if (b.alternative && byName(nameOf(b)) >= 0)
                waiting.insert(byName(nameOf(b)));
        bool held = false;
        QHash<qsizetype, QList<NmlSprite>> pending;
        // A block makes a sprite or more, most files one: room for that many at once, so the
        // list does not leave room to spare by growing.
        m_model.sprites.reserve(std::min<qsizetype>(
            MaxExpandedSprites,
            m_blocks.size() - std::count_if(m_blocks.cbegin(), m_blocks.cend(),
                                            [](const Block &b) { return b.alternative; })));
        // Each block's lists by zoom level and depth: nmlc keeps the last one of each.
        QList<QMap<int, QList<Expanded>>> lists(m_blocks.size());
        for (qsizetype i = 0; i < m_blocks.size(); ++i) {
            const Block &b = m_blocks[i];
            held = held || waiting.contains(i);
            qsizetype owner = i;
            if (b.alternative) {
                owner = byName(nameOf(b));
                if (owner < 0) {
                    problem(b.line, QStringLiteral("alternative_sprites for an unknown block ") +
                                        QString::fromUtf8(nameOf(b)));
                    continue;
                }
            }
            const int key = int(b.zoom) * 64 + b.depth;
            if (lists[owner].contains(key))
                problem(b.line, QStringLiteral("sprites for this zoom level and depth are given again; "
                                               "these ones count"));
            Context context{b.file, b.mask, b.zoom, b.depth, b.line, 0};
            QList<Expanded> out;
            // The block's entries and their expressions last as long as its expansion.
            const std::pair mark(m_arena.nodes.size(), m_arena.kids.size());
            const QList<Item> items = readBody(b);
            expand(items, Scope(), QByteArray(), context, 0, &out);
            m_arena.nodes.resize(mark.first);
            m_arena.kids.resize(mark.second);
            if (b.alternative || waiting.contains(i))
                lists[owner].insert(key, out);
            else
                makeSprites(b, {out}, held ? &pending[i] : &m_model.sprites);
        }
        for (qsizetype i = 0; i < m_blocks.size(); ++i) {
            if (const auto made = pending.constFind(i); made != pending.constEnd()) {
                m_model.sprites.append(*made);
                pending.erase(made);
                continue;
            }
            const Block &b = m_blocks[i];
            if (b.alternative || lists[i].isEmpty())
                continue;
            // Taken out of the list: each block's pictures go once its sprites hold them.
            makeSprites(b, std::exchange(lists[i], {}).values(), &m_model.sprites);
        }
    }

    // The sprites of a block from its lists of entries, the block's own first.
    void makeSprites(const Block &b, const QList<QList<Expanded>> &pictures, QList<NmlSprite> *out)
    {
        const QList<Expanded> &first = pictures.first();
        // One copy of the name for the block's sprites; none for a block that makes none (past
        // the most the reader expands, every block of the file).
        const qint32 nameAt = qint32(m_model.blockNames.size());
        if (!first.isEmpty())
            m_model.blockNames.append(nameOf(b));
        for (qsizetype k = 1; k < pictures.size(); ++k)
            if (pictures[k].size() != first.size())
                problem(pictures[k].isEmpty() ? b.line : pictures[k].first().picture.blockLine,
                        QStringLiteral("%1 alternative sprites where the block has %2")
                            .arg(pictures[k].size())
                            .arg(first.size()));
        for (qsizetype s = 0; s < first.size(); ++s) {
            NmlSprite sprite;
            sprite.kind = first[s].kind;
            sprite.blockType = b.type;
            sprite.nameAt = nameAt;
            sprite.nameLength = b.nameLength;
            sprite.indexInBlock = int(s);
            sprite.unused = b.unused;
            sprite.line = first[s].picture.line;
            sprite.useLine = first[s].picture.useLine;
            sprite.templateId = first[s].picture.templateId;
            sprite.firstPicture = qint32(m_model.pictureList.size());
            if (sprite.kind == NmlSprite::Kind::Real) {
                for (const QList<Expanded> &list : pictures) {
                    if (s >= list.size())
                        continue;
                    if (list[s].kind == NmlSprite::Kind::Recolour)
                        problem(list[s].picture.line,
                                QStringLiteral("alternative sprites may not be recolour sprites"));
                    else if (list[s].kind == NmlSprite::Kind::Real)
                        m_model.pictureList.append(list[s].picture);
                }
                sprite.pictureCount = qint32(m_model.pictureList.size()) - sprite.firstPicture;
            } else if (pictures.size() > 1 && sprite.kind == NmlSprite::Kind::Recolour) {
                problem(sprite.line, QStringLiteral("a recolour sprite may have no alternatives"));
            }
            out->append(std::move(sprite));
        }
    }

    void countLiteralUses()
    {
        // Every (literal, sprite) pair once, sorted: a literal's users are then one run. A
        // set per literal would take far more than the file for a file of small blocks.
        std::vector<std::pair<qint32, int>> uses;
        size_t count = 0;
        for (const NmlPicture &p : std::as_const(m_model.pictureList))
            for (const SpriteValue &v : p.values)
                count += v.note ? size_t(v.note->dependsOn.size()) + 1 : 1;
        uses.reserve(count);
        for (qsizetype s = 0; s < m_model.sprites.size(); ++s)
            for (const NmlPicture &p : m_model.pictures(int(s)))
                for (const SpriteValue &v : p.values) {
                    const QList<qint32> dependsOn = v.dependsOn();
                    if (dependsOn.isEmpty() && v.offset >= 0)
                        uses.emplace_back(v.offset, int(s));
                    for (qint32 offset : dependsOn)
                        uses.emplace_back(offset, int(s));
                }
        std::sort(uses.begin(), uses.end());
        uses.erase(std::unique(uses.begin(), uses.end()), uses.end());
        const auto users = [&uses](qint32 offset) {
            const auto first = std::lower_bound(uses.cbegin(), uses.cend(), std::pair(offset, INT_MIN));
            const auto last = std::lower_bound(first, uses.cend(), std::pair(offset, INT_MAX));
            return int(last - first);
        };
        // Most literals make one sprite: only the others are kept.
        for (auto run = uses.cbegin(); run != uses.cend();) {
            const auto end = std::find_if(run, uses.cend(),
                                          [run](const auto &use) { return use.first != run->first; });
            if (end - run != 1)
                m_model.literalSprites.emplace_back(run->first, qint32(end - run));
            run = end;
        }
        // A value's literal that no sprite's list names (none is known) moves none.
        for (const NmlPicture &p : std::as_const(m_model.pictureList))
            for (const SpriteValue &v : p.values)
                if (v.offset >= 0 && users(v.offset) == 0)
                    m_model.literalSprites.emplace_back(v.offset, 0);
        std::sort(m_model.literalSprites.begin(), m_model.literalSprites.end());
        m_model.literalSprites.erase(
            std::unique(m_model.literalSprites.begin(), m_model.literalSprites.end()),
            m_model.literalSprites.end());
        m_model.literalSprites.shrink_to_fit();
    }

    static constexpr qsizetype WindowStep = 1 << 16;

    const QByteArray &m_source;
    QString m_sheetFolder;
    Lexer m_lexer;
    std::vector<Token> m_window;   // the file's tokens about where the scan is
    mutable qint32 m_reached = 0;  // the furthest token looked at since the scan's last try
    const std::vector<Token> *m_tokens;   // the file's, or a block body's while it is read
    ExprArena m_arena;
    QHash<QByteArray, Template> m_templates;
    QList<Block> m_blocks;
    // The top-level statements outside the sprite blocks, and the names they use, in order:
    // statement i uses m_uses from its firstUse to the next one's.
    struct Statement {
        QByteArrayView keyword;
        QByteArrayView name;
        qint32 firstUse = 0;
    };
    std::vector<Statement> m_statements;
    std::vector<QByteArrayView> m_uses;
    bool m_inStatement = false;
    bool m_sawGrf = false;
    int m_braces = 0;
    int m_parens = 0;
    int m_argument = 0;
    QHash<QString, QSize> m_imageSizes;
    QHash<QByteArray, qint32> m_nameIds;   // the model's names, by name
    QHash<QByteArray, NotePointer> m_templateNotes;
    QList<QByteArray> m_active;   // the templates being expanded, outermost first
    qint64 m_expanded = 0;
    bool m_tooMany = false;
    NmlModel m_model;
};

} // namespace

bool NmlModel::sharesValues(int sprite, int pictureIndex) const
{
    const NmlPicture *p = picture(sprite, pictureIndex);
    if (!p)
        return false;
    for (const SpriteValue &v : p->values)
        if (v.offset >= 0 && spritesMoved(v) > 1)
            return true;
    return false;
}

int NmlModel::spritesMoved(const SpriteValue &value) const
{
    if (value.offset < 0)
        return 0;
    const auto found = std::lower_bound(literalSprites.cbegin(), literalSprites.cend(),
                                        std::pair(value.offset, qint32(INT_MIN)));
    return found != literalSprites.cend() && found->first == value.offset ? found->second : 1;
}

std::span<const NmlPicture> NmlModel::pictures(int sprite) const
{
    if (sprite < 0 || sprite >= sprites.size())
        return {};
    const NmlSprite &s = sprites[sprite];
    return std::span<const NmlPicture>(pictureList.constData() + s.firstPicture,
                                       size_t(s.pictureCount));
}

QByteArray NmlModel::blockType(const NmlSprite &s) const
{
    return blockTypes().value(s.blockType);
}

const NmlPicture *NmlModel::picture(int sprite, int pictureIndex) const
{
    const std::span<const NmlPicture> list = pictures(sprite);
    if (pictureIndex < 0 || size_t(pictureIndex) >= list.size())
        return nullptr;
    return &list[size_t(pictureIndex)];
}

int NmlModel::findPicture(int sprite, nfo::Zoom zoom, int depth) const
{
    const std::span<const NmlPicture> list = pictures(sprite);
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].zoom == zoom && list[i].depth == depth)
            return int(i);
    return -1;
}

NmlModel readNml(const QByteArray &source, const QString &sheetFolder)
{
    Reader reader(source, sheetFolder);
    return reader.read();
}

QString sheetBaseFolder(const QString &nmlPath, const NmlModel &model)
{
    const QString own = QFileInfo(localpath::absolute(nmlPath)).path();
    QString sheet;
    for (qsizetype s = 0; s < model.sprites.size() && sheet.isEmpty(); ++s)
        for (const NmlPicture &p : model.pictures(int(s)))
            if (sheet.isEmpty() && !model.sheet(p).isEmpty())
                sheet = QString::fromUtf8(model.sheet(p));
    if (sheet.isEmpty() || QDir::isAbsolutePath(sheet))
        return own;
    // Worked out as text: the folders' names may not be UTF-8.
    for (QString folder = own;;) {
        if (FileExists(folder + u'/' + sheet))
            return folder;
        const QString parent = QFileInfo(folder).path();
        if (parent == folder)
            return own;
        folder = parent;
    }
}

QList<ListRow> listRows(const NmlModel &model)
{
    QList<ListRow> rows;
    for (qsizetype s = 0; s < model.sprites.size(); ++s) {
        const NmlSprite &sprite = model.sprites[s];
        ListRow row;
        row.sprite = int(s);
        row.line = sprite.line;
        row.useLine = sprite.useLine;
        switch (sprite.kind) {
        case NmlSprite::Kind::Recolour:
            row.kind = sprite.unused ? "unused" : "recolour";
            rows.append(row);
            continue;
        case NmlSprite::Kind::Empty:
            row.kind = sprite.unused ? "unused" : "empty";
            rows.append(row);
            continue;
        case NmlSprite::Kind::Real:
            break;
        }
        const std::span<const NmlPicture> pictures = model.pictures(int(s));
        for (size_t i = 0; i < pictures.size(); ++i) {
            const NmlPicture &p = pictures[i];
            ListRow pic = row;
            pic.picture = int(i);
            pic.kind = sprite.unused ? "unused" : "real";
            pic.line = p.line;
            pic.useLine = p.useLine;
            pic.sheet = model.sheet(p);
            pic.depth = p.depth;
            pic.zoom = nfo::zoomName(p.zoom).toByteArray();
            for (int v = 0; v < ValueCount; ++v)
                pic.values[size_t(v)] = p.values[size_t(v)].value;
            rows.append(pic);
        }
    }
    return rows;
}

} // namespace nml
