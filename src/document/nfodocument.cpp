#include "nfodocument.h"

#include "nfolines.h"
#include "nforeader.h"
#include "nmledit.h"
#include "nmlsource.h"
#include "sheetpath.h"
#include "numbers.h"

#include "files/localpath.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QUndoCommand>
#include <QUndoStack>

#include <cstring>

namespace nfo {

const QStringList &columnTitles()
{
    static const QStringList titles = [] {
        QFile file(QStringLiteral(":/core/columns.txt"));
        QStringList list;
        if (file.open(QIODevice::ReadOnly | QIODevice::Text))
            list = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
        while (list.size() < ColumnCount)
            list.append(QString());
        return list;
    }();
    return titles;
}

namespace {

// One click's change of one value: redo sets the value, undo puts back the picture and its
// line's bytes exactly as they were, so undoing every edit restores the file. Presses on the
// same value in a row merge into one step.
class EditValueCommand : public QUndoCommand
{
public:
    EditValueCommand(NfoDocument *document, int sprite, int entry, int column, qint32 value,
                     QUndoCommand *parent = nullptr)
        : QUndoCommand(parent)
        , m_document(document)
        , m_sprite(sprite)
        , m_entry(entry)
        , m_column(column)
        , m_value(value)
        , m_saved(*document->entry(sprite, entry))
        , m_line(document->line(m_saved.line))
    {
        setText(columnTitles().value(column));
    }

    void redo() override { m_document->setEntryValue(m_sprite, m_entry, m_column, m_value); }
    void undo() override
    {
        m_document->restoreEntry(m_sprite, m_entry, m_column, m_saved, m_line);
    }

    int id() const override { return 1; }
    bool mergeWith(const QUndoCommand *other) override
    {
        const auto *next = static_cast<const EditValueCommand *>(other);
        if (next->m_document != m_document || next->m_sprite != m_sprite ||
            next->m_entry != m_entry || next->m_column != m_column)
            return false;
        m_value = next->m_value;
        // Presses that went back to where the step began leave no step at all.
        setObsolete(m_document->lineView(m_saved.line) == m_line);
        return true;
    }

private:
    NfoDocument *m_document;
    int m_sprite;
    int m_entry;
    int m_column;
    qint32 m_value;
    SpriteEntry m_saved;
    QByteArray m_line;
};

// A whole real sprite's row and lines replaced at once (reverting it).
class RowCommand : public QUndoCommand
{
public:
    struct State {
        SpriteRow row;
        QList<QByteArray> lines;
    };

    RowCommand(NfoDocument *document, int sprite, State before, State after, const QString &text)
        : m_document(document)
        , m_sprite(sprite)
        , m_before(std::move(before))
        , m_after(std::move(after))
    {
        setText(text);
    }

    void redo() override { apply(m_after); }
    void undo() override { apply(m_before); }

private:
    void apply(const State &state)
    {
        m_document->restoreRow(m_sprite, state.row, state.lines);
    }

    NfoDocument *m_document;
    int m_sprite;
    State m_before;
    State m_after;
};

// An edit of an NML source: the whole source before and after. Presses on the same value in a
// row merge into one step, as for NFO lines.
class NmlBytesCommand : public QUndoCommand
{
public:
    NmlBytesCommand(NfoDocument *document, QByteArray before, QByteArray after, const QString &text,
                    int primary, int entry, int column)
        : m_document(document)
        , m_before(std::move(before))
        , m_after(std::move(after))
        , m_primary(primary)
        , m_entry(entry)
        , m_column(column)
    {
        setText(text);
    }

    void redo() override { apply(m_after); }
    void undo() override { apply(m_before); }
    int id() const override { return 2; }
    bool mergeWith(const QUndoCommand *other) override
    {
        const auto *next = static_cast<const NmlBytesCommand *>(other);
        if (m_column < 0 || next->m_document != m_document || next->m_primary != m_primary ||
            next->m_entry != m_entry || next->m_column != m_column)
            return false;
        m_after = next->m_after;
        setObsolete(m_after == m_before);
        return true;
    }

private:
    void apply(const QByteArray &bytes)
    {
        m_document->applyNmlBytes(bytes, m_primary);
        m_document->setModified(true);
    }

