/*
 * Lexes NML source into tokens, parses expressions from those tokens into nodes kept in an arena,
 * and evaluates a node to a whole number where it can. Lexer walks the bytes once, tracking the
 * line number and whether only blanks precede the position on its line. This lets a '#' line be
 * recorded as a hash line rather than turned into tokens. ExprParser is a precedence-climbing
 * parser that returns arena indices, or -1 on failure, and puts its position back on a failed
 * branch. Evaluator folds nodes using names from a Scope, records which literals a value depends
 * on, and gives a reason text for each value it cannot compute.
 */
#include "nmlexpr.h"

#include <QByteArrayView>

#include <algorithm>
#include <array>
#include <string_view>

namespace nml {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c)
{
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// Only ASCII letters and '_' start an identifier; later characters may also be digits.
bool isIdentStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isIdentChar(char c) { return isIdentStart(c) || isDigit(c); }

// nmlc's lexer tries units before names, in this order, so "hp" or "kg" never name anything.
constexpr std::array<std::string_view, 12> units = {"nfo", "mph",  "km/h", "m/s", "hpI", "hpM",
                                                    "hp",  "kW",   "tons", "ton", "kg",  "snow%"};

// find_if takes the first entry that matches, so ">>>" must come before ">>".
constexpr std::array<std::string_view, 10> longPuncts = {">>>", "<<", ">>", "==", "!=",
                                                         "<=",  ">=", "&&", "||", ".."};
// A byte that is in none of these lists becomes a one-byte Other token.
constexpr std::string_view singlePuncts = "+-*%/&|^!~=()[]{}?:;,<>";

} // namespace

TokenList tokenize(const QByteArray &source)
{
    // Offsets are 32-bit, so the lexed range is capped at the largest qint32.
    return tokenize(source, 0, qint32(std::min<qsizetype>(source.size(), 0x7fffffff)), 1);
}

TokenList tokenize(const QByteArray &source, qint32 from, qint32 to, qint32 line)
{
    TokenList out;
    Lexer lexer(source, from, to, line);
    // A count of -1 lexes to the end of the range.
    lexer.lex(&out.tokens, &out.hashLines, -1);
    // ExprParser's peek indexes the token vector unchecked, so each list ends with this closing
    // token.
    out.tokens.push_back(lexer.end());
    return out;
}

// to is clamped into the source and from into 0..m_size, so a bad range lexes nothing rather than
// reading out of bounds.
Lexer::Lexer(const QByteArray &source, qint32 from, qint32 to, qint32 line)
    : m_source(source)
    , m_size(std::clamp<qint32>(to, 0, qint32(std::min<qsizetype>(source.size(), 0x7fffffff))))
    , m_at(std::clamp<qint32>(from, 0, m_size))
    , m_line(line)
{
    // This scans back from the start position to the previous newline. Any non-blank byte there
    // means lexing starts mid-line, and a '#' at the start will then not count as a hash line.
    const char *data = source.constData();
    for (qint32 k = m_at - 1; k >= 0 && data[k] != '\n'; --k)
        if (data[k] != ' ' && data[k] != '\t' && data[k] != '\r') {
            m_lineStart = false;
            break;
        }
}

