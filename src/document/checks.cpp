#include "checks.h"

#include "nfodocument.h"
#include "numbers.h"
#include "palettechecks.h"
#include "spriteformat.h"

#include "imaging/sheetread.h"
#include "imaging/spritealign.h"

#include <QHash>

#include <algorithm>
#include <climits>
#include <tuple>
#include <vector>

namespace checks {

QString severityName(Severity severity)
{
    switch (severity) {
    case Severity::Warning:
        return QStringLiteral("warning");
    case Severity::Note:
        return QStringLiteral("note");
    case Severity::Error:
        break;
    }
    return QStringLiteral("error");
}

void sortProblems(QList<Problem> &problems)
{
    std::stable_sort(problems.begin(), problems.end(), [](const Problem &a, const Problem &b) {
        return std::tie(a.line, a.entry, a.severity) < std::tie(b.line, b.entry, b.severity);
    });
}

namespace {

using nfo::NfoDocument;
using nfo::SpriteEntry;
using nfo::SpriteRow;

bool isHex(QByteArrayView text)
{
    if (text.isEmpty())
        return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
    });
}

// Why the editor does not understand a picture's line, as the reader marked it; empty when it
// does.
QString damageOf(const NfoDocument &document, int sprite, int entry)
{
    const QString detail = document.damageDetail(sprite, entry);
    return detail.isEmpty() ? QString() : QStringLiteral("line not understood: ") + detail;
}

// A value of a picture as NfoDocument::entryValue reads it (a mask takes its size from the
// picture before it), without copying the cell.
qint32 valueOf(const NfoDocument &document, const SpriteRow &row, int index, int column)
{
    const SpriteEntry *entry = &row.entries[index];
    if (entry->mask && !entry->hasField(column) && index > 0)
        entry = &row.entries[index - 1];
    return numbers::clampToInt32(
        numbers::leadingInteger(entry->field(document.lineView(entry->line), column)));
}