    NfoDocument *m_document;
    QByteArray m_before;
    QByteArray m_after;
    int m_primary;
    int m_entry;
    int m_column;   // -1: a step of many values, never merged
};

// The encoder's ranges for version 32 values; older lines take any 32-bit value.
qint32 clampToRange(const SpriteEntry &entry, int column, qint32 value)
{
    if (!entry.inPlace)
        return value;
    switch (column) {
    case ColXPos:
    case ColYPos:
        return qMax(0, value);
    case ColXSize:
    case ColYSize:
        return qBound(1, value, 65535);
    case ColXRel:
    case ColYRel:
        return qBound(-32768, value, 32767);
    default:
        return value;
    }
}

bool isValueColumn(int column)
{
    switch (column) {
    case ColXPos:
    case ColYPos:
    case ColYSize:
    case ColXSize:
    case ColXRel:
    case ColYRel:
        return true;
    default:
        return false;
    }
}

} // namespace

const QString NfoDocument::CropStepText = QStringLiteral("Crop to content");
const QString NfoDocument::SnapStepText = QStringLiteral("Snap to reference");

NfoDocument::NfoDocument(QObject *parent)
    : QObject(parent)
    , m_undoStack(new QUndoStack(this))
{
}

NfoDocument::~NfoDocument() = default;

bool NfoDocument::editEntryValue(int sprite, int entry, int column, qint32 value)
{
    if (m_nml)
        return editNml(columnTitles().value(column), {{sprite, entry, column, value}}, sprite, nullptr);
    const SpriteEntry *e = this->entry(sprite, entry);
    if (!e || !isValueColumn(column) || e->line < 0 || e->line >= m_lines.count())
        return false;
    if (e->isDamaged() || (e->inPlace && !e->hasField(column)))
        return false;
    // A click that changes nothing at all is no step; one that only rewrites the line (text
    // after the last value goes) is.
    const QByteArray text = QByteArray::number(clampToRange(*e, column, value));
    const QByteArrayView line = m_lines.line(e->line);
    if (e->field(line, column) == text && line == rewriteLine(line, *e, column, text))
        return false;
    m_undoStack->push(new EditValueCommand(this, sprite, entry, column, value));
    return true;
}

bool NfoDocument::editValues(const QString &text, const QList<ValueEdit> &edits,
                             QList<int> *skippedSprites)
{
    if (m_nml)
        return editNml(text, edits, -1, skippedSprites);
    // Only edits that change something go in, so that an all-idle edit records no step.
    QList<ValueEdit> changing;
    if (skippedSprites)
        skippedSprites->clear();
    for (const ValueEdit &edit : edits) {
        const SpriteEntry *e = entry(edit.sprite, edit.entry);
        if (e && e->isDamaged()) {
            if (skippedSprites && !skippedSprites->contains(edit.sprite))
                skippedSprites->append(edit.sprite);
            continue;
        }
        if (!e || !isValueColumn(edit.column) || e->line < 0 || e->line >= m_lines.count() ||
            (e->inPlace && !e->hasField(edit.column)))
            continue;
        const QByteArray number = QByteArray::number(clampToRange(*e, edit.column, edit.value));
        const QByteArrayView line = m_lines.line(e->line);
        if (e->field(line, edit.column) != number ||
            line != rewriteLine(line, *e, edit.column, number))
            changing.append(edit);
    }
    if (changing.isEmpty())
        return false;
    m_undoStack->beginMacro(text);
    for (const ValueEdit &edit : changing)
        m_undoStack->push(new EditValueCommand(this, edit.sprite, edit.entry, edit.column, edit.value));
    m_undoStack->endMacro();
    return true;
}

const SpriteRow *NfoDocument::savedRow(int sprite) const
{
    if (sprite < 0 || sprite >= m_savedRows.size())
        return nullptr;
    return &m_savedRows[sprite];
}

bool NfoDocument::isSpriteChanged(int sprite) const
{
    const SpriteRow *r = row(sprite);
    if (!r || !savedRow(sprite))
        return false;
    for (const SpriteEntry &e : r->entries) {
        if (m_lines.line(e.line) != m_savedLines.line(e.line))
            return true;
    }
    return false;
}

bool NfoDocument::revertSprite(int sprite)
{
    if (m_nml) {
        // The literals of the sprite go back to their saved numbers; values computed from
        // them follow.
        QList<ValueEdit> edits;
        const SpriteRow *r = row(sprite);
        for (int entry = 0; r && entry < r->entries.size(); ++entry) {
            const NmlSource::EntryRef *ref = m_nml->ref(sprite, entry);
            const nml::NmlPicture *picture = ref ? m_nml->model.picture(sprite, ref->picture) : nullptr;
            if (!picture || ref->mask)
                continue;
            for (int column : {ColXPos, ColYPos, ColXSize, ColYSize, ColXRel, ColYRel}) {
                const qint32 saved = savedEntryValue(sprite, entry, column);
                if (picture->values[nmlValueIndex(column)].isEditable() &&
                    saved != entryValue(sprite, entry, column))
                    edits.append({sprite, entry, column, saved});
            }
        }
        return !edits.isEmpty() && editNml(QStringLiteral("Revert sprite"), edits, sprite, nullptr);
    }
    const SpriteRow *r = row(sprite);
    const SpriteRow *saved = savedRow(sprite);
    // Its damaged line never changed; the others are left to undo, so that no step treats a
    // line that was not understood as one that was.
    if (!r || r->isPseudo() || r->isDamaged() || !saved || !isSpriteChanged(sprite))
        return false;
    RowCommand::State before{*r, {}};
    RowCommand::State after{*saved, {}};
    for (const SpriteEntry &e : r->entries) {
        before.lines.append(line(e.line));
        after.lines.append(savedLine(e.line));
    }
    m_undoStack->push(new RowCommand(this, sprite, std::move(before), std::move(after),
                                     QStringLiteral("Revert sprite")));
    return true;
}

bool NfoDocument::restoreRow(int sprite, const SpriteRow &saved, const QList<QByteArray> &lines)
{
    const SpriteRow *r = row(sprite);
    if (!r || saved.entries.size() != lines.size() || saved.isDamaged())
        return false;
    for (const SpriteEntry &e : saved.entries) {
        if (e.line < 0 || e.line >= m_lines.count())
            return false;
    }
    m_rows[sprite] = saved;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        m_lines.setLine(saved.entries[i].line, lines[i]);
        lineWritten(saved.entries[i].line);
    }
    for (int column : {ColXPos, ColYPos, ColXSize, ColYSize, ColXRel, ColYRel})
        emit valueChanged(sprite, column);
    return true;
}

