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
    // The document outlives the checks.
    explicit PaletteChecks(const nfo::NfoDocument &document);

    // Checks one sheet read with its pixels against the pictures of the sprites drawn from it
    // (file as opened, listed as the lines write it). Sheets that are not 8-bit pass.
    void checkSheet(const QString &file, const QString &listed, const imaging::Sheet &sheet,
                    const std::vector<qint32> &sprites, QList<Problem> &problems);
    // After every sheet: the images whose palettes do not go with the first one's.
    void finish(QList<Problem> &problems);

private:
    struct Known {
        QString listed;
        Problem at; // the sheet's first picture
        imaging::GamePalette palette;
    };

    const nfo::NfoDocument &m_document;
    std::optional<imaging::GamePalette> m_declared;
    QList<Known> m_known;
};

} // namespace checks
