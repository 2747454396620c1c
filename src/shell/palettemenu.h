#pragma once

#include <QObject>

class EditSession;
class QMenu;

// View > Colours: which palette 8-bit pictures are drawn in (the one the game will use, as the
// file declares it, by default; the game's DOS or Windows palette; or the sheet's own colours,
// which the game ignores) and the company colours the game's recolour puts in place of the
// company ranges, each chosen from swatches. The choices are kept in the settings.
class PaletteMenu : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PaletteMenu)

public:
    PaletteMenu(EditSession *session, QMenu *viewMenu);

private:
    void apply();

    EditSession *m_session;
};