bool NfoDocument::restoreEntry(int sprite, int entry, int column, const SpriteEntry &saved,
                               const QByteArray &line)
{
    // Only understood pictures are ever edited, so only they are put back.
    if (!this->entry(sprite, entry) || saved.isDamaged() || saved.line < 0 ||
        saved.line >= m_lines.count())
        return false;
    m_rows[sprite].entries[entry] = saved;
    m_lines.setLine(saved.line, line);
    lineWritten(saved.line);
    emit valueChanged(sprite, column);
    return true;
}

const SpriteRow *NfoDocument::row(int sprite) const
{
    if (sprite < 0 || sprite >= m_rows.size())
        return nullptr;
    return &m_rows[sprite];
}

LoadError NfoDocument::load(const QString &nfoPath, const QByteArray &bytes,
                            const QString &tempFolder)
{
    if (isNmlPath(nfoPath)) {
        LoadError failure;
        openNml(nfoPath, bytes, tempFolder, &failure);
        return failure;
    }
    m_nml.reset();
    LineStore lines(bytes);
    SpriteList list = readSprites(lines);
    return adopt(nfoPath, std::move(lines), std::move(list), tempFolder);
}

bool NfoDocument::openNml(const QString &path, const QByteArray &bytes, const QString &tempFolder,
                          LoadError *failure)
{
    auto source = std::make_unique<NmlSource>();
    source->sheetFolder = QFileInfo(localpath::absolute(path)).path();
    source->read(bytes);
    // Entries written without a rectangle take their sheet's size: measure it where the
    // sheets really are.
    const QString base = nml::sheetBaseFolder(path, source->model);
    if (base != source->sheetFolder) {
        source->sheetFolder = base;
        source->read(bytes);
    }
    if (source->model.sprites.isEmpty()) {
        if (failure)
            *failure = {ErrorNoSpriteLines, noSpriteLinesText(path)};
        return false;
    }
    m_nml = std::move(source);
    LineStore lines(m_nml->nfoText());
    SpriteList list = readSprites(lines);
    const LoadError loaded = adopt(path, std::move(lines), std::move(list), tempFolder);
    if (failure)
        *failure = loaded;
    return true;
}

const nml::NmlModel *NfoDocument::nmlModel() const
{
    return m_nml ? &m_nml->model : nullptr;
}

void NfoDocument::refuse(const QString &reason)
{
    m_lastRefusal = reason;
    emit editRefused(reason);
}

bool NfoDocument::editNml(const QString &text, const QList<ValueEdit> &edits, int primary,
                          QList<int> *skippedSprites)
{
    if (skippedSprites)
        skippedSprites->clear();
    const bool reshape = text == CropStepText || text == SnapStepText;
    QList<nml::NmlValueEdit> wanted;
    for (const ValueEdit &edit : edits) {
        const NmlSource::EntryRef *ref = m_nml->ref(edit.sprite, edit.entry);
        int index = nmlValueIndex(edit.column);
        const SpriteEntry *e = entry(edit.sprite, edit.entry);
        if (!ref || !e || index < 0)
            continue;
        // A mask's corner is its picture's; it has no size or offsets of its own.
        if (ref->mask && index != nml::ValueX && index != nml::ValueY)
            continue;
        if (reshape) {
            const QString why = reshapeRefusal(edit.sprite, edit.entry);
            if (!why.isEmpty()) {
                if (skippedSprites && !skippedSprites->contains(edit.sprite))
                    skippedSprites->append(edit.sprite);
                refuse(why);
                continue;
            }
        }
        const qint32 value = clampToRange(*e, edit.column, edit.value);
        if (value == entryValue(edit.sprite, edit.entry, edit.column))
            continue;
        wanted.append({edit.sprite, ref->picture, index, value});
    }
    if (wanted.isEmpty())
        return false;
    const nml::NmlEditResult result = nml::editValues(m_nml->bytes, m_nml->model, wanted);
    if (!result.ok) {
        refuse(result.refusal);
        return false;
    }
    const bool single = edits.size() == 1;
    m_undoStack->push(new NmlBytesCommand(this, m_nml->bytes, result.bytes, text, primary,
                                          single ? edits.first().entry : -1,
                                          single ? edits.first().column : -1));
    return true;
}

