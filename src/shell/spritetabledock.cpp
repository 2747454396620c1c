#include "spritetabledock.h"

#include "frmgrid.h"
#include "windowstate.h"

#include <QCloseEvent>
#include <QMainWindow>

SpriteTableDock::SpriteTableDock(frmGrid *table, QMainWindow *window)
    : QDockWidget(table->windowTitle(), window)
    , m_table(table)
{
    // The name under which the window's saved state knows the dock.
    setObjectName(QStringLiteral("dockGrid"));
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea | Qt::BottomDockWidgetArea);
    setFeatures(DockWidgetClosable | DockWidgetMovable | DockWidgetFloatable);
    setWidget(table);
    // Made after the window's state was restored: take the place that state kept for it, else
    // the right side. Whether it shows is the menu's choice.
    windowstate::placeDock(window, this, Qt::RightDockWidgetArea);
    hide();
    m_table->setAttached(!isFloating());

    connect(table, &frmGrid::hiddenByUser, this, [this] {
        hide();
        emit closedByUser();
    });
    connect(table, &frmGrid::attachToggled, this, [this](bool attached) { setFloating(!attached); });
    connect(this, &QDockWidget::topLevelChanged, this,
            [this](bool floating) { m_table->setAttached(!floating); });
}

void SpriteTableDock::closeEvent(QCloseEvent *event)
{
    QDockWidget::closeEvent(event);
    if (event->isAccepted())
        emit closedByUser();
}
