/*
 * Checks the colour tables of 8-bit sheets against the pictures drawn from them. With a declared
 * palette, indices whose colour differs from the game's are found first, and pixels are read only
 * when some index differs, so a warning comes only when some picture uses one. Without one, the
 * sheet's palette must be one knownPalette() recognises; each recognised sheet is kept so that
 * finish(), after every sheet, can report palettes that do not go with the first. The document
 * overload only gathers each picture's rectangle and line and hands them to the list overload.
 */
#include "palettechecks.h"

#include "imaging/sheetloader.h"
#include "nfodocument.h"
#include "spriteformat.h"

#include <QRect>

#include <array>

namespace checks {

namespace {

QString rangeText(int first, int last)
{
    // One sprite reads "sprite 5", a range "sprites 3-9".
    return first == last ? QStringLiteral("sprite %1").arg(first)
                         : QStringLiteral("sprites %1-%2").arg(first).arg(last);
}

bool isToyland(imaging::GamePalette palette)
{
    return palette == imaging::GamePalette::DosToyland ||
           palette == imaging::GamePalette::WindowsToyland;
}

} // namespace

PaletteChecks::PaletteChecks(std::optional<imaging::GamePalette> declared)
    : m_declared(declared)
{
}

void PaletteChecks::checkSheet(const nfo::NfoDocument &document, const QString &file,
                               const QString &listed, const imaging::Sheet &sheet,
                               const std::vector<qint32> &sprites, QList<Problem> &problems)
{
    if (sheet.image.format() != QImage::Format_Indexed8)
        return;
    QList<Picture> pictures;
    for (qint32 sprite : sprites) {
        const nfo::SpriteRow *row = document.row(sprite);
        if (!row)
            continue;
        for (int i = 0; i < row->entries.size(); ++i) {
            const nfo::SpriteEntry &entry = row->entries[i];
            // Damaged entries and entries whose sheet's path is not file are left out.
            if (entry.isDamaged() || document.pcxPaths().value(entry.sheet) != file)
                continue;
            const auto value = [&](int column) { return document.entryValue(sprite, i, column); };
            Picture picture;
            picture.sprite = sprite;
            picture.entry = i;
            picture.line = document.sourceLine(sprite, i);
            picture.x = value(nfo::ColXPos);
            picture.y = value(nfo::ColYPos);
            picture.width = value(nfo::ColXSize);
            picture.height = value(nfo::ColYSize);
            pictures.append(picture);
        }
    }
    checkSheet(listed, sheet, pictures, problems);
}

void PaletteChecks::checkSheet(const QString &listed, const imaging::Sheet &sheet,
                               const QList<Picture> &pictures, QList<Problem> &problems)
{
    const QImage &image = sheet.image;
    if (image.format() != QImage::Format_Indexed8 || pictures.isEmpty())
        return;
    struct Drawn {
        Problem at;
        QRect rect;
    };
    QList<Drawn> drawn;
    for (const Picture &picture : pictures) {
        Problem at;
        at.sprite = picture.sprite;
        at.entry = picture.entry;
        at.line = picture.line;
        // Each rectangle is clipped to the image, so the pixel loop stays inside it; a picture
        // wholly outside reads no pixel.
        drawn.append({at, QRect(picture.x, picture.y, picture.width, picture.height)
                              .intersected(image.rect())});
    }

    const QList<QRgb> colours = image.colorTable();
    if (!m_declared) {
        // nmlc compares the whole palette, whatever the pictures use.
        const std::optional<imaging::GamePalette> known = imaging::knownPalette(colours);
        // The refusal is reported at the sheet's first picture.
        Problem problem = drawn.first().at;
        problem.severity = Severity::Error;
        problem.kind = Kind::Palette;
        if (!known) {
            problem.text = QStringLiteral("sheet %1's palette is none nmlc knows (DOS, Windows or "
                                          "their toyland forms): nmlc refuses it")
                               .arg(listed);
            problems.append(problem);
        } else {
            remember(listed, sheet, pictures.first());
        }
        return;
    }

    // Which indices differ from the game's, and which pictures use them.
    const imaging::PaletteColours &game = imaging::paletteColours(*m_declared);
    std::array<bool, 256> differs{};
    // Index 0 never counts; indices past the sheet's colour table count as differing, and alpha is
    // set opaque before comparing.
    for (int i = 1; i < 256; ++i)
        differs[std::size_t(i)] =
            i >= colours.size() || (colours[i] | 0xFF000000) != game[std::size_t(i)];
    // The usual case, a sheet in the game's own palette, looks at no pixel.
    if (std::none_of(differs.begin(), differs.end(), [](bool d) { return d; }))
        return;
    std::array<bool, 256> used{};
    int first = -1;
    int last = -1;
    const Problem *at = nullptr;
    for (const Drawn &picture : drawn) {
        bool uses = false;
        for (int y = picture.rect.top(); y <= picture.rect.bottom(); ++y) {
            const uchar *line = image.constScanLine(y);
            for (int x = picture.rect.left(); x <= picture.rect.right(); ++x) {
                if (differs[line[x]]) {
                    used[line[x]] = true;
                    uses = true;
                }
            }
        }
        if (!uses)
            continue;
        if (!at)
            at = &picture.at;
        // first and last are the lowest and highest sprite numbers among pictures that use a
        // differing index; at is the first such picture in list order.
        first = first < 0 ? picture.at.sprite : std::min(first, picture.at.sprite);
        last = std::max(last, picture.at.sprite);
    }
    if (!at)
        return;
    // The count is of distinct differing indices over all pictures, so three pictures sharing one
    // index say "1 index".
    const int count = int(std::count(used.begin(), used.end(), true));
    Problem problem = *at;
    problem.severity = Severity::Warning;
    problem.kind = Kind::Palette;
    problem.text = QStringLiteral("sheet %1's palette differs from the game's at %2 %3 used by %4: "
                                  "they will look different in the game")
                       .arg(listed)
                       .arg(count)
                       .arg(count == 1 ? QStringLiteral("index") : QStringLiteral("indices"),
                            rangeText(first, last));
    problems.append(problem);
}

void PaletteChecks::remember(const QString &listed, const imaging::Sheet &sheet,
                             const Picture &first)
{
    // Nothing is kept when a palette is declared, the sheet is not 8-bit or its palette is not
    // recognised.
    if (m_declared || sheet.image.format() != QImage::Format_Indexed8)
        return;
    const std::optional<imaging::GamePalette> known =
        imaging::knownPalette(sheet.image.colorTable());
    if (!known)
        return;
    Problem at;
    at.severity = Severity::Error;
    at.kind = Kind::Palette;
    at.sprite = first.sprite;
    at.entry = first.entry;
    at.line = first.line;
    m_known.append({listed, at, *known});
}

void PaletteChecks::finish(QList<Problem> &problems)
{
    // nmlc's rule: DOS and Windows images go together (the set becomes DOS); a toyland palette
    // goes with none but itself.
    if (m_known.isEmpty())
        return;
    const Known &leading = m_known.first();
    for (const Known &known : m_known) {
        // The first remembered sheet leads; DOS with Windows fits, while DOS toyland with Windows
        // toyland, or toyland with DOS, is reported at the later sheet.
        const bool fits = known.palette == leading.palette ||
                          (!isToyland(known.palette) && !isToyland(leading.palette));
        if (fits)
            continue;
        Problem problem = known.at;
        problem.text = QStringLiteral("sheet %1 has the %2 palette but %3 has the %4 palette: "
                                      "nmlc refuses images of both")
                           .arg(known.listed, imaging::paletteName(known.palette), leading.listed,
                                imaging::paletteName(leading.palette));
        problems.append(problem);
    }
    // Cleared, so a later finish() starts from no sheets.
    m_known.clear();
}

} // namespace checks
