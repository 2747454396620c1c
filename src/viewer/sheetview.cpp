/*
 * Shows a whole sprite sheet magnified, with a box around each sprite of the open document cut
 * from that sheet, and turns clicks and drags into signals for picking, moving and resizing
 * sprites. followSession ties the view to an EditSession. A new picture sets the sheet and marks
 * the box list stale, each edit refreshes one box, and a document reset marks everything stale.
 * boxes() rebuilds the list lazily through collect, or recomputes only the problem marks through
 * markProblems. Painting and hit tests both map sheet pixels to the widget through onScreen, which
 * applies magnification and scroll. A press picks a sprite or an edge; moves emit running totals
 * in sheet pixels until spriteDragEnded.
 */
#include "sheetview.h"

#include "spriteviewer.h"

#include "session/editsession.h"

#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

SheetView::SheetView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("sheetView"));
    // Click focus lets the space key reach the view for panning after a click. Mouse tracking lets
    // the edge cursors change with no button held. Opaque painting matches paintEvent, which fills
    // the whole rectangle.
    setFocusPolicy(Qt::ClickFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void SheetView::followSession(EditSession *session)
{
    m_session = session;
    const auto restale = [this] {
        m_stale = true;
        update();
    };
    connect(session, &EditSession::pictureReady, this, [this](const SpritePicture &picture) {
        const nfo::NfoDocument &document = m_session->document();
        const nfo::SpriteEntry *shown =
            document.entry(m_session->currentSprite(), qMax(0, m_session->shownEntry()));
        const int sheet = shown ? shown->sheet : -1;
        // A new image of the same sheet has a different cacheKey, so a sheet that was read again
        // also rebuilds the boxes.
        const bool newSheet = sheet != m_sheetIndex || picture.sheet.image.cacheKey() != m_sheet.cacheKey();
        m_sheetIndex = sheet;
        m_sheet = picture.sheet.image;
        m_current = m_session->currentSprite();
        if (newSheet)
            m_stale = true;
        if (isVisible())
            ensureVisible(QRect(picture.sheetPos, picture.size));
        update();
    });
    connect(session, &EditSession::sheetProblem, this, [this](const QString &message) {
        // An empty message carries no problem, so the sheet is left as it is.
        if (message.isEmpty())
            return;
        m_sheet = QImage();
        m_sheetIndex = -1;
        m_boxes.clear();
        update();
    });
    // An edit changes a rectangle or two: only those are read again.
    connect(&session->document(), &nfo::NfoDocument::valueChanged, this, [this](int sprite, int) {
        // While stale, the next collect reads every box anyway.
        if (!m_stale)
            updateBox(sprite);
        update();
    });
    connect(&session->document(), &nfo::NfoDocument::documentReset, this, restale);
}

const QList<SheetView::Box> &SheetView::boxes() const
{
    // A full rebuild takes precedence over a refresh of the marks alone.
    if (m_stale) {
        collect();
    } else if (m_marksStale) {
        markProblems(m_boxes, m_sheet.size());
        m_marksStale = false;
    }
    return m_boxes;
}

void SheetView::collect() const
{
    // The flags are cleared first. With no session or no sheet index the list ends up empty.
    m_stale = false;
    m_marksStale = false;
    QList<Box> boxes;
    if (m_session && m_sheetIndex >= 0) {
        const nfo::NfoDocument &document = m_session->document();
        for (int sprite = 0; sprite <= document.lastSprite(); ++sprite) {
            if (const std::optional<QRect> rect = rectOf(sprite))
                boxes.append({sprite, *rect});
        }
    }
    markProblems(boxes, m_sheet.size());
    m_boxes = std::move(boxes);
}

std::optional<QRect> SheetView::rectOf(int sprite) const
{
    const nfo::NfoDocument &document = m_session->document();
    const int entry = m_session->entryFor(sprite);
    const nfo::SpriteEntry *e = entry < 0 ? nullptr : document.entry(sprite, entry);
    // Sprites on other sheets, damaged entries and mask entries get no box.
    if (!e || e->sheet != m_sheetIndex || e->isDamaged() || e->mask)
        return std::nullopt;
    const auto value = [&](int column) { return document.entryValue(sprite, entry, column); };
    return QRect(value(nfo::ColXPos), value(nfo::ColYPos), value(nfo::ColXSize),
                 value(nfo::ColYSize));
}

void SheetView::updateBox(int sprite)
{
    // A box present before and after the edit only changes its rectangle. A box that appears or
    // disappears marks the whole list stale. A sprite absent both times changes nothing.
    const std::optional<QRect> rect = rectOf(sprite);
    const auto found = std::find_if(m_boxes.begin(), m_boxes.end(),
                                    [sprite](const Box &box) { return box.sprite == sprite; });
    if (!rect || found == m_boxes.end()) {
        // It came onto this sheet or left it: the list is read again.
        m_stale = m_stale || rect.has_value() || found != m_boxes.end();
        return;
    }
    found->rect = *rect;
    m_marksStale = true;
}

void SheetView::setSheet(const QImage &sheet, QList<Box> boxes, int current)
{
    // m_sheetIndex is left untouched, and the given list replaces any pending rebuild.
    m_sheet = sheet;
    markProblems(boxes, sheet.size());
    m_boxes = std::move(boxes);
    m_current = current;
    m_stale = false;
    update();
}

void SheetView::markProblems(QList<Box> &boxes, QSize sheet)
{
    const QRect whole(QPoint(), sheet);
    // Each rectangle is met only by those sharing a cell of a coarse grid with it, so rows
    // and columns of thousands cost what their neighbours do.
    constexpr int Cell = 64;
    // Floors toward negative infinity: 63 gives 0, 64 gives 1, -1 gives -1 and -65 gives -2.
    const auto cellOf = [](int v) { return v >= 0 ? v / Cell : -((-v + Cell - 1) / Cell); };
    QHash<quint64, QList<int>> cells;
    QList<int> large; // rectangles over many cells: met with every other one
    for (int i = 0; i < boxes.size(); ++i) {
        Box &box = boxes[i];
        // Empty rectangles are never marked off-sheet and take no part in overlap checks.
        box.offSheet = !box.rect.isEmpty() && !whole.contains(box.rect);
        box.overlaps = false;
    }
    const auto meet = [&](int i, int j) {
        Box &first = boxes[i];
        Box &second = boxes[j];
        // The same rectangle twice is a sprite drawn again on purpose, not a slip.
        if (first.rect != second.rect && first.rect.intersects(second.rect)) {
            first.overlaps = true;
            second.overlaps = true;
        }
    };
    for (int i = 0; i < boxes.size(); ++i) {
        const QRect &r = boxes[i].rect;
        if (r.isEmpty())
            continue;
        const int x0 = cellOf(r.left()), x1 = cellOf(r.right());
        const int y0 = cellOf(r.top()), y1 = cellOf(r.bottom());
        // A 1100 by 1100 pixel rectangle spans 18 by 18 = 324 cells, more than 256, so it joins
        // the large list instead of the grid.
        if (qint64(x1 - x0 + 1) * (y1 - y0 + 1) > 256) {
            large.append(i);
            continue;
        }
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                // The key puts x in the high 32 bits and y in the low ones. Negative cells wrap
                // through quint32 and stay distinct.
                QList<int> &in = cells[(quint64(quint32(x)) << 32) | quint32(y)];
                // Each box meets only earlier boxes in the same cell. A pair sharing several cells
                // meets more than once, which only sets the same flags again.
                for (int j : std::as_const(in))
                    meet(i, j);
                in.append(i);
            }
        }
    }
    for (int i : std::as_const(large))
        for (int j = 0; j < boxes.size(); ++j)
            if (j != i && !boxes[j].rect.isEmpty())
                meet(i, j);
}

