#pragma once

#include <QObject>

struct MainControls;

// The view choices that outlive a reload and the program: the onion skin and its options
// (sides, tint, opacity), the tile grid and the colours of the axis and the frame, kept in
// the settings section "PIXTREL" as they change. It also keeps the status bar's account of
// the view (magnification, pinned sprite, onion skin, grid) up to date.
class ViewChoices : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ViewChoices)

public:
    // Applies the stored choices to the controls, then follows them.
    ViewChoices(MainControls &controls, QObject *parent);

private:
    void showState();

    MainControls &ui;
};
