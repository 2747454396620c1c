/*
 * Keeps an NML source's bytes beside the model readNml makes of them, and shows that model as the
 * version 32 NFO lines nmlc would write. read() rebuilds everything: the model, the numbering that
 * skips unused sprites, the flat refs/refStarts table from each sprite's document entries to model
 * pictures, and the line offsets used for status-bar text. nfoText() and entryLine() both write
 * through appendPictureLines(), so one entry's line matches the whole text. changeLiteral()
 * applies a same-length edit inside one number literal to the model directly, using a literal
 * index that indexLiterals() builds on first need and read() discards.
 */
#include "nmlsource.h"

#include "nmledit.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cstring>

namespace nfo {

namespace {

// nmlc's flag bit for NOCROP; the other flags have no word in the encoder's lines.
constexpr qint64 NoCropFlag = 0x40;

// Puts one blank before the decimal number, so successive values come out separated by single
// spaces.
void appendNumber(QByteArray &out, qint64 value)
{
    out += ' ';
    out += QByteArray::number(value);
}

} // namespace

void differingSpan(const QByteArray &a, const QByteArray &b, qsizetype *first, qsizetype *last)
{
    struct Answer {
        QByteArray a, b;
        qsizetype first = 0, last = -1;
    };
    thread_local Answer known;
    // Compares buffer pointers and sizes, not contents: a kept answer is reused only for the very
    // same shared buffers, given in either order.
    const auto same = [](const QByteArray &x, const QByteArray &y) {
        return x.constData() == y.constData() && x.size() == y.size();
    };
    if ((same(a, known.a) && same(b, known.b)) || (same(a, known.b) && same(b, known.a))) {
        *first = known.first;
        *last = known.last;
        return;
    }
    constexpr qsizetype Block = 4096;
    const qsizetype size = std::min(a.size(), b.size());
    qsizetype from = 0;
    // Skips matching 4096-byte blocks, then single bytes, to the first difference; e.g. 10000-byte
    // texts differing only at 5000 stop the block loop at 4096 and the byte loop at 5000.
    while (from + Block <= size && std::memcmp(a.data() + from, b.data() + from, Block) == 0)
        from += Block;
    while (from < size && a[from] == b[from])
        ++from;
    qsizetype to = size - 1;
    // The window's start must stay above from, so the backward scan never crosses the forward
    // result; for equal texts from ends at size and to at size - 1, giving first > last.
    while (to - Block + 1 > from && std::memcmp(a.data() + to - Block + 1, b.data() + to - Block + 1, Block) == 0)
        to -= Block;
    while (to >= from && a[to] == b[to])
        --to;
    *first = from;
    *last = to;
    // Held here, the texts' bytes cannot change: a holder that writes to them copies first.
    known = {a, b, from, to};
}

// Only the suffix is compared, case-insensitively, so "A.NML" also counts.
bool isNmlPath(const QString &path)
{
    return path.endsWith(QLatin1String(".nml"), Qt::CaseInsensitive) ||
           path.endsWith(QLatin1String(".pnml"), Qt::CaseInsensitive);
}

int nmlValueIndex(int column)
{
    switch (column) {
    case ColXPos:
        return nml::ValueX;
    case ColYPos:
        return nml::ValueY;
    case ColXSize:
        return nml::ValueWidth;
    case ColYSize:
        return nml::ValueHeight;
    case ColXRel:
        return nml::ValueXRel;
    case ColYRel:
        return nml::ValueYRel;
    default:
        return -1;
    }
}

void NmlSource::read(const QByteArray &source)
{
    bytes = source;
    // Drops the literal index, so the next changeLiteral() builds it again for the new model.
    m_indexed = false;
    m_uses = {};
    m_madeFrom = {};
    numbers.clear();
    model = nml::readNml(bytes, sheetFolder);
    // nmlc numbers only the sprites it writes; one it leaves out shares the next one's number.
    if (std::any_of(model.sprites.cbegin(), model.sprites.cend(), [](const nml::NmlSprite &s) { return s.unused; })) {
        numbers.reserve(model.sprites.size());
        int next = 0;
        for (const nml::NmlSprite &sprite : std::as_const(model.sprites)) {
            numbers.append(next);
            next += sprite.unused ? 0 : 1;
        }
    }
    refs.clear();
    refStarts.clear();
    refStarts.reserve(model.sprites.size() + 1);
    // Each picture gets one entry, and a 32bpp picture with a mask file a second one right after
    // it; pictures 8bpp and 32bpp-with-mask give {0}, {1}, {1, mask}, three entries. The closing
    // refStarts value makes every sprite's count refStarts[s + 1] - refStarts[s].
    for (int s = 0; s < model.sprites.size(); ++s) {
        refStarts.append(qint32(refs.size()));
        const std::span<const nml::NmlPicture> pictures = model.pictures(s);
        for (size_t p = 0; p < pictures.size(); ++p) {
            refs.append({int(p), false});
            if (pictures[p].depth == 32 && pictures[p].maskId != 0)
                refs.append({int(p), true});
        }
    }
    refStarts.append(qint32(refs.size()));
    refs.squeeze();
    lineStarts.clear();
    lineStarts.append(0);
    // Read through a const view: the bytes are shared with the caller's, and a detach would
    // copy the whole file.
    const QByteArrayView text(bytes);
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A line ends at '\n', or at a '\r' not followed by '\n', so "\r\n" starts one new line
        // and a lone '\r' also does; a final newline adds an empty last line starting at
        // bytes.size().
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')))
            lineStarts.append(qint32(i + 1));
    }
    lineStarts.squeeze();
}