void SheetView::setMagnification(int factor)
{
    const QList<int> &factors = SpriteViewer::magnifications();
    // The factor is held between the first and last listed magnifications and applied around the
    // view's centre.
    factor = std::clamp(factor, factors.first(), factors.last());
    if (factor == m_magnification)
        return;
    zoomAround(rect().center(), factor);
}

void SheetView::zoomAround(QPoint position, int factor)
{
    // The sheet pixel under the position stays under it.
    const QPointF sheetPoint = QPointF(m_scroll + position) / m_magnification;
    m_magnification = factor;
    scrollTo((sheetPoint * factor).toPoint() - position);
}

void SheetView::scrollTo(QPoint position)
{
    const QSize shown = m_sheet.size() * m_magnification;
    // The sheet may scroll half a view past either end. A sheet 200 wide at ×2 in a 300-wide view
    // gives an x range of -150 to 250.
    const int maxX = qMax(0, shown.width() - width() / 2);
    const int maxY = qMax(0, shown.height() - height() / 2);
    m_scroll = QPoint(std::clamp(position.x(), -width() / 2, maxX),
                      std::clamp(position.y(), -height() / 2, maxY));
    update();
}

QRect SheetView::onScreen(const QRect &sheetRect) const
{
    // 64-bit products keep large coordinates at high magnification from overflowing before the
    // cast back to int.
    const qint64 m = m_magnification;
    return QRect(int(sheetRect.x() * m - m_scroll.x()), int(sheetRect.y() * m - m_scroll.y()),
                 int(sheetRect.width() * m), int(sheetRect.height() * m));
}