void NfoDocument::applyNmlBytes(const QByteArray &bytes, int primary)
{
    if (!m_nml || bytes == m_nml->bytes)
        return;
    m_nml->read(bytes);
    LineStore lines(m_nml->nfoText());
    SpriteList list = readSprites(lines);
    // A value edit changes digits only: the sprites and their sheets stay where they were.
    if (list.rows.size() != m_rows.size() || lines.count() != m_lines.count()) {
        adopt(m_nfoPath, std::move(lines), std::move(list), m_tempFolder);
        return;
    }
    QList<int> changed;
    for (int sprite = 0; sprite < m_rows.size(); ++sprite) {
        SpriteRow &now = m_rows[sprite];
        const SpriteRow &fresh = list.rows[sprite];
        bool differs = false;
        for (qsizetype i = 0; i < now.entries.size() && i < fresh.entries.size(); ++i) {
            const int at = fresh.entries[i].line;
            if (lines.line(at) != m_lines.line(at))
                differs = true;
            const int sheet = now.entries[i].sheet;
            now.entries[i] = fresh.entries[i];
            now.entries[i].sheet = sheet;
        }
        if (differs)
            changed.append(sprite);
    }
    m_lines = std::move(lines);
    emit spritesRefreshed();
    for (int sprite : std::as_const(changed)) {
        if (primary >= 0 && sprite != primary)
            continue;
        for (int column : {ColXPos, ColYPos, ColXSize, ColYSize, ColXRel, ColYRel})
            emit valueChanged(sprite, column);
    }
}

int NfoDocument::sourceLine(int sprite, int entry) const
{
    if (m_nml)
        return nmlSourceLine(*m_nml, sprite, entry);
    const SpriteEntry *e = this->entry(sprite, entry);
    const SpriteRow *r = row(sprite);
    return e ? e->line + 1 : r ? r->line + 1 : 0;
}

QString NfoDocument::lineText(int sprite, int entry) const
{
    if (m_nml) {
        const QString origin = nmlPictureOrigin(*m_nml, sprite, entry);
        const QString line = nmlLineText(*m_nml, sprite, entry);
        return origin.isEmpty() ? line : line + QStringLiteral(" (") + origin + u')';
    }
    const SpriteEntry *e = this->entry(sprite, entry);
    const SpriteRow *r = row(sprite);
    const int line = e ? e->line : r ? r->line : -1;
    if (line < 0 || line >= m_lines.count())
        return {};
    return QStringLiteral("Line %1: %2").arg(line + 1).arg(QString::fromLocal8Bit(m_lines.line(line)));
}

QString NfoDocument::valueOrigin(int sprite, int entry, int column) const
{
    const NmlSource::EntryRef *ref = m_nml ? m_nml->ref(sprite, entry) : nullptr;
    const nml::NmlPicture *picture = ref ? m_nml->model.picture(sprite, ref->picture) : nullptr;
    const int index = nmlValueIndex(column);
    if (!picture || index < 0 || (ref->mask && index != nml::ValueX && index != nml::ValueY))
        return {};
    return nml::originText(picture->values[index]);
}

QString NfoDocument::reshapeRefusal(int sprite, int entry) const
{
    const NmlSource::EntryRef *ref = m_nml ? m_nml->ref(sprite, entry) : nullptr;
    if (!ref || !m_nml->model.sharesValues(sprite, ref->picture))
        return {};
    const nml::NmlPicture *picture = m_nml->model.picture(sprite, ref->picture);
    int most = 0;
    for (const nml::SpriteValue &value : picture->values)
        most = qMax(most, value.offset >= 0 ? value.sprites : 0);
    return QStringLiteral("Sprite %1 takes its values from template %2, which makes %3 sprites: "
                          "crop and snap would move them all.")
        .arg(sprite)
        .arg(QString::fromUtf8(picture->templateName))
        .arg(most);
}

QString NfoDocument::preprocessorNote() const
{
    if (!m_nml || !m_nml->model.hasPreprocessorLines())
        return {};
    return QStringLiteral("The file holds %1 preprocessor (#) line(s), first at line %2: they are "
                          "not expanded here, and nmlc does not expand them either.")
        .arg(m_nml->model.hashLines.size())
        .arg(m_nml->model.hashLines.first());
}

LoadError NfoDocument::adopt(const QString &nfoPath, LineStore &&lines, SpriteList &&list,
                             const QString &tempFolder)
{
    m_undoStack->clear();
    m_nfoPath = nfoPath;
    m_lines = std::move(lines);
    m_pcxFiles.clear();
    m_pcxPaths.clear();
    m_bmpFiles.clear();
    m_tempFolder = tempFolder;

    m_rows = std::move(list.rows);
    m_infoVersion = list.infoVersion;
    m_pseudoCount = list.pseudoCount;
    m_numberMismatches = list.numberMismatches;
    m_lastSprite = int(m_rows.size()) - 1;
    m_maxEntries = 0;

    // Version 32 files name each sheet once; older ones count a new sheet wherever the path
    // changes from one picture to the next, as the preview run converts them.
    QHash<QByteArrayView, int> sheetOf;
    QByteArrayView previousPath;
    const QByteArray nfoFolder = localpath::toNative(QFileInfo(localpath::absolute(nfoPath)).path());
    m_caseFoldedSheets = 0;
    for (SpriteRow &row : m_rows) {
        m_maxEntries = qMax(m_maxEntries, int(row.entries.size()));
        for (SpriteEntry &entry : row.entries) {
            const QByteArrayView path = entry.path(m_lines.line(entry.line));
            int sheet = -1;
            if (isVersion32())
                sheet = sheetOf.value(path, -1);
            else if (!m_pcxFiles.isEmpty() && path == previousPath)
                sheet = int(m_pcxFiles.size()) - 1;
            if (sheet < 0) {
                sheet = int(m_pcxFiles.size());
                sheetOf.insert(path, sheet);
                QByteArray shown = path.toByteArray();
                shown.replace('/', '\\');
                const QString listed = QString::fromLocal8Bit(shown);
                // The sheet is opened by the bytes the file holds, whatever their encoding.
                bool folded = false;
                const QByteArray native = sheetpath::resolve(nfoFolder, path.toByteArray(), &folded);
                const QString resolvedPath = sheetpath::openable(native, tempFolder);
                if (folded)
                    ++m_caseFoldedSheets;
                m_pcxFiles.append(listed);
                m_pcxPaths.append(resolvedPath);
                m_bmpFiles.append(isPngSheet(listed) ? QString()
                                                     : previewPath(tempFolder, listed, resolvedPath));
            }
            previousPath = path;
            entry.sheet = sheet;
        }
    }

    m_savedLines = m_lines;
    m_savedRows = m_rows;
    m_changedLines.clear();
    emit documentReset();
    return list.failure;
}

