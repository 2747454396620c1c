/*
 * Adds the viewer's entries to a View menu and connects each one to a SpriteViewer. The entries
 * are an exclusive group of magnification factors with steps up and down, fit and centre commands,
 * the onion skin switch with its pin entry, a submenu of onion options, and the tile grid switch.
 * The ViewMenu is parented to the menu, so it lives as long as the menu does. The factor marks
 * follow magnificationChanged from the viewer. Pin requests and the chosen neighbour sides go out
 * as signals, and the window answers a pin request through setPinnedSprite.
 */
#include "viewmenu.h"

#include "spriteviewer.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

ViewMenu::ViewMenu(QMenu *menu, SpriteViewer *viewer)
    : QObject(menu)
    , m_viewer(viewer)
{
    menu->addSeparator();
    QMenu *magnify = menu->addMenu(QStringLiteral("M&agnify"));
    magnify->setObjectName(QStringLiteral("mnuMagnify"));
    // Action groups are exclusive by default, so checking one factor unchecks the others. Each
    // object name carries its factor, which showMagnification matches on.
    m_factors = new QActionGroup(this);
    for (int factor : SpriteViewer::magnifications()) {
        QAction *action = magnify->addAction(QStringLiteral("%1x").arg(factor));
        action->setObjectName(QStringLiteral("mnuMagnify_%1").arg(factor));
        action->setCheckable(true);
        // Only the factor the viewer has now is marked here; later changes arrive through
        // magnificationChanged.
        action->setChecked(factor == viewer->magnification());
        m_factors->addAction(action);
        // The viewer is the context object, so this connection goes away with the viewer.
        connect(action, &QAction::triggered, viewer,
                [viewer, factor] { viewer->setMagnification(factor); });
    }
    magnify->addSeparator();
    QAction *more = magnify->addAction(QStringLiteral("Magnify &more"));
    more->setObjectName(QStringLiteral("mnuMagnifyMore"));
    connect(more, &QAction::triggered, viewer, &SpriteViewer::magnifyMore);
    QAction *less = magnify->addAction(QStringLiteral("Magnify &less"));
    less->setObjectName(QStringLiteral("mnuMagnifyLess"));
    connect(less, &QAction::triggered, viewer, &SpriteViewer::magnifyLess);
    // Keeps the marks right whenever the viewer reports a new factor, whatever changed it,
    // including the step entries above.
    connect(viewer, &SpriteViewer::magnificationChanged, this, &ViewMenu::showMagnification);

    QAction *fit = menu->addAction(QStringLiteral("&Fit sprite"));
    fit->setObjectName(QStringLiteral("mnuFitSprite"));
    connect(fit, &QAction::triggered, viewer, &SpriteViewer::fitSprite);

    QAction *centre = menu->addAction(QStringLiteral("&Centre axis"));
    centre->setObjectName(QStringLiteral("mnuCentreAxis"));
    connect(centre, &QAction::triggered, viewer, &SpriteViewer::centreAxis);

    menu->addSeparator();
    QAction *onion = menu->addAction(QStringLiteral("&Onion skin"));
    onion->setObjectName(QStringLiteral("mnuOnionSkin"));
    onion->setCheckable(true);
    connect(onion, &QAction::toggled, viewer, &SpriteViewer::setOnionSkin);
    // Both connections fire on the same toggle: the viewer shows or hides the skin, and the window
    // is told.
    connect(onion, &QAction::toggled, this, &ViewMenu::onionSkinToggled);
    m_pin = menu->addAction(QStringLiteral("&Pin as reference"));
    m_pin->setObjectName(QStringLiteral("mnuPinReference"));
    m_pin->setCheckable(true);
    // The mark says whether a sprite is pinned; choosing the entry again lets it go.
    connect(m_pin, &QAction::triggered, this, [this](bool checked) {
        // A checkable action flips its own mark before triggered is emitted. This puts the mark
        // back to the real pinned state and passes only the wish on. If the window then pins or
        // unpins a sprite, setPinnedSprite updates the mark.
        m_pin->setChecked(m_pinned >= 0);
        emit pinRequested(checked);
    });

    addOnionChoices(menu);

    QAction *grid = menu->addAction(QStringLiteral("&Tile grid"));
    grid->setObjectName(QStringLiteral("mnuTileGrid"));
    grid->setCheckable(true);
    connect(grid, &QAction::toggled, viewer, &SpriteViewer::setTileGrid);
}

void ViewMenu::addOnionChoices(QMenu *menu)
{
    QMenu *choices = menu->addMenu(QStringLiteral("Onion skin o&ptions"));
    choices->setObjectName(QStringLiteral("mnuOnionOptions"));
    m_previous = choices->addAction(QStringLiteral("&Previous sprite"));
    m_previous->setObjectName(QStringLiteral("mnuOnionPrevious"));
    m_previous->setCheckable(true);
    // Previous is on from the start. Nothing is connected yet, so no referenceSidesChosen is
    // emitted for it.
    m_previous->setChecked(true);
    m_next = choices->addAction(QStringLiteral("&Next sprite"));
    m_next->setObjectName(QStringLiteral("mnuOnionNext"));
    m_next->setCheckable(true);
    // Either toggle sends the whole set as bit flags, previous 1 and next 2: both on gives 3, both
    // off gives 0.
    for (QAction *side : {m_previous, m_next}) {
        connect(side, &QAction::toggled, this, [this] {
            emit referenceSidesChosen((m_previous->isChecked() ? 1 : 0) |
                                      (m_next->isChecked() ? 2 : 0));
        });
    }
    QAction *tint = choices->addAction(QStringLiteral("&Tint (previous red, next blue)"));
    tint->setObjectName(QStringLiteral("mnuOnionTint"));
    tint->setCheckable(true);
    connect(tint, &QAction::toggled, m_viewer, &SpriteViewer::setOnionTint);
    choices->addSeparator();
    auto *opacities = new QActionGroup(this);
    // From the viewer's range of 0.2 to 0.8 this gives 20 to 80 in steps of 10, which is seven
    // entries. qRound keeps 0.2 * 100 from landing just under 20.
    const int low = qRound(SpriteViewer::OnionOpacityMin * 100);
    const int high = qRound(SpriteViewer::OnionOpacityMax * 100);
    for (int percent = low; percent <= high; percent += 10) {
        QAction *action = choices->addAction(QStringLiteral("Opacity %1%").arg(percent));
        action->setObjectName(QStringLiteral("mnuOnionOpacity_%1").arg(percent));
        action->setCheckable(true);
        // Compared as rounded percents, so the default 0.5 marks "Opacity 50%"; an opacity between
        // two steps marks none.
        action->setChecked(percent == qRound(m_viewer->onionOpacity() * 100));
        opacities->addAction(action);
        connect(action, &QAction::triggered, m_viewer,
                [this, percent] { m_viewer->setOnionOpacity(percent / 100.0); });
    }
}

// Any negative sprite clears the mark, as -1 for none does.
void ViewMenu::setPinnedSprite(int sprite)
{
    m_pinned = sprite;
    m_pin->setChecked(sprite >= 0);
}

void ViewMenu::showMagnification(int factor)
{
    // Matches on object names rather than positions in the group, so the order of the actions does
    // not matter.
    for (QAction *action : m_factors->actions())
        action->setChecked(action->objectName() == QStringLiteral("mnuMagnify_%1").arg(factor));
}
