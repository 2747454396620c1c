#pragma once

#include "nmlreader.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

// Edits of an NML source: a value changes where its literal is written, and only that
// literal's characters change; every other byte of the file stays as it was.
namespace nml {

struct NmlValueEdit {
    int sprite = 0;
    int picture = 0;
    int value = ValueX;   // a ValueIndex
    qint64 newValue = 0;
};

struct NmlEditResult {
    bool ok = false;
    QByteArray bytes;    // the whole new file when ok
    QString refusal;     // why not, when not ok
    int literalsChanged = 0;
};

// Sets one value of one picture. model must be what readNml made of source. Refuses a value
// that is computed, one that nmlc would not accept there (a width of 0, an offset beyond 16
// bits), and an unknown sprite or picture.
NmlEditResult editValue(const QByteArray &source, const NmlModel &model, int sprite, int picture,
                        int value, qint64 newValue);

// Several edits at once (a shift of many sprites): each literal changes once, however many of
// the edited sprites it makes. Refuses all of them when one is refused, or when two edits ask
// one literal for different values.
NmlEditResult editValues(const QByteArray &source, const NmlModel &model,
                         const QList<NmlValueEdit> &edits);

// The literal's text written anew for value, in its own form: decimal stays decimal, hex stays
// hex (letter case kept), a leading zero keeps the digit count, the minus sign comes and goes
// as needed and blanks after it stay. Empty when literal is no number literal.
QByteArray rewriteLiteral(QByteArrayView literal, qint64 value);

// Where a value comes from, for the status bar: "template tmpl_a: 32 sprites", "written in
// the entry", or the reason a computed value refuses edits.
QString originText(const NmlModel &model, const SpriteValue &value);

// The range nmlc accepts for each value ("x" 0..0x7FFFFFFF, "width" 1..0xFFFF, offsets 16 bits).
bool valueInRange(int value, qint64 number);
QString valueName(int value);

} // namespace nml