bool NfoDocument::open(const QString &nfoPath, const QString &tempFolder, LoadError *failure,
                       const ReadProgress &progress)
{
    // What saves of editors that are gone left beside the file is of no use any more.
    removeStaleTemporaries(nfoPath);
    // Reading the bytes fills the first half of the progress, reading the lines the rest.
    const auto part = [&progress](qint64 from, qint64 span) -> ReadProgress {
        if (!progress)
            return {};
        return [&progress, from, span](qint64 done, qint64 total) {
            return progress(from + done * span / qMax<qint64>(1, total), 1000);
        };
    };
    FileRead read = readWholeFile(nfoPath, MaxFileSize, part(0, 500));
    if (!read.ok()) {
        if (failure) {
            static constexpr int codes[] = {0, ErrorFileNotFound, ErrorOpenFailed, ErrorTooLarge,
                                            ErrorOpenFailed, ErrorReadFailed, ErrorCancelled};
            *failure = {codes[read.failure], read.reason};
        }
        return false;
    }
    if (isNmlPath(nfoPath)) {
        if (!openNml(nfoPath, read.bytes, tempFolder, failure))
            return false;
        m_diskStamp = read.stamp;
        m_reportedStamp = {};
        setModified(false);
        return true;
    }
    LineStore lines(std::move(read.bytes));
    read.bytes = {};
    SpriteList list = readSprites(lines, part(500, 500));
    if (list.cancelled) {
        if (failure)
            *failure = {ErrorCancelled, QStringLiteral("The reading was cancelled.")};
        return false;
    }
    // Text without a single sprite (a release note named .nfo, say) is no document to edit.
    if (list.rows.isEmpty()) {
        if (failure)
            *failure = {ErrorNoSpriteLines, noSpriteLinesText(nfoPath)};
        return false;
    }
    m_nml.reset();
    const LoadError loaded = adopt(nfoPath, std::move(lines), std::move(list), tempFolder);
    m_diskStamp = read.stamp;
    m_reportedStamp = {};
    setModified(false);
    if (failure)
        *failure = loaded;
    if (progress)
        progress(1000, 1000);
    return true;
}

bool NfoDocument::holdsSprites(const QByteArray &bytes)
{
    return !readSprites(LineStore(bytes)).rows.isEmpty();
}

QString NfoDocument::noSpriteLinesText(const QString &nfoPath)
{
    return QStringLiteral("The file %1 holds no sprite descriptions.")
        .arg(localpath::shown(QFileInfo(nfoPath).fileName()));
}

NfoDocument::DiskState NfoDocument::diskState()
{
    if (!isOpen())
        return DiskState::Same;
    const FileStamp now = FileStamp::stat(m_nfoPath);
    if (!now.exists)
        return DiskState::Gone;
    if (now.sameStatAs(m_diskStamp))
        return DiskState::Same;
    // Known already; no need to read it again.
    if (now.sameStatAs(m_reportedStamp))
        return DiskState::Changed;
    if (m_diskStamp.exists && now.size == m_diskStamp.size) {
        const FileRead read = readWholeFile(m_nfoPath, MaxFileSize);
        if (read.ok() && read.stamp.hash == m_diskStamp.hash) {
            m_diskStamp = read.stamp;
            return DiskState::Same;
        }
    }
    return DiskState::Changed;
}

bool NfoDocument::takeNewDiskChange()
{
    if (diskState() != DiskState::Changed)
        return false;
    const FileStamp now = FileStamp::stat(m_nfoPath);
    if (now.sameStatAs(m_reportedStamp))
        return false;
    m_reportedStamp = now;
    return true;
}

void NfoDocument::close()
{
    m_diskStamp = {};
    m_reportedStamp = {};
    m_undoStack->clear();
    m_nfoPath.clear();
    m_lines = {};
    m_rows.clear();
    m_savedLines = {};
    m_savedRows.clear();
    m_changedLines.clear();
    m_nml.reset();
    m_lastSprite = 0;
    emit documentReset();
}

QByteArray NfoDocument::serialize() const
{
    if (m_nml)
        return m_nml->bytes;
    return m_lines.serialize();
}

bool NfoDocument::save(QString *errorText)
{
    FileStamp written;
    if (!writeFileSafely(m_nfoPath, serialize(), errorText, &written))
        return false;
    m_diskStamp = written;
    m_reportedStamp = {};
    m_savedLines = m_lines;
    m_savedRows = m_rows;
    m_changedLines.clear();
    // A press after saving starts a step of its own rather than growing the saved one.
    m_undoStack->setClean();
    setModified(false);
    return true;
}

