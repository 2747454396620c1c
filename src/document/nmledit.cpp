/*
 * Turns value edits into a rewritten NML source. Each edit is checked against the model's picture,
 * value and nmlc's range. Edits are then collected by the offset of the literal they come from.
 * After that, every literal is rewritten in place, from the file's end backwards. rewriteLiteral
 * keeps each literal's written form. valueName and valueInRange supply the names and limits used
 * in refusals. originText turns a value's origin into status-bar text.
 */
#include "nmledit.h"
#include "nmlexpr.h"

#include <QMap>

#include <algorithm>

namespace nml {

namespace {


// One pending literal rewrite. sprite is kept only so a clash between two edits can name the first
// sprite.
struct Change {
    qint32 offset = 0;
    qint32 length = 0;
    qint64 value = 0;
    int sprite = 0;
};

// Gives the 1-based line of offset: one plus the newlines before it. For example, the offset just
// after the first '\n' gives 2. The offset is clamped into the source first.
qint32 lineAt(const QByteArray &source, qint32 offset)
{
    return 1 + qint32(std::count(source.constBegin(),
                                 source.constBegin() + std::clamp<qint32>(offset, 0, qint32(source.size())),
                                 '\n'));
}

} // namespace

QString valueName(int value)
{
    // Indexed by value. Anything outside 0..ValueCount-1 gets an empty name.
    static const char *const names[] = {"x", "y", "width", "height", "xrel", "yrel"};
    return value >= 0 && value < ValueCount ? QString::fromLatin1(names[value]) : QString();
}

bool valueInRange(int value, qint64 number)
{
    switch (value) {
    case ValueX:
    case ValueY:
        return number >= 0 && number <= 0x7FFFFFFF;
    case ValueWidth:
    case ValueHeight:
        return number >= 1 && number <= 0xFFFF;
    case ValueXRel:
    case ValueYRel:
        return number >= -0x8000 && number <= 0x7FFF;
    default:
        return false;
    }
}

// Example: literal "-  0x0a" with value -255. digitsStart becomes 3 and the literal is read as
// hex. "0a" has no capitals, so the new digits are "ff". The old "-  " is kept, giving "-  0xff".
// With value 5, "007" becomes "005", because a leading zero pads back to the old digit count.
QByteArray rewriteLiteral(QByteArrayView literal, qint64 value)
{
    qsizetype digitsStart = 0;
    const bool negative = literal.startsWith('-');
    if (negative) {
        digitsStart = 1;
        while (digitsStart < literal.size() && isBlank(literal[digitsStart]))
            ++digitsStart;
    }
    const QByteArrayView number = literal.sliced(digitsStart);
    // Text that does not start with a digit after the sign is no literal. The empty result makes
    // editValues refuse the whole edit.
    if (number.isEmpty() || number[0] < '0' || number[0] > '9')
        return QByteArray();
    const bool hex = number.startsWith("0x");
    const QByteArrayView digits = hex ? number.sliced(2) : number;
    if (digits.isEmpty())
        return QByteArray();
    // Any capital A-F in the old digits makes the new digits capitals. Decimal digits never
    // contain letters.
    const bool upper = std::any_of(digits.begin(), digits.end(), [](char c) { return c >= 'A' && c <= 'F'; });
    // The magnitude is taken in unsigned arithmetic, so the most negative qint64 does not
    // overflow.
    const quint64 magnitude = value < 0 ? quint64(0) - quint64(value) : quint64(value);
    QByteArray newDigits = QByteArray::number(magnitude, hex ? 16 : 10);
    if (upper)
        newDigits = newDigits.toUpper();
    if (digits.size() > 1 && digits[0] == '0' && newDigits.size() < digits.size())
        newDigits = QByteArray(digits.size() - newDigits.size(), '0') + newDigits;

    QByteArray out;
    if (value < 0)
        out = negative ? literal.first(digitsStart).toByteArray() : QByteArray("-");
    if (hex)
        out += "0x";
    out += newDigits;
    return out;
}

// Unknown or computed values, and values with no literal position, fall back to their reason text.
// The others name their source and how many sprites an edit of that literal would move.
QString originText(const NmlModel &model, const SpriteValue &value)
{
    if (!value.known || value.origin == SpriteValue::Origin::Computed || value.offset < 0)
        return value.reason();
    const int sprites = model.spritesMoved(value);
    const QString count = sprites == 1 ? QStringLiteral("1 sprite")
                                       : QStringLiteral("%1 sprites").arg(sprites);
    switch (value.origin) {
    case SpriteValue::Origin::Entry:
        return QStringLiteral("written in the entry");
    case SpriteValue::Origin::Template:
        return QStringLiteral("template %1: %2").arg(QString::fromUtf8(value.templateName()), count);
    case SpriteValue::Origin::Argument:
        return QStringLiteral("template argument: %1").arg(count);
    case SpriteValue::Origin::Computed:
        break;
    }
    return value.reason();
}

NmlEditResult editValue(const QByteArray &source, const NmlModel &model, int sprite, int picture,
                        int value, qint64 newValue)
{
    return editValues(source, model, {NmlValueEdit{sprite, picture, value, newValue}});
}

NmlEditResult editValues(const QByteArray &source, const NmlModel &model,
                         const QList<NmlValueEdit> &edits)
{
    NmlEditResult result;
    QMap<qint32, Change> changes;   // by offset, so they apply from the file's end backwards
    for (const NmlValueEdit &edit : edits) {
        // Every edit is checked before any byte changes, so one refusal leaves the file untouched.
        const NmlPicture *p = model.picture(edit.sprite, edit.picture);
        if (!p) {
            result.refusal = QStringLiteral("sprite %1 has no picture %2").arg(edit.sprite).arg(edit.picture);
            return result;
        }
        if (edit.value < 0 || edit.value >= ValueCount) {
            result.refusal = QStringLiteral("no such value");
            return result;
        }
        const SpriteValue &v = p->values[size_t(edit.value)];
        if (!v.isEditable()) {
            result.refusal = v.reason().isEmpty() ? QStringLiteral("computed") : v.reason();
            return result;
        }
        if (!valueInRange(edit.value, edit.newValue)) {
            result.refusal = QStringLiteral("sprite %1: %2 %3 is outside what nmlc accepts")
                                 .arg(edit.sprite)
                                 .arg(valueName(edit.value))
                                 .arg(edit.newValue);
            return result;
        }
        // Several sprites can draw one value from the same literal, such as a template value.
        // Edits that agree collapse into a single change; edits that disagree refuse the whole
        // set.
        const auto known = changes.constFind(v.offset);
        if (known != changes.constEnd()) {
            if (known->value != edit.newValue) {
                result.refusal = QStringLiteral("sprites %1 and %2 share the number on line %3 but "
                                                "would set it to %4 and %5")
                                     .arg(known->sprite)
                                     .arg(edit.sprite)
                                     .arg(lineAt(source, v.offset))
                                     .arg(known->value)
                                     .arg(edit.newValue);
                return result;
            }
            continue;
        }
        // A literal reaching past the end means the model was read from a different source.
        if (v.offset + v.length > source.size()) {
            result.refusal = QStringLiteral("the file changed since it was read");
            return result;
        }
        changes.insert(v.offset, Change{v.offset, v.length, edit.newValue, edit.sprite});
    }
    result.bytes = source;
    // Rewriting from the highest offset down keeps the lower offsets valid, even when a new
    // literal is longer or shorter than the old one. Each old literal is read from the original
    // source, which stays unchanged.
    for (auto it = changes.cend(); it != changes.cbegin();) {
        --it;
        const QByteArrayView old = QByteArrayView(source).sliced(it->offset, it->length);
        const QByteArray text = rewriteLiteral(old, it->value);
        // At this point the recorded bytes no longer form a number literal. The partly built file
        // is discarded.
        if (text.isEmpty()) {
            result.bytes.clear();
            result.refusal = QStringLiteral("the file changed since it was read");
            return result;
        }
        // A literal that already reads as the new value is left alone and not counted in
        // literalsChanged.
        if (text != old) {
            result.bytes.replace(it->offset, it->length, text);
            ++result.literalsChanged;
        }
    }
    result.ok = true;
    return result;
}

} // namespace nml
