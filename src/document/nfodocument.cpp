#include "nfodocument.h"

#include "nfolines.h"
#include "numbers.h"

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

QByteArrayView lineEndBytes(LineEnd end)
{
    switch (end) {
    case LineEnd::CrLf:
        return "\r\n";
    case LineEnd::Lf:
        return "\n";
    case LineEnd::Cr:
        return "\r";
    case LineEnd::None:
        break;
    }
    return {};
}

void splitLines(const QByteArray &bytes, QList<QByteArray> &lines, QList<LineEnd> &ends)
{
    const char *p = bytes.constData();
    const char *const end = p + bytes.size();
    while (p < end) {
        const char *q = p;
        while (q < end && *q != '\r' && *q != '\n')
            ++q;
        lines.append(QByteArray(p, q - p));
        if (q == end) {
            ends.append(LineEnd::None);
            p = end;
        } else if (*q == '\n') {
            ends.append(LineEnd::Lf);
            p = q + 1;
        } else if (q + 1 < end && q[1] == '\n') {
            ends.append(LineEnd::CrLf);
            p = q + 2;
        } else {
            ends.append(LineEnd::Cr);
            p = q + 1;
        }
    }
}

namespace {

// Spaces only, as the file's fields are padded with spaces; tabs are content.
QByteArray trimSpaces(QByteArrayView text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && text[from] == ' ')
        ++from;
    while (to > from && text[to - 1] == ' ')
        --to;
    return text.sliced(from, to - from).toByteArray();
}

// Index of the first ".pcx" in any letter case, or -1.
qsizetype findPcx(const QByteArray &line)
{
    const char *const begin = line.constData();
    const char *const end = begin + line.size();
    const char *p = begin;
    while (end - p >= 4) {
        p = static_cast<const char *>(std::memchr(p, '.', size_t(end - p - 3)));
        if (!p)
            return -1;
        if ((p[1] | 0x20) == 'p' && (p[2] | 0x20) == 'c' && (p[3] | 0x20) == 'x')
            return p - begin;
        ++p;
    }
    return -1;
}

bool isPseudoLine(const QByteArray &line)
{
    // The first " * " of the line must start at the sixth character.
    if (line.size() < 8 || line[5] != ' ' || line[6] != '*' || line[7] != ' ')
        return false;
    return !QByteArrayView(line).first(7).contains(" * ");
}

QString describeLine(int index)
{
    return QStringLiteral("line %1").arg(index + 1);
}

} // namespace

namespace {

// One click's change of one value: redo sets the value, undo puts back the cell's text and
// the line's bytes exactly as they were, so undoing every edit restores the file.
class EditValueCommand : public QUndoCommand
{
public:
    EditValueCommand(NfoDocument *document, int sprite, int column, qint32 value)
        : m_document(document)
        , m_sprite(sprite)
        , m_column(column)
        , m_value(value)
    {
        const SpriteRow *row = document->row(sprite);
        m_cell = row->cells[column];
        m_line = document->lines().value(row->line);
        setText(columnTitles().value(column));
    }

