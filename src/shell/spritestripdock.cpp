/*
 * Wraps the strip of neighbouring sprites in a dock that scrolls sideways, and names the dock and
 * its toggle action.
 */
#include "spritestripdock.h"

#include "viewer/spritestrip.h"

#include <QAction>
#include <QScrollArea>

SpriteStripDock::SpriteStripDock(EditSession *session, SpriteViewer *viewer, QWidget *parent)
    : QDockWidget(QStringLiteral("Neighbouring sprites"), parent)
    , m_strip(new SpriteStrip(session, viewer))
{
    setObjectName(QStringLiteral("dockSpriteStrip"));
    // Sprites larger than the strip's height scroll across with it rather than stretch it.
    auto *scroll = new QScrollArea(this);
    scroll->setWidget(m_strip);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidget(scroll);
    // The dock's own toggle action serves as the menu entry, so its name and text are set here.
    QAction *toggle = toggleViewAction();
    toggle->setObjectName(QStringLiteral("mnuSpriteStrip"));
    toggle->setText(QStringLiteral("&Neighbouring sprites"));
}
