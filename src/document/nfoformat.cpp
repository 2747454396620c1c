#include "nfoformat.h"

#include "editvaluecommand.h"
#include "nfodocument.h"
#include "nfopals.h"
#include "revertspritecommand.h"
#include "valueeditscommand.h"

#include <QUndoStack>

namespace nfo {

SpriteFormat::Entry NfoFormat::entry()
{
    return {QStringLiteral("NFO"), {QStringLiteral("*.nfo"), QStringLiteral("*.NFO")}, {},
            [](NfoDocument *document) { return std::make_unique<NfoFormat>(document); }};
}

FormatRead NfoFormat::read(const QString &, const QByteArray &bytes, const LineProgress &progress)
{
    m_declared.reset();
    FormatRead read;
    read.lines = LineStore(bytes);
    read.list = readSprites(read.lines, progress);
    read.failure = read.list.failure;
    if (read.list.cancelled) {
        read.usable = false;
        read.failure = {ErrorCancelled, QStringLiteral("The reading was cancelled.")};
    }
    return read;
}

QByteArray NfoFormat::serialize() const
{
    return document().lineStore().serialize();
}

bool NfoFormat::changesLine(const SpriteEntry &e, int column, qint32 value) const
{
    const QByteArray number = QByteArray::number(clampToRange(e, column, value));
    const QByteArrayView line = document().lineView(e.line);
    // A click that changes nothing at all is no step; one that only rewrites the line (text
    // after the last value goes) is.
    return e.field(line, column) != number || line != rewriteLine(line, e, column, number);
}

bool NfoFormat::editValues(const QString &text, const QList<ValueEdit> &edits, int primary,
                           QList<int> *skippedSprites)
{
    // Only edits that change something go in, so that an all-idle edit records no step.
    QList<ValueEdit> changing;
    if (skippedSprites)
        skippedSprites->clear();
    for (const ValueEdit &edit : edits) {
        const SpriteEntry *e = document().entry(edit.sprite, edit.entry);
        if (e && e->isDamaged()) {
            if (skippedSprites && !skippedSprites->contains(edit.sprite))
                skippedSprites->append(edit.sprite);
            continue;
        }
        if (!e || !isValueColumn(edit.column) || e->line < 0 || e->line >= document().lineCount() ||
            (e->inPlace && !e->hasField(edit.column)))
            continue;
        if (changesLine(*e, edit.column, edit.value))
            changing.append(edit);
    }
    if (changing.isEmpty())
        return false;
    if (primary >= 0 && edits.size() == 1) {
        const ValueEdit &edit = changing.first();
        document().undoStack()->push(
            new EditValueCommand(&document(), edit.sprite, edit.entry, edit.column, edit.value));
    } else {
        document().undoStack()->push(new ValueEditsCommand(&document(), text, changing));
    }
    return true;
}

bool NfoFormat::setValue(int sprite, int entry, int column, qint32 value)
{
    const SpriteEntry *found = document().entry(sprite, entry);
    if (!found || !isValueColumn(column))
        return false;
    const SpriteEntry &e = *found;
    if (e.isDamaged() || e.line < 0 || e.line >= document().lineCount() ||
        (e.inPlace && !e.hasField(column)))
        return false;
    const QByteArray text = QByteArray::number(clampToRange(e, column, value));
    const QByteArray line = rewriteLine(document().lineView(e.line), e, column, text);
    // The fields after the number may have moved: read the picture from its line again.
    SpriteEntry again;
    bool isShort = false;
    qsizetype pathStart = e.pathStart;
    if (!e.inPlace) {
        // The rebuilt line puts one space between its prefix and the path.
        pathStart = e.prefixEnd;
        if (pathStart > 0 && line[pathStart - 1] != ' ' && line[pathStart - 1] != '\t')
            ++pathStart;
    }
    readEntry(line, pathStart, e.prefixEnd, &again, &isShort,
              e.inPlace ? LineForm::Version32 : LineForm::OldStyle);
    // A line this edit made that would not read back is never kept.
    if (again.isDamaged())
        return false;
    again.line = e.line;
    again.sheet = e.sheet;
    return document().restoreEntry(sprite, entry, column, again, line);
}

bool NfoFormat::revertSprite(int sprite)
{
    const NfoDocument &document = this->document();
    const SpriteRow *r = document.row(sprite);
    const SpriteRow *saved = document.savedRow(sprite);
    // Its damaged line never changed; the others are left to undo, so that no step treats a
    // line that was not understood as one that was.
    if (!r || r->isPseudo() || r->isDamaged() || !saved || !document.isSpriteChanged(sprite))
        return false;
    RevertSpriteCommand::State before{*r, {}};
    RevertSpriteCommand::State after{*saved, {}};
    for (const SpriteEntry &e : r->entries) {
        before.lines.append(document.line(e.line));
        after.lines.append(document.savedLine(e.line));
    }
    this->document().undoStack()->push(new RevertSpriteCommand(
        &this->document(), sprite, std::move(before), std::move(after), QStringLiteral("Revert sprite")));
    return true;
}

std::optional<imaging::GamePalette> NfoFormat::declaredPalette() const
{
    // Asked for every picture drawn: the pseudo sprites, which no edit here changes, are
    // looked through once per reading of the file.
    if (!m_declared)
        m_declared = palsPalette(document()).value_or(imaging::GamePalette::Dos);
    return m_declared;
}

} // namespace nfo
