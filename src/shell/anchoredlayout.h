#pragma once

#include <QList>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

// Controls placed at fixed design positions, some of which follow the container's edges when
// it grows beyond its design size: moved right or down, or stretched wider or taller by as
// much as the container grew. At the design size every control stands where it was placed.
class AnchoredLayout
{
public:
    enum Anchor { MoveRight = 1, MoveDown = 2, GrowWide = 4, GrowTall = 8 };

    explicit AnchoredLayout(QSize design)
        : m_design(design)
    {}

    // Takes the control's present geometry as its design geometry.
    void add(QWidget *control, int anchors)
    {
        if (control)
            m_items.append({control, control->geometry(), anchors});
    }

    void apply(QSize size) const
    {
        const int dx = qMax(0, size.width() - m_design.width());
        const int dy = qMax(0, size.height() - m_design.height());
        for (const Item &item : m_items) {
            if (!item.control)
                continue;
            QRect place = item.design.translated(item.anchors & MoveRight ? dx : 0,
                                                 item.anchors & MoveDown ? dy : 0);
            place.setWidth(place.width() + (item.anchors & GrowWide ? dx : 0));
            place.setHeight(place.height() + (item.anchors & GrowTall ? dy : 0));
            item.control->setGeometry(place);
        }
    }

private:
    struct Item {
        QPointer<QWidget> control;
        QRect design;
        int anchors;
    };
    QSize m_design;
    QList<Item> m_items;
};
