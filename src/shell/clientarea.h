#pragma once

#include "anchoredlayout.h"
#include "viewer/widgetutil.h"

#include <QFrame>

// A frame drawn as an etched rectangle; its title is a separate label over its top edge.
class EtchedFrame : public QFrame
{
public:
    explicit EtchedFrame(QWidget *parent)
        : QFrame(parent)
    {}

protected:
    void paintEvent(QPaintEvent *) override;
};

// The main window's client area: it paints the etched line that runs under the menu bar.
// Its design size is the smallest it gets; beyond it the viewer takes the extra room, and
// the controls right of and below the viewer follow the edges.
class ClientArea : public QWidget
{
public:
    static constexpr QSize Design{px(7575), px(6615)};

    explicit ClientArea(QWidget *parent);

    QSize sizeHint() const override { return Design; }
    // Once every control is in place: which of them follow the growing edges.
    void anchorControls();

protected:
    void resizeEvent(QResizeEvent *) override { m_layout.apply(size()); }
    void paintEvent(QPaintEvent *) override;

private:
    AnchoredLayout m_layout{Design};
};
