#include "spriteviewer.h"

#include <QPainter>

SpriteViewer::SpriteViewer(QWidget *parent)
    : QFrame(parent)
    , m_background(DrawWidth, DrawHeight, QImage::Format_RGB32)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
    setFixedSize(DrawWidth + 4, DrawHeight + 4);
    m_background.fill(QColor(0x80, 0x80, 0x80));
}

void SpriteViewer::setBackground(const QImage &background)
{
    m_background = background.convertToFormat(QImage::Format_RGB32)
                       .copy(0, 0, DrawWidth, DrawHeight);
    update();
}

void SpriteViewer::clearBackground(const QColor &colour)
{
    m_background.fill(colour);
    update();
}

QImage SpriteViewer::grabSurface()
{
    QImage image(DrawWidth, DrawHeight, QImage::Format_RGB32);
    QPainter painter(&image);
    paintSurface(painter);
    return image;
}

void SpriteViewer::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect area = contentsRect();
    painter.setClipRect(area);
    painter.translate(area.topLeft());
    paintSurface(painter);
}

void SpriteViewer::paintSurface(QPainter &painter)
{
    painter.drawImage(0, 0, m_background);
}
