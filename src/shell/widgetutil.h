#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QWidget>

// Sets the colour a label's text is drawn in.
inline void setTextColour(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

// The font of every window: the desktop's sans-serif at the program's 8.25 points.
inline QFont programFont()
{
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(8.25);
    return font;
}
