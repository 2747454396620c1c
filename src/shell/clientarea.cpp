/*
 * Paints the main window's client area and an etched frame, and ties the area's named child
 * controls to an AnchoredLayout. The controls follow the area's edges as it grows beyond its
 * design size.
 */
#include "clientarea.h"

#include <QPainter>

void EtchedFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect box = rect().adjusted(0, 6, -2, -2);
    painter.setPen(palette().color(QPalette::Dark));
    // A Dark rectangle and a Light one offset by a pixel give the etched look.
    painter.drawRect(box);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawRect(box.translated(1, 1));
}

ClientArea::ClientArea(QWidget *parent)
    : QWidget(parent)
{
    // The area never gets smaller than the design size that the anchors are measured from.
    setMinimumSize(Design);
}

void ClientArea::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // A grey line over a white one draws a groove along the top edge.
    painter.setPen(palette().color(QPalette::Disabled, QPalette::WindowText));
    painter.drawLine(0, 0, width() - 1, 0);
    painter.setPen(Qt::white);
    painter.drawLine(0, 1, width() - 1, 1);
}

void ClientArea::anchorControls()
{
    using A = AnchoredLayout;
    const struct {
        const char *name;
        int anchors;
    } anchors[] = {
        {"fraStatus", A::GrowWide},
        // The status lines take the frame's width, so a long summary shows whole when it can.
        {"lblFile", A::GrowWide},
        {"lblInfo", A::GrowWide},
        {"picIco", A::MoveRight},
        // The banner over them too, so its path has room and its sentence is never cut.
        {"ChangedBar", A::GrowWide},
        {"fraSprite", A::GrowWide | A::GrowTall},
        {"picTiledBack", A::GrowWide | A::GrowTall},
        {"picWelcome", A::GrowWide | A::GrowTall},
        {"picPseudo", A::GrowWide | A::GrowTall},
        {"lblSprite", A::MoveRight | A::MoveDown},
        {"cmdPos_1", A::MoveRight},
        {"cmdSize_1", A::MoveRight},
        {"cmdRel_1", A::MoveRight},
        {"cmdPos_2", A::MoveDown},
        {"cmdSize_2", A::MoveDown},
        {"cmdRel_2", A::MoveDown},
        {"hscSprites2", A::MoveDown},
        {"fraBackground", A::MoveRight},
        {"lblFraBack", A::MoveRight},
        {"cmbBackground", A::MoveRight},
        {"cmdCustom", A::MoveRight},
        {"fraTips", A::MoveRight},
        {"lblFraTips", A::MoveRight},
        {"fraCurrSpr", A::MoveRight | A::MoveDown},
        {"txtSprite", A::MoveRight | A::MoveDown},
        {"picJump", A::MoveRight | A::MoveDown},
        {"hscSprites", A::MoveRight | A::GrowTall},
    };
    // add() takes each control's present geometry as its design, so this must run while the
    // controls still stand at their design places. findChild gives nullptr for a missing name,
    // which add() skips.
    for (const auto &anchor : anchors)
        m_layout.add(findChild<QWidget *>(QLatin1String(anchor.name)), anchor.anchors);
}
