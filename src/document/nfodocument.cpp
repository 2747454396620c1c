/*
 * Holds an opened sprite file as its lines and parsed sprites, plus a saved copy of both, and
 * passes reading, cell text, edits, reverts and saving to the SpriteFormat chosen for the file.
 * open() reads the bytes and lets the format parse them. adopt() then installs the lines and rows,
 * numbers each picture's sheet, works out preview names, and takes the saved copies, which save()
 * takes again. adopt(), replaceValues(), replaceEntries(), restoreRow() and restoreEntry() rewrite
 * rows and lines and emit valueChanged. lineWritten() tracks the lines that differ from the saved
 * copy; together with the undo stack's clean state, that set drives the modified mark.
 */
#include "nfodocument.h"

#include "nfolines.h"
#include "nforeader.h"
#include "spriteformat.h"
#include "sheetpath.h"
#include "numbers.h"

#include "files/localpath.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QUndoStack>

#include <algorithm>
#include <cstring>

namespace nfo {

const QStringList &columnTitles()
{
    // The titles are read once from a resource, one per non-empty line. The list is padded with
    // empty strings up to ColumnCount, so every column index below ColumnCount has an entry, even
    // when the resource is missing or short.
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

const QString NfoDocument::CropStepText = QStringLiteral("Crop to content");
const QString NfoDocument::SnapStepText = QStringLiteral("Snap to reference");

// The document starts with the format for an empty path, so a closed document still has a format
// to forward calls to.
NfoDocument::NfoDocument(QObject *parent)
    : QObject(parent)
    , m_undoStack(new QUndoStack(this))
    , m_format(SpriteFormat::forFile(QString(), this))
{
    // Undoing back to the saved step leaves nothing to save, in a format that does not follow
    // its text line by line as well (NML sources).
    connect(m_undoStack, &QUndoStack::cleanChanged, this, [this](bool clean) {
        if (clean && m_changedLines.isEmpty())
            setModified(false);
    });
}

NfoDocument::~NfoDocument() = default;

bool NfoDocument::editEntryValue(int sprite, int entry, int column, qint32 value)
{
    // The edit step is named after the column's title; an index outside the list gives an empty
    // name.
    return m_format->editValues(columnTitles().value(column), {{sprite, entry, column, value}},
                                sprite, nullptr);
}

bool NfoDocument::editValues(const QString &text, const QList<ValueEdit> &edits,
                             QList<int> *skippedSprites)
{
    return m_format->editValues(text, edits, -1, skippedSprites);
}

const SpriteRow *NfoDocument::savedRow(int sprite) const
{
    if (sprite < 0 || sprite >= m_savedRows.size())
        return nullptr;
    return &m_savedRows[sprite];
}

// The test is by line bytes, so a sprite whose lines went back to their saved bytes counts as
// unchanged. A sprite with no saved row counts as unchanged too.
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
    return m_format->revertSprite(sprite);
}

bool NfoDocument::restoreRow(int sprite, const SpriteRow &saved, const QList<QByteArray> &lines)
{
    const SpriteRow *r = row(sprite);
    // Every refusal happens before anything is written, so a refused restore changes nothing.
    // lines[i] goes to the line of saved.entries[i].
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
    // Each line written goes through lineWritten(), so restoring the saved bytes can clear the
    // modified mark; only the edited column is announced.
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
    std::unique_ptr<SpriteFormat> format = SpriteFormat::forFile(nfoPath, this);
    // The format reads without progress. When the read is unusable, nothing of the current
    // document changes.
    FormatRead read = format->read(nfoPath, bytes, {});
    if (!read.usable)
        return read.failure;
    // The old format's undo steps go before it does; listeners of the reset see the new one.
    m_undoStack->clear();
    m_format = std::move(format);
    adopt(nfoPath, std::move(read.lines), std::move(read.list), tempFolder);
    // read.failure is returned after a successful adopt as well, so a usable read can still carry
    // a message.
    return read.failure;
}

void NfoDocument::refuse(const QString &reason)
{
    // The reason is kept so that it can be read after the signal has gone.
    m_lastRefusal = reason;
    emit editRefused(reason);
}

void NfoDocument::replaceValues(LineStore &&lines, SpriteList &&list, int primary)
{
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
            // Lines are compared before m_lines is replaced; the fresh list's line numbers index
            // both stores.
            if (lines.line(at) != m_lines.line(at))
                differs = true;
            const int sheet = now.entries[i].sheet;
            now.entries[i] = fresh.entries[i];
            // The sheet number comes from adopt()'s count over the whole file, which the fresh
            // list does not carry, so the old one is kept.
            now.entries[i].sheet = sheet;
        }
        if (differs)
            changed.append(sprite);
    }
    m_lines = std::move(lines);
    emit spritesRefreshed();
    for (int sprite : std::as_const(changed)) {
        // With primary at -1, every changed sprite is announced. Otherwise only the primary one
        // is: if sprites 5 and 7 changed and primary is 5, only 5 gets valueChanged, though
        // spritesRefreshed covers all.
        if (primary >= 0 && sprite != primary)
            continue;
        for (int column : {ColXPos, ColYPos, ColXSize, ColYSize, ColXRel, ColYRel})
            emit valueChanged(sprite, column);
    }
}