bool isNoCrop(const NfoDocument &document, const SpriteEntry &entry)
{
    if (entry.mask)
        return true;
    if (!entry.inPlace) {
        // The compression byte of older lines carries the encoder's "do not crop" bit.
        const QByteArrayView comp = entry.field(document.lineView(entry.line), nfo::ColComp);
        return isHex(comp) && (comp.toByteArray().toInt(nullptr, 16) & 0x40);
    }
    const QByteArrayView flags = entry.field(document.lineView(entry.line), nfo::ColFlags);
    for (qsizetype start = 0; start < flags.size();) {
        qsizetype end = start;
        while (end < flags.size() && flags[end] != ' ' && flags[end] != '\t')
            ++end;
        if (flags.sliced(start, end - start).compare("nocrop", Qt::CaseInsensitive) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

Problem problemAt(Severity severity, Kind kind, int sprite, int entry, int line, QString text)
{
    Problem problem;
    problem.severity = severity;
    problem.kind = kind;
    problem.sprite = sprite;
    problem.entry = entry;
    problem.line = line;
    problem.text = std::move(text);
    return problem;
}

QString sizeText(qint64 width, qint64 height)
{
    return QStringLiteral("%1x%2").arg(width).arg(height);
}

// The sides with a count, in reading order: "2 px at the left and 3 px at the top".
QString sidesText(const QMargins &sides)
{
    QStringList parts;
    const auto add = [&parts](int pixels, const char *side) {
        if (pixels > 0)
            parts.append(QStringLiteral("%1 px at the %2").arg(pixels).arg(QLatin1String(side)));
    };
    add(sides.left(), "left");
    add(sides.top(), "top");
    add(sides.right(), "right");
    add(sides.bottom(), "bottom");
    if (parts.size() <= 1)
        return parts.value(0);
    const QString last = parts.takeLast();
    return parts.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

// The zoom check compares a picture with the normal one of its depth, else any normal one.
int normalPicture(const SpriteRow &row, int depth)
{
    int found = -1;
    for (int i = 0; i < row.entries.size(); ++i) {
        const SpriteEntry &e = row.entries[i];
        if (e.mask || e.zoom != nfo::Zoom::Normal || e.isDamaged())
            continue;
        if (e.depth == depth)
            return i;
        if (found < 0)
            found = i;
    }
    return found;
}

void checkRow(const NfoDocument &document, int sprite, QList<Problem> &out)
{
    const SpriteRow *row = document.row(sprite);
    if (!row || row->kind != SpriteRow::Kind::Real)
        return;
    for (int i = 0; i < row->entries.size(); ++i) {
        const SpriteEntry &entry = row->entries[i];
        const int line = document.sourceLine(sprite, i);
        if (const QString damage = damageOf(document, sprite, i); !damage.isEmpty()) {
            out.append(problemAt(Severity::Error, Kind::Damaged, sprite, i, line, damage));
            continue;
        }
        if (entry.mask)
            continue; // its size is its picture's, checked there
        const qint32 width = valueOf(document, *row, i, nfo::ColXSize);
        const qint32 height = valueOf(document, *row, i, nfo::ColYSize);
        if (width <= 0 || height <= 0) {
            const QString which = width <= 0 && height <= 0 ? QStringLiteral("width and height")
                                  : width <= 0              ? QStringLiteral("width")
                                                            : QStringLiteral("height");
            out.append(problemAt(Severity::Error, Kind::BadSize, sprite, i, line,
                                 QStringLiteral("size %1: %2 must be at least 1")
                                     .arg(sizeText(width, height), which)));
            continue;
        }
        if (!document.isVersion32() || entry.zoom == nfo::Zoom::Normal)
            continue;
        const int normal = normalPicture(*row, entry.depth);
        if (normal < 0)
            continue;
        const qint64 normalWidth = valueOf(document, *row, normal, nfo::ColXSize);
        const qint64 normalHeight = valueOf(document, *row, normal, nfo::ColYSize);
        if (normalWidth <= 0 || normalHeight <= 0)
            continue;
        // In normal-zoom pixels the picture should cover what the normal one covers.
        const int eighths = nfo::zoomEighths(entry.zoom);
        const auto off = [eighths](qint64 size, qint64 normalSize) {
            return qAbs(double(size) * 8 / eighths - double(normalSize)) > 0.25 * double(normalSize);
        };
        if (!off(width, normalWidth) && !off(height, normalHeight))
            continue;
        const auto expected = [eighths](qint64 normalSize) {
            return qMax<qint64>(1, qRound64(double(normalSize) * eighths / 8));
        };
        out.append(problemAt(
            Severity::Warning, Kind::ZoomSize, sprite, i, line,
            QStringLiteral("%1 picture %2 does not fit its zoom level: about %3 expected from the "
                           "normal picture's %4")
                .arg(document.entryName(sprite, i), sizeText(width, height),
                     sizeText(expected(normalWidth), expected(normalHeight)),
                     sizeText(normalWidth, normalHeight))));
    }
}

void checkNumbering(const NfoDocument &document, QList<Problem> &out)
{
    struct Run {
        int first = -1;
        int last = -1;
        qint64 offset = 0;
    } run;
    const auto flush = [&] {
        if (run.first < 0)
            return;
        const SpriteRow &row = document.rows()[run.first];
        const qint64 firstNumber = run.first + run.offset;
        const QString amount = run.offset > 0 ? QStringLiteral("%1 more").arg(run.offset)
                                              : QStringLiteral("%1 less").arg(-run.offset);
        const QString text =
            run.first == run.last
                ? QStringLiteral("written number %1 is %2 than its position (sprite %3)")
                      .arg(firstNumber)
                      .arg(amount)
                      .arg(run.first)
                : QStringLiteral("written numbers %1 to %2 are each %3 than their positions "
                                 "(sprites %4 to %5)")
                      .arg(firstNumber)
                      .arg(run.last + run.offset)
                      .arg(amount)
                      .arg(run.first)
                      .arg(run.last);
        out.append(problemAt(Severity::Warning, Kind::Numbering, run.first, 0, row.line + 1, text));
        run = {};
    };
    const QList<SpriteRow> &rows = document.rows();
    for (int sprite = 0; sprite < rows.size(); ++sprite) {
        const SpriteRow &row = rows[sprite];
        if (row.numberLength <= 0)
            continue; // no number written: nothing to disagree
        const QByteArrayView written =
            QByteArrayView(document.lineView(row.line)).sliced(row.numberStart, row.numberLength);
        const qint64 offset = numbers::leadingInteger(written) - sprite;
        if (run.first >= 0 && offset == run.offset) {
            run.last = sprite;
            continue;
        }
        flush();
        if (offset != 0)
            run = {sprite, sprite, offset};
    }
    flush();
}

Picture pictureOf(const NfoDocument &document, int sprite, const SpriteRow &row, int i)
{
    Picture picture;
    picture.sprite = sprite;
    picture.entry = i;
    picture.line = document.sourceLine(sprite, i);
    picture.x = valueOf(document, row, i, nfo::ColXPos);
    picture.y = valueOf(document, row, i, nfo::ColYPos);
    picture.width = valueOf(document, row, i, nfo::ColXSize);
    picture.height = valueOf(document, row, i, nfo::ColYSize);
    picture.noCrop = isNoCrop(document, row.entries[i]);
    return picture;
}

void addPictures(const NfoDocument &document, int sprite, QList<SheetPictures> &groups,
                 QHash<QString, int> &groupOf, const QString &onlyFile = QString())
{
    const SpriteRow *row = document.row(sprite);
    if (!row || row->kind != SpriteRow::Kind::Real)
        return;
    for (int i = 0; i < row->entries.size(); ++i) {
        const SpriteEntry &entry = row->entries[i];
        const QString file = document.pcxPaths().value(entry.sheet);
        if (file.isEmpty() || (!onlyFile.isNull() && file != onlyFile))
            continue;
        if (entry.isDamaged())
            continue; // its values cannot be trusted; reported as not understood
        const Picture picture = pictureOf(document, sprite, *row, i);
        int group = groupOf.value(file, -1);
        if (group < 0) {
            group = int(groups.size());
            groupOf.insert(file, group);
            groups.append({file, QString::fromLocal8Bit(entry.path(document.lineView(entry.line))), {},
                           document.format().declaredPalette()});
        }
        groups[group].pictures.append(picture);
    }
}

} // namespace

QList<Problem> checkDocument(const NfoDocument &document)
{
    QList<Problem> problems;
    for (int sprite = 0; sprite < document.rowCount(); ++sprite)
        checkRow(document, sprite, problems);
    if (document.format().ownsNumbers())
        checkNumbering(document, problems);
    sortProblems(problems);
    return problems;
}

QList<Problem> checkSprite(const NfoDocument &document, int sprite)
{
    QList<Problem> problems;
    checkRow(document, sprite, problems);
    return problems;
}

QList<SheetPictures> sheetPictures(const NfoDocument &document)
{
    QList<SheetPictures> groups;
    QHash<QString, int> groupOf;
    for (int sprite = 0; sprite < document.rowCount(); ++sprite)
        addPictures(document, sprite, groups, groupOf);
    return groups;
}

QList<SheetPictures> sheetPictures(const NfoDocument &document, const QList<int> &sprites)
{
    QList<SheetPictures> groups;
    QHash<QString, int> groupOf;
    for (int sprite : sprites)
        addPictures(document, sprite, groups, groupOf);
    return groups;
}

SheetPictures sheetPicturesOf(const NfoDocument &document, const QString &file)
{
    QList<SheetPictures> groups;
    QHash<QString, int> groupOf;
    for (int sprite = 0; sprite < document.rowCount(); ++sprite)
        addPictures(document, sprite, groups, groupOf, file);
    return groups.isEmpty() ? SheetPictures{file, QString(), {}} : groups.first();
}

namespace {

// The one error of a sheet that could not be read, at the first picture drawn from it.
Problem unreadProblem(const QString &file, const QString &listed, const Picture &first,
                      qsizetype pictures, const imaging::SheetRead &read)
{
    QString text = read.missing
                       ? QStringLiteral("sheet %1 is missing").arg(listed)
                       : QStringLiteral("sheet %1 cannot be read: %2").arg(listed, read.error);
    if (pictures > 1)
        text += QStringLiteral(" (%1 pictures are drawn from it)").arg(pictures);
    Problem problem =
        problemAt(Severity::Error, Kind::SheetUnread, first.sprite, first.entry, first.line, text);
    problem.sheetFile = file;
    return problem;
}

// Bounds and crop margins of pictures drawn from a sheet that was read.
void checkReadPictures(const QList<Picture> &pictures, const imaging::SheetRead &read,
                       const imaging::ClearPixels &clear, QList<Problem> &problems)
{
    const bool pixels = !read.sheet.image.isNull();
    for (const Picture &picture : pictures) {
        if (picture.width <= 0 || picture.height <= 0)
            continue; // reported by the document checks
        const QMargins outside = overhang(picture.x, picture.y, picture.width, picture.height, read.size);
        if (!outside.isNull()) {
            Problem problem = problemAt(
                Severity::Error, Kind::OutsideSheet, picture.sprite, picture.entry, picture.line,
                QStringLiteral("rectangle %1,%2 %3 leaves the sheet %4 by %5")
                    .arg(picture.x)
                    .arg(picture.y)
                    .arg(sizeText(picture.width, picture.height), sizeText(read.size.width(), read.size.height()),
                         overhangText(outside)));
            problem.outside = outside;
            problems.append(problem);
            continue;
        }
        if (!pixels || picture.noCrop)
            continue;
        const QRect rect(picture.x, picture.y, picture.width, picture.height);
        // Most pictures fill their rectangle to some edge: a look at the edges settles them.
        if (!clear.hasClearEdge(rect))
            continue;
        QPoint cut;
        const QImage image = imaging::cutSprite(read.sheet, picture.x, picture.y, picture.width,
                                                picture.height, &cut);
        const QRect content = imaging::opaqueBounds(image);
        if (content.isNull())
            continue; // nothing visible: crop has nothing to keep
        const imaging::SpriteRect before{picture.x, picture.y, picture.width, picture.height, 0, 0};
        const imaging::SpriteRect after = imaging::cropRect(before, cut, content);
        if (after == before)
            continue;
        const QMargins margins(after.x - before.x, after.y - before.y,
                               (before.x + before.width) - (after.x + after.width),
                               (before.y + before.height) - (after.y + after.height));
        problems.append(problemAt(Severity::Note, Kind::CropMargins, picture.sprite, picture.entry,
                                  picture.line,
                                  QStringLiteral("transparent margins of %1: crop to content would "
                                                 "make it %2")
                                      .arg(sidesText(margins), sizeText(after.width, after.height))));
    }
}

} // namespace

QList<Problem> checkPictures(const SheetPictures &sheet, const imaging::SheetRead &read)
{
    QList<Problem> problems;
    if (sheet.pictures.isEmpty())
        return problems;
    if (!read.ok()) {
        // One error for the sheet, not one for each of its pictures.
        problems.append(unreadProblem(sheet.file, sheet.listed, sheet.pictures.first(),
                                      sheet.pictures.size(), read));
        return problems;
    }
    checkReadPictures(sheet.pictures, read, imaging::ClearPixels(read.sheet), problems);
    PaletteChecks(sheet.palette).checkSheet(sheet.listed, read.sheet, sheet.pictures, problems);
    return problems;
}

QList<Problem> checkDocumentSheets(const NfoDocument &document, SheetDetail detail)
{
    // Each sheet file once, in the order the file first names them, with the sprites drawing
    // from it: a number a sprite where a copy of the picture would take eight times that.
    struct Group {
        QString file;
        QString listed;
        qsizetype pictures = 0;
        bool wantsPixels = false;
        std::vector<qint32> sprites;
    };
    QList<Group> groups;
    QHash<QString, int> groupOf;
    QList<int> groupOfSheet(document.pcxPaths().size(), -1);
    const auto groupAt = [&](const SpriteEntry &entry) {
        if (entry.sheet < 0 || entry.sheet >= groupOfSheet.size())
            return -1;
        int &known = groupOfSheet[entry.sheet];
        if (known >= 0)
            return known;
        const QString file = document.pcxPaths().value(entry.sheet);
        if (file.isEmpty())
            return -1;
        known = groupOf.value(file, -1);
        if (known < 0) {
            known = int(groups.size());
            groupOf.insert(file, known);
            groups.append({file,
                           QString::fromLocal8Bit(entry.path(document.lineView(entry.line))),
                           0,
                           false,
                           {}});
        }
        return known;
    };
    // A damaged line's values cannot be trusted; it is reported as not understood.
    const auto drawn = [](const SpriteEntry &entry) { return !entry.isDamaged(); };
    for (int sprite = 0; sprite < document.rowCount(); ++sprite) {
        const SpriteRow *row = document.row(sprite);
        if (!row || row->kind != SpriteRow::Kind::Real)
            continue;
        for (int i = 0; i < row->entries.size(); ++i) {
            const SpriteEntry &entry = row->entries[i];
            const int group = drawn(entry) ? groupAt(entry) : -1;
            if (group < 0)
                continue;
            Group &g = groups[group];
            ++g.pictures;
            if (!g.wantsPixels)
                g.wantsPixels = !isNoCrop(document, entry);
            if (g.sprites.empty() || g.sprites.back() != sprite)
                g.sprites.push_back(sprite);
        }
    }

    QList<Problem> problems;
    PaletteChecks palettes(document.format().declaredPalette());
    // The pictures of a sheet are made and checked a slice at a time.
    constexpr qsizetype Slice = 4096;
    for (Group &group : groups) {
        if (group.pictures == 0)
            continue;
        const imaging::SheetRead read = detail == SheetDetail::Pixels && group.wantsPixels
                                            ? imaging::readSheetOnce(group.file)
                                            : imaging::readSheetSize(group.file);
        const imaging::ClearPixels clear(read.sheet);
        if (read.ok())
            palettes.checkSheet(document, group.file, group.listed, read.sheet, group.sprites,
                                problems);
        QList<Picture> slice;
        const auto flush = [&] {
            checkReadPictures(slice, read, clear, problems);
            slice.clear();
        };
        for (qint32 sprite : group.sprites) {
            const SpriteRow &row = *document.row(sprite);
            for (int i = 0; i < row.entries.size(); ++i) {
                const SpriteEntry &entry = row.entries[i];
                if (!drawn(entry) || groupAt(entry) != int(&group - groups.data()))
                    continue;
                slice.append(pictureOf(document, sprite, row, i));
                if (!read.ok()) {
                    // One error for the sheet, not one for each of its pictures.
                    problems.append(unreadProblem(group.file, group.listed, slice.first(),
                                                  group.pictures, read));
                    break;
                }
                if (slice.size() >= Slice)
                    flush();
            }
            if (!read.ok())
                break;
        }
        if (read.ok())
            flush();
        std::vector<qint32>().swap(group.sprites);
    }
    palettes.finish(problems);
    sortProblems(problems);
    return problems;
}

QList<Problem> checkPictures(const SheetPictures &pictures, const imaging::Sheet &held)
{
    imaging::SheetRead read;
    read.sheet = held;  // shares the pixels, copies none
    read.size = held.image.size();
    if (!read.ok())
        read.error = QStringLiteral("the picture could not be read");
    return checkPictures(pictures, read);
}

QList<Problem> checkSheets(const QList<SheetPictures> &sheets, SheetDetail detail,
                           const std::atomic_bool *stop)
{
    QList<Problem> problems;
    PaletteChecks palettes(sheets.isEmpty() ? std::nullopt : sheets.first().palette);
    for (const SheetPictures &sheet : sheets) {
        if (stop && stop->load())
            break;
        if (sheet.pictures.isEmpty())
            continue;
        const bool wantPixels =
            detail == SheetDetail::Pixels &&
            std::any_of(sheet.pictures.begin(), sheet.pictures.end(),
                        [](const Picture &picture) { return !picture.noCrop; });
        // Read, checked and let go before the next sheet is read.
        const imaging::SheetRead read = wantPixels ? imaging::readSheetOnce(sheet.file)
                                                   : imaging::readSheetSize(sheet.file);
        problems += checkPictures(sheet, read);
        palettes.remember(sheet.listed, read.sheet, sheet.pictures.first());
    }
    palettes.finish(problems);
    sortProblems(problems);
    return problems;
}

QMargins overhang(qint64 x, qint64 y, qint64 width, qint64 height, const QSize &sheet)
{
    const auto clamp = [](qint64 pixels) { return int(qBound(qint64(0), pixels, qint64(INT_MAX))); };
    return QMargins(clamp(-x), clamp(-y), clamp(x + width - sheet.width()),
                    clamp(y + height - sheet.height()));
}

QString overhangText(const QMargins &outside)
{
    return sidesText(outside);
}

} // namespace checks
