/*
 * Presents an NML or .pnml source as a table of sprite entries. read parses the bytes into
 * m_source, and when templates are unknown, '#' lines are present or the file is .pnml, it tries
 * to open an NmlProjectSource and reads its joined text instead, keeping only the sprites the
 * opened file shows. Cell edits become literal edits: nml::editValues rewrites m_source.bytes, and
 * with a project each changed literal is also handed to the project as an offset, length and text
 * change. editValues pushes before and after states as NmlBytesCommand undo steps; applyState
 * brings a state back, trying an in-place literal change before a full re-read. Settings are
 * cached per folder in m_settingsKey and m_buildStart, and feed both the -D definitions used when
 * a project opens and the nmlc options build() returns.
 */
#include "nmlformat.h"

#include "files/localpath.h"
#include "nfodocument.h"
#include "nmlbytescommand.h"
#include "nmledit.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QUndoStack>

#include <algorithm>

namespace nfo {

namespace {

// Decimal text of a value, used for the line column and the listing.
QByteArray number(qint64 value)
{
    return QByteArray::number(value);
}

} // namespace

// Both the .nml and .pnml patterns lead to this format; the recognizer is isNmlPath, and the
// factory makes one NmlFormat for each document.
SpriteFormat::Entry NmlFormat::entry()
{
    // .pnml sources open too, their '#' lines unexpanded.
    return {QStringLiteral("NML"), {QStringLiteral("*.nml"), QStringLiteral("*.pnml")},
            [](const QString &path) { return isNmlPath(path); },
            [](NfoDocument *document) { return std::make_unique<NmlFormat>(document); }};
}

// The source is read once with sheets beside the file and read again only when sheetBaseFolder
// names another folder, so entries without a rectangle measure the right sheet. A project replaces
// the text read when one of three signs says the file belongs to a set.
FormatRead NmlFormat::read(const QString &path, const QByteArray &bytes, const LineProgress &)
{
    FormatRead read;
    // Clearing these keeps a reopened document from carrying over the previous project, note or
    // settings folder.
    m_project.reset();
    m_note.clear();
    // An empty key makes the next useSettingsOf reload m_buildStart, even when the folder is the
    // same as before.
    m_settingsKey.clear();
    m_source.sheetFolder = QFileInfo(localpath::absolute(path)).path();
    m_source.read(bytes);
    // Entries written without a rectangle take their sheet's size: measure it where the
    // sheets really are.
    const QString base = nml::sheetBaseFolder(path, m_source.model);
    if (base != m_source.sheetFolder) {
        m_source.sheetFolder = base;
        m_source.read(bytes);
    }
    // A file of a set that is joined from many: read the way the set is built.
    const bool unknownTemplates =
        std::any_of(m_source.model.problems.cbegin(), m_source.model.problems.cend(),
                    [](const nml::NmlProblem &p) { return p.text.startsWith(QLatin1String("unknown template ")); });
    // A template used here but not defined here, a '#' line or a .pnml name each count as a sign;
    // a failed open leaves m_project null and keeps whatever note open wrote into m_note.
    if (unknownTemplates || m_source.model.hasPreprocessorLines() ||
        path.endsWith(QLatin1String(".pnml"), Qt::CaseInsensitive)) {
        auto project = std::make_unique<NmlProjectSource>();
        // The project's -D definitions, as kept for its folder or as its build files give them.
        const auto defines = [this](const QString &folder) {
            // This changes m_settingsKey and m_buildStart as a side effect, so settingValue below
            // reads the settings of the folder open asks about.
            useSettingsOf(folder);
            // Quoted as a shell would: TITLE="My Set" is one definition.
            return QProcess::splitCommand(settingValue(QStringLiteral("Defines")));
        };
        if (project->open(path, bytes, unknownTemplates, &m_note,
                          chosenWhole(localpath::absolute(path)), defines)) {
            m_project = std::move(project);
            m_note.clear();
            // The joined text is read with sheets under the build folder, then once more under the
            // root's base folder when that differs, the same two-pass step as above.
            m_source.sheetFolder = m_project->buildFolder();
            readText(m_project->text());
            const QString built = nml::sheetBaseFolder(
                m_project->root().isEmpty() ? path : m_project->root(), m_source.model);
            if (built != m_source.sheetFolder) {
                m_source.sheetFolder = built;
                readText(m_project->text());
            }
        }
    }
    // The last folder the defines lambda chose is replaced here, so the settings shown are those
    // of the project folder, or of the file's folder when there is no project.
    if (m_project)
        useSettingsOf(m_project->folder());
    else
        useSettingsOf(QFileInfo(localpath::absolute(path)).absolutePath());
    m_openInstead.clear();
    // Only a plain .nml file with no project is checked for being the output of a script; a
    // non-empty result names what to open instead, and the note lists the sources.
    if (!m_project && path.endsWith(QLatin1String(".nml"), Qt::CaseInsensitive)) {
        QStringList madeFrom;
        m_openInstead = NmlProjectSource::pieceInstead(path, bytes, &madeFrom);
        if (!m_openInstead.isEmpty())
            m_note = QStringLiteral("%1 is made from %2 by a script: edits here are lost when it is made again.")
                         .arg(QFileInfo(path).fileName(), madeFrom.join(QStringLiteral(", ")));
    }
    // A file with no sprites is refused as a whole rather than shown as an empty table.
    if (m_source.model.sprites.isEmpty()) {
        read.usable = false;
        read.failure = {ErrorNoSpriteLines, NfoDocument::noSpriteLinesText(path)};
        return read;
    }
    read.lines = LineStore(m_source.nfoText());
    read.list = readSprites(read.lines);
    // The lines carry the set's numbers on purpose.
    read.list.numberMismatches = 0;
    // Any failure left from reading the sprite list is passed on, even though the read is still
    // marked usable.
    read.failure = read.list.failure;
    return read;
}

// Reads the text, then with a project drops every sprite the opened file does not show. refs is
// flat: sprite s owns refs[refStarts[s] .. refStarts[s+1]), so rebuilding keeps that shape with a
// closing sentinel. If sprites 0 and 2 are kept with 2 and 3 refs, refStarts becomes {0, 2, 5}.
void NmlFormat::readText(const QByteArray &text)
{
    m_source.read(text);
    if (!m_project)
        return;
    // Only the sprites written in the opened file show, with the set's numbers where a root
    // numbers the whole set (pieces a script joins count from 0).
    QList<nml::NmlSprite> kept;
    QList<NmlSource::EntryRef> refs;
    QList<qint32> refStarts;
    QList<int> numbers;
    // numbers records each kept sprite's place before filtering, its set number when one was read,
    // else its index s. Kept sprite 2 therefore shows as 2, not as 1.
    for (int s = 0; s < m_source.model.sprites.size(); ++s) {
        // A sprite is the opened file's where its entry is written there, or the template use
        // that makes it, or the template entry it is made from (a file of templates shows the
        // sprites its templates make).
        const nml::NmlSprite &sprite = m_source.model.sprites[s];
        // A template's sprite counts as shown when its use line is in the opened file, even if the
        // template is written elsewhere.
        bool shown = m_project->shows(sprite.line) || (sprite.useLine > 0 && m_project->shows(sprite.useLine));
        for (const nml::NmlPicture &picture : m_source.model.pictures(s))
            shown = shown || m_project->shows(picture.line);
        if (!shown)
            continue;
        kept.append(sprite);
        refStarts.append(qint32(refs.size()));
        refs.append(m_source.refs.sliced(m_source.refStarts[s], m_source.refStarts[s + 1] - m_source.refStarts[s]));
        numbers.append(m_source.numbers.isEmpty() ? s : m_source.numbers[s]);
    }
    if (kept.size() == m_source.model.sprites.size())
        return;
    // When every sprite is kept, the early return above leaves the arrays as read; otherwise the
    // sentinel closes the last kept sprite's run.
    refStarts.append(qint32(refs.size()));
    m_source.model.sprites = std::move(kept);
    m_source.refs = std::move(refs);
    m_source.refStarts = std::move(refStarts);
    // The set numbers are taken over only when the project names a root.
    if (!m_project->root().isEmpty())
        m_source.numbers = std::move(numbers);
}

// Without a project the state is just the source bytes, with an empty project part.
NmlProjectSource::State NmlFormat::state() const
{
    return m_project ? m_project->state() : NmlProjectSource::State{m_source.bytes, {}};
}

// With a project, the bytes saved are the opened file's own, not the joined text that is shown.
QByteArray NmlFormat::serialize() const
{
    return m_project ? m_project->openedBytes() : m_source.bytes;
}

bool NmlFormat::save(const QString &path, QString *reason, FileStamp *stamp)
{
    return m_project ? m_project->save(reason, stamp) : SpriteFormat::save(path, reason, stamp);
}

// The new text for the whole source is computed first and returned in *after. With a project, each
// literal is also rewritten on its own, so the project can write it into the file that holds it,
// and the project may still refuse.
bool NmlFormat::edited(const QList<nml::NmlValueEdit> &wanted, NmlProjectSource::State *after)
{
    const nml::NmlEditResult result = nml::editValues(m_source.bytes, m_source.model, wanted);
    if (!result.ok) {
        document().refuse(result.refusal);
        return false;
    }
    *after = {result.bytes, {}};
    if (!m_project)
        return true;
    // The same literals, each written anew in the file that holds it.
    QMap<qint32, NmlProjectSource::Change> changes;
    // Keyed by offset, so two edits that reach one shared literal leave one change, the last, and
    // changes go to the project in offset order.
    for (const nml::NmlValueEdit &edit : wanted) {
        // values is indexed by the value index (ValueX and the rest), not by the table column.
        const nml::SpriteValue &v = m_source.model.picture(edit.sprite, edit.picture)->values[size_t(edit.value)];
        const QByteArrayView old = QByteArrayView(m_source.bytes).sliced(v.offset, v.length);
        const QByteArray text = nml::rewriteLiteral(old, edit.newValue);
        // A literal whose rewritten text equals the old text is not sent to the project.
        if (text != old)
            changes.insert(v.offset, {v.offset, v.length, text});
    }
    QString refusal;
    if (!m_project->changed(changes.values(), result.bytes, after, &refusal)) {
        document().refuse(refusal);
        return false;
    }
    return true;
}

QString NmlFormat::lineWords(qint32 line) const
{
    if (!m_project)
        return QStringLiteral("Line %1: %2").arg(line).arg(QString::fromUtf8(m_source.lineText(line)));
    return m_project->placeOf(line) + QStringLiteral(": ") + QString::fromUtf8(m_project->writtenLine(line));
}

// Maps a table entry to its model picture through the entry ref; mask says whether the entry is a
// mask's row, and both give null or false when there is no ref.
const nml::NmlPicture *NmlFormat::picture(int sprite, int entry, bool *mask) const
{
    const NmlSource::EntryRef *ref = m_source.ref(sprite, entry);
    if (mask)
        *mask = ref && ref->mask;
    return ref ? m_source.model.picture(sprite, ref->picture) : nullptr;
}

bool NmlFormat::setValue(int sprite, int entry, int column, qint32 value)
{
    const NmlSource::EntryRef *ref = m_source.ref(sprite, entry);
    const SpriteEntry *e = document().entry(sprite, entry);
    const int index = nmlValueIndex(column);
    // A mask row edits only its corner; size and offsets columns are refused.
    if (!ref || !e || index < 0 || (ref->mask && index != nml::ValueX && index != nml::ValueY))
        return false;
    NmlProjectSource::State after;
    // The value is clamped to the column's range before the edit.
    if (!edited({{sprite, ref->picture, index, clampToRange(*e, column, value)}}, &after))
        return false;
    // Applied at once through applyState; no undo command is pushed here.
    applyState(after, sprite);
    return true;
}

// Gathers all edits into one literal edit and one undo step. Entries with no ref, no table entry
// or no value index, a mask's non-corner columns, and values that are already equal after clamping
// are skipped. Returns false when nothing is left or the edit is refused.
bool NmlFormat::editValues(const QString &text, const QList<ValueEdit> &edits, int primary,
                           QList<int> *skippedSprites)
{
    if (skippedSprites)
        skippedSprites->clear();
    // Crop and snap are the two reshaping steps that are refused for a picture whose values it
    // shares with other sprites.
    const bool reshape = text == NfoDocument::CropStepText || text == NfoDocument::SnapStepText;
    QList<nml::NmlValueEdit> wanted;
    for (const ValueEdit &edit : edits) {
        const NmlSource::EntryRef *ref = m_source.ref(edit.sprite, edit.entry);
        const int index = nmlValueIndex(edit.column);
        const SpriteEntry *e = document().entry(edit.sprite, edit.entry);
        if (!ref || !e || index < 0)
            continue;
        // A mask's corner is its picture's; it has no size or offsets of its own.
        if (ref->mask && index != nml::ValueX && index != nml::ValueY)
            continue;
        if (reshape) {
            const QString why = reshapeRefusal(edit.sprite, edit.entry);
            if (!why.isEmpty()) {
                // Each refused sprite is listed once, however many of its columns were asked for.
                if (skippedSprites && !skippedSprites->contains(edit.sprite))
                    skippedSprites->append(edit.sprite);
                document().refuse(why);
                continue;
            }
        }
        const qint32 value = clampToRange(*e, edit.column, edit.value);
        // An edit clamped to the value the cell already has changes nothing: asking for 300 where
        // the range ends at 255 and the cell holds 255 is skipped.
        if (value == document().entryValue(edit.sprite, edit.entry, edit.column))
            continue;
        wanted.append({edit.sprite, ref->picture, index, value});
    }
    NmlProjectSource::State after;
    if (wanted.isEmpty() || !edited(wanted, &after))
        return false;
    // The entry and column go to the command only for a single edit; a group passes -1 for both.
    const bool single = edits.size() == 1;
    document().undoStack()->push(new NmlBytesCommand(this, state(), after, text, primary,
                                                     single ? edits.first().entry : -1,
                                                     single ? edits.first().column : -1));
    return true;
}

// Builds one edit per editable column whose current value differs from its saved one, then runs
// them through editValues as a single "Revert sprite" undo step.
bool NmlFormat::revertSprite(int sprite)
{
    // The literals of the sprite go back to their saved numbers; values computed from them
    // follow.
    QList<ValueEdit> edits;
    const SpriteRow *r = document().row(sprite);
    for (int entry = 0; r && entry < r->entries.size(); ++entry) {
        bool mask = false;
        const nml::NmlPicture *picture = this->picture(sprite, entry, &mask);
        // Mask rows are skipped entirely; their corner follows the picture's.
        if (!picture || mask)
            continue;
        for (int column : {ColXPos, ColYPos, ColXSize, ColYSize, ColXRel, ColYRel}) {
            const qint32 saved = document().savedEntryValue(sprite, entry, column);
            // Values that are not editable are computed, and they change when their literals go
            // back.
            if (picture->values[nmlValueIndex(column)].isEditable() &&
                saved != document().entryValue(sprite, entry, column))
                edits.append({sprite, entry, column, saved});
        }
    }
    return !edits.isEmpty() && editValues(QStringLiteral("Revert sprite"), edits, sprite, nullptr);
}

// Tries to take a new text in without a full re-read. changeLiteral reports the (sprite, picture)
// pairs the changed literal makes; each entry of such a picture is read again from its new line.
// false means the caller must re-read the whole text.
bool NmlFormat::changeInPlace(const QByteArray &text, int primary)
{
    QList<std::pair<int, int>> changed;
    if (!m_source.changeLiteral(text, &changed))
        return false;
    // Only the lines of the pictures the literal makes are written again.
    QList<NfoDocument::EntryLine> lines;
    for (const auto &[sprite, picture] : std::as_const(changed)) {
        for (int entry = 0; entry < m_source.refStarts[sprite + 1] - m_source.refStarts[sprite]; ++entry) {
            const NmlSource::EntryRef *ref = m_source.ref(sprite, entry);
            const SpriteEntry *e = document().entry(sprite, entry);
            if (!ref || ref->picture != picture || !e)
                continue;
            const QByteArray line = m_source.entryLine(sprite, entry);
            SpriteEntry again;
            bool isShort = false;
            // The entry is read with the old entry's path and prefix positions, and in the line
            // form its inPlace flag selects, so only the values differ.
            readEntry(line, e->pathStart, e->prefixEnd, &again, &isShort,
                      e->inPlace ? LineForm::Version32 : LineForm::OldStyle);
            // The line number is kept from the old entry; the freshly read one would not match the
            // document's lines.
            again.line = e->line;
            lines.append({sprite, entry, std::move(again), line});
        }
    }
    document().replaceEntries(lines, primary);
    return true;
}

void NmlFormat::applyState(const NmlProjectSource::State &state, int primary)
{
    // Texts of the same bytes are often the same text: compared by content only when not.
    if (state.text.constData() != m_source.bytes.constData() || state.text.size() != m_source.bytes.size()) {
        // The project's files are set back to this state before the source text is read from it.
        if (m_project)
            m_project->restore(state);
        if (changeInPlace(state.text, primary)) {
            document().setModified(true);
            return;
        }
        // The fallback: a full re-read, rebuilding the lines and sprite list the same way read
        // does, and handing them to the document.
        readText(state.text);
        LineStore lines(m_source.nfoText());
        SpriteList list = readSprites(lines);
        list.numberMismatches = 0;
        document().replaceValues(std::move(lines), std::move(list), primary);
    }
    document().setModified(true);
}

int NmlFormat::sourceLine(int sprite, int entry) const
{
    const int line = nmlSourceLine(m_source, sprite, entry);
    // With a project, the joined text's line is mapped to the line in the file that holds it.
    return m_project ? m_project->fileLine(line) : line;
}

QString NmlFormat::lineText(int sprite, int entry) const
{
    const QString origin = nmlPictureOrigin(m_source, sprite, entry);
    QString line;
    if (!m_project) {
        line = nmlLineText(m_source, sprite, entry);
    } else if (sprite >= 0 && sprite < m_source.model.sprites.size()) {
        const nml::NmlSprite &s = m_source.model.sprites[sprite];
        const nml::NmlPicture *p = picture(sprite, entry);
        const qint32 at = p ? p->line : s.line;
        const qint32 use = p ? p->useLine : s.useLine;
        // A template's sprite reads as "<use place>; template T, <entry place>", so both the use
        // and the template's entry are named.
        line = use <= 0 ? lineWords(at)
                        : lineWords(use) + QStringLiteral("; template %1, ").arg(QString::fromUtf8(p ? m_source.model.templateName(*p) : m_source.model.templateName(s))) +
                              lineWords(at);
    }
    if (!origin.isEmpty())
        line += QStringLiteral(" (") + origin + u')';
    if (sprite < 0 || sprite >= m_source.model.sprites.size())
        return line;
    const nml::NmlSprite &s = m_source.model.sprites[sprite];
    // An unused spriteset's sprites get the reason first; set numbering is named only when a
    // sprite's set number differs from its row.
    if (s.unused)
        return QStringLiteral("Unused: nothing refers to spriteset %1, so nmlc leaves its sprites out. ")
                   .arg(QString::fromUtf8(m_source.model.blockName(s))) +
               line;
    // A file of a set shows the set's sprites at their places in the set.
    if (!m_source.numbers.isEmpty() && m_source.numbers.value(sprite) != sprite)
        return QStringLiteral("Sprite %1 of the set, ").arg(m_source.numbers.value(sprite)) + line;
    return line;
}

// Empty for mask rows outside the corner, for entries with no picture, and for columns with no NML
// value.
QString NmlFormat::valueOrigin(int sprite, int entry, int column) const
{
    bool mask = false;
    const nml::NmlPicture *picture = this->picture(sprite, entry, &mask);
    const int index = nmlValueIndex(column);
    if (!picture || index < 0 || (mask && index != nml::ValueX && index != nml::ValueY))
        return {};
    return nml::originText(m_source.model, picture->values[index]);
}

// A list is given only when the project has more than one root; with one root there is nothing to
// choose.
QStringList NmlFormat::wholes() const
{
    return m_project && m_project->roots().size() > 1 ? m_project->roots() : QStringList();
}

QString NmlFormat::whole() const
{
    return m_project ? m_project->root() : QString();
}

// Finds the largest number of sprites that editing a value would move, over the asked column
// (every column when column < 0). Text appears only when more than one sprite moves: a literal
// that 8 sprites share gives "moves 8 sprites of <template>".
QString NmlFormat::movesOthers(int sprite, int entry, int column) const
{
    bool mask = false;
    const nml::NmlPicture *picture = this->picture(sprite, entry, &mask);
    if (!picture)
        return {};
    int most = 0;
    for (int index = 0; index < int(picture->values.size()); ++index) {
        const nml::SpriteValue &value = picture->values[size_t(index)];
        const bool asked = column < 0 || index == nmlValueIndex(column);
        if (asked && value.isEditable() && (!mask || index == nml::ValueX || index == nml::ValueY))
            most = qMax(most, m_source.model.spritesMoved(value));
    }
    if (most <= 1)
        return {};
    return QStringLiteral("moves %1 sprites of %2").arg(most).arg(QString::fromUtf8(m_source.model.templateName(*picture)));
}

QString NmlFormat::reshapeRefusal(int sprite, int entry) const
{
    const NmlSource::EntryRef *ref = m_source.ref(sprite, entry);
    // No refusal when the picture shares no values, or when the entry has no ref.
    if (!ref || !m_source.model.sharesValues(sprite, ref->picture))
        return {};
    const nml::NmlPicture *picture = m_source.model.picture(sprite, ref->picture);
    int most = 0;
    for (const nml::SpriteValue &value : picture->values)
        most = qMax(most, m_source.model.spritesMoved(value));
    return QStringLiteral("Sprite %1 takes its values from template %2, which makes %3 sprites: "
                          "crop and snap would move them all.")
        .arg(sprite)
        .arg(QString::fromUtf8(m_source.model.templateName(*picture)))
        .arg(most);
}

// With a project, its own note; otherwise the '#' line warning, with m_note after it when there is
// one.
QString NmlFormat::summaryNote() const
{
    if (m_project)
        return m_project->note();
    if (!m_source.model.hasPreprocessorLines())
        return m_note;
    const QString lines = QStringLiteral("The file holds %1 preprocessor (#) line(s), first at line %2: they are "
                                         "not expanded here, and nmlc does not expand them either.")
                              .arg(m_source.model.hashLines.size())
                              .arg(m_source.model.hashLines.first());
    // Why they are not: no preprocessor, or it failed.
    return m_note.isEmpty() ? lines : lines + u' ' + m_note;
}

// Adds the template name and the template entry's place to a problem of a template-made sprite;
// pictures not made by a template get nothing.
QString NmlFormat::problemNote(int sprite, int entry) const
{
    // A problem of a sprite a template made is reported at the template's use; the note names
    // the template's entry, where its values may be written.
    const nml::NmlModel &model = m_source.model;
    if (sprite < 0 || sprite >= model.sprites.size())
        return {};
    // A 32bpp picture with a mask file is two entries: the picture and its mask.
    const nml::NmlPicture *picture = nullptr;
    // first counts table rows: for pictures [32bpp with mask, 8bpp], entries 0 and 1 fall on the
    // first picture and entry 2 on the second.
    int first = 0;
    for (const nml::NmlPicture &p : model.pictures(sprite)) {
        const int span = p.depth == 32 && p.maskId != 0 ? 2 : 1;
        if (entry < first + span) {
            picture = &p;
            break;
        }
        first += span;
    }
    if (!picture || picture->useLine <= 0)
        return {};
    if (m_project)
        return QStringLiteral(" (template %1, entry at %2)")
            .arg(QString::fromUtf8(model.templateName(*picture)), m_project->placeOf(picture->line));
    return QStringLiteral(" (template %1, entry at line %2)")
        .arg(QString::fromUtf8(model.templateName(*picture)))
        .arg(picture->line);
}

QList<Column> NmlFormat::columns() const
{
    return {ColSprite, ColLine, ColPcxFile, ColDepth, ColXPos, ColYPos, ColXSize, ColYSize,
            ColXRel, ColYRel, ColZoom, ColFlags, ColPcxNumber, ColEntries};
}

// Returns true when it gives the cell's text; false means this method gives no text for that cell.
bool NmlFormat::cell(int sprite, int entry, int column, QByteArray *text) const
{
    const SpriteRow *r = document().row(sprite);
    if (!r || sprite >= m_source.model.sprites.size())
        return false;
    const nml::NmlSprite &s = m_source.model.sprites[sprite];
    if (column == ColSprite && s.unused) {
        *text = QByteArrayLiteral("unused");
        return true;
    }
    if (column == ColLine) {
        const nml::NmlPicture *p = picture(sprite, entry);
        const qint32 line = p ? p->line : s.line;
        const qint32 use = p ? p->useLine : s.useLine;
        // A template's sprite: the use, then the template's entry.
        const auto place = [this](qint32 at) {
            // With a project the place names the file; a template sprite reads "40 (12)", the use
            // line, then its entry's line.
            return m_project ? m_project->placeOf(at).toUtf8() : number(at);
        };
        *text = use > 0 ? place(use) + " (" + place(line) + ')' : place(line);
        return true;
    }
    // Only recolour and empty (pseudo) rows get texts here: blank cells, and a marker in the file
    // column.
    if (r->kind != SpriteRow::Kind::Pseudo || column == ColSprite || column == ColEntries)
        return false;
    if (column != ColPcxFile)
        *text = {};
    else
        *text = s.kind == nml::NmlSprite::Kind::Recolour ? QByteArrayLiteral("    [recolour sprite]")
                                                         : QByteArrayLiteral("    [empty sprite]");
    return true;
}

// With a project the file line is mapped to the joined text's line first; 0 or less means the line
// is not in it and no sprite is found.
int NmlFormat::spriteAtLine(int lineNumber) const
{
    // The sprite whose entry or template use is on the line, else the last one before it.
    int found = -1;
    if (m_project && (lineNumber = m_project->textLine(lineNumber)) <= 0)
        return -1;
    for (int sprite = 0; sprite < m_source.model.sprites.size(); ++sprite) {
        const nml::NmlSprite &s = m_source.model.sprites[sprite];
        if (s.line == lineNumber || s.useLine == lineNumber)
            return sprite;
        for (const nml::NmlPicture &p : m_source.model.pictures(sprite))
            if (p.line == lineNumber || p.useLine == lineNumber)
                return sprite;
        // Without an exact match, the result is the highest-indexed sprite whose use line, or else
        // its own line, is at or before the line asked for.
        const int lead = s.useLine > 0 ? s.useLine : s.line;
        if (lead <= lineNumber)
            found = sprite;
    }
    return found;
}

// Tab-separated rows: sprite number, picture, line, kind, sheet, depth, zoom, then the values.
// Non-real rows show "-" in the sheet, depth, zoom and value columns.
QByteArray NmlFormat::listing() const
{
    // One row per picture of a real sprite, one per recolour or empty entry, the line column
    // the entry's own line.
    QByteArray text;
    const QList<nml::ListRow> rows = nml::listRows(m_source.model);
    for (const nml::ListRow &row : rows) {
        // A sprite nmlc leaves out has no number; its pictures are listed all the same.
        const nml::NmlSprite &of = m_source.model.sprites[row.sprite];
        const bool unused = of.unused;
        // An unused sprite's picture rows count as real when the sprite is a real one with
        // pictures, though their kind is not "real".
        const bool real = row.kind == "real" || (unused && of.kind == nml::NmlSprite::Kind::Real && of.pictureCount > 0);
        const QByteArray none = QByteArrayLiteral("-");
        const QByteArray sprite = unused ? none
                                         : number(m_source.numbers.isEmpty() ? row.sprite : m_source.numbers.value(row.sprite));
        // Lines are given in the file that holds the entry, not in the joined text.
        const qint32 line = m_project ? m_project->fileLine(row.line) : row.line;
        QList<QByteArray> cells{sprite, number(row.picture), number(line), row.kind,
                                real ? row.sheet : none,
                                real ? number(row.depth) + "bpp" : none,
                                real ? row.zoom : none};
        for (qint64 value : row.values)
            cells.append(real ? number(value) : none);
        text += cells.join('\t') + '\n';
    }
    return text;
}

// Build options are read again only when the folder changes; read resets the key to force a
// reload.
void NmlFormat::useSettingsOf(const QString &folder)
{
    if (folder == m_settingsKey)
        return;
    m_settingsKey = folder;
    m_buildStart = nml::buildOptionsIn(folder);
}

// Empty until a settings folder is chosen. Each setting shows the value kept for the folder, else
// the build files' value.
QList<FormatSetting> NmlFormat::settings() const
{
    if (m_settingsKey.isEmpty())
        return {};
    const nml::BuildOptions &start = m_buildStart;
    const auto text = [](const char *name, const char *label, const QString &given) {
        return FormatSetting{QLatin1String(name), QLatin1String(label), false, {}, given, false};
    };
    // Definitions with a blank or a quote are quoted again so splitCommand in read gives them
    // back: TITLE=My Set becomes "TITLE=My Set", and an inner quote is written as three quotes.
    QStringList quoted;
    for (const QString &define : start.defines)
        quoted.append(define.contains(u' ') || define.contains(u'"')
                          ? u'"' + QString(define).replace(u'"', QStringLiteral("\"\"\"")) + u'"'
                          : define);
    FormatSetting defines = text("Defines",
                                 "Preprocessor definitions (-D), separated by blanks, quoted where "
                                 "they hold one",
                                 quoted.join(u' '));
    // Changing the definitions can change how a project opens, so the setting asks for a re-read.
    defines.rereads = true;
    FormatSetting crop = text("Crop", "Crop transparent blue (nmlc -c)",
                              start.crop ? QStringLiteral("1") : QStringLiteral("0"));
    crop.flag = true;
    QList<FormatSetting> list{
        defines,
        crop,
        text("Palette", "Palette (nmlc -p)", start.palette),
        text("CustomTags", "Custom tags file (nmlc -t)", start.customTags),
        text("LangFolder", "Language folder (nmlc -l)", start.langFolder),
        text("DefaultLang", "Default language file (nmlc --default-lang)", start.defaultLang),
    };
    for (FormatSetting &setting : list)
        setting.value = keptSetting(m_settingsKey, setting.name).value_or(setting.start);
    return list;
}

bool NmlFormat::encoderCrops() const
{
    // Asked for every picture the checks look at: one kept value, else the build files'.
    if (m_settingsKey.isEmpty())
        return false;
    // Only a trimmed "1" turns cropping on; any other kept value turns it off.
    return keptSetting(m_settingsKey, QStringLiteral("Crop")).value_or(m_buildStart.crop ? QStringLiteral("1") : QStringLiteral("0")).trimmed() == u"1";
}

// Trimmed value of the named setting; empty when there is no such setting or no settings folder.
QString NmlFormat::settingValue(const QString &name) const
{
    for (const FormatSetting &setting : settings()) {
        if (setting.name == name)
            return setting.value.trimmed();
    }
    return {};
}

// Maps a file and line from nmlc's messages to a place on disk. Three folders are tried in order.
// A name that resolves to the compiled expansion maps its line back through the project; any other
// name must be a file of the project and must exist.
SourceLine NmlFormat::compilerPlace(const QString &named, int line, const QString &workingFolder,
                                    const QString &compiled) const
{
    if (!m_project)
        return SpriteFormat::compilerPlace(named, line, workingFolder, compiled);
    const QString expansion = QDir::cleanPath(compiled);
    const QString opened = QDir::cleanPath(QFileInfo(document().nfoPath()).absoluteFilePath());
    // nmlc names the files as the markers do, taken from where the preprocessor ran; a line of
    // the compiled text itself goes back through its markers.
    for (const QString &folder : {workingFolder, m_project->buildFolder(), m_project->folder()}) {
        const QString file = QDir::cleanPath(QDir(folder).absoluteFilePath(named));
        if (file == expansion) {
            // A line of the expansion with no file behind it lets the next folder be tried.
            const QString written = m_project->fileOf(line);
            if (!written.isEmpty())
                return {written, m_project->fileLine(line)};
            continue;
        }
        // Besides the opened file and the project's other files, any NML file under the project
        // folder is accepted.
        const bool ofProject = file == opened || m_project->otherFiles().contains(file) ||
                               (file.startsWith(m_project->folder() + u'/') && isNmlPath(file));
        if (line > 0 && ofProject && QFileInfo(file).isFile())
            return {file, line};
    }
    return {};
}

FormatBuild NmlFormat::build() const
{
    FormatBuild build;
    build.tool = FormatBuild::Tool::Compiler;
    build.actionText = QStringLiteral("Compile &GRF");
    build.workingFolder = nml::sheetBaseFolder(document().nfoPath(), m_source.model);
    // Without a project the summary note is the refusal; with one it is cleared below.
    build.refusal = summaryNote();
    if (m_project) {
        // nmlc compiles the expansion of the root (a file made by the preprocessor as it is),
        // from the root's folder, into a GRF named after the root.
        build.workingFolder = m_source.sheetFolder;
        build.refusal.clear();
        const QFileInfo root(m_project->root().isEmpty() ? document().nfoPath() : m_project->root());
        // The expansion is compiled as given only when the project is not generated.
        if (!m_project->isGenerated())
            build.expanded = m_project->text();
        // The GRF sits beside the root: /a/b/set.pnml gives /a/b/set.grf.
        build.grfPath = root.absolutePath() + u'/' + root.completeBaseName() + QStringLiteral(".grf");
    }
    // The project's nmlc options; their paths are written from the project's folder.
    const QList<FormatSetting> kept = settings();
    const auto settingValue = [&kept](const QString &name) {
        for (const FormatSetting &setting : kept) {
            if (setting.name == name)
                return setting.value.trimmed();
        }
        return QString();
    };
    const QDir working(build.workingFolder.isEmpty()
                           ? QFileInfo(document().nfoPath()).absolutePath()
                           : build.workingFolder);
    // Settings paths are written from the settings folder and passed relative to the working
    // folder. A relative form that climbs with "../" or starts with '-', which could be read as an
    // option, is passed as an absolute path: with settings in /p, "lang" and working folder
    // /p/src, the argument is /p/lang.
    const auto pathArgument = [&](const QString &written) {
        const QString path = QDir::cleanPath(QDir(m_settingsKey).absoluteFilePath(written));
        const QString relative = working.relativeFilePath(path);
        return relative.startsWith(QLatin1String("../")) || relative.startsWith(u'-') ? path
                                                                                      : relative;
    };
    if (settingValue(QStringLiteral("Crop")) == QLatin1String("1"))
        build.options << QStringLiteral("-c");
    // The palette is passed as written, not treated as a path.
    if (const QString palette = settingValue(QStringLiteral("Palette")); !palette.isEmpty())
        build.options << QStringLiteral("--palette=") + palette;
    if (const QString tags = settingValue(QStringLiteral("CustomTags")); !tags.isEmpty())
        build.options << QStringLiteral("--custom-tags=") + pathArgument(tags);
    if (const QString lang = settingValue(QStringLiteral("LangFolder")); !lang.isEmpty())
        build.options << QStringLiteral("--lang-dir=") + pathArgument(lang);
    if (const QString language = settingValue(QStringLiteral("DefaultLang")); !language.isEmpty())
        build.options << QStringLiteral("--default-lang=") + language;
    return build;
}

} // namespace nfo