void NfoDocument::lineWritten(qint32 line)
{
    if (m_lines.line(line) == m_savedLines.line(line))
        m_changedLines.remove(line);
    else
        m_changedLines.insert(line);
    // The mark follows the text: an edit undone, or a sprite put back, to what the file holds
    // leaves nothing to save.
    setModified(!m_changedLines.isEmpty());
}

void NfoDocument::setModified(bool modified)
{
    if (m_modified == modified)
        return;
    m_modified = modified;
    emit modifiedChanged(modified);
}

const SpriteEntry *NfoDocument::entry(int sprite, int entry) const
{
    const SpriteRow *r = row(sprite);
    if (!r || entry < 0 || entry >= r->entries.size())
        return nullptr;
    return &r->entries[entry];
}

qint32 NfoDocument::entryValue(int sprite, int entry, int column) const
{
    const QByteArray text = cell(sprite, entry, column);
    return numbers::clampToInt32(numbers::leadingInteger(QByteArrayView(text)));
}

QByteArray NfoDocument::cell(int sprite, int entry, int column) const
{
    const SpriteRow *r = row(sprite);
    if (!r || column < 0 || column >= ColumnCount)
        return {};
    const QByteArrayView own = m_lines.line(r->line);
    switch (column) {
    case ColSprite:
        return r->numberLength > 0 ? own.sliced(r->numberStart, r->numberLength).toByteArray()
                                   : QByteArray::number(sprite);
    case ColEntries:
        return entriesText(*r);
    case ColLine: {
        const NmlSource::EntryRef *ref = m_nml ? m_nml->ref(sprite, entry) : nullptr;
        const nml::NmlPicture *p = ref ? m_nml->model.picture(sprite, ref->picture) : nullptr;
        const nml::NmlSprite *s = m_nml ? &m_nml->model.sprites[sprite] : nullptr;
        if (!s)
            return QByteArray::number(sourceLine(sprite, entry));
        const qint32 line = p ? p->line : s->line;
        const qint32 use = p ? p->useLine : s->useLine;
        // A template's sprite: the use, then the template's entry.
        return use > 0 ? QByteArray::number(use) + " (" + QByteArray::number(line) + ')'
                       : QByteArray::number(line);
    }
    default:
        break;
    }
    if (m_nml && r->kind == SpriteRow::Kind::Pseudo) {
        if (column != ColPcxFile)
            return {};
        return m_nml->model.sprites[sprite].kind == nml::NmlSprite::Kind::Recolour
                   ? QByteArrayLiteral("    [recolour sprite]")
                   : QByteArrayLiteral("    [empty sprite]");
    }
    if (r->kind == SpriteRow::Kind::Pseudo)
        return column == ColPcxFile ? QByteArrayLiteral("    [pseudo sprite]") : QByteArray();
    if (r->kind == SpriteRow::Kind::Include) {
        if (column != ColPcxFile)
            return {};
        const qsizetype stars = own.indexOf("**");
        return QByteArrayLiteral("    [include] ") + own.sliced(stars + 2).trimmed().toByteArray();
    }
    const SpriteEntry *e = this->entry(sprite, entry);
    if (!e)
        return {};
    const QByteArrayView line = m_lines.line(e->line);
    switch (column) {
    case ColPcxFile: {
        QByteArray path = e->path(line).toByteArray();
        path.replace('/', '\\');
        return path;
    }
    case ColPcxNumber:
        return QByteArray::number(e->sheet);
    default:
        break;
    }
    // A mask takes its size, offsets and zoom from the picture before it.
    if (e->mask && !e->hasField(column) && entry > 0)
        return cell(sprite, entry - 1, column);
    return e->field(line, column).toByteArray();
}

QByteArray NfoDocument::entriesText(const SpriteRow &row) const
{
    if (row.entries.isEmpty())
        return {};
    if (!isVersion32())
        return row.entries.size() == 1 ? QByteArrayLiteral("1 entry")
                                       : QByteArray::number(row.entries.size()) + " entries";
    // "normal zi2 32bpp+mask": 8bpp pictures by zoom level, 32bpp ones by depth.
    QByteArray text;
    for (const SpriteEntry &entry : row.entries) {
        if (entry.mask && !text.isEmpty()) {
            text += "+mask";
            continue;
        }
        if (!text.isEmpty())
            text += ' ';
        if (entry.depth == 8)
            text += zoomName(entry.zoom);
        else if (entry.zoom == Zoom::Normal)
            text += "32bpp";
        else
            text += zoomName(entry.zoom).toByteArray() + "-32bpp";
    }
    return text;
}

qint32 NfoDocument::savedEntryValue(int sprite, int entry, int column) const
{
    if (sprite < 0 || sprite >= m_savedRows.size() || column < 0 || column >= ColumnCount)
        return 0;
    const SpriteRow &saved = m_savedRows[sprite];
    if (entry < 0 || entry >= saved.entries.size())
        return 0;
    const SpriteEntry *e = &saved.entries[entry];
    // A mask's size and offsets are its image's, as in cell().
    if (e->mask && !e->hasField(column) && entry > 0)
        e = &saved.entries[entry - 1];
    return numbers::clampToInt32(numbers::leadingInteger(e->field(m_savedLines.line(e->line), column)));
}

