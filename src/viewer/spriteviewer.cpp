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

void SpriteViewer::clearBackground(const QColor &colour)
{
    m_background.fill(colour);
    update();
}

void SpriteViewer::tileBackground(const QImage &tile)
{
    if (tile.isNull())
        return;
    QPainter painter(&m_background);
    for (int x = 0; x < DrawWidth; x += 64)
        for (int y = 0; y < DrawHeight; y += 32)
            painter.drawImage(x, y, tile);
    painter.end();
    update();
}

void SpriteViewer::setAxis(int row, int column)
{
    m_axisRow = row;
    m_axisColumn = column;
    update();
}

void SpriteViewer::setAxisVisible(bool visible)
{
    m_axisVisible = visible;
    update();
}

void SpriteViewer::setAxisColour(const LineColour &colour)
{
    m_axisColour = colour;
    update();
}

void SpriteViewer::setFrame(int top, int bottom, int left, int right)
{
    m_frame[0] = top;
    m_frame[1] = bottom;
    m_frame[2] = left;
    m_frame[3] = right;
    update();
}

void SpriteViewer::setFrameVisible(bool visible)
{
    m_frameVisible = visible;
    update();
}

void SpriteViewer::setFrameColour(const LineColour &colour)
{
    m_frameColour = colour;
    update();
}

void SpriteViewer::setSprite(const QImage &sprite, QPoint pos)
{
    m_sprite = sprite;
    m_spritePos = pos;
    update();
}

void SpriteViewer::setSpritePosition(QPoint pos)
{
    m_spritePos = pos;
    update();
}

void SpriteViewer::setSpriteShown(bool shown)
{
    m_spriteShown = shown;
    update();
}

void SpriteViewer::clearSprite()
{
    m_sprite = QImage();
    m_overlay = QImage();
    update();
}

QImage SpriteViewer::grabSurface() const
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

void SpriteViewer::paintSurface(QPainter &painter) const
{
    painter.drawImage(0, 0, m_background);
    // Lines run across the whole surface; the sprite covers them where it lies.
    if (m_frameVisible) {
        const QColor colour = m_frameColour.resolve(palette());
        painter.fillRect(0, m_frame[0], DrawWidth, 1, colour);
        painter.fillRect(0, m_frame[1], DrawWidth, 1, colour);
        painter.fillRect(m_frame[2], 0, 1, DrawHeight, colour);
        painter.fillRect(m_frame[3], 0, 1, DrawHeight, colour);
    }
    if (m_axisVisible) {
        const QColor colour = m_axisColour.resolve(palette());
        painter.fillRect(0, m_axisRow, DrawWidth, 1, colour);
        painter.fillRect(m_axisColumn, 0, 1, DrawHeight, colour);
    }
    if (m_spriteShown && !m_sprite.isNull())
        painter.drawImage(m_spritePos, m_sprite);
    if (m_spriteShown && !m_overlay.isNull())
        painter.drawImage(m_overlayPos, m_overlay);
    if (!m_message.isEmpty()) {
        const QRect box(4, 4, DrawWidth - 8, DrawHeight - 8);
        painter.fillRect(box, QColor(0, 0, 0, 170));
        painter.setPen(Qt::white);
        painter.drawText(box.adjusted(4, 4, -4, -4),
                         Qt::AlignCenter | Qt::TextWrapAnywhere, m_message);
    }
}

void SpriteViewer::setOverlay(const QImage &overlay, QPoint pos)
{
    m_overlay = overlay;
    m_overlayPos = pos;
    update();
}

void SpriteViewer::setMessage(const QString &message)
{
    // Paths of any length stay quick to lay out: the middle of a long text goes.
    constexpr qsizetype keep = 240;
    m_message = message.size() > 2 * keep
                    ? message.left(keep) + QStringLiteral("\u2026") + message.right(keep)
                    : message;
    update();
}