    void redo() override { m_document->setValue(m_sprite, m_column, m_value); }
    void undo() override
    {
        m_document->restoreValue(m_sprite, m_column, m_cell, m_line);
        m_document->setModified(true);
    }

private:
    NfoDocument *m_document;
    int m_sprite;
    int m_column;
    qint32 m_value;
    QByteArray m_cell;
    QByteArray m_line;
};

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

NfoDocument::NfoDocument(QObject *parent)
    : QObject(parent)
    , m_undoStack(new QUndoStack(this))
{
}

bool NfoDocument::editValue(int sprite, int column, qint32 value)
{
    const SpriteRow *r = row(sprite);
    if (!r || r->isPseudo() || !isValueColumn(column) || r->line < 0 || r->line >= m_lines.size())
        return false;
    // A click that changes nothing at all is no step; one that only rewrites the line (text
    // after the last value goes) is.
    SpriteRow rebuilt = *r;
    rebuilt.cells[column] = QByteArray::number(value);
    if (r->cells[column] == rebuilt.cells[column] &&
        m_lines[r->line] == rebuildLine(m_lines[r->line], rebuilt))
        return false;
    m_undoStack->push(new EditValueCommand(this, sprite, column, value));
    return true;
}

bool NfoDocument::restoreValue(int sprite, int column, const QByteArray &cell,
                               const QByteArray &line)
{
    if (sprite < 0 || sprite >= m_rows.size() || !isValueColumn(column))
        return false;
    SpriteRow &r = m_rows[sprite];
    if (r.line < 0 || r.line >= m_lines.size())
        return false;
    r.cells[column] = cell;
    m_lines[r.line] = line;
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
    LoadError failure;
    m_undoStack->clear();
    m_nfoPath = nfoPath;
    m_lines.clear();
    m_lineEnds.clear();
    m_rows.clear();
    m_pcxFiles.clear();
    m_pcxPaths.clear();
    m_bmpFiles.clear();
    m_lastSprite = 0;
    m_pseudoCount = 0;

    splitLines(bytes, m_lines, m_lineEnds);
    const int lineCount = int(m_lines.size());
    m_spriteLine = QList<qint32>(lineCount + 1, 0);
    m_rows.reserve(lineCount / 2 + 1);

    QByteArray previousPath;
    bool haveSheet = false;
    QHash<QString, QString> resolved;

    for (int i = 0; i < lineCount; ++i) {
        const QByteArray &line = m_lines[i];
        const qsizetype dot = findPcx(line);
        if (dot < 0) {
            if (isPseudoLine(line)) {
                SpriteRow row;
                row.cells[ColSprite] = QByteArray::number(m_lastSprite);
                row.cells[ColPcxFile] = QByteArrayLiteral("    [pseudo sprite]");
                row.line = i;
                m_rows.append(std::move(row));
                ++m_lastSprite;
                ++m_pseudoCount;
            }
            continue;
        }

        ++m_lastSprite;
        SpriteRow row;
        row.line = i;
        const QByteArrayView view(line);
        row.cells[ColSprite] = trimSpaces(view.first(qMin<qsizetype>(5, view.size())));
        const qint64 number = numbers::leadingInteger(view.first(qMin<qsizetype>(5, view.size())));
        if (number < 0 || number > lineCount) {
            failure = {ErrorBadNumber,
                       QStringLiteral("The sprite number %1 on %2 lies outside 0 to %3.")
                           .arg(number)
                           .arg(describeLine(i))
                           .arg(lineCount)};
        } else {
            m_spriteLine[qsizetype(number)] = i;
        }

        // The path runs from the seventh character to the end of ".pcx".
        const qsizetype pathEnd = dot + 4;
        if (pathEnd > 6)
            row.pathAsWritten = trimSpaces(view.sliced(6, pathEnd - 6));
        QByteArray path = row.pathAsWritten;
        path.replace('/', '\\');
        if (!haveSheet || path != previousPath) {
            haveSheet = true;
            previousPath = path;
            const QString listed = QString::fromLocal8Bit(path);
            auto found = resolved.constFind(listed);
            if (found == resolved.cend())
                found = resolved.insert(listed, resolveSheetPath(nfoPath, listed));
            m_pcxFiles.append(listed);
            m_pcxPaths.append(found.value());
            m_bmpFiles.append(previewPath(tempFolder, listed, found.value()));
        }
        row.cells[ColPcxFile] = path;

        // Seven values follow, each up to the next space.
        static constexpr int valueColumns[] = {ColXPos, ColYPos, ColComp, ColYSize,
                                               ColXSize, ColXRel, ColYRel};
        qsizetype pos = dot + 5;
        for (int column : valueColumns) {
            if (pos > view.size()) {
                failure = {ErrorShortLine,
                           QStringLiteral("The real sprite on %1 has fewer than seven values "
                                          "after its PCX file.")
                               .arg(describeLine(i))};
                break;
            }
            qsizetype space = view.indexOf(' ', pos);
            if (space < 0)
                space = view.size();
            row.cells[column] = trimSpaces(view.sliced(pos, space - pos));
            pos = space + 1;
        }
        row.cells[ColPcxNumber] = QByteArray::number(m_pcxFiles.size() - 1);
        m_rows.append(std::move(row));
    }

    --m_lastSprite;
    emit documentReset();
    return failure;
}

bool NfoDocument::open(const QString &nfoPath, const QString &tempFolder, LoadError *failure,
                       const ReadProgress &progress)
{
    FileRead read = readWholeFile(nfoPath, MaxFileSize, progress);
    if (!read.ok()) {
        if (failure) {
            static constexpr int codes[] = {0, ErrorFileNotFound, ErrorOpenFailed, ErrorTooLarge,
                                            ErrorOpenFailed, ErrorReadFailed, ErrorCancelled};
            *failure = {codes[read.failure], read.reason};
        }
        return false;
    }
    const LoadError loaded = load(nfoPath, read.bytes, tempFolder);
    m_diskStamp = read.stamp;
    m_reportedStamp = {};
    setModified(false);
    if (failure)
        *failure = loaded;
    return true;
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
    m_lines.clear();
    m_lineEnds.clear();
    m_spriteLine.clear();
    m_rows.clear();
    m_lastSprite = 0;
    emit documentReset();
}

QByteArray NfoDocument::serialize() const
{
    LineEnd fallback = LineEnd::CrLf;
    for (LineEnd end : m_lineEnds) {
        if (end != LineEnd::None) {
            fallback = end;
            break;
        }
    }
    qsizetype size = 0;
    for (const QByteArray &line : m_lines)
        size += line.size() + 2;
    QByteArray out;
    out.reserve(size);
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        out += m_lines[i];
        const LineEnd end = m_lineEnds.value(i, LineEnd::None);
        out += lineEndBytes(end == LineEnd::None ? fallback : end);
    }
    return out;
}

