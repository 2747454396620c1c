#pragma once

#include <QFrame>
#include <QImage>

// The viewer surface: a sunken panel whose 197 x 253 drawing area keeps a persistent
// background picture; the sprite and the axis and frame lines are drawn over it.
class SpriteViewer : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SpriteViewer)

public:
    static constexpr int DrawWidth = 197;
    static constexpr int DrawHeight = 253;

    explicit SpriteViewer(QWidget *parent = nullptr);

    // The persistent background, exactly DrawWidth x DrawHeight.
    const QImage &background() const { return m_background; }
    void setBackground(const QImage &background);
    // Fills the background with one colour.
    void clearBackground(const QColor &colour);

    // The drawing area as it is painted now (background and everything over it).
    QImage grabSurface();

protected:
    void paintEvent(QPaintEvent *event) override;
    // Paints everything of the drawing area; origin at its top-left pixel.
    virtual void paintSurface(QPainter &painter);

private:
    QImage m_background;
};