void SheetView::ensureVisible(const QRect &sheetRect)
{
    const QRect screen = onScreen(sheetRect);
    if (screen.isEmpty() || rect().contains(screen))
        return;
    QPoint position = m_scroll;
    // A rectangle wider than the view, or starting left of it, gets its left edge placed 16 pixels
    // inside. One past the right end gets its right edge pulled 16 pixels inside. Otherwise that
    // axis does not move.
    const auto shift = [](int low, int high, int extent) {
        if (high - low > extent || low < 0)
            return low - 16;
        return high > extent ? high - extent + 16 : 0;
    };
    position.rx() += shift(screen.left(), screen.right(), width());
    position.ry() += shift(screen.top(), screen.bottom(), height());
    scrollTo(position);
}

int SheetView::spriteAt(QPoint position) const
{
    // The current sprite wins any click on its box. Among the rest, the smallest area wins, and on
    // equal areas the first found wins.
    int found = -1;
    qint64 foundArea = 0;
    for (const Box &box : boxes()) {
        if (!onScreen(box.rect).contains(position))
            continue;
        if (box.sprite == m_current)
            return box.sprite;
        const qint64 area = qint64(box.rect.width()) * box.rect.height();
        if (found < 0 || area < foundArea) {
            found = box.sprite;
            foundArea = area;
        }
    }
    return found;
}

bool SheetView::edgeAt(QPoint position, SpriteDrag::Kind *kind) const
{
    for (const Box &box : boxes()) {
        if (box.sprite != m_current)
            continue;
        const QRect screen = onScreen(box.rect);
        // Boxes too small on screen get no handles, so a click on them moves the sprite instead of
        // resizing it.
        if (screen.width() < SpriteViewer::HandleMinimum ||
            screen.height() < SpriteViewer::HandleMinimum)
            return false;
        // A hit lies within 3 pixels of the right or bottom edge. Both at once, at the corner,
        // give Size.
        const bool right = qAbs(position.x() - screen.right()) <= 3 &&
                           position.y() >= screen.top() && position.y() <= screen.bottom() + 3;
        const bool bottom = qAbs(position.y() - screen.bottom()) <= 3 &&
                            position.x() >= screen.left() && position.x() <= screen.right() + 3;
        if (!right && !bottom)
            return false;
        *kind = right && bottom ? SpriteDrag::Kind::Size
                : right         ? SpriteDrag::Kind::Width
                                : SpriteDrag::Kind::Height;
        return true;
    }
    return false;
}