QByteArray NmlSource::lineText(int line) const
{
    // Lines outside 1..lineStarts.size() give an empty text; the end is the next line's start or
    // the end of the file, and trimmed() also drops the line end.
    if (line < 1 || line > lineStarts.size())
        return {};
    const qint32 start = lineStarts[line - 1];
    const qint32 end = line < lineStarts.size() ? lineStarts[line] : qint32(bytes.size());
    return bytes.mid(start, end - start).trimmed();
}

void NmlSource::appendPictureLines(QByteArray &out, int sprite, int picture, bool first) const
{
    const nml::NmlPicture &p = model.pictures(sprite)[size_t(picture)];
    // The first picture follows the sprite number the caller wrote, after a blank; later pictures
    // start "|\t" to continue the same sprite.
    out += first ? QByteArrayView(" ") : QByteArrayView("|\t");
    out += model.sheet(p);
    out += p.depth == 32 ? " 32bpp" : " 8bpp";
    for (const nml::SpriteValue &value : p.values)
        appendNumber(out, value.value);
    out += ' ';
    out += zoomName(p.zoom);
    if (p.flags & NoCropFlag)
        out += " nocrop";
    out += '\n';
    // The mask line names the mask sheet and repeats only the picture's x and y.
    if (p.depth == 32 && p.maskId != 0) {
        out += "|\t" + model.mask(p) + " mask";
        appendNumber(out, p.values[nml::ValueX].value);
        appendNumber(out, p.values[nml::ValueY].value);
        out += '\n';
    }
}

QByteArray NmlSource::entryLine(int sprite, int entry) const
{
    const EntryRef *r = ref(sprite, entry);
    if (!r)
        return {};
    QByteArray out;
    // Only the first picture carries the sprite number, as in nfoText().
    if (r->picture == 0)
        out += QByteArray::number(numbers.isEmpty() ? sprite : numbers.value(sprite));
    appendPictureLines(out, sprite, r->picture, r->picture == 0);
    // The picture's line, or the mask line after it.
    const qsizetype end = out.indexOf('\n');
    // For "L1\nL2\n" (size 6, end 2) the mask part is sliced(3, 2), "L2", without its final '\n'.
    return r->mask ? out.sliced(end + 1, out.size() - end - 2) : out.first(end);
}

