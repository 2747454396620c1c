#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <initializer_list>
#include <vector>

// The pieces of NML that sprite entries are made of: its tokens, and integer expressions over
// template parameters, evaluated the way nmlc folds them at compile time.
namespace nml {

// Blanks between an NML file's tokens.
inline bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

enum class TokenType : quint8 { End, Identifier, Number, Float, String, Unit, Punct, Other };

// A token as a place in the source; its text is read from the bytes when needed.
struct Token {
    TokenType type = TokenType::End;
    qint32 offset = 0;
    qint32 length = 0;
    qint32 line = 1;
};

struct TokenList {
    std::vector<Token> tokens;   // ends with one End token
    QList<qint32> hashLines;     // lines starting with '#' (preprocessor lines, not expanded)
};

// Splits the whole file the way nmlc's lexer does; comments and '#' lines are left out. Never
// fails: a byte nmlc would stop at becomes an Other token.
TokenList tokenize(const QByteArray &source);
// The same for the bytes from..to of the file, where from is the start of a token on the given
// line and to the end of one.
TokenList tokenize(const QByteArray &source, qint32 from, qint32 to, qint32 line);

// The same split made piece by piece, for a reader that keeps only the tokens it is at.
class Lexer
{
public:
    Lexer(const QByteArray &source, qint32 from, qint32 to, qint32 line);
    // Appends up to count tokens (all that are left when count < 0), no End token, and the
    // lines starting with '#' met on the way.
    void lex(std::vector<Token> *tokens, QList<qint32> *hashLines, qsizetype count);
    bool atEnd() const { return m_at >= m_size; }
    // The End token for what has been split so far.
    Token end() const { return Token{TokenType::End, m_size, 0, m_line}; }

private:
    const QByteArray &m_source;
    qint32 m_size;
    qint32 m_at;
    qint32 m_line;
    bool m_lineStart = true;   // only blanks so far on this line
};

// One node of a parsed expression. Children are indices into the same arena.
struct ExprNode {
    enum class Op : quint8 {
        Number, Float, String, Name, Unit, Neg, Not, BitNot, Binary, Ternary, Call, Array, Runtime
    };
    Op op = Op::Number;
    qint32 offset = 0;   // the whole expression's bytes
    qint32 length = 0;
    qint32 firstKid = 0; // the children: kidCount indices from ExprArena::kids[firstKid]
    qint32 kidCount = 0;
    qint64 number = 0;
    QByteArrayView text; // operator, name or string contents, in the source parsed
};

// The nodes of the expressions parsed from one source, which must outlive it. A file of many
// small blocks makes millions of nodes: they hold no allocation of their own.
struct ExprArena {
    std::vector<ExprNode> nodes;
    std::vector<qint32> kids;

    void setKids(ExprNode &node, std::initializer_list<qint32> list)
    {
        node.firstKid = qint32(kids.size());
        node.kidCount = qint32(list.size());
        kids.insert(kids.end(), list);
    }
    void setKids(ExprNode &node, const QList<qint32> &list)
    {
        node.firstKid = qint32(kids.size());
        node.kidCount = qint32(list.size());
        kids.insert(kids.end(), list.cbegin(), list.cend());
    }
    // The node's i-th child; -1 when it has none.
    qint32 kid(const ExprNode &node, qsizetype i) const
    {
        return i >= 0 && i < node.kidCount ? kids[size_t(node.firstKid + i)] : -1;
    }
};

// A value as a template expansion sees it: a whole number or a string, or the reason why it
// is neither. When the value is exactly one number literal of the file (possibly negated, or
// handed on unchanged through template parameters), literalOffset says where that literal is.
struct Value {
    enum class Kind : quint8 { Int, String, Unknown };
    Kind kind = Kind::Unknown;
    qint64 number = 0;
    QByteArray string;
    qint32 literalOffset = -1;
    qint32 literalLength = 0;
    QByteArray literalTemplate;   // the template whose body holds the literal; empty outside
    // Why the value is no plain literal ("computed from x + 9 in tmpl_a"), or why it is unknown.
    QString reason;
    // Offsets of every literal the value was made from, so an edit knows what else it moves.
    QList<qint32> dependsOn;

    bool isInt() const { return kind == Kind::Int; }
    bool isLiteral() const { return literalOffset >= 0; }
};

using Scope = QHash<QByteArray, Value>;

// Parses one expression starting at tokens[*pos]; stops before ',' ']' ')' ';' '}' or what it
// cannot use. Returns the node index, or -1 (and *pos unchanged) when nothing parses. reached,
// when given, is set to the furthest token looked at.
qint32 parseExpression(const QByteArray &source, const std::vector<Token> &tokens, qint32 *pos,
                       ExprArena &arena, qint32 *reached = nullptr);

// Evaluates a node in a scope of template parameters. where names the template holding the
// expression (empty in a sprite block) for reason texts.
Value evaluate(const QByteArray &source, const ExprArena &arena, qint32 node, const Scope &scope,
               const QByteArray &where);

// The expression's text with runs of blanks made one space.
QByteArray expressionText(const QByteArray &source, const ExprNode &node);

} // namespace nml
