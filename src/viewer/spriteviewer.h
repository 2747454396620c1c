#pragma once

#include <QColor>
#include <QFrame>
#include <QImage>
#include <QPalette>
#include <QPoint>

// A line colour: a fixed colour, or a role of the desktop's palette that follows its scheme.
struct LineColour {
    QColor colour;
    QPalette::ColorRole role = QPalette::NoRole;

    static LineColour fixed(const QColor &c) { return {c, QPalette::NoRole}; }
    static LineColour system(QPalette::ColorRole r) { return {QColor(), r}; }
    QColor resolve(const QPalette &palette) const
    {
        return role == QPalette::NoRole ? colour : palette.color(QPalette::Active, role);
    }
};

// The viewer surface: a sunken panel whose 197 x 253 drawing area keeps a persistent
// background picture. Over it go the origin axis, the four frame lines and, on top, the cut
// sprite with pure blue left out. It paints only when something changed.
class SpriteViewer : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SpriteViewer)

public:
    static constexpr int DrawWidth = 197;
    static constexpr int DrawHeight = 253;
    static constexpr QRgb TransparentKey = 0xFF0000FF; // pure blue (0, 0, 255)

    explicit SpriteViewer(QWidget *parent = nullptr);

    // The persistent background, exactly DrawWidth x DrawHeight.
    const QImage &background() const { return m_background; }
    // Fills the background with one colour.
    void clearBackground(const QColor &colour);
    // Paints the picture over the whole background in steps of 64 x 32 pixels, from the top-left
    // corner; a smaller picture leaves the previous background in its gaps.
    void tileBackground(const QImage &tile);

    // The origin axis: a horizontal line at a row and a vertical line at a column.
    void setAxis(int row, int column);
    void setAxisVisible(bool visible);
    void setAxisColour(const LineColour &colour);
    int axisRow() const { return m_axisRow; }
    int axisColumn() const { return m_axisColumn; }

    // The frame lines: rows of the two horizontal lines, columns of the two vertical ones.
    void setFrame(int top, int bottom, int left, int right);
    void setFrameVisible(bool visible);
    void setFrameColour(const LineColour &colour);

    // The sprite picture (pure blue already transparent) with its top-left pixel at pos.
    void setSprite(const QImage &sprite, QPoint pos);
    void setSpritePosition(QPoint pos);
    // Whether the sprite is drawn: off before the first real sprite and after closing.
    void setSpriteShown(bool shown);
    bool isSpriteShown() const { return m_spriteShown; }
    void clearSprite();
    // A picture drawn over the sprite (a 32bpp sprite's mask); a null image for none.
    void setOverlay(const QImage &overlay, QPoint pos);
    // A message over the surface, such as why a sheet cannot be shown; empty for none.
    void setMessage(const QString &message);
    const QString &message() const { return m_message; }

    // The drawing area exactly as it is painted (background, lines and sprite).
    QImage grabSurface() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintSurface(QPainter &painter) const;

    QImage m_background;
    int m_axisRow = 160;
    int m_axisColumn = 95;
    bool m_axisVisible = false;
    LineColour m_axisColour = LineColour::fixed(Qt::white);
    int m_frame[4] = {-10, -10, -10, -10};
    bool m_frameVisible = true;
    LineColour m_frameColour = LineColour::system(QPalette::WindowText);
    QImage m_sprite;
    QPoint m_spritePos;
    QImage m_overlay;
    QPoint m_overlayPos;
    QString m_message;
    bool m_spriteShown = false;
};
