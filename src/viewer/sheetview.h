#pragma once

#include "session/spritedrag.h"

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <optional>

class EditSession;

// The whole sheet of the sprite on view, with every sprite's rectangle on it: the current one
// highlighted, rectangles that leave the sheet or overlap another in warning colours. It zooms
// (Ctrl+wheel, around the pointer) and pans (the wheel, middle or Space drag) like the viewer;
// a click on a rectangle goes to its sprite, and dragging it moves it on the sheet, dragging
// its right or bottom edge resizes it (spriteDragged, as the viewer's drags).
class SheetView : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SheetView)

public:
    struct Box {
        int sprite = -1;
        QRect rect;          // on the sheet
        bool offSheet = false;
        bool overlaps = false;
    };
    static constexpr QRgb BoxColour = 0xFF00E0E0;
    static constexpr QRgb CurrentColour = 0xFFFFE000;
    static constexpr QRgb OffSheetColour = 0xFFFF2020;
    static constexpr QRgb OverlapColour = 0xFFFF9000;
    static constexpr QRgb Backdrop = 0xFF404040;

    explicit SheetView(QWidget *parent = nullptr);

    // Shows the sheet of the session's sprite on view and the rectangles of every sprite on it.
    void followSession(EditSession *session);
    // What is shown, set directly: the sheet, the rectangles on it and the current sprite.
    void setSheet(const QImage &sheet, QList<Box> boxes, int current);
    const QList<Box> &boxes() const;
    const QImage &sheet() const { return m_sheet; }

    // Screen pixels to one sheet pixel.
    void setMagnification(int factor);
    int magnification() const { return m_magnification; }
    // The magnified sheet's pixel at the widget's top-left corner.
    QPoint scrollPosition() const { return m_scroll; }
    void scrollTo(QPoint position);
    // Brings a sheet rectangle into view by the least move.
    void ensureVisible(const QRect &sheetRect);
    // Where a sheet rectangle lies on the widget.
    QRect onScreen(const QRect &sheetRect) const;
    // The sprite whose rectangle lies under a widget position (the current one first, then
    // the smallest); -1 for none.
    int spriteAt(QPoint position) const;
    // Ends a drag in progress without another word.
    void cancelDrag() { m_dragging = false; }
    bool isDragging() const { return m_dragging; }

    QSize sizeHint() const override { return {260, 320}; }

    // Marks the rectangles that leave the sheet or overlap another.
    static void markProblems(QList<Box> &boxes, QSize sheet);

signals:
    void spriteRequested(int sprite);
    void spriteDragged(SpriteDrag::Kind kind, QPoint total);
    void spriteDragEnded();

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    // Reads the rectangles again from the session, when the document changed.
    void collect() const;
    // The rectangle of a sprite's picture on view, when it lies on the sheet shown.
    std::optional<QRect> rectOf(int sprite) const;
    void updateBox(int sprite);
    void zoomAround(QPoint position, int factor);
    // Whether a position lies on the right or bottom edge of the current rectangle, and which.
    bool edgeAt(QPoint position, SpriteDrag::Kind *kind) const;
    void endDrag();

    EditSession *m_session = nullptr;
    QImage m_sheet;
    int m_sheetIndex = -1;
    mutable QList<Box> m_boxes;
    int m_current = -1;
    mutable bool m_stale = false; // the rectangles are read again before they are next used
    mutable bool m_marksStale = false; // a rectangle moved: overlaps are looked for again
    int m_magnification = 1;
    QPoint m_scroll;
    bool m_spaceHeld = false;
    bool m_panning = false;
    QPoint m_panFrom;
    bool m_dragging = false;
    QPoint m_dragFrom;
    QPoint m_dragTotal;
    SpriteDrag::Kind m_dragKind = SpriteDrag::Kind::SheetPlace;
};