void NfoDocument::replaceEntries(const QList<EntryLine> &changed, int primary)
{
    QList<int> announced;
    for (const EntryLine &c : changed) {
        // Pictures that do not exist and line numbers out of range are skipped, not refused, so
        // the rest still apply.
        if (!entry(c.sprite, c.entry) || c.picture.line < 0 || c.picture.line >= m_lines.count())
            continue;
        SpriteEntry &now = m_rows[c.sprite].entries[c.entry];
        const int sheet = now.sheet;
        now = c.picture;
        now.sheet = sheet;
        m_lines.setLine(c.picture.line, c.line);
        // Each sprite is announced once, however many of its pictures changed.
        if ((primary < 0 || c.sprite == primary) && !announced.contains(c.sprite))
            announced.append(c.sprite);
    }
    emit spritesRefreshed();
    for (int sprite : std::as_const(announced))
        for (int column : {ColXPos, ColYPos, ColXSize, ColYSize, ColXRel, ColYRel})
            emit valueChanged(sprite, column);
}

int NfoDocument::sourceLine(int sprite, int entry) const
{
    return m_format->sourceLine(sprite, entry);
}

QString NfoDocument::lineText(int sprite, int entry) const
{
    return m_format->lineText(sprite, entry);
}

QString NfoDocument::valueOrigin(int sprite, int entry, int column) const
{
    return m_format->valueOrigin(sprite, entry, column);
}

QString NfoDocument::reshapeRefusal(int sprite, int entry) const
{
    return m_format->reshapeRefusal(sprite, entry);
}

