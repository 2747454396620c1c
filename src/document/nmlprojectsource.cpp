#include "nmlprojectsource.h"

#include "nmlsource.h"

#include "files/localpath.h"
#include "files/safefile.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>

#include <algorithm>

namespace nfo {

namespace {

constexpr qint64 MaxProjectFile = qint64(64) << 20;

// A file of the set as the document reads its own file: a regular file only, never a pipe.
QByteArray readFile(const QString &path, bool *ok)
{
    FileRead read = readWholeFile(path, MaxProjectFile);
    *ok = read.ok();
    return read.bytes;
}

bool hasMarkers(QByteArrayView bytes)
{
    // Output of the preprocessor starts with one.
    const qsizetype end = bytes.indexOf('\n');
    return nml::Expansion::isMarker(bytes.first(end < 0 ? bytes.size() : end));
}

// Whether the text has preprocessor lines of its own (not the markers of an expansion).
bool hasDirectives(QByteArrayView bytes)
{
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        const QByteArrayView line = bytes.sliced(start, end - start).trimmed();
        if (line.startsWith('#') && !nml::Expansion::isMarker(line))
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace

bool NmlProjectSource::open(const QString &path, const QByteArray &bytes, bool unknownTemplates,
                            QString *note, const QString &preferredRoot, const Defines &definesOf)
{
    m_opened = QDir::cleanPath(QFileInfo(localpath::absolute(path)).absoluteFilePath());
    m_openedBytes = bytes;
    const bool directives = hasDirectives(bytes);
    if (!directives && hasMarkers(bytes)) {
        // The preprocessor's output, kept by the set's build: its markers say where each line
        // was written, and edits go there.
        m_generated = true;
        m_whole = true;
        m_root = m_opened;
        m_base = QFileInfo(m_opened).absolutePath();
        m_expansion = nml::readExpansion(bytes, m_base);
        m_project.folder = m_base;
        // Saves from here keep their journal here: one a crash cut short is finished first.
        const QStringList finished = finishInterruptedGroupSaves(m_project.folder);
        readFiles(bytes);
        m_note = QStringLiteral("%1 is made by the C preprocessor: edits go to the files it was made from.")
                     .arg(QFileInfo(m_opened).fileName());
        if (!finished.isEmpty())
            m_note += QStringLiteral(" A save of %1 files was cut short; it was finished now.").arg(finished.size());
        if (note)
            *note = m_note;
        return true;
    }
    m_project = nml::findProject(m_opened, 2000, &bytes);
    const QStringList roots = m_project.rootsOf(m_opened);
    const bool piece = !roots.isEmpty() && roots.first() != m_opened;
    const bool merged = m_project.merged && unknownTemplates && m_project.files.size() > 1;
    if (!directives && !piece && !merged)
        return false;

    // A save cut short leaves its journal in the project's folder: it is finished first.
    const QStringList finished = finishInterruptedGroupSaves(m_project.folder);
    if (!finished.isEmpty())
        m_note = QStringLiteral("A save of %1 files was cut short; it was finished now.").arg(finished.size());

    if (m_project.merged && !directives) {
        // Pieces a script joins: the project's other files come first, as their definitions.
        QByteArray text;
        QStringList order = m_project.files;
        order.removeAll(m_opened);
        order.append(m_opened);
        for (const QString &file : std::as_const(order)) {
            bool ok = false;
            const QByteArray own = file == m_opened ? bytes : readFile(file, &ok);
            text += "# 1 \"" + localpath::toNative(file) + "\"\n" + own;
            if (!own.endsWith('\n'))
                text += '\n';
        }
        m_base = m_project.folder;
        m_expansion = nml::readExpansion(text, m_base);
        m_root.clear();
        m_whole = false;
    } else {
        // A file with '#' lines that no root takes in is expanded on its own.
        m_roots = roots;
        m_root = roots.contains(preferredRoot) ? preferredRoot : roots.value(0, m_opened);
        QString error;
        const QStringList defines = definesOf ? definesOf(m_project.folder) : QStringList();
        bool expanded = nml::expand(m_root, defines, &m_expansion, &error);
        // A root chosen earlier that no longer expands gives way to the first.
        if (!expanded && m_root != roots.value(0, m_opened)) {
            m_root = roots.value(0, m_opened);
            expanded = nml::expand(m_root, defines, &m_expansion, &error);
        }
        if (!expanded) {
            if (note)
                *note = error;
            return false;
        }
        m_base = QFileInfo(m_root).absolutePath();
        m_whole = m_root == m_opened;
        if (!m_whole) {
            QStringList others;
            for (const QString &root : roots) {
                if (root != m_root)
                    others.append(QFileInfo(root).fileName());
            }
            m_note += (m_note.isEmpty() ? QString() : QStringLiteral(" ")) +
                      (others.isEmpty() ? QStringLiteral("Read as part of %1.").arg(QFileInfo(m_root).fileName())
                                        : QStringLiteral("Read as part of %1 (also in %2).")
                                              .arg(QFileInfo(m_root).fileName(), others.join(QStringLiteral(", "))));
        }
    }
    readFiles(bytes);
    if (note)
        *note = m_note;
    return true;
}

QString NmlProjectSource::pieceInstead(const QString &path, const QByteArray &bytes, QStringList *madeFrom)
{
    const QString opened = QDir::cleanPath(QFileInfo(localpath::absolute(path)).absoluteFilePath());
    const nml::Project project = nml::findProject(opened, 2000, &bytes);
    if (!project.merged)
        return {};
    // Made by a script: the whole text of other files of the project, in turn.
    QMap<qsizetype, QString> byPlace;
    QString piece;
    qsizetype pieceAt = -1;
    for (const QString &file : project.files) {
        bool ok = false;
        const QByteArray text = file == opened ? QByteArray() : readFile(file, &ok).trimmed();
        const qsizetype at = text.size() < 16 ? -1 : bytes.indexOf(text);
        if (at < 0)
            continue;
        byPlace.insert(at, file);
        // The piece to offer is the first that holds sprites, not a header or the templates.
        for (const char *word : {"spriteset", "replace", "base_graphics", "font_glyph", "alternative_sprites"}) {
            if (text.contains(word) && (pieceAt < 0 || at < pieceAt)) {
                piece = file;
                pieceAt = at;
            }
        }
    }
    if (byPlace.size() < 2 || piece.isEmpty())
        return {};
    if (madeFrom) {
        madeFrom->clear();
        for (const QString &file : std::as_const(byPlace))
            madeFrom->append(QDir(QFileInfo(opened).absolutePath()).relativeFilePath(file));
    }
    return piece;
}

void NmlProjectSource::readFiles(const QByteArray &opened)
{
    m_files.clear();
    for (const QString &file : std::as_const(m_expansion.files)) {
        bool ok = false;
        m_files.append(file == m_opened ? opened : readFile(file, &ok));
    }
    m_saved = m_files;
    m_read = m_files;
    m_edited.clear();
    m_stamps.clear();
    for (const QString &file : std::as_const(m_expansion.files))
        m_stamps.append(FileStamp::stat(file));
    m_openedFile = qint32(m_expansion.files.indexOf(m_opened));
}

QStringList NmlProjectSource::otherFiles() const
{
    QStringList files = m_expansion.files;
    files.removeAll(m_opened);
    return files;
}

QStringList NmlProjectSource::changedOtherFiles()
{
    QStringList changed;
    for (qsizetype i = 0; i < m_expansion.files.size(); ++i) {
        if (i == m_openedFile)
            continue;
        const FileStamp now = FileStamp::stat(m_expansion.files[i]);
        if (now.sameStatAs(m_stamps.value(i)))
            continue;
        // A change already seen is not read again until the file changes once more.
        if (const auto seen = m_seenChanges.constFind(i); seen != m_seenChanges.constEnd() && now.sameStatAs(*seen)) {
            changed.append(m_expansion.files[i]);
            continue;
        }
        bool ok = false;
        if (readFile(m_expansion.files[i], &ok) == m_saved.value(i)) {
            m_stamps[i] = now; // touched, not changed
            continue;
        }
        m_seenChanges.insert(i, now);
        changed.append(m_expansion.files[i]);
    }
    return changed;
}

QString NmlProjectSource::buildFolder() const
{
    return m_root.isEmpty() ? m_project.folder : QFileInfo(m_root).absolutePath();
}

nml::Expansion::Origin NmlProjectSource::originOf(qint32 line) const
{
    return m_expansion.lines.value(line - 1);
}

QString NmlProjectSource::placeOf(qint32 line) const
{
    const nml::Expansion::Origin origin = originOf(line);
    if (origin.file < 0)
        return {};
    return QDir(m_project.folder).relativeFilePath(m_expansion.files[origin.file]) + u':' +
           QString::number(origin.line);
}

qint32 NmlProjectSource::openedLine(qint32 line) const
{
    const nml::Expansion::Origin origin = originOf(line);
    return origin.file == m_openedFile && origin.file >= 0 ? origin.line : 0;
}

QByteArray NmlProjectSource::writtenLine(qint32 line) const
{
    const nml::Expansion::Origin origin = originOf(line);
    if (origin.file < 0 || origin.line <= 0)
        return {};
    const QByteArray &bytes = m_files[origin.file];
    qsizetype start = 0;
    for (qint32 l = 1; l < origin.line && start >= 0; ++l) {
        start = bytes.indexOf('\n', start);
        if (start >= 0)
            ++start;
    }
    if (start < 0)
        return {};
    qsizetype end = bytes.indexOf('\n', start);
    if (end < 0)
        end = bytes.size();
    return bytes.mid(start, end - start).trimmed();
}

bool NmlProjectSource::shows(qint32 line) const
{
    return m_whole || openedLine(line) > 0;
}

qint32 NmlProjectSource::textLine(qint32 openedLine) const
{
    for (qsizetype l = 0; l < m_expansion.lines.size(); ++l) {
        const nml::Expansion::Origin &origin = m_expansion.lines[l];
        if (origin.file == m_openedFile && origin.line == openedLine)
            return qint32(l + 1);
    }
    return 0;
}

bool NmlProjectSource::changed(const QList<Change> &changes, const QByteArray &newText, State *after,
                               QString *refusal) const
{
    struct Placed {
        nml::SourcePlace place;
        QByteArray text;
    };
    QList<Placed> placed;
    for (const Change &change : changes) {
        const nml::SourcePlace place =
            nml::locateLiteral(m_expansion, m_files, change.offset, change.length, m_project.folder);
        if (place.file < 0) {
            if (refusal)
                *refusal = place.refusal;
            return false;
        }
        placed.append({place, change.text});
    }
    // From each file's end backwards, so that earlier places stay where they are.
    std::sort(placed.begin(), placed.end(), [](const Placed &a, const Placed &b) {
        return a.place.file != b.place.file ? a.place.file < b.place.file : a.place.offset > b.place.offset;
    });
    // A file included twice gives one literal two places in the text: it is written once, and
    // two different numbers for it cannot both be written.
    for (qsizetype i = 1; i < placed.size(); ++i) {
        const Placed &a = placed[i - 1];
        const Placed &b = placed[i];
        if (a.place.file != b.place.file || a.place.offset != b.place.offset)
            continue;
        if (a.text != b.text) {
            if (refusal)
                *refusal = QStringLiteral("The number on %1 is read twice (its file is included twice) "
                                          "and would take two values.")
                               .arg(placeOf(qint32(m_expansion.lineAt(changes.value(0).offset) + 1)));
            return false;
        }
        placed.removeAt(i--);
    }
    *after = state();
    after->text = newText;
    for (const Placed &p : std::as_const(placed)) {
        auto file = after->files.find(p.place.file);
        if (file == after->files.end())
            file = after->files.insert(p.place.file, m_files[p.place.file]);
        file->replace(p.place.offset, p.place.length, p.text);
        if (*file == m_read[p.place.file])
            after->files.erase(file);
    }
    return true;
}

void NmlProjectSource::setText(const QByteArray &text)
{
    // Digits that change within one line leave every line and marker where it was.
    const QByteArray &old = m_expansion.bytes;
    if (text.size() == old.size()) {
        qsizetype first = 0, last = 0;
        differingSpan(old, text, &first, &last);
        const QByteArrayView was = QByteArrayView(old).sliced(first, last + 1 - first);
        const QByteArrayView now = QByteArrayView(text).sliced(first, last + 1 - first);
        if (!was.contains('\n') && !now.contains('\n') && !was.contains('\r') && !now.contains('\r')) {
            m_expansion.bytes = text;
            return;
        }
    }
    m_expansion = nml::readExpansion(text, m_base);
}

NmlProjectSource::State NmlProjectSource::state() const
{
    State state{m_expansion.bytes, {}};
    for (qint32 i : m_edited)
        if (m_files[i] != m_read[i])
            state.files.insert(i, m_files[i]);
    return state;
}

void NmlProjectSource::restore(const State &state)
{
    setText(state.text);
    // Only the files either state changed are put in place.
    for (qint32 i : std::as_const(m_edited))
        if (!state.files.contains(i))
            m_files[i] = m_read[i];
    for (auto file = state.files.cbegin(); file != state.files.cend(); ++file)
        m_files[file.key()] = file.value();
    m_edited = state.files.keys();
}

QByteArray NmlProjectSource::openedBytes() const
{
    return m_openedFile >= 0 ? m_files.value(m_openedFile) : m_openedBytes;
}

bool NmlProjectSource::save(QString *reason, FileStamp *stamp)
{
    QList<GroupWrite> writes;
    qsizetype opened = -1;
    for (qsizetype i = 0; i < m_files.size(); ++i) {
        if (m_files[i] == m_saved[i] && i != m_openedFile)
            continue;
        // Another program's change to a file of the set is never written over unseen (the
        // opened file's own watch asks about that one).
        bool ok = false;
        if (i != m_openedFile && readFile(m_expansion.files[i], &ok) != m_saved[i]) {
            if (reason)
                *reason = QStringLiteral("%1 was changed by another program since the set was read: "
                                         "saving would write over that change. Nothing was saved; "
                                         "reload the file to take the change in.")
                              .arg(localpath::shown(QDir(m_project.folder).relativeFilePath(m_expansion.files[i])));
            return false;
        }
        if (i == m_openedFile)
            opened = writes.size();
        writes.append({m_expansion.files[i], m_files[i]});
    }
    QList<FileStamp> stamps;
    if (!writeFilesTogether(writes, m_project.folder, reason, &stamps))
        return false;
    m_saved = m_files;
    for (qsizetype i = 0; i < m_expansion.files.size(); ++i)
        m_stamps[i] = FileStamp::stat(m_expansion.files[i]);
    if (stamp && opened >= 0) {
        *stamp = stamps.value(opened);
    } else if (stamp) {
        // A generated file is never written: what is on disk stays what was read.
        *stamp = FileStamp::stat(m_opened);
        stamp->hash = FileStamp::hashOf(m_openedBytes);
    }
    return true;
}

} // namespace nfo