int NfoDocument::chooseEntry(int sprite, const EntryChoice &choice, bool *exact) const
{
    const SpriteRow *r = row(sprite);
    if (exact)
        *exact = false;
    if (!r || r->entries.isEmpty())
        return -1;
    const auto find = [r](Zoom zoom, int depth) {
        for (int i = 0; i < r->entries.size(); ++i) {
            const SpriteEntry &e = r->entries[i];
            if (!e.mask && e.zoom == zoom && e.depth == depth)
                return i;
        }
        return -1;
    };
    int found = -1;
    if (isVersion32()) {
        found = find(choice.zoom, choice.depth);
    } else if (choice.index < r->entries.size()) {
        found = choice.index;
    }
    if (found >= 0) {
        if (exact)
            *exact = true;
        return found;
    }
    if ((found = find(Zoom::Normal, 8)) >= 0 || (found = find(Zoom::Normal, 32)) >= 0)
        return found;
    return 0;
}

QString NfoDocument::entryName(int sprite, int entry) const
{
    const SpriteEntry *e = this->entry(sprite, entry);
    if (!e)
        return {};
    if (!e->inPlace)
        return QStringLiteral("entry %1").arg(entry + 1);
    return QString::fromLatin1(zoomName(e->zoom)) + u' ' + QString::number(e->depth) +
           QStringLiteral("bpp");
}

QList<Column> NfoDocument::columns() const
{
    if (m_nml)
        return {ColSprite, ColLine, ColPcxFile, ColDepth, ColXPos, ColYPos, ColXSize, ColYSize,
                ColXRel, ColYRel, ColZoom, ColFlags, ColPcxNumber, ColEntries};
    if (isVersion32())
        return {ColSprite, ColPcxFile, ColDepth, ColXPos, ColYPos, ColXSize, ColYSize,
                ColXRel, ColYRel, ColZoom, ColFlags, ColPcxNumber, ColEntries};
    return {ColSprite, ColPcxFile, ColXPos, ColYPos, ColComp, ColYSize, ColXSize,
            ColXRel, ColYRel, ColPcxNumber, ColEntries};
}

bool NfoDocument::setEntryValue(int sprite, int entry, int column, qint32 value)
{
    if (m_nml) {
        const NmlSource::EntryRef *ref = m_nml->ref(sprite, entry);
        const SpriteEntry *e = this->entry(sprite, entry);
        const int index = nmlValueIndex(column);
        if (!ref || !e || index < 0 || (ref->mask && index != nml::ValueX && index != nml::ValueY))
            return false;
        const nml::NmlEditResult result = nml::editValue(
            m_nml->bytes, m_nml->model, sprite, ref->picture, index, clampToRange(*e, column, value));
        if (!result.ok) {
            refuse(result.refusal);
            return false;
        }
        applyNmlBytes(result.bytes, sprite);
        setModified(true);
        return true;
    }
    if (!this->entry(sprite, entry) || !isValueColumn(column))
        return false;
    SpriteEntry &e = m_rows[sprite].entries[entry];
    if (e.isDamaged() || e.line < 0 || e.line >= m_lines.count() ||
        (e.inPlace && !e.hasField(column)))
        return false;
    const QByteArray text = QByteArray::number(clampToRange(e, column, value));
    const QByteArray line = rewriteLine(m_lines.line(e.line), e, column, text);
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
    m_lines.setLine(e.line, line);
    again.line = e.line;
    again.sheet = e.sheet;
    e = again;
    lineWritten(e.line);
    emit valueChanged(sprite, column);
    return true;
}

QString NfoDocument::damageReason(int sprite, int entry) const
{
    const QString why = damageDetail(sprite, entry);
    if (why.isEmpty())
        return {};
    return QStringLiteral("Line %1 was not understood: %2. It is kept as it is and cannot be "
                          "edited here.")
        .arg(this->entry(sprite, entry)->line + 1)
        .arg(why);
}

QString NfoDocument::damageDetail(int sprite, int entry) const
{
    const SpriteEntry *e = this->entry(sprite, entry);
    if (!e || !e->isDamaged())
        return {};
    const QByteArrayView line = m_lines.line(e->line);
    // The word from the file is quoted, kept short: a line may be megabytes long.
    const qsizetype start = qMin(e->damageStart(), line.size());
    QByteArray word = line.sliced(start, qMin(e->damageLength(), line.size() - start)).toByteArray();
    if (word.size() > 40)
        word = word.left(40) + "...";
    word.replace('\0', ' ');
    const QString quoted = u'"' + QString::fromLocal8Bit(word) + u'"';
    const QString column = columnTitles().value(e->damageColumn);
    QString why;
    switch (e->damage) {
    case Damage::TooFewValues:
        why = QStringLiteral("the line ends before its %1 value").arg(column);
        break;
    case Damage::NotANumber:
        why = word.isEmpty() ? QStringLiteral("its %1 value is empty").arg(column)
                             : QStringLiteral("its %1 value %2 is not a whole number").arg(column, quoted);
        break;
    case Damage::BadDepth:
        why = QStringLiteral("its depth %1 is none of 8bpp, 32bpp and mask").arg(quoted);
        break;
    case Damage::BadZoom:
        why = QStringLiteral("its zoom %1 is none of normal, zi4, zi2, zo2, zo4 and zo8").arg(quoted);
        break;
    case Damage::UnknownFlag:
        why = QStringLiteral("%1 is not a flag the encoder knows (nocrop, chunked)").arg(quoted);
        break;
    case Damage::ExtraText:
        why = QStringLiteral("text follows its last value: %1").arg(quoted);
        break;
    case Damage::None:
        return {};
    }
    return why;
}