void SheetView::paintEvent(QPaintEvent *)
{
    // boxes() runs before painting so that any lazy rebuild happens first.
    const QList<Box> &all = boxes();
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgb(Backdrop));
    if (m_sheet.isNull())
        return;
    const int m = m_magnification;
    // Only the part on view is converted and magnified, so a tall sheet costs what a small one does.
    const QRect visible =
        QRect(QPoint(m_scroll.x() / m - 1, m_scroll.y() / m - 1), QSize(width() / m + 3, height() / m + 3))
            .intersected(m_sheet.rect());
    if (!visible.isEmpty()) {
        const QImage part = m_sheet.copy(visible).convertToFormat(QImage::Format_RGB32);
        painter.drawImage(onScreen(visible), part);
    }
    // The view is widened by 2 pixels so borders just outside it still get drawn.
    const QRect view = rect().adjusted(-2, -2, 2, 2);
    const Box *current = nullptr;
    for (const Box &box : all) {
        const QRect screen = onScreen(box.rect);
        if (!view.intersects(screen.adjusted(-1, -1, 1, 1)))
            continue;
        if (box.sprite == m_current) {
            current = &box;
            continue;
        }
        const QRgb colour = box.offSheet ? OffSheetColour : box.overlaps ? OverlapColour : BoxColour;
        painter.setPen(QColor::fromRgb(colour));
        painter.drawRect(screen.adjusted(-1, -1, 0, 0));
    }
    // The current box is drawn last with a 2-pixel pen, so it stays on top of overlapping boxes.
    if (current) {
        const QRect screen = onScreen(current->rect);
        painter.setPen(QPen(QColor::fromRgb(current->offSheet   ? OffSheetColour
                                            : current->overlaps ? OverlapColour
                                                                : CurrentColour),
                            2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(screen.adjusted(-1, -1, 0, 0));
    }
}

void SheetView::wheelEvent(QWheelEvent *event)
{
    // One standard 120-unit notch gives one step. Smaller touchpad deltas give zero steps and do
    // not move the view.
    const QPoint steps = event->angleDelta() / 8 / 15;
    if (event->modifiers() & Qt::ControlModifier) {
        const QList<int> &factors = SpriteViewer::magnifications();
        const int at = int(factors.indexOf(m_magnification));
        // Ctrl moves at most one magnification per event, whatever the step count.
        const int next = std::clamp(at + (steps.y() > 0 ? 1 : steps.y() < 0 ? -1 : 0), 0,
                                    int(factors.size()) - 1);
        if (factors[next] != m_magnification)
            zoomAround(event->position().toPoint(), factors[next]);
    } else if (event->modifiers() & Qt::ShiftModifier) {
        // Shift turns the vertical wheel into horizontal scrolling of 48 pixels per step.
        scrollTo(m_scroll - QPoint(steps.y() * 48, 0));
    } else {
        scrollTo(m_scroll - QPoint(steps.x() * 48, steps.y() * 48));
    }
    event->accept();
}

void SheetView::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    // Middle button, or left button while space is held, pans instead of picking.
    if (event->button() == Qt::MiddleButton || (event->button() == Qt::LeftButton && m_spaceHeld)) {
        m_panning = true;
        m_panFrom = at;
        setCursor(Qt::ClosedHandCursor);
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    event->accept();
    // A press on the body of a box, away from its edges, drags the sprite's place on the sheet.
    SpriteDrag::Kind kind = SpriteDrag::Kind::SheetPlace;
    if (!edgeAt(at, &kind)) {
        const int sprite = spriteAt(at);
        // A click on empty sheet starts no drag.
        if (sprite < 0)
            return;
        if (sprite != m_current) {
            m_current = sprite;
            emit spriteRequested(sprite);
            update();
        }
    }
    m_dragging = true;
    m_dragKind = kind;
    m_dragFrom = at;
    m_dragTotal = QPoint();
}

void SheetView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    if (m_panning) {
        scrollTo(m_scroll - (at - m_panFrom));
        m_panFrom = at;
    } else if (m_dragging && !(event->buttons() & Qt::LeftButton)) {
        endDrag();
    } else if (m_dragging) {
        const QPoint moved = at - m_dragFrom;
        // Totals are in sheet pixels, truncated toward zero: 5 screen pixels at ×4 give 1. Only
        // changes are emitted.
        const QPoint total(moved.x() / m_magnification, moved.y() / m_magnification);
        if (total != m_dragTotal) {
            m_dragTotal = total;
            emit spriteDragged(m_dragKind, total);
        }
    } else if (!m_spaceHeld) {
        SpriteDrag::Kind kind;
        if (edgeAt(at, &kind))
            setCursor(kind == SpriteDrag::Kind::Size    ? Qt::SizeFDiagCursor
                      : kind == SpriteDrag::Kind::Width ? Qt::SizeHorCursor
                                                        : Qt::SizeVerCursor);
        else
            unsetCursor();
    }
    QWidget::mouseMoveEvent(event);
}

void SheetView::endDrag()
{
    if (!m_dragging)
        return;
    m_dragging = false;
    emit spriteDragEnded();
}

void SheetView::mouseReleaseEvent(QMouseEvent *event)
{
    // Panning ends only once neither pan button is held any more.
    if (m_panning && !(event->buttons() & (Qt::MiddleButton | Qt::LeftButton))) {
        m_panning = false;
        m_spaceHeld ? setCursor(Qt::OpenHandCursor) : unsetCursor();
    } else if (m_dragging && event->button() == Qt::LeftButton) {
        endDrag();
    }
    event->accept();
}

void SheetView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        m_spaceHeld = true;
        if (!m_panning)
            setCursor(Qt::OpenHandCursor);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SheetView::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        m_spaceHeld = false;
        if (!m_panning)
            unsetCursor();
        event->accept();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void SheetView::focusOutEvent(QFocusEvent *event)
{
    // Losing focus clears the space state and ends any drag, so neither is left hanging until the
    // next key or button event.
    m_spaceHeld = false;
    endDrag();
    if (!m_panning)
        unsetCursor();
    QWidget::focusOutEvent(event);
}
