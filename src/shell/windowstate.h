#pragma once

#include <QSize>

class QMainWindow;

// The main window's size, place, maximised state and the places of its docks, kept in the
// settings section "PIXTREL" between runs.
namespace windowstate {

// Puts the window and its docks back as the last run left them; nothing when nothing was kept
// or what was kept cannot be used. Docks made later take their places with restoreDockWidget.
void restore(QMainWindow *window);
void save(const QMainWindow *window);
// Whether an earlier run left the window's size and place.
bool hasSaved();
// The size of the window at its first start: half as big again as the smallest size its
// panels need, so the viewer has room, but no more than most of the screen's free area.
QSize firstStartSize(QSize minimum, QSize available);

} // namespace windowstate
