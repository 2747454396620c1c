#pragma once

#include <QLabel>
#include <QPainter>

// A picture that looks the same whether enabled or not; being disabled only makes it ignore
// the mouse.
class PictureBox : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.drawPixmap(contentsRect().topLeft(), pixmap());
    }
};