LoadError NfoDocument::adopt(const QString &nfoPath, LineStore &&lines, SpriteList &&list,
                             const QString &tempFolder)
{
    // Undo steps point at the old rows and lines, so they go before anything is replaced.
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
    // Both views point into m_lines, which stays unchanged for the rest of the loop. A line that
    // names no sheet skips the update below, so it does not break a run of one path.
    QByteArrayView previousPath;
    const QByteArray nfoFolder = localpath::toNative(QFileInfo(localpath::absolute(nfoPath)).path());
    m_caseFoldedSheets = 0;
    for (SpriteRow &row : m_rows) {
        m_maxEntries = qMax(m_maxEntries, int(row.entries.size()));
        for (SpriteEntry &entry : row.entries) {
            if (entry.pathLength == 0) {
                entry.sheet = -1; // a line that names no sheet draws from none
                continue;
            }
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
                // The listed name uses backslashes, as cell() shows paths.
                shown.replace('/', '\\');
                const QString listed = QString::fromLocal8Bit(shown);
                // The sheet is opened by the bytes the file holds, whatever their encoding.
                bool folded = false;
                // folded reports a sheet found only by ignoring case, and those sheets are
                // counted.
                const QByteArray native = sheetpath::resolve(nfoFolder, path.toByteArray(), &folded);
                const QString resolvedPath = sheetpath::openable(native, tempFolder);
                if (folded)
                    ++m_caseFoldedSheets;
                m_pcxFiles.append(listed);
                m_pcxPaths.append(resolvedPath);
                // PNG sheets get no preview name; all other sheets get one in tempFolder.
                m_bmpFiles.append(isPngSheet(listed) ? QString()
                                                     : previewPath(tempFolder, listed, resolvedPath));
            }
            previousPath = path;
            entry.sheet = sheet;
        }
    }

    // The saved copies are taken after sheet numbering, so saved rows carry sheet numbers too.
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
            // The table is indexed by read.failure, so its order must follow the failure values
            // readWholeFile gives.
            static constexpr int codes[] = {0, ErrorFileNotFound, ErrorOpenFailed, ErrorTooLarge,
                                            ErrorOpenFailed, ErrorReadFailed, ErrorCancelled};
            *failure = {codes[read.failure], read.reason};
        }
        return false;
    }
    std::unique_ptr<SpriteFormat> format = SpriteFormat::forFile(nfoPath, this);
    FormatRead content = format->read(nfoPath, read.bytes, part(500, 500));
    // The raw bytes are released once they are parsed, so they and the parsed lines are not both
    // held from here on.
    read.bytes = {};
    if (!content.usable) {
        if (failure)
            *failure = content.failure;
        return false;
    }
    // Text without a single sprite (a release note named .nfo, say) is no document to edit:
    // lines that only the encoder would take for sprites, and fail on, do not make one.
    const auto understood = [](const SpriteRow &row) {
        // A row counts as understood unless it is a real sprite whose first picture has damage at
        // or past NoSheet in the enum's order. Pseudo sprites, includes and real sprites without
        // pictures always count. The file is refused only when no row counts.
        return row.kind != SpriteRow::Kind::Real || row.entries.isEmpty() ||
               row.entries[0].damage < Damage::NoSheet;
    };
    if (std::none_of(content.list.rows.cbegin(), content.list.rows.cend(), understood)) {
        if (failure)
            *failure = {ErrorNoSpriteLines, noSpriteLinesText(nfoPath)};
        return false;
    }
    // Nothing of the old document changed before this point, so every failed open leaves it as it
    // was.
    m_undoStack->clear();
    m_format = std::move(format);
    const LoadError loaded = adopt(nfoPath, std::move(content.lines), std::move(content.list), tempFolder);
    // The stamp comes from the bytes that were parsed, so diskState() compares against that exact
    // version.
    m_diskStamp = read.stamp;
    m_reportedStamp = {};
    m_reportedOthers.clear();
    setModified(false);
    if (failure)
        *failure = loaded;
    if (progress)
        progress(1000, 1000);
    return true;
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
    // The order of tests is: file gone, other files changed, stat unchanged, change already
    // reported, then a re-read. A file that is only touched keeps its size and hash; it then gets
    // a fresh stamp and is Same, so later calls take the stat path.
    const FileStamp now = FileStamp::stat(m_nfoPath);
    if (!now.exists)
        return DiskState::Gone;
    // Another file the document is read from (an include of a set) changed.
    if (!m_format->changedOtherFiles().isEmpty())
        return DiskState::Changed;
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
    // Each version of the files is reported once: the opened file's stamp and the stamps of
    // the other files that changed.
    const FileStamp now = FileStamp::stat(m_nfoPath);
    // Names and stats are joined with NUL separators into one fingerprint. The change is reported
    // only when that fingerprint or the opened file's stat differs from the last report: the first
    // call after a change gives true, a repeat gives false, and a further change gives true again.
    QByteArray others;
    for (const QString &file : m_format->changedOtherFiles()) {
        const FileStamp stamp = FileStamp::stat(file);
        others += file.toUtf8() + '\0' + QByteArray::number(stamp.size) + '\0' +
                  QByteArray::number(stamp.modifiedNs) + '\0' + QByteArray::number(stamp.inode) + '\n';
    }
    if (now.sameStatAs(m_reportedStamp) && others == m_reportedOthers)
        return false;
    m_reportedStamp = now;
    m_reportedOthers = others;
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
    // The document falls back to the empty-path format, as the constructor sets it up.
    m_format = SpriteFormat::forFile(QString(), this);
    m_lastSprite = 0;
    emit documentReset();
}