void Lexer::lex(std::vector<Token> *tokens, QList<qint32> *hashLines, qsizetype count)
{
    const QByteArray &source = m_source;
    const char *data = source.constData();
    const qint32 size = m_size;
    qint32 &i = m_at;
    qint32 &line = m_line;
    bool &lineStart = m_lineStart;
    // Lexer state lives in members, so repeated lex calls with a count resume where the last one
    // stopped and add at most count tokens each.
    const size_t stop = count < 0 ? SIZE_MAX : tokens->size() + size_t(count);
    // Any token ends the line-start state, so a later '#' on the same line lexes as an Other byte.
    auto push = [&](TokenType type, qint32 start, qint32 length) {
        tokens->push_back(Token{type, start, length, line});
        lineStart = false;
    };
    auto countLines = [&](qint32 from, qint32 to) {
        line += qint32(std::count(data + from, data + to, '\n'));
    };
    while (i < size && tokens->size() < stop) {
        const char c = data[i];
        if (c == '\n') {
            ++line;
            ++i;
            lineStart = true;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        // A '#' counts only as the first non-blank on its line. Its line number is recorded and
        // the rest of the line is skipped without tokens.
        if (c == '#' && lineStart) {
            hashLines->append(line);
            while (i < size && data[i] != '\n')
                ++i;
            continue;
        }
        const std::string_view rest(data + i, size_t(size - i));
        // The comment stops before its newline, so the newline branch still counts that line.
        if (rest.starts_with("//")) {
            while (i < size && data[i] != '\n')
                ++i;
            continue;
        }
        if (rest.starts_with("/*")) {
            // indexOf searches the whole source, so a close beyond m_size is treated like a
            // missing close: everything up to m_size is consumed. The newlines inside the comment
            // are added to the line count.
            const qsizetype end = source.indexOf("*/", i + 2);
            const qint32 stop = end < 0 || end + 2 > size ? size : qint32(end) + 2;
            countLines(i, stop);
            i = stop;
            continue;
        }
        if (isDigit(c)) {
            qint32 j = i;
            while (j < size && isDigit(data[j]))
                ++j;
            // A digit run followed by '.' and a digit is a Float: "1.5" gives one token of length
            // 3. "1..2" gives Number "1", Punct ".." and Number "2".
            if (j + 1 < size && data[j] == '.' && isDigit(data[j + 1])) {
                j += 1;
                while (j < size && isDigit(data[j]))
                    ++j;
                push(TokenType::Float, i, j - i);
            } else if (c == '0' && i + 2 < size && data[i + 1] == 'x' && isHexDigit(data[i + 2])) {
                j = i + 2;
                while (j < size && isHexDigit(data[j]))
                    ++j;
                push(TokenType::Number, i, j - i);
            } else {
                push(TokenType::Number, i, j - i);
            }
            i = j;
            continue;
        }
        if (isIdentStart(c)) {
            // Units are matched by prefix before any identifier is read: "hpx" lexes as Unit "hp"
            // then Identifier "x". The list order puts "hpI" before "hp" and "tons" before "ton"
            // so the longer form wins.
            const auto unit = std::find_if(units.begin(), units.end(),
                                           [&](std::string_view u) { return rest.starts_with(u); });
            if (unit != units.end()) {
                push(TokenType::Unit, i, qint32(unit->size()));
                i += qint32(unit->size());
                continue;
            }
            qint32 j = i + 1;
            while (j < size && isIdentChar(data[j]))
                ++j;
            push(TokenType::Identifier, i, j - i);
            i = j;
            continue;
        }
        if (c == '"') {
            qint32 j = i + 1;
            // A backslash skips the byte after it, so \" does not close the string. A step past
            // the end is caught as unterminated below.
            while (j < size && data[j] != '"')
                j += data[j] == '\\' ? 2 : 1;
            if (j >= size) {
                // Unterminated: nmlc stops here; the quote alone becomes a stray byte.
                push(TokenType::Other, i, 1);
                ++i;
                continue;
            }
            push(TokenType::String, i, j + 1 - i);
            // Newlines inside a string still advance the line count.
            countLines(i, j);
            i = j + 1;
            continue;
        }
        // Two- and three-byte operators are tried before single bytes, so "<=" stays one token.
        const auto punct = std::find_if(longPuncts.begin(), longPuncts.end(),
                                        [&](std::string_view p) { return rest.starts_with(p); });
        if (punct != longPuncts.end()) {
            push(TokenType::Punct, i, qint32(punct->size()));
            i += qint32(punct->size());
            continue;
        }
        push(singlePuncts.find(c) != std::string_view::npos ? TokenType::Punct : TokenType::Other,
             i, 1);
        ++i;
    }
}

namespace {

// Each parse method returns an arena index or -1. On failure it restores m_pos to where it began,
// or to before the operator it tried. Nodes added during a branch that later fails stay in the
// arena unreferenced.
class ExprParser
{
public:
    ExprParser(const QByteArray &source, const std::vector<Token> &tokens, ExprArena &arena)
        : m_source(source)
        , m_tokens(tokens)
        , m_arena(arena)
    {
    }

    // The furthest token index peeked at during parsing, including tokens that failed to parse.
    qint32 reached() const { return m_reached; }

    // On failure *pos is left unchanged. On success it moves past the last token used.
    qint32 parse(qint32 *pos)
    {
        m_pos = *pos;
        const qint32 node = binary(1);
        if (node >= 0)
            *pos = m_pos;
        return node;
    }

private:
    // Guards the recursion in binary and unary: input nested deeper than this fails with -1
    // instead of exhausting the stack.
    static constexpr int MaxDepth = 200;

    QByteArrayView text(const Token &t) const
    {
        return QByteArrayView(m_source).sliced(t.offset, t.length);
    }
    const Token &peek() const
    {
        // peek is const, so m_reached is mutable in order to track progress from every lookahead.
        m_reached = std::max(m_reached, m_pos);
        return m_tokens[size_t(m_pos)];
    }
    bool isPunct(const char *p) const
    {
        return peek().type == TokenType::Punct && text(peek()) == QByteArrayView(p);
    }

    qint32 add(ExprNode node)
    {
        m_arena.nodes.push_back(std::move(node));
        return qint32(m_arena.nodes.size() - 1);
    }
    // A node spanning from the token at first to the last token consumed.
    ExprNode make(ExprNode::Op op, qint32 first)
    {
        ExprNode node;
        node.op = op;
        const Token &a = m_tokens[size_t(first)];
        const Token &b = m_tokens[size_t(std::max(first, m_pos - 1))];
        node.offset = a.offset;
        node.length = b.offset + b.length - a.offset;
        return node;
    }

    // Higher numbers bind tighter. 0 marks a token that is no binary operator, such as ")" or ",",
    // and that ends an operand chain.
    static int precedence(QByteArrayView op)
    {
        if (op == "?")
            return 1;
        if (op == "||")
            return 2;
        if (op == "&&")
            return 3;
        if (op == "|")
            return 4;
        if (op == "^")
            return 5;
        if (op == "&")
            return 6;
        if (op == "==" || op == "!=" || op == "<=" || op == ">=" || op == "<" || op == ">")
            return 7;
        if (op == "<<" || op == ">>" || op == ">>>")
            return 8;
        if (op == "+" || op == "-")
            return 9;
        if (op == "*" || op == "/" || op == "%")
            return 10;
        return 0;
    }

    struct DepthGuard {
        int &depth;
        explicit DepthGuard(int &d) : depth(d) { ++depth; }
        ~DepthGuard() { --depth; }
    };

    // Precedence climbing. The right operand is parsed at prec + 1, so equal operators group to
    // the left. Example: for "1 - 2 - 3", binary(10) reads "2" and stops at the second '-' (9 <
    // 10). That builds (1 - 2), then the loop builds ((1 - 2) - 3).
    qint32 binary(int minPrec)
    {
        DepthGuard guard(m_depth);
        if (m_depth > MaxDepth)
            return -1;
        const qint32 first = m_pos;
        qint32 left = unary();
        if (left < 0)
            return -1;
        for (;;) {
            if (peek().type != TokenType::Punct)
                break;
            const QByteArrayView op = text(peek());
            const int prec = precedence(op);
            if (prec == 0 || prec < minPrec)
                break;
            const qint32 save = m_pos;
            ++m_pos;
            // The middle and right branches are parsed at full range. If either fails, m_pos
            // returns to the '?' and the condition alone is the result, so "a ? b" parses as a
            // with "?" left unread.
            if (op == "?") {
                const qint32 mid = binary(1);
                if (mid < 0 || !isPunct(":")) {
                    m_pos = save;
                    break;
                }
                ++m_pos;
                const qint32 right = binary(1);   // right-associative
                if (right < 0) {
                    m_pos = save;
                    break;
                }
                ExprNode node = make(ExprNode::Op::Ternary, first);
                m_arena.setKids(node, {left, mid, right});
                left = add(std::move(node));
                continue;
            }
            // A missing right operand backs out to before the operator. The left side is kept as
            // the result, leaving the operator for the caller.
            const qint32 right = binary(prec + 1);
            if (right < 0) {
                m_pos = save;
                break;
            }
            ExprNode node = make(ExprNode::Op::Binary, first);
            node.text = op;
            m_arena.setKids(node, {left, right});
            left = add(std::move(node));
        }
        return left;
    }

    qint32 unary()
    {
        DepthGuard guard(m_depth);
        if (m_depth > MaxDepth)
            return -1;
        const qint32 first = m_pos;
        const Token &t = peek();
        if (t.type == TokenType::Punct) {
            const QByteArrayView op = text(t);
            if (op == "-" || op == "!" || op == "~") {
                ++m_pos;
                // nmlc gives unary minus the rank of binary minus: "-a / b" is -(a / b).
                const qint32 operand = op == "-" ? binary(10) : unary();
                if (operand < 0) {
                    m_pos = first;
                    return -1;
                }
                ExprNode node = make(op == "-"   ? ExprNode::Op::Neg
                                     : op == "!" ? ExprNode::Op::Not
                                                 : ExprNode::Op::BitNot,
                                     first);
                m_arena.setKids(node, {operand});
                return add(std::move(node));
            }
            // Parentheses add no node. The inner node's span, and so its expressionText, excludes
            // them.
            if (op == "(") {
                ++m_pos;
                const qint32 inner = binary(1);
                if (inner < 0 || !isPunct(")")) {
                    m_pos = first;
                    return -1;
                }
                ++m_pos;
                return inner;
            }
            if (op == "[") {
                ++m_pos;
                QList<qint32> items;
                if (!list(&items, "]")) {
                    m_pos = first;
                    return -1;
                }
                ExprNode node = make(ExprNode::Op::Array, first);
                m_arena.setKids(node, items);
                return add(std::move(node));
            }
            // Other punctuation, such as ")" or ",", cannot start an operand.
            return -1;
        }
        switch (t.type) {
        case TokenType::Number: {
            ++m_pos;
            ExprNode node = make(ExprNode::Op::Number, first);
            const QByteArrayView digits = text(t);
            bool ok = false;
            // The lexer only emits the lowercase "0x" hex form, so these two cases cover every
            // Number token.
            node.number = digits.startsWith("0x") ? digits.sliced(2).toLongLong(&ok, 16)
                                                  : digits.toLongLong(&ok, 10);
            if (!ok)
                node.op = ExprNode::Op::Float;   // beyond 64 bits: nothing we can use
            return add(std::move(node));
        }
        case TokenType::Float:
        case TokenType::Unit: {
            ++m_pos;
            return add(make(t.type == TokenType::Float ? ExprNode::Op::Float : ExprNode::Op::Unit,
                            first));
        }
        case TokenType::String: {
            ++m_pos;
            ExprNode node = make(ExprNode::Op::String, first);
            // The quotes are dropped. Escapes stay as written.
            node.text = text(t).sliced(1, t.length - 2);
            return add(std::move(node));
        }
        case TokenType::Identifier: {
            const QByteArrayView name = text(t);
            ++m_pos;
            // param[...] and var[...] are parsed only to find their end. Their items are not
            // attached, since the node evaluates to "known only in the game". A bare param is an
            // ordinary Name.
            if ((name == "param" || name == "var") && isPunct("[")) {
                ++m_pos;
                QList<qint32> items;
                if (!list(&items, "]")) {
                    m_pos = first;
                    return -1;
                }
                ExprNode node = make(ExprNode::Op::Runtime, first);
                node.text = name;
                return add(std::move(node));
            }
            // A name directly followed by "(" is a call whose arguments become its children.
            if (isPunct("(")) {
                ++m_pos;
                QList<qint32> items;
                if (!list(&items, ")")) {
                    m_pos = first;
                    return -1;
                }
                ExprNode node = make(ExprNode::Op::Call, first);
                node.text = name;
                m_arena.setKids(node, items);
                return add(std::move(node));
            }
            ExprNode node = make(ExprNode::Op::Name, first);
            node.text = name;
            return add(std::move(node));
        }
        default:
            return -1;
        }
    }

    // A comma-separated list (possibly empty) up to and including the closing punctuation.
    bool list(QList<qint32> *items, const char *close)
    {
        if (isPunct(close)) {
            ++m_pos;
            return true;
        }
        for (;;) {
            const qint32 item = binary(1);
            if (item < 0)
                return false;
            items->append(item);
            if (isPunct(",")) {
                ++m_pos;
                continue;
            }
            if (isPunct(close)) {
                ++m_pos;
                return true;
            }
            // Anything else after an item fails the list. A trailing comma fails too, since "]"
            // cannot start the next item: "[1,]" is rejected.
            return false;
        }
    }

    const QByteArray &m_source;
    const std::vector<Token> &m_tokens;
    mutable qint32 m_reached = 0;   // the furthest token looked at
    ExprArena &m_arena;
    qint32 m_pos = 0;
    int m_depth = 0;
};

// Builds a value with no number: reason says why, and deps keeps the literals it would have
// depended on.
Value unknown(const QString &reason, QList<qint32> deps = {})
{
    Value v;
    v.reason = reason;
    v.dependsOn = std::move(deps);
    return v;
}

// Union that keeps a's order and then appends b's new entries.
QList<qint32> mergeDeps(const QList<qint32> &a, const QList<qint32> &b)
{
    QList<qint32> out = a;
    for (qint32 d : b)
        if (!out.contains(d))
            out.append(d);
    return out;
}

// Python's floor division and modulo, which nmlc uses for constants.
bool floorDivide(qint64 a, qint64 b, qint64 *q, qint64 *r)
{
    // Zero divisors and min / -1, whose quotient overflows, are refused.
    if (b == 0 || (a == std::numeric_limits<qint64>::min() && b == -1))
        return false;
    qint64 quot = a / b;
    qint64 rem = a % b;
    // C++ truncates toward zero; this shifts a remainder whose sign differs from b's. Example: -7
    // / 2 gives -3 rem -1 in C++, which becomes -4 rem 1. Likewise 7 / -2 becomes -4 rem -1.
    if (rem != 0 && ((rem < 0) != (b < 0))) {
        quot -= 1;
        rem += b;
    }
    *q = quot;
    *r = rem;
    return true;
}

// Folds nodes recursively. depth caps nesting, and a non-empty where, the template being
// evaluated, is appended to computed reasons.
struct Evaluator {
    const QByteArray &source;
    const ExprArena &arena;
    const Scope &scope;
    const QByteArray &where;
    int depth = 0;

    QString computedReason(const ExprNode &node) const
    {
        QString text = QStringLiteral("computed from ") +
                       QString::fromUtf8(expressionText(source, node));
        if (!where.isEmpty())
            text += QStringLiteral(" in ") + QString::fromUtf8(where);
        return text;
    }

    // A computed value carries the literals it depends on but no literal position of its own.
    Value computed(const ExprNode &node, qint64 number, const QList<qint32> &deps) const
    {
        Value v;
        v.kind = Value::Kind::Int;
        v.number = number;
        v.reason = computedReason(node);
        v.dependsOn = deps;
        return v;
    }

    Value eval(qint32 index)
    {
        // Parse failures hand in -1, which ends up here as "no value".
        if (index < 0 || size_t(index) >= arena.nodes.size())
            return unknown(QStringLiteral("no value"));
        // A second cap, independent of the parser's, on evaluation recursion.
        if (++depth > 400) {
            --depth;
            return unknown(QStringLiteral("nested too deeply"));
        }
        Value v = evalNode(arena.nodes[size_t(index)]);
        --depth;
        return v;
    }

    Value evalNode(const ExprNode &node)
    {
        using Op = ExprNode::Op;
        switch (node.op) {
        // A bare literal records its own span and template, so an edit can rewrite exactly these
        // bytes. It also depends on itself.
        case Op::Number: {
            Value v;
            v.kind = Value::Kind::Int;
            v.number = node.number;
            v.literalOffset = node.offset;
            v.literalLength = node.length;
            v.literalTemplate = where;
            v.dependsOn = {node.offset};
            return v;
        }
        case Op::String: {
            Value v;
            v.kind = Value::Kind::String;
            v.string = node.text.toByteArray();
            return v;
        }
        case Op::Float:
            return unknown(QStringLiteral("not a whole number: ") +
                           QString::fromUtf8(expressionText(source, node)));
        case Op::Unit:
            return unknown(QStringLiteral("a unit where a number belongs"));
        case Op::Runtime:
            return unknown(QStringLiteral("%1 is known only in the game")
                               .arg(QString::fromUtf8(expressionText(source, node))));
        case Op::Array:
            return unknown(QStringLiteral("a list where a number belongs"));
        case Op::Name: {
            // Names from the scope take priority over the flag names below and come back exactly
            // as stored.
            const auto found = scope.constFind(node.text.toByteArray());
            if (found != scope.constEnd())
                return *found;
            // Flag names evaluate to fixed numbers and carry no literal, so they cannot be edited.
            static const QHash<QByteArray, qint64> flags = {
                {"CROP", 0},      {"NOCROP", 0x40}, {"ALPHA", 0},  {"NOALPHA", 0x100},
                {"WHITE", 0x200}, {"NOWHITE", 0},   {"ANIM", 0x400}, {"NOANIM", 0}};
            const auto flag = flags.constFind(node.text.toByteArray());
            if (flag != flags.constEnd()) {
                Value v;
                v.kind = Value::Kind::Int;
                v.number = *flag;
                v.reason = QStringLiteral("the flag ") + QString::fromUtf8(node.text);
                return v;
            }
            return unknown(QStringLiteral("unknown name ") + QString::fromUtf8(node.text));
        }
        case Op::Neg: {
            const Value a = eval(arena.kid(node, 0));
            if (!a.isInt())
                return a.kind == Value::Kind::String ? unknown(QStringLiteral("minus a string"))
                                                     : a;
            // The most negative qint64 has no positive counterpart to negate to.
            if (a.number == std::numeric_limits<qint64>::min())
                return unknown(QStringLiteral("too large"), a.dependsOn);
            const ExprNode &kid = arena.nodes[size_t(arena.kid(node, 0))];
            // "-4" is still a literal: the sign is part of what an edit rewrites.
            bool onlyBlanks = kid.op == Op::Number && a.literalOffset == kid.offset;
            // Only blanks may lie between the '-' and the digits: "- 4" is a literal. "-(4)" is
            // not, because the '(' sits between them, even though the parentheses add no node.
            for (qint32 i = node.offset + 1; onlyBlanks && i < kid.offset; ++i)
                onlyBlanks = isBlank(source[i]);
            if (onlyBlanks) {
                Value v = a;
                v.number = -a.number;
                v.literalOffset = node.offset;
                v.literalLength = node.length;
                v.dependsOn = {node.offset};
                return v;
            }
            return computed(node, -a.number, a.dependsOn);
        }
        case Op::Not:
        case Op::BitNot: {
            const Value a = eval(arena.kid(node, 0));
            if (!a.isInt())
                return a.kind == Value::Kind::String ? unknown(QStringLiteral("not of a string"))
                                                     : a;
            // BitNot complements within 32 bits: ~0 gives 4294967295, not -1. Not gives 1 for zero
            // and 0 otherwise.
            return computed(node, node.op == Op::Not ? qint64(a.number == 0) : (0xFFFFFFFF ^ a.number),
                            a.dependsOn);
        }
        case Op::Ternary: {
            const Value guard = eval(arena.kid(node, 0));
            if (!guard.isInt())
                return guard.kind == Value::Kind::String
                           ? unknown(QStringLiteral("a string as a condition"))
                           : guard;
            // Only the chosen branch is evaluated, so an unknown value in the other branch does
            // not spoil the result. Its literals are not among the dependencies.
            const Value chosen = eval(arena.kid(node, guard.number != 0 ? 1 : 2));
            if (!chosen.isInt())
                return chosen;
            return computed(node, chosen.number,
                            mergeDeps(guard.dependsOn, chosen.dependsOn));
        }
        case Op::Call: {
            // Only min and max are folded; any other call stays unknown.
            if (node.text != "min" && node.text != "max")
                return unknown(QStringLiteral("the function %1 is not evaluated here")
                                   .arg(QString::fromUtf8(node.text)));
            if (node.kidCount == 0)
                return unknown(QStringLiteral("%1 without values").arg(QString::fromUtf8(node.text)));
            qint64 best = 0;
            QList<qint32> deps;
            for (qsizetype i = 0; i < node.kidCount; ++i) {
                const Value a = eval(arena.kid(node, i));
                if (!a.isInt())
                    return a.kind == Value::Kind::String
                               ? unknown(QStringLiteral("a string in %1").arg(QString::fromUtf8(node.text)))
                               : a;
                deps = mergeDeps(deps, a.dependsOn);
                // The first argument seeds best, and a tie keeps the earlier value. Example:
                // max(3, 7, 5) gives 7.
                if (i == 0 || (node.text == "min" ? a.number < best : a.number > best))
                    best = a.number;
            }
            return computed(node, best, deps);
        }
        case Op::Binary:
            return binary(node);
        }
        // Reached only for an op the switch does not handle.
        return unknown(QStringLiteral("no value"));
    }

    Value binary(const ExprNode &node)
    {
        // Both sides are evaluated before either is checked. When both are unknown, the left
        // side's reason is the one returned.
        const Value a = eval(arena.kid(node, 0));
        const Value b = eval(arena.kid(node, 1));
        if (!a.isInt())
            return a.kind == Value::Kind::String ? unknown(QStringLiteral("arithmetic on a string")) : a;
        if (!b.isInt())
            return b.kind == Value::Kind::String ? unknown(QStringLiteral("arithmetic on a string")) : b;
        const QList<qint32> deps = mergeDeps(a.dependsOn, b.dependsOn);
        const QByteArrayView op = node.text;
        const qint64 x = a.number;
        const qint64 y = b.number;
        qint64 r = 0;
        bool ok = true;
        // The overflow builtins report a wrapped result, which becomes "too large" below.
        if (op == "+")
            ok = !__builtin_add_overflow(x, y, &r);
        else if (op == "-")
            ok = !__builtin_sub_overflow(x, y, &r);
        else if (op == "*")
            ok = !__builtin_mul_overflow(x, y, &r);
        else if (op == "/" || op == "%") {
            qint64 q = 0, m = 0;
            if (!floorDivide(x, y, &q, &m))
                return unknown(y == 0 ? QStringLiteral("division by zero")
                                      : QStringLiteral("too large"),
                               deps);
            r = op == "/" ? q : m;
        } else if (op == "&" || op == "&&")
            r = op == "&" ? (x & y) : qint64(x != 0 && y != 0);
        else if (op == "|" || op == "||")
            r = op == "|" ? (x | y) : qint64(x != 0 || y != 0);
        else if (op == "^")
            r = x ^ y;
        else if (op == "==")
            r = x == y;
        else if (op == "!=")
            r = x != y;
        else if (op == "<=")
            r = x <= y;
        else if (op == ">=")
            r = x >= y;
        else if (op == "<")
            r = x < y;
        else if (op == ">")
            r = x > y;
        else if (op == "<<") {
            // Refuses shift counts outside 0..62 and results that would not fit. 1 << 62 passes,
            // but 3 << 62 fails because 3 exceeds max >> 62, which is 1.
            ok = y >= 0 && y < 63 && (x == 0 || (x > 0 ? x <= (std::numeric_limits<qint64>::max() >> y)
                                                       : x >= (std::numeric_limits<qint64>::min() >> y)));
            r = ok ? qint64(quint64(x) << y) : 0;
        } else if (op == ">>") {
            ok = y >= 0;
            // An arithmetic shift. Counts of 63 or more give 0, or -1 for a negative value.
            r = ok ? (y >= 63 ? (x < 0 ? -1 : 0) : x >> y) : 0;
        } else if (op == ">>>") {
            ok = y >= 0;
            // A logical shift of the low 32 bits: -1 >>> 28 takes 0xFFFFFFFF >> 28 and gives 15.
            // Counts of 32 or more give 0.
            r = ok ? (y >= 32 ? 0 : qint64((quint64(x) & 0xFFFFFFFFu) >> y)) : 0;
        } else
            ok = false;
        if (!ok)
            return unknown(QStringLiteral("too large: ") +
                               QString::fromUtf8(expressionText(source, node)),
                           deps);
        return computed(node, r, deps);
    }
};

} // namespace

qint32 parseExpression(const QByteArray &source, const std::vector<Token> &tokens, qint32 *pos,
                       ExprArena &arena, qint32 *reached)
{
    // A start outside the token list fails at once, before anything is peeked.
    if (*pos < 0 || size_t(*pos) >= tokens.size())
        return -1;
    ExprParser parser(source, tokens, arena);
    const qint32 node = parser.parse(pos);
    // reached is optional; when given, it gets the furthest token looked at, whether or not
    // parsing succeeded.
    if (reached)
        *reached = parser.reached();
    return node;
}

Value evaluate(const QByteArray &source, const ExprArena &arena, qint32 node, const Scope &scope,
               const QByteArray &where)
{
    Evaluator evaluator{source, arena, scope, where};
    return evaluator.eval(node);
}

// Rebuilds a node's text for messages. Runs of blanks collapse to one space and leading or
// trailing blanks are dropped, so "a   +  b" reads "a + b". The span is clamped to the source.
QByteArray expressionText(const QByteArray &source, const ExprNode &node)
{
    QByteArray out;
    bool blank = false;
    const qint32 end = std::min<qint32>(node.offset + node.length, qint32(source.size()));
    for (qint32 i = std::max(node.offset, 0); i < end; ++i) {
        const char c = source[i];
        if (isBlank(c)) {
            blank = true;
            continue;
        }
        if (blank && !out.isEmpty())
            out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

} // namespace nml
