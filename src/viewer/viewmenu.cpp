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
    m_factors = new QActionGroup(this);
    for (int factor : SpriteViewer::magnifications()) {
        QAction *action = magnify->addAction(QStringLiteral("%1x").arg(factor));
        action->setObjectName(QStringLiteral("mnuMagnify_%1").arg(factor));
        action->setCheckable(true);
        action->setChecked(factor == viewer->magnification());
        m_factors->addAction(action);
        if (factor == 1)
            action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
        connect(action, &QAction::triggered, viewer,
                [viewer, factor] { viewer->setMagnification(factor); });
    }
    magnify->addSeparator();
    QAction *more = magnify->addAction(QStringLiteral("Magnify &more"));
    more->setObjectName(QStringLiteral("mnuMagnifyMore"));
    more->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    connect(more, &QAction::triggered, viewer, &SpriteViewer::magnifyMore);
    QAction *less = magnify->addAction(QStringLiteral("Magnify &less"));
    less->setObjectName(QStringLiteral("mnuMagnifyLess"));
    less->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus));
    connect(less, &QAction::triggered, viewer, &SpriteViewer::magnifyLess);
    connect(viewer, &SpriteViewer::magnificationChanged, this, &ViewMenu::showMagnification);

    QAction *centre = menu->addAction(QStringLiteral("&Centre axis"));
    centre->setObjectName(QStringLiteral("mnuCentreAxis"));
    connect(centre, &QAction::triggered, this, &ViewMenu::centreAxisRequested);

    menu->addSeparator();
    QAction *onion = menu->addAction(QStringLiteral("&Onion skin"));
    onion->setObjectName(QStringLiteral("mnuOnionSkin"));
    onion->setCheckable(true);
    connect(onion, &QAction::toggled, viewer, &SpriteViewer::setOnionSkin);
    connect(onion, &QAction::toggled, this, &ViewMenu::onionSkinToggled);
    m_pin = menu->addAction(QStringLiteral("&Pin as reference"));
    m_pin->setObjectName(QStringLiteral("mnuPinReference"));
    m_pin->setCheckable(true);
    // The mark says whether a sprite is pinned; choosing the entry again lets it go.
    connect(m_pin, &QAction::triggered, this, [this](bool checked) {
        m_pin->setChecked(m_pinned >= 0);
        emit pinRequested(checked);
    });

    QAction *grid = menu->addAction(QStringLiteral("&Tile grid"));
    grid->setObjectName(QStringLiteral("mnuTileGrid"));
    grid->setCheckable(true);
    connect(grid, &QAction::toggled, viewer, &SpriteViewer::setTileGrid);
}

void ViewMenu::setPinnedSprite(int sprite)
{
    m_pinned = sprite;
    m_pin->setChecked(sprite >= 0);
}

void ViewMenu::showMagnification(int factor)
{
    for (QAction *action : m_factors->actions())
        action->setChecked(action->objectName() == QStringLiteral("mnuMagnify_%1").arg(factor));
}
