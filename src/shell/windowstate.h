#pragma once

class QMainWindow;

// The main window's size, place, maximised state and the places of its docks, kept in the
// settings section "PIXTREL" between runs.
namespace windowstate {

// Puts the window and its docks back as the last run left them; nothing when nothing was kept
// or what was kept cannot be used. Docks made later take their places with restoreDockWidget.
void restore(QMainWindow *window);
void save(const QMainWindow *window);

} // namespace windowstate