QByteArray NmlSource::nfoText() const
{
    QByteArray out = "// (Info version 32)\n"
                     "// Format: spritenum imagefile depth xpos ypos xsize ysize xrel yrel zoom flags\n";
    for (int s = 0; s < model.sprites.size(); ++s) {
        const nml::NmlSprite &sprite = model.sprites[s];
        out += QByteArray::number(numbers.isEmpty() ? s : numbers.value(s));
        // A sprite that is not real, or real with no pictures, is written as its number followed
        // by "* 1 00", so each model sprite still has exactly one numbered line.
        if (sprite.kind != nml::NmlSprite::Kind::Real || sprite.pictureCount == 0) {
            out += " * 1 00\n";
            continue;
        }
        for (int picture = 0; picture < sprite.pictureCount; ++picture)
            appendPictureLines(out, s, picture, picture == 0);
    }
    // The lines are held as long as the file is open: without the room the appends left.
    out.squeeze();
    return out;
}

namespace {

// The number a literal's bytes say ("-4", "- 4", "0x1F"); false for none.
bool literalNumber(QByteArrayView literal, qint64 *value)
{
    // Blanks are removed anywhere, then one leading '-' and a "0x" prefix are taken: "- 0x1F"
    // becomes "-0x1F", read as -31. Empty or other text fails toLongLong, and *value is still
    // written.
    QByteArray digits = literal.toByteArray();
    digits.replace(' ', QByteArray()).replace('\t', QByteArray());
    const bool negative = digits.startsWith('-');
    if (negative)
        digits.remove(0, 1);
    bool ok = false;
    const bool hex = digits.startsWith("0x") || digits.startsWith("0X");
    const qint64 number = hex ? digits.mid(2).toLongLong(&ok, 16) : digits.toLongLong(&ok, 10);
    *value = negative ? -number : number;
    return ok;
}

} // namespace

void NmlSource::indexLiterals() const
{
    m_uses.clear();
    m_madeFrom.clear();
    for (int s = 0; s < model.sprites.size(); ++s) {
        const std::span<const nml::NmlPicture> pictures = model.pictures(s);
        for (size_t p = 0; p < pictures.size(); ++p) {
            for (int v = 0; v < nml::ValueCount; ++v) {
                const nml::SpriteValue &value = pictures[p].values[size_t(v)];
                if (value.offset >= 0)
                    m_uses.push_back({value.offset, s, qint32(p), v});
                // A value's own literal is left out; only the other offsets it is computed from
                // are listed.
                for (qint32 from : value.dependsOn())
                    if (from != value.offset)
                        m_madeFrom.push_back(from);
            }
        }
    }
    // Both lists are sorted so changeLiteral() can binary-search them; uses at one offset keep no
    // set order.
    std::sort(m_uses.begin(), m_uses.end(),
              [](const LiteralUse &a, const LiteralUse &b) { return a.offset < b.offset; });
    std::sort(m_madeFrom.begin(), m_madeFrom.end());
    m_indexed = true;
}

bool NmlSource::changeLiteral(const QByteArray &newBytes, QList<std::pair<int, int>> *pictures)
{
    // The one run of bytes that differs, which must lie inside one literal.
    if (newBytes.size() != bytes.size())
        return false;
    qsizetype first = 0, last = 0;
    differingSpan(bytes, newBytes, &first, &last);
    // No differing byte: true, with the model and bytes as they were.
    if (first > last)
        return true;
    if (!m_indexed)
        indexLiterals();
    // The use before the first one past first is the last literal starting at or before the
    // change.
    auto use = std::upper_bound(m_uses.cbegin(), m_uses.cend(), first,
                                [](qsizetype at, const LiteralUse &u) { return at < u.offset; });
    if (use == m_uses.cbegin())
        return false;
    const qint32 offset = (use - 1)->offset;
    // begin..use is every use at that offset: no use lies between it and first.
    const auto begin = std::lower_bound(m_uses.cbegin(), m_uses.cend(), offset,
                                        [](const LiteralUse &u, qint32 at) { return u.offset < at; });
    // The first use's value gives the literal's length for both texts.
    const nml::SpriteValue &sample = model.pictures(begin->sprite)[size_t(begin->picture)].values[size_t(begin->value)];
    qint64 was = 0, now = 0;
    // A literal a computed value is made from moves that value too: read again.
    if (last >= offset + sample.length ||
        std::binary_search(m_madeFrom.cbegin(), m_madeFrom.cend(), offset) ||
        !literalNumber(QByteArrayView(bytes).sliced(offset, sample.length), &was) ||
        !literalNumber(QByteArrayView(newBytes).sliced(offset, sample.length), &now))
        return false;
    // Every use is checked before any is written, so a false here leaves the model unchanged.
    for (auto u = begin; u != use; ++u) {
        const nml::SpriteValue &value = model.pictures(u->sprite)[size_t(u->picture)].values[size_t(u->value)];
        if (!value.known || value.value != was || value.length != sample.length || !nml::valueInRange(u->value, now))
            return false;
    }
    for (auto u = begin; u != use; ++u) {
        // A sprite's pictures lie in pictureList from its firstPicture on.
        nml::NmlPicture &picture = model.pictureList[model.sprites[u->sprite].firstPicture + u->picture];
        picture.values[size_t(u->value)].value = now;
        // A pair equal to the one just appended is not added again, so several values of one
        // picture that come together add it once; the list is appended to, never cleared.
        if (pictures->isEmpty() || pictures->last() != std::pair(u->sprite, u->picture))
            pictures->append({u->sprite, u->picture});
    }
    // The size and offsets are unchanged, so refs, lineStarts and the literal index are kept as
    // they are.
    bytes = newBytes;
    return true;
}