QByteArray NfoDocument::serialize() const
{
    return m_format->serialize();
}

bool NfoDocument::save(QString *errorText)
{
    FileStamp written;
    // When saving fails, no state changes and the document stays modified.
    if (!m_format->save(m_nfoPath, errorText, &written))
        return false;
    // The stamp is what was written, so the save itself is not taken for an outside change.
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
    // If a digit goes from 5 to 6, the line enters the set; going back to 5 removes it, and the
    // mark clears if no other line differs.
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
    // modifiedChanged is emitted only on a real change.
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
    // The value is parsed from cell(), so a format that supplies its own cell text decides what is
    // read here.
    return numbers::clampToInt32(numbers::leadingInteger(QByteArrayView(text)));
}

QByteArray NfoDocument::cell(int sprite, int entry, int column) const
{
    const SpriteRow *r = row(sprite);
    if (!r || column < 0 || column >= ColumnCount)
        return {};
    // The format may supply the text for any column; the line-based lookup below runs only when it
    // declines.
    if (QByteArray shown; m_format->cell(sprite, entry, column, &shown))
        return shown;
    const QByteArrayView own = m_lines.line(r->line);
    switch (column) {
    case ColSprite:
        // A sprite without a written number shows its position.
        return r->numberLength > 0 ? own.sliced(r->numberStart, r->numberLength).toByteArray()
                                   : QByteArray::number(sprite);
    case ColEntries:
        return entriesText(*r);
    case ColLine:
        return QByteArray::number(sourceLine(sprite, entry));
    default:
        break;
    }
    if (r->kind == SpriteRow::Kind::Pseudo)
        return column == ColPcxFile ? QByteArrayLiteral("    [pseudo sprite]") : QByteArray();
    if (r->kind == SpriteRow::Kind::Include) {
        if (column != ColPcxFile)
            return {};
        // An include shows what follows its first "**", trimmed.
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
    // Files before version 32 show a count: "1 entry" or "3 entries".
    if (!isVersion32())
        return row.entries.size() == 1 ? QByteArrayLiteral("1 entry")
                                       : QByteArray::number(row.entries.size()) + " entries";
    // "normal zi2 32bpp+mask": 8bpp pictures by zoom level, 32bpp ones by depth.
    QByteArray text;
    for (const SpriteEntry &entry : row.entries) {
        // Only a mask after another picture becomes "+mask"; a mask that comes first is named like
        // any other picture.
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
    // Any index out of range gives 0. The value comes straight from the saved line's field, not
    // through the format's cell().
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
    // Masks never match, so a choice always lands on a picture.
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
    // The fallbacks are normal 8bpp, then normal 32bpp, then the first picture, and none of them
    // sets exact. Asking for zi2 32bpp on [normal 8bpp, zi2 8bpp] gives 0 with exact false.
    if ((found = find(Zoom::Normal, 8)) >= 0 || (found = find(Zoom::Normal, 32)) >= 0)
        return found;
    return 0;
}

QString NfoDocument::entryName(int sprite, int entry) const
{
    const SpriteEntry *e = this->entry(sprite, entry);
    if (!e)
        return {};
    // A picture not inPlace is named by its position, from 1: "entry 2". Otherwise it reads like
    // "zi2 32bpp".
    if (!e->inPlace)
        return QStringLiteral("entry %1").arg(entry + 1);
    return QString::fromLatin1(zoomName(e->zoom)) + u' ' + QString::number(e->depth) +
           QStringLiteral("bpp");
}

QList<Column> NfoDocument::columns() const
{
    return m_format->columns();
}

bool NfoDocument::setEntryValue(int sprite, int entry, int column, qint32 value)
{
    return m_format->setValue(sprite, entry, column, value);
}

QString NfoDocument::damageReason(int sprite, int entry) const
{
    const QString why = damageDetail(sprite, entry);
    if (why.isEmpty())
        return {};
    // The line number is shown counted from 1.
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
    // NULs become spaces so that the message text is not cut short.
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
    case Damage::NoSheet:
        why = word.isEmpty() ? QStringLiteral("the encoder takes it for a real sprite, but it names "
                                              "no sheet")
                             : QStringLiteral("the encoder takes %1 for a real sprite, but it names "
                                              "no .pcx or .png sheet followed by a blank")
                                   .arg(quoted);
        break;
    case Damage::NoPseudoSize:
        why = QStringLiteral("the size of a pseudo sprite must follow \"*\": %1").arg(quoted);
        break;
    case Damage::StrayPicture:
        why = QStringLiteral("a \"|\" line before any real sprite: %1").arg(quoted);
        break;
    case Damage::None:
        return {};
    }
    return why;
}

QString NfoDocument::spriteDamageReason(int sprite) const
{
    const SpriteRow *r = row(sprite);
    // Only the first damaged picture's reason is given.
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
            // Paths are kept as written, byte for byte and with forward slashes, unlike cell().
            // They stay in first-seen order, and later duplicates are removed.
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
    // The search runs from the last sprite backwards, so a number written twice finds its later
    // sprite. Sprites without a written number and non-real rows are skipped; no match gives 0.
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
    return m_format->spriteAtLine(lineNumber);
}

bool NfoDocument::isPngSheet(const QString &listedPath)
{
    return listedPath.endsWith(QLatin1String(".png"), Qt::CaseInsensitive);
}

QString NfoDocument::resolveSheetPath(const QString &nfoPath, const QString &listedPath)
{
    // The path is resolved from the NFO's folder, as adopt() does, but without reporting a case
    // fold.
    return localpath::fromNative(
        sheetpath::resolve(localpath::toNative(QFileInfo(localpath::absolute(nfoPath)).path()),
                           localpath::toNative(listedPath)));
}

QStringList NfoDocument::renamePreviews(const QString &resolvedPath)
{
    QStringList gone;
    // Only sheets resolved to this path that have a preview are renamed. A changed size or
    // modification time changes the hash in the name.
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
    // The last four characters go, e.g. ".pcx": "gfx\trees.pcx" becomes "trees".
    name.chop(qMin<qsizetype>(4, name.size()));
    // A NUL names no file; the preview's name must still be one.
    name.replace(QChar(0), u'_');

    // A path holding a NUL is not passed to stat and counts as missing.
    const FileStamp stamp = resolvedPath.contains(QChar(0)) ? FileStamp() : FileStamp::stat(resolvedPath);
    QByteArray key = localpath::toNative(resolvedPath);
    key += '\0';
    // A missing file keys on size -1 and time 0, so its name stays the same until it appears.
    key += QByteArray::number(stamp.exists ? stamp.size : -1);
    key += '\0';
    key += QByteArray::number(stamp.exists ? stamp.modifiedNs / 1000000 : 0);
    // The name ends in the first 8 bytes of the SHA-1 as 16 hex digits, e.g. "trees-<16 hex>.bmp".
    // tempFolder is joined without a separator, so it must end in one.
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha1).left(8).toHex();
    return tempFolder + name + u'-' + QString::fromLatin1(hash) + QStringLiteral(".bmp");
}

} // namespace nfo
