#pragma once

#include "checks.h"
#include "imaging/gamepalette.h"

#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace imaging {
struct Sheet;
}

// The game reads only the indices of an 8-bit sheet, never its colours. For a file that
// declares its palette (NFO), a sheet whose colours differ from that palette's at indices its
// pictures use will look different in the game: a warning. For a file whose images decide
// (NML), nmlc refuses an 8-bit image whose palette is none it knows, and images whose palettes
// do not go together: the same refusals as errors.
namespace checks {

class PaletteChecks
{
public:
    // declared: the palette the file declares, none when the images decide (see
    // SpriteFormat::declaredPalette).
    explicit PaletteChecks(std::optional<imaging::GamePalette> declared);

    // Checks one sheet read with its pixels against the pictures drawn from it (listed as the
    // lines write the sheet). Sheets that are not 8-bit pass.
    void checkSheet(const QString &listed, const imaging::Sheet &sheet,
                    const QList<Picture> &pictures, QList<Problem> &problems);
    // The same for the pictures of the given sprites drawn from file (as opened).
    void checkSheet(const nfo::NfoDocument &document, const QString &file, const QString &listed,
                    const imaging::Sheet &sheet, const std::vector<qint32> &sprites,
                    QList<Problem> &problems);
    // Notes the palette of a sheet read with its pixels, for finish(), when the images decide;
    // checkSheet() does so itself.
    void remember(const QString &listed, const imaging::Sheet &sheet, const Picture &first);
    // After every sheet: the images whose palettes do not go with the first one's.
    void finish(QList<Problem> &problems);

private:
    struct Known {
        QString listed;
        Problem at; // the sheet's first picture
        imaging::GamePalette palette;
    };

    std::optional<imaging::GamePalette> m_declared;
    QList<Known> m_known;
};

} // namespace checks
