/*
 * Gives every sprite format its shared defaults and picks the format that reads a file. Registered
 * entries, kept in a function-local static, come before the built-in NFO and NML entries. forFile
 * first asks each entry that has a takes test, in that order, then falls back to one without a
 * test. The whole chooser and the settings store are process-wide hooks held in statics, and their
 * accessors return empty while unset. The default virtuals build line numbers, status text, table
 * columns and the listing from the document's rows and pictures.
 */
#include "spriteformat.h"

#include "nfodocument.h"
#include "nfoformat.h"
#include "nmlformat.h"

#include <QDir>
#include <QFileInfo>

namespace nfo {

namespace {

QList<SpriteFormat::Entry> &addedFormats()
{
    static QList<SpriteFormat::Entry> formats;
    return formats;
}

// Every format this program reads, in the order the open dialog lists them.
const QList<SpriteFormat::Entry> &builtInFormats()
{
    static const QList<SpriteFormat::Entry> formats = {
        NfoFormat::entry(),
        NmlFormat::entry(),
    };
    return formats;
}

QByteArray number(qint64 value)
{
    return QByteArray::number(value);
}

} // namespace

// The encoder's ranges for version 32 values; older lines take any 32-bit value.
qint32 clampToRange(const SpriteEntry &entry, int column, qint32 value)
{
    // Only in-place version 32 lines are bounded. Positions get only a floor: -5 becomes 0. A size
    // of 0 becomes 1 and 70000 becomes 65535. An offset of -40000 becomes -32768.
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

SpriteFormat::~SpriteFormat() = default;

namespace {
SpriteFormat::WholeChooser &wholeChooser()
{
    static SpriteFormat::WholeChooser chooser;
    return chooser;
}
} // namespace

void SpriteFormat::setWholeChooser(WholeChooser chooser)
{
    wholeChooser() = std::move(chooser);
}

QString SpriteFormat::chosenWhole(const QString &file)
{
    // With no chooser set, the empty name means the first whole by name.
    return wholeChooser() ? wholeChooser()(file) : QString();
}

namespace {
SpriteFormat::SettingsStore &settingsStore()
{
    static SpriteFormat::SettingsStore store;
    return store;
}
} // namespace

void SpriteFormat::setSettingsStore(SettingsStore store)
{
    settingsStore() = std::move(store);
}

std::optional<QString> SpriteFormat::keptSetting(const QString &key, const QString &name)
{
    // With an empty key or no store, the store is never called and nothing is kept.
    return settingsStore() && !key.isEmpty() ? settingsStore()(key, name) : std::nullopt;
}

SourceLine SpriteFormat::compilerPlace(const QString &named, int line, const QString &workingFolder,
                                       const QString &compiled) const
{
    // The named file is taken against the compiler's folder: "src/a.nml" run in "/p" is
    // "/p/src/a.nml". A match with either the opened file or the compiled one is reported as the
    // opened file.
    const QString file = QDir::cleanPath(QDir(workingFolder).absoluteFilePath(named));
    const QString opened = QDir::cleanPath(QFileInfo(document().nfoPath()).absoluteFilePath());
    if (line <= 0 || (file != opened && file != QDir::cleanPath(compiled)))
        return {};
    return {opened, line};
}

QList<SpriteFormat::Entry> SpriteFormat::formats()
{
    return addedFormats() + builtInFormats();
}

std::unique_ptr<SpriteFormat> SpriteFormat::forFile(const QString &path, NfoDocument *document)
{
    const QList<Entry> all = formats();
    for (const Entry &entry : all) {
        // A format with a takes test is preferred over the catch-all, even when the catch-all is
        // listed earlier.
        if (entry.takes && entry.takes(path))
            return entry.make(document);
    }
    // Returns null when every format has a takes test and none accepts the path.
    for (const Entry &entry : all) {
        if (!entry.takes)
            return entry.make(document);
    }
    return nullptr;
}

bool SpriteFormat::isSpriteFileName(const QString &path)
{
    // A name in another encoding may hold what no pattern matcher takes: compare the ends.
    for (const Entry &entry : formats()) {
        for (const QString &pattern : entry.patterns) {
            // sliced(1) drops the pattern's leading '*': "*.nfo" compares the end ".nfo" with case
            // ignored.
            if (path.endsWith(QStringView(pattern).sliced(1), Qt::CaseInsensitive))
                return true;
        }
    }
    return false;
}

void SpriteFormat::registerFormat(const Entry &entry)
{
    addedFormats().append(entry);
}

bool SpriteFormat::save(const QString &path, QString *reason, FileStamp *stamp)
{
    return writeFileSafely(path, serialize(), reason, stamp);
}

int SpriteFormat::sourceLine(int sprite, int entry) const
{
    const SpriteEntry *e = document().entry(sprite, entry);
    const SpriteRow *r = document().row(sprite);
    // Lines are stored counted from 0. The picture's own line wins over its sprite's numbered
    // line, and 0 is returned when neither exists.
    return e ? e->line + 1 : r ? r->line + 1 : 0;
}

QString SpriteFormat::lineText(int sprite, int entry) const
{
    const SpriteEntry *e = document().entry(sprite, entry);
    const SpriteRow *r = document().row(sprite);
    const int line = e ? e->line : r ? r->line : -1;
    if (line < 0 || line >= document().lineCount())
        return {};
    return QStringLiteral("Line %1: %2").arg(line + 1).arg(QString::fromLocal8Bit(document().lineView(line)));
}

QString SpriteFormat::valueOrigin(int, int, int) const
{
    return {};
}

QString SpriteFormat::movesOthers(int, int, int) const
{
    return {};
}

QString SpriteFormat::reshapeRefusal(int, int) const
{
    return {};
}

QString SpriteFormat::summaryNote() const
{
    return {};
}

QString SpriteFormat::problemNote(int, int) const
{
    return {};
}

QList<Column> SpriteFormat::columns() const
{
    // Version 32 tables show depth, width before height, zoom and flags. Older ones show
    // compression and height before width.
    if (document().isVersion32())
        return {ColSprite, ColPcxFile, ColDepth, ColXPos, ColYPos, ColXSize, ColYSize,
                ColXRel, ColYRel, ColZoom, ColFlags, ColPcxNumber, ColEntries};
    return {ColSprite, ColPcxFile, ColXPos, ColYPos, ColComp, ColYSize, ColXSize,
            ColXRel, ColYRel, ColPcxNumber, ColEntries};
}

bool SpriteFormat::cell(int, int, int, QByteArray *) const
{
    return false;
}

int SpriteFormat::spriteAtLine(int lineNumber) const
{
    int found = -1;
    const QList<SpriteRow> &rows = document().rows();
    for (int sprite = 0; sprite < rows.size(); ++sprite) {
        const int own = rows[sprite].line;
        // lineNumber counts from 1 and own counts from 0. The whole list is scanned, and the last
        // row at or before the line wins: rows at 0, 5 and 9 with lineNumber 7 give 1.
        if (own >= 0 && own <= lineNumber - 1)
            found = sprite;
    }
    return found;
}

QByteArray SpriteFormat::listing() const
{
    const NfoDocument &document = this->document();
    const bool version32 = document.isVersion32();
    QByteArray text;
    const auto row = [&text](std::initializer_list<QByteArrayView> cells) {
        bool first = true;
        for (QByteArrayView cell : cells) {
            if (!first)
                text += '\t';
            text += cell;
            first = false;
        }
        text += '\n';
    };
    const QByteArray none = QByteArrayLiteral("-");
    for (int sprite = 0; sprite < document.rowCount(); ++sprite) {
        const SpriteRow &r = document.rows()[sprite];
        const QByteArray own = number(sprite);
        if (r.kind != SpriteRow::Kind::Real) {
            const bool include = r.kind == SpriteRow::Kind::Include;
            // An include names the file it takes in; a pseudo sprite names nothing.
            QByteArray path = none;
            if (include) {
                const QByteArrayView line = document.lineView(r.line);
                path = line.sliced(line.indexOf("**") + 2).trimmed().toByteArray();
            }
            // A pseudo or include row fills the same thirteen cells as a picture, with "-" where
            // it has no value.
            row({own, "0", number(r.line + 1), include ? "include" : "pseudo", path, none, none,
                 none, none, none, none, none, none});
            continue;
        }
        for (int i = 0; i < r.entries.size(); ++i) {
            const SpriteEntry &entry = r.entries[i];
            QByteArray depth = none;
            QByteArray zoom = none;
            if (version32) {
                depth = entry.mask ? QByteArrayLiteral("mask")
                                   : entry.depth == 32 ? QByteArrayLiteral("32bpp") : QByteArrayLiteral("8bpp");
                // A mask takes its zoom level from the picture it masks.
                const SpriteEntry &zoomed = entry.mask && i > 0 ? r.entries[i - 1] : entry;
                zoom = zoomName(zoomed.zoom).toByteArray();
            }
            const auto value = [&](int column) {
                // Values come from the document's version 32 values, not from the line's own
                // digits.
                return number(document.entryValue(sprite, i, column));
            };
            row({own, number(i), number(entry.line + 1), "real",
                 entry.path(document.lineView(entry.line)), depth, zoom, value(ColXPos),
                 value(ColYPos), value(ColXSize), value(ColYSize), value(ColXRel), value(ColYRel)});
        }
    }
    return text;
}

FormatBuild SpriteFormat::build() const
{
    FormatBuild build;
    build.actionText = QStringLiteral("Encode &GRF");
    return build;
}

std::optional<imaging::GamePalette> SpriteFormat::declaredPalette() const
{
    // 8-bit pictures are drawn in the DOS palette unless a format overrides this.
    return imaging::GamePalette::Dos;
}

} // namespace nfo