QString NfoDocument::spriteDamageReason(int sprite) const
{
    const SpriteRow *r = row(sprite);
    for (int i = 0; r && i < r->entries.size(); ++i) {
        if (r->entries[i].isDamaged())
            return damageReason(sprite, i);
    }
    return {};
}

int NfoDocument::damagedSpriteCount() const
{
    int count = 0;
    for (const SpriteRow &r : m_rows)
        count += r.isDamaged() ? 1 : 0;
    return count;
}

QStringList NfoDocument::sheetPathsAsWritten() const
{
    QStringList sheets;
    for (const SpriteRow &row : m_rows) {
        for (const SpriteEntry &entry : row.entries) {
            const QByteArrayView path = entry.path(m_lines.line(entry.line));
            if (!path.isEmpty())
                sheets.append(QString::fromLocal8Bit(path));
        }
    }
    sheets.removeDuplicates();
    return sheets;
}

int NfoDocument::spriteLine(int number) const
{
    if (number < 0 || number > lineCount())
        return 0;
    for (qsizetype sprite = m_rows.size() - 1; sprite >= 0; --sprite) {
        const SpriteRow &r = m_rows[sprite];
        if (r.kind != SpriteRow::Kind::Real || r.numberLength == 0)
            continue;
        const QByteArrayView written = m_lines.line(r.line).sliced(r.numberStart, r.numberLength);
        if (numbers::leadingInteger(written) == number)
            return r.line;
    }
    return 0;
}

int NfoDocument::spriteAtLine(int lineNumber) const
{
    int found = -1;
    if (m_nml) {
        // The sprite whose entry or template use is on the line, else the last one before it.
        for (int sprite = 0; sprite < m_nml->model.sprites.size(); ++sprite) {
            const nml::NmlSprite &s = m_nml->model.sprites[sprite];
            if (s.line == lineNumber || s.useLine == lineNumber)
                return sprite;
            for (const nml::NmlPicture &p : s.pictures)
                if (p.line == lineNumber || p.useLine == lineNumber)
                    return sprite;
            const int lead = s.useLine > 0 ? s.useLine : s.line;
            if (lead <= lineNumber)
                found = sprite;
        }
        return found;
    }
    for (int sprite = 0; sprite < m_rows.size(); ++sprite) {
        const int own = m_rows[sprite].line;
        if (own >= 0 && own <= lineNumber - 1)
            found = sprite;
    }
    return found;
}

bool NfoDocument::isPngSheet(const QString &listedPath)
{
    return listedPath.endsWith(QLatin1String(".png"), Qt::CaseInsensitive);
}

QString NfoDocument::resolveSheetPath(const QString &nfoPath, const QString &listedPath)
{
    return localpath::fromNative(
        sheetpath::resolve(localpath::toNative(QFileInfo(localpath::absolute(nfoPath)).path()),
                           localpath::toNative(listedPath)));
}

QStringList NfoDocument::renamePreviews(const QString &resolvedPath)
{
    QStringList gone;
    for (qsizetype i = 0; i < m_pcxPaths.size(); ++i) {
        if (m_pcxPaths.at(i) != resolvedPath || m_bmpFiles.at(i).isEmpty())
            continue;
        const QString fresh = previewPath(m_tempFolder, m_pcxFiles.at(i), resolvedPath);
        if (fresh == m_bmpFiles.at(i))
            continue;
        if (!gone.contains(m_bmpFiles.at(i)))
            gone.append(m_bmpFiles.at(i));
        m_bmpFiles[i] = fresh;
    }
    // A preview still named by another sheet of the list stays.
    gone.removeIf([this](const QString &file) { return m_bmpFiles.contains(file); });
    return gone;
}

QString NfoDocument::previewPath(const QString &tempFolder, const QString &listedPath,
                                 const QString &resolvedPath)
{
    const qsizetype slash = listedPath.lastIndexOf(u'\\');
    QString name = slash < 0 ? listedPath : listedPath.mid(slash + 1);
    name.chop(qMin<qsizetype>(4, name.size()));
    // A NUL names no file; the preview's name must still be one.
    name.replace(QChar(0), u'_');

    const FileStamp stamp = resolvedPath.contains(QChar(0)) ? FileStamp() : FileStamp::stat(resolvedPath);
    QByteArray key = localpath::toNative(resolvedPath);
    key += '\0';
    key += QByteArray::number(stamp.exists ? stamp.size : -1);
    key += '\0';
    key += QByteArray::number(stamp.exists ? stamp.modifiedNs / 1000000 : 0);
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha1).left(8).toHex();
    return tempFolder + name + u'-' + QString::fromLatin1(hash) + QStringLiteral(".bmp");
}

} // namespace nfo