const NmlSource::EntryRef *NmlSource::ref(int sprite, int entry) const
{
    // nullptr when sprite is outside the model or entry is outside that sprite's count; the
    // pointer is into refs and lasts until the next read().
    if (sprite < 0 || sprite + 1 >= refStarts.size() || entry < 0 ||
        entry >= refStarts[sprite + 1] - refStarts[sprite])
        return nullptr;
    return &refs[refStarts[sprite] + entry];
}

int nmlSourceLine(const NmlSource &source, int sprite, int entry)
{
    const nml::NmlSprite *s = sprite >= 0 && sprite < source.model.sprites.size()
                                  ? &source.model.sprites[sprite]
                                  : nullptr;
    if (!s)
        return 0;
    const NmlSource::EntryRef *ref = source.ref(sprite, entry);
    const nml::NmlPicture *picture = ref ? source.model.picture(sprite, ref->picture) : nullptr;
    // A template's use line wins over the line inside the template, for the picture or else for
    // the sprite.
    if (picture)
        return picture->useLine > 0 ? picture->useLine : picture->line;
    return s->useLine > 0 ? s->useLine : s->line;
}

QString nmlLineText(const NmlSource &source, int sprite, int entry)
{
    if (sprite < 0 || sprite >= source.model.sprites.size())
        return {};
    const nml::NmlSprite &s = source.model.sprites[sprite];
    const NmlSource::EntryRef *ref = source.ref(sprite, entry);
    const nml::NmlPicture *picture = ref ? source.model.picture(sprite, ref->picture) : nullptr;
    // Without a resolved entry the sprite's own line, use line and template name are shown.
    const qint32 line = picture ? picture->line : s.line;
    const qint32 useLine = picture ? picture->useLine : s.useLine;
    const QByteArray name = picture ? source.model.templateName(*picture)
                                    : source.model.templateName(s);
    const auto text = [&source](int at) { return QString::fromUtf8(source.lineText(at)); };
    if (useLine <= 0)
        return QStringLiteral("Line %1: %2").arg(line).arg(text(line));
    // The use comes first and the template line after it; the two-argument arg() fills %2 and %3
    // together.
    return QStringLiteral("Line %1: %2; template %3, line %4: %5")
        .arg(useLine)
        .arg(text(useLine), QString::fromUtf8(name))
        .arg(line)
        .arg(text(line));
}

QString nmlPictureOrigin(const NmlSource &source, int sprite, int entry)
{
    const NmlSource::EntryRef *ref = source.ref(sprite, entry);
    const nml::NmlPicture *picture = ref ? source.model.picture(sprite, ref->picture) : nullptr;
    if (!picture)
        return {};
    QStringList origins;
    // Origins keep the order of the values; empty texts are skipped and a repeated text is kept
    // once.
    for (const nml::SpriteValue &value : picture->values) {
        const QString text = nml::originText(source.model, value);
        if (!text.isEmpty() && !origins.contains(text))
            origins.append(text);
    }
    return origins.join(QStringLiteral("; "));
}

} // namespace nfo
