/*
 * Ties the View menu's choices to stored settings. Each helper first applies the stored value to
 * its entries, then connects the entries so that every later change is written back. Flags are
 * stored as "1" or "0", line colours by name from a fixed table, and the onion opacity as the
 * percent suffix of its entry's object name. The constructor finds the entries by object name
 * under the parent. It also refreshes the status bar's view summary whenever the onion skin, tile
 * grid, pin or magnification changes.
 */
#include "viewchoices.h"

#include "appsettings.h"
#include "mainwindowcontrols.h"

#include "viewer/spritestatus.h"
#include "viewer/spriteviewer.h"
#include "viewer/viewmenu.h"

#include <QAction>

#include <array>

namespace {

// The stored names of the line colours.
struct NamedColour {
    const char *name;
    LineColour colour;
};
// The order here matches the black, white and system entries passed to keepColour: index i of one
// is index i of the other.
const NamedColour lineColours[] = {
    {"black", LineColour::fixed(Qt::black)},
    {"white", LineColour::fixed(Qt::white)},
    {"system", LineColour::system(QPalette::Highlight)},
};

void writeText(const QString &key, const QString &value)
{
    appsettings::write(appsettings::section(), key, value);
}

// A checkable View entry kept under key: marked as stored, stored as marked.
void keepFlag(QAction *entry, const QString &key)
{
    // An entry that findChild did not find arrives as null and is skipped.
    if (!entry)
        return;
    // Without a stored value the entry keeps its current check state; readFlag's default is not
    // applied.
    if (appsettings::contains(appsettings::section(), key))
        entry->setChecked(appsettings::readFlag(appsettings::section(), key, false));
    QObject::connect(entry, &QAction::toggled, entry, [key](bool on) {
        writeText(key, on ? QStringLiteral("1") : QStringLiteral("0"));
    });
}

// The three colour entries of the axis or the frame, kept under key.
void keepColour(const std::array<QAction *, 3> &entries, const QString &key,
                SpriteViewer *viewer, void (SpriteViewer::*set)(const LineColour &))
{
    const QString stored = appsettings::read(appsettings::section(), key);
    for (int i = 0; i < 3; ++i) {
        const QString name = QLatin1String(lineColours[i].name);
        // A stored name that matches none of the three leaves the viewer's colour as it is.
        if (stored == name)
            (viewer->*set)(lineColours[i].colour);
        QObject::connect(entries[i], &QAction::triggered, entries[i],
                         [key, name] { writeText(key, name); });
    }
}

// The onion skin's opacity, kept in percent as its menu entries name it.
void keepOpacity(QObject *root)
{
    const QString key = QStringLiteral("OnionOpacity");
    const QString name = QStringLiteral("mnuOnionOpacity_");
    // The stored entry is triggered before the writers below are connected, so restoring (say "50"
    // finding mnuOnionOpacity_50) applies the opacity without writing it back.
    if (const QString stored = appsettings::read(appsettings::section(), key); !stored.isEmpty())
        if (QAction *entry = root->findChild<QAction *>(name + stored))
            entry->trigger();
    for (QAction *entry : root->findChildren<QAction *>()) {
        if (!entry->objectName().startsWith(name))
            continue;
        // Only the part after the prefix is stored, so mnuOnionOpacity_50 stores "50".
        const QString percent = entry->objectName().mid(name.size());
        QObject::connect(entry, &QAction::triggered, entry, [key, percent] { writeText(key, percent); });
    }
}

} // namespace

ViewChoices::ViewChoices(MainControls &controls, QObject *parent)
    : QObject(parent)
    , ui(controls)
{
    // The View menu's entries are the viewer menu's own; they are found by their names.
    QObject *root = parent;
    QAction *onion = root->findChild<QAction *>(QStringLiteral("mnuOnionSkin"));
    QAction *grid = root->findChild<QAction *>(QStringLiteral("mnuTileGrid"));
    // The pin entry is not stored; it is only watched for the status bar.
    QAction *pin = root->findChild<QAction *>(QStringLiteral("mnuPinReference"));
    keepFlag(onion, QStringLiteral("OnionSkin"));
    keepFlag(root->findChild<QAction *>(QStringLiteral("mnuOnionPrevious")),
             QStringLiteral("OnionPrevious"));
    keepFlag(root->findChild<QAction *>(QStringLiteral("mnuOnionNext")), QStringLiteral("OnionNext"));
    keepFlag(root->findChild<QAction *>(QStringLiteral("mnuOnionTint")), QStringLiteral("OnionTint"));
    keepOpacity(root);
    keepFlag(grid, QStringLiteral("TileGrid"));
    keepColour({ui.mnuAxisBlack, ui.mnuAxisWhite, ui.mnuAxisSystem}, QStringLiteral("AxisColour"),
               ui.picTiledBack, &SpriteViewer::setAxisColour);
    keepColour({ui.mnuSAxisBlack, ui.mnuSAxisWhite, ui.mnuSAxisSystem},
               QStringLiteral("FrameColour"), ui.picTiledBack, &SpriteViewer::setFrameColour);

    // Entries that were not found (null) are skipped rather than connected.
    for (QAction *entry : {onion, grid, pin})
        if (entry)
            connect(entry, &QAction::toggled, this, &ViewChoices::showState);
    connect(ui.picTiledBack, &SpriteViewer::magnificationChanged, this, &ViewChoices::showState);
    showState();
}

void ViewChoices::showState()
{
    const SpriteViewer *viewer = ui.picTiledBack;
    // The magnification, grid and onion state are read from the viewer itself, so the summary
    // follows the viewer even when the change did not come from a menu entry.
    ui.status->showViewState(viewer->magnification(), ui.viewMenu->pinnedSprite(),
                             viewer->onionSkin(), viewer->tileGrid());
}
