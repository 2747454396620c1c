#pragma once

#include <QSize>
#include <Qt>

class QDockWidget;
class QMainWindow;

// The main window's size, place, maximised state and the places of its docks, kept in the
// settings section "PIXTREL" between runs.
namespace windowstate {

// Puts the window and its docks back as the last run left them. A kept layout that does not
// fit (a state of another version, a dock neither docked nor a floating window, a floating
// dock off every screen) is dropped for the window's default layout, the one it had before
// this call, which Reset layout restores later.
void restore(QMainWindow *window);
void save(const QMainWindow *window);
// A dock made after restore(): takes the place the kept layout had for it when that place
// fits, else docks in the area given, which is its default place from then on.
void placeDock(QMainWindow *window, QDockWidget *dock, Qt::DockWidgetArea area);
// View > Reset layout: every dock docked in its default place; shown docks stay shown.
void resetLayout(QMainWindow *window);
// Shows the dock where it can be seen: a floating dock off the screens comes back onto the
// window's screen, and it is raised above the main window.
void showDock(QDockWidget *dock);
// Whether an earlier run left the window's size and place.
bool hasSaved();
// The size of the window at its first start: half as big again as the smallest size its
// panels need, so the viewer has room, but no more than most of the screen's free area.
QSize firstStartSize(QSize minimum, QSize available);

} // namespace windowstate