bool NfoDocument::save(QString *errorText)
{
    FileStamp written;
    if (!writeFileSafely(m_nfoPath, serialize(), errorText, &written))
        return false;
    m_diskStamp = written;
    m_reportedStamp = {};
    setModified(false);
    return true;
}

void NfoDocument::setModified(bool modified)
{
    if (m_modified == modified)
        return;
    m_modified = modified;
    emit modifiedChanged(modified);
}

qint32 NfoDocument::value(int sprite, int column) const
{
    const SpriteRow *r = row(sprite);
    if (!r || column < 0 || column >= ColumnCount)
        return 0;
    return numbers::clampToInt32(numbers::leadingInteger(QByteArrayView(r->cells[column])));
}

bool NfoDocument::setValue(int sprite, int column, qint32 value)
{
    if (sprite < 0 || sprite >= m_rows.size() || !isValueColumn(column))
        return false;
    SpriteRow &r = m_rows[sprite];
    if (r.isPseudo() || r.line < 0 || r.line >= m_lines.size())
        return false;
    r.cells[column] = QByteArray::number(value);
    m_lines[r.line] = rebuildLine(m_lines[r.line], r);
    setModified(true);
    emit valueChanged(sprite, column);
    return true;
}

QByteArray NfoDocument::rebuildLine(const QByteArray &line, const SpriteRow &row)
{
    QByteArray out = line.left(5);
    out.reserve(line.size() + 8);
    out += ' ';
    out += row.pathAsWritten;
    for (int column = ColXPos; column <= ColYRel; ++column) {
        out += ' ';
        out += row.cells[column];
    }
    while (out.endsWith(' '))
        out.chop(1);
    return out;
}

QString NfoDocument::resolveSheetPath(const QString &nfoPath, const QString &listedPath)
{
    QString relative = listedPath;
    relative.replace(u'\\', u'/');
    if (QDir::isAbsolutePath(relative))
        return QDir::cleanPath(relative);
    const QString nfoFolder = QFileInfo(nfoPath).absolutePath();
    QString folder = nfoFolder;
    for (;;) {
        const QString candidate = QDir::cleanPath(folder + u'/' + relative);
        if (QFileInfo(candidate).isFile())
            return candidate;
        const QString parent = QFileInfo(folder).path();
        if (parent == folder)
            break;
        folder = parent;
    }
    return QDir::cleanPath(nfoFolder + u'/' + relative);
}

QString NfoDocument::previewPath(const QString &tempFolder, const QString &listedPath,
                                 const QString &resolvedPath)
{
    const qsizetype slash = listedPath.lastIndexOf(u'\\');
    QString name = slash < 0 ? listedPath : listedPath.mid(slash + 1);
    name.chop(qMin<qsizetype>(4, name.size()));

    const QFileInfo info(resolvedPath);
    QByteArray key = QFile::encodeName(resolvedPath);
    key += '\0';
    key += QByteArray::number(info.exists() ? info.size() : -1);
    key += '\0';
    key += QByteArray::number(info.exists() ? info.lastModified().toMSecsSinceEpoch() : 0);
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha1).left(8).toHex();
    return tempFolder + name + u'-' + QString::fromLatin1(hash) + QStringLiteral(".bmp");
}

} // namespace nfo
