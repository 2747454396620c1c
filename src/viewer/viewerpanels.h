#pragma once

#include <QFont>
#include <QRect>

class QLabel;
class QWidget;

// The black panels laid over the viewer: the welcome panel while no file is open, and the
// pseudo sprite panel with its "More info..." link (hidden at first).
struct ViewerPanels {
    QLabel *welcome = nullptr;
    QLabel *pseudo = nullptr;
    QLabel *moreInfo = nullptr;
};

ViewerPanels makeViewerPanels(QWidget *parent, const QRect &place, const QFont &font);
