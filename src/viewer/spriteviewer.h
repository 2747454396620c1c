#pragma once

#include "session/spritedrag.h"
#include "session/spritepicture.h"

class EditSession;

#include <QColor>
#include <QFrame>
#include <QImage>
#include <QPalette>
#include <QPoint>

class QScrollBar;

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

// The viewer surface: a sunken panel whose drawing area (197 x 253 at its smallest, more when
// the window grows) keeps a persistent background. Over it go the tile grid, the reference
// sprite of the onion skin, the origin axis, the frame lines and, on top, the shown picture.
// Pictures are magnified by whole pixels around the axis, which keeps its place on screen.
// The view pans (scroll bars, middle or Space drag, the wheel) by moving the axis; a resize
// keeps the axis's place from the centre. A left drag moves the sprite (spriteDragged). It
// paints only when something changed.
class SpriteViewer : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SpriteViewer)

public:
    static constexpr int DrawWidth = 197;
    static constexpr int DrawHeight = 253;
    static constexpr QRgb TransparentKey = 0xFF0000FF; // pure blue (0, 0, 255)
    // The onion skin's opacity: the default, and the range offered.
    static constexpr double OnionOpacity = 0.5;
    static constexpr double OnionOpacityMin = 0.2;
    static constexpr double OnionOpacityMax = 0.8;
    // With the tint on, the reference before the sprite (or pinned) leans red, the next blue.
    static constexpr QRgb TintBefore = 0xFFFF3030;
    static constexpr QRgb TintAfter = 0xFF3070FF;
    static constexpr QRgb GridColour = 0x70000000; // black at 112 of 255
    // The magnifications offered, smallest first.
    static const QList<int> &magnifications();

    explicit SpriteViewer(QWidget *parent = nullptr);

    // Draws what the session shows from now on: its picture, the onion skin's reference, and
    // why a sheet cannot be shown.
    void followSession(EditSession *session);

    // The drawing area's size (the widget less its border).
    QSize surfaceSize() const;

    // The persistent background, exactly the drawing area's size.
    const QImage &background() const { return m_background; }
    // Fills the background with one colour.
    void clearBackground(const QColor &colour);
    // Paints the picture over the whole background in steps of 64 x 32 pixels, from the top-left
    // corner; a smaller picture leaves the previous background in its gaps. The surface keeps
    // doing so as it grows.
    void tileBackground(const QImage &tile);

    // The origin axis: a horizontal line at a row and a vertical line at a column.
    void setAxis(int row, int column);
    // The axis at a real position (as adjusting and centring leave it), drawn at the whole
    // pixels nearest to it, within 16-bit range.
    void placeAxis(double row, double column);
    // The axis as it would lie on a surface of the smallest size: a larger surface keeps the
    // axis at the same place from its centre, so this is what is kept between runs.
    QPointF restingAxis() const; // x the column, y the row
    void placeRestingAxis(double row, double column);
    // Puts the axis in the middle of the surface.
    void centreAxis() { placeAxis(surfaceSize().height() / 2, surfaceSize().width() / 2); }
    // Moves what is on view (axis, sprite and reference) by screen pixels, as a drag does.
    void pan(QPoint by);
    // The largest magnification that shows the whole sprite, with the sprite in the middle.
    void fitSprite();
    // Where the shown picture lies on the surface, with its frame; empty without one.
    QRect pictureRect() const;
    double axisRealRow() const { return m_axisRealRow; }
    double axisRealColumn() const { return m_axisRealColumn; }
    void setAxisVisible(bool visible);
    void setAxisColour(const LineColour &colour);
    int axisRow() const { return m_axisRow; }
    int axisColumn() const { return m_axisColumn; }

    // The frame lines, one screen pixel outside the magnified picture.
    void setFrameVisible(bool visible);
    void setFrameColour(const LineColour &colour);
    // Rows of the two horizontal frame lines and columns of the two vertical ones.
    QRect frameLines() const;

    // The shown picture, placed by its offsets from the axis.
    void setPicture(const SpritePicture &picture);
    const SpritePicture &picture() const { return m_picture; }
    // New offsets for a picture that could not be cut afresh: the last cut moves there, the
    // frame stays where it was.
    void setPictureOffset(QPoint offset);
    // The reference picture of the onion skin; one without a size draws nothing.
    void setReference(const SpritePicture &reference);
    // Both onion skin pictures: the reference and a second one (the next sprite when both
    // sides are on); nextSide says the first is the next sprite, for its tint.
    void setReferences(const SpritePicture &reference, const SpritePicture &second, bool nextSide);
    void clearReference() { setReference(SpritePicture()); }
    void setOnionOpacity(double opacity);
    double onionOpacity() const { return m_onionOpacity; }
    void setOnionTint(bool on);
    bool onionTint() const { return m_onionTint; }
    void setOnionSkin(bool on);
    bool onionSkin() const { return m_onionSkin; }
    void setTileGrid(bool on);
    bool tileGrid() const { return m_tileGrid; }

    // Screen pixels to one sheet pixel: one of magnifications().
    void setMagnification(int factor);
    int magnification() const { return m_magnification; }
    // The next magnification up or down the list; the ends stay where they are.
    void magnifyMore();
    void magnifyLess();

    // Whether the picture is drawn: off before the first real sprite and after closing.
    void setSpriteShown(bool shown);
    bool isSpriteShown() const { return m_spriteShown; }
    void clearSprite();
    // A message over the surface, such as why a sheet cannot be shown; empty for none.
    void setMessage(const QString &message);
    const QString &message() const { return m_message; }

    // What lies under a surface position: the sheet pixel of the shown picture, or where the
    // position lies from the origin. Empty where nothing is shown.
    QString describePixel(QPoint surfacePos) const;
    // How far the shown rectangle leaves its sheet, for the status line: "Leaves its sheet by
    // 4 px at the bottom"; empty when it lies on the sheet.
    QString overhangNote() const;
    // Says again what the status shows of the pointer or the picture, once the picture changed.
    void refreshHoverNote();

    // The handles a drag resizes the picture by (its right edge, its bottom edge and their
    // corner), in surface coordinates, shown with the frame while it is at least 16 screen
    // pixels across and down; empty otherwise.
    struct SizeHandle {
        QRect area;
        SpriteDrag::Kind kind;
    };
    QList<SizeHandle> sizeHandles() const;
    static constexpr int HandleMinimum = 16;
    // Ends a drag in progress without another word (its edit was refused or not agreed to).
    void cancelDrag() { m_dragging = false; }
    bool isDragging() const { return m_dragging; }

    // The drawing area exactly as it is painted, at the given device pixel ratio.
    QImage grabSurface(qreal devicePixelRatio = 1.0) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void magnificationChanged(int factor);
    // The background was filled or tiled anew.
    void backgroundChanged();
    // The description of the pixel under the mouse; when it leaves the surface, or the
    // session shows a new picture, the overhang note (empty for none).
    void pixelHovered(const QString &text);
    // A left-button drag on the surface has crossed total whole sprite pixels since it began
    // (screen pixels over the magnification, toward zero): plain, it moves the offsets; with
    // Shift the rectangle on its sheet; with Ctrl, or from a handle, the size.
    void spriteDragged(SpriteDrag::Kind kind, QPoint total);
    // The button that dragged was let go.
    void spriteDragEnded();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void paintSurface(QPainter &painter) const;
    void paintPicture(QPainter &painter, const SpritePicture &picture, QSize area) const;
    // Marks the part of the shown rectangle that lies off its sheet.
    void paintOffSheet(QPainter &painter) const;
    // How far the shown rectangle reaches past each edge of its sheet.
    QMargins offSheet() const;
    void rebuildBackground();
    // Paint the base again; with grid, the tile grid too.
    void invalidateBase(bool grid = false);
    void blendReference(QImage &image, const SpritePicture &ref, QRgb tint) const;
    // Scroll bars over the surface's edges while the picture or the axis lies beyond it.
    void updateScrollBars();
    void scrolled(Qt::Orientation orientation, int value);
    // After a resize: the sprite comes back whole into view by the least move.
    void keepPictureInView();
    const QImage &base() const;
    // The tile grid's repeat across, in screen pixels, for the shown picture's zoom level.
    int gridPeriod() const;
    void paintGrid(QImage &image) const;
    void endDrag();
    // The pointer's shape over the surface: a resize arrow over a handle.
    void showHandleCursor(QPoint surfacePos);

    QImage m_background;
    QColor m_backFill{0x80, 0x80, 0x80};
    QImage m_backTile;
    // Background, tile grid and onion skin: what lies under the lines, made again only when
    // one of them changes.
    mutable QImage m_base;
    mutable bool m_baseValid = false;
    mutable QImage m_gridded; // background and tile grid
    mutable bool m_griddedValid = false;
    int m_axisRow = 160;
    int m_axisColumn = 95;
    double m_axisRealRow = 160.0;
    double m_axisRealColumn = 95.0;
    bool m_axisVisible = false;
    LineColour m_axisColour = LineColour::fixed(Qt::white);
    bool m_frameVisible = true;
    LineColour m_frameColour = LineColour::system(QPalette::WindowText);
    SpritePicture m_picture;
    QPoint m_frameOffset; // the offsets the frame was placed by
    SpritePicture m_reference;
    SpritePicture m_secondReference;
    bool m_referenceNext = false;
    double m_onionOpacity = OnionOpacity;
    bool m_onionTint = false;
    bool m_onionSkin = false;
    QScrollBar *m_hbar = nullptr;
    QScrollBar *m_vbar = nullptr;
    int m_hbarBase = 0;
    int m_vbarBase = 0;
    bool m_spaceHeld = false;
    bool m_panning = false;
    QPoint m_panFrom;
    bool m_dragging = false;
    QPoint m_dragFrom;
    QPoint m_dragTotal;
    SpriteDrag::Kind m_dragKind = SpriteDrag::Kind::Offsets;
    // Where the pointer was last seen on the surface, for the note of a picture shown under it.
    QPoint m_pointer;
    bool m_tileGrid = false;
    int m_magnification = 1;
    QString m_message;
    bool m_spriteShown = false;
};
