/*
 * Shows one sprite picture magnified on a framed surface, measured in surface pixels, over a
 * cached base image. The base is made of the background, an optional 2:1 tile grid and blended
 * onion-skin references; axis lines, frame lines, the picture, its mask, an off-sheet hatch, size
 * handles and a message box are painted on top at each paint. base() rebuilds its two cached
 * layers lazily (m_gridded, then m_base), and setters mark them stale through invalidateBase
 * before a repaint. Placement rests on an axis point kept as rounded integers for drawing and as
 * real values, so resizes and centring keep their fractions; placeAxis stores both and re-lays out
 * the scroll bars, whose movements come back as pans. Mouse, wheel and Space become pans,
 * magnification around the pointer and sprite drags counted in whole sprite pixels, while
 * pixelHovered carries a reading of the pixel under the pointer or the overhang note.
 */
#include "spriteviewer.h"

#include "document/checks.h"
#include "document/numbers.h"
#include "session/editsession.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Width of the sunken panel line, counted on both sides in sizeHint.
constexpr int Border = 2;

// Division that rounds toward negative infinity, where C++ `/` truncates toward zero: floorDiv(-3,
// 2) is -3/2 = -1, the remainder is nonzero and the signs differ, so the result is -2. Surface
// positions left of or above the axis need this to land in the right sprite pixel. b must not be
// zero.
qint64 floorDiv(qint64 a, qint64 b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Takes qint64 so that magnified offsets can't overflow before the clamp: with an extent of 500, a
// position of 10000 becomes 502 and -9000 becomes -2.
int clampLine(qint64 position, int extent)
{
    // Anything off the surface stays just off it, so that it is never drawn.
    return int(qBound<qint64>(-2, position, qint64(extent) + 2));
}

} // namespace

// Allowed factors in ascending order. setMagnification rejects any other value, magnifyMore and
// magnifyLess step through them by index, and fitSprite relies on the order to end with the
// largest factor that fits.
const QList<int> &SpriteViewer::magnifications()
{
    static const QList<int> factors{1, 2, 3, 4, 6, 8};
    return factors;
}

// The background starts at the draw size, filled with m_backFill, before any resize rebuilds it to
// the contents size.
SpriteViewer::SpriteViewer(QWidget *parent)
    : QFrame(parent)
    , m_background(DrawWidth, DrawHeight, QImage::Format_RGB32)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(Border);
    // The widget can't be made smaller than the draw area plus the frame.
    setMinimumSize(sizeHint());
    resize(sizeHint());
    // Tracking makes mouseMoveEvent fire with no button held, which the hover reading and the
    // handle cursors need.
    setMouseTracking(true);
    m_background.fill(m_backFill);
    m_hbar = new QScrollBar(Qt::Horizontal, this);
    m_hbar->setObjectName(QStringLiteral("sbrViewerX"));
    m_vbar = new QScrollBar(Qt::Vertical, this);
    m_vbar->setObjectName(QStringLiteral("sbrViewerY"));
    // Both bars start hidden and never take focus, so Space and the focus-out handling stay with
    // the viewer.
    for (QScrollBar *bar : {m_hbar, m_vbar}) {
        bar->hide();
        bar->setFocusPolicy(Qt::NoFocus);
        bar->setCursor(Qt::ArrowCursor);
        // The bar is captured to learn its orientation, so one slot serves both bars.
        connect(bar, &QScrollBar::valueChanged, this,
                [this, bar](int value) { scrolled(bar->orientation(), value); });
        // updateScrollBars does nothing while a slider is held; the release lets it lay the bars
        // out again.
        connect(bar, &QScrollBar::sliderReleased, this, &SpriteViewer::updateScrollBars);
    }
}

QSize SpriteViewer::sizeHint() const
{
    return QSize(DrawWidth + 2 * Border, DrawHeight + 2 * Border);
}

// Every layout calculation uses this size rather than the widget's: it is at least DrawWidth by
// DrawHeight and otherwise follows the contents rect.
QSize SpriteViewer::surfaceSize() const
{
    return m_background.size();
}

void SpriteViewer::clearBackground(const QColor &colour)
{
    // A plain colour drops any tile, so rebuildBackground only fills.
    m_backFill = colour;
    m_backTile = QImage();
    rebuildBackground();
}

void SpriteViewer::tileBackground(const QImage &tile)
{
    // A null tile is ignored and the current background stays.
    if (tile.isNull())
        return;
    m_backTile = tile;
    rebuildBackground();
}

// Resizes the background to the contents size, never below the draw area, and repaints it.
void SpriteViewer::rebuildBackground()
{
    const QSize size = (contentsRect().size()).expandedTo(QSize(DrawWidth, DrawHeight));
    // Reallocates only on a change of size; otherwise the existing image is refilled in place.
    if (m_background.size() != size)
        m_background = QImage(size, QImage::Format_RGB32);
    m_background.fill(m_backFill);
    if (!m_backTile.isNull()) {
        QPainter painter(&m_background);
        // Tiles are placed on a fixed 64 by 32 step from the top left, whatever the tile's own
        // size: a 500 by 300 surface gets 8 placements across and 10 down.
        for (int x = 0; x < size.width(); x += 64)
            for (int y = 0; y < size.height(); y += 32)
                painter.drawImage(x, y, m_backTile);
    }
    // The gridded layer was copied from the old background, so it must go too, not just the
    // blended one.
    invalidateBase(true);
    emit backgroundChanged();
}

// m_baseValid covers the layer with references blended in, and m_griddedValid covers the
// background with its grid. Passing grid also drops the grid layer, and base() then rebuilds the
// blended layer as well. Nothing is redrawn here: base() rebuilds on the next paint.
void SpriteViewer::invalidateBase(bool grid)
{
    m_baseValid = false;
    if (grid)
        m_griddedValid = false;
    update();
}

void SpriteViewer::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // Captured before rebuildBackground, which changes surfaceSize().
    const QSize before = m_background.size();
    const QSize after = contentsRect().size().expandedTo(QSize(DrawWidth, DrawHeight));
    if (after != before) {
        // The background must be rebuilt first, because placeAxis lays out the scroll bars against
        // the new surface size. For example, growing 100 wider and 40 taller moves the axis 50
        // right and 20 down.
        rebuildBackground();
        // The axis keeps its place from the centre, so what was in the middle stays there.
        placeAxis(m_axisRealRow + (after.height() - before.height()) / 2.0,
                  m_axisRealColumn + (after.width() - before.width()) / 2.0);
        // After moving the axis, the picture is pulled back into view if the resize left it off
        // the surface.
        keepPictureInView();
    }
    // The bars sit against contentsRect, so they are placed again on every resize, even when the
    // surface size is unchanged.
    updateScrollBars();
}

// Gives the axis as it would be on a surface of exactly the draw size, as x = column and y = row.
// With a surface 100 wider than the draw area and a real column of 250, the resting column is 200.
// placeRestingAxis is the inverse, so a stored place survives a change of window size.
QPointF SpriteViewer::restingAxis() const
{
    const QSize grown = surfaceSize() - QSize(DrawWidth, DrawHeight);
    return QPointF(m_axisRealColumn - grown.width() / 2.0, m_axisRealRow - grown.height() / 2.0);
}

void SpriteViewer::placeRestingAxis(double row, double column)
{
    const QSize grown = surfaceSize() - QSize(DrawWidth, DrawHeight);
    placeAxis(row + grown.height() / 2.0, column + grown.width() / 2.0);
}

// x moves the column and y the row; a null move is skipped, so the scroll bars are not laid out
// again for nothing.
void SpriteViewer::pan(QPoint by)
{
    if (by.isNull())
        return;
    placeAxis(m_axisRealRow + by.y(), m_axisRealColumn + by.x());
}

// Gives the picture's rectangle plus one frame pixel on each side, in surface coordinates, or an
// empty rectangle when nothing is drawn. With axis column 100, offset x -8, magnification 2 and
// width 16, left is 100 - 16 - 1 = 83 and width is 34, so the frame columns are 83 and 116 around
// picture pixels 84 to 115.
QRect SpriteViewer::pictureRect() const
{
    if (!m_spriteShown || !m_picture.hasSize())
        return {};
    const qint64 m = m_magnification;
    const qint64 left = m_axisColumn + qint64(m_picture.offset.x()) * m - 1;
    const qint64 top = m_axisRow + qint64(m_picture.offset.y()) * m - 1;
    // Large offsets at high magnification can pass the int range; clamping to plus or minus 2^24
    // keeps the QRect valid.
    const auto fit = [](qint64 v) { return int(qBound<qint64>(-(qint64(1) << 24), v, qint64(1) << 24)); };
    return QRect(QPoint(fit(left), fit(top)),
                 QSize(fit(m_picture.size.width() * m + 2), fit(m_picture.size.height() * m + 2)));
}

// Pans by the least amount that brings the framed picture into view, measured with inclusive
// edges.
void SpriteViewer::keepPictureInView()
{
    const QRect shown = pictureRect();
    if (shown.isEmpty())
        return;
    const QSize area = surfaceSize();
    // Whole when it fits; else as much of it as the surface holds.
    const auto shift = [](int low, int high, int extent) {
        // Fits: with an extent of 500 and a picture spanning 480 to 560, high passes the edge and
        // the shift is 499 - 560 = -61, leaving the right edge on the last column.
        if (high - low + 1 <= extent) {
            if (low < 0)
                return -low;
            if (high >= extent)
                return extent - 1 - high;
            return 0;
        }
        // Too big: a left edge at 10 gives a shift of -10, so no empty gap is left where picture
        // could be shown.
        if (low > 0)
            return -low;
        if (high < extent - 1)
            return extent - 1 - high;
        return 0;
    };
    pan(QPoint(shift(shown.left(), shown.right(), area.width()),
               shift(shown.top(), shown.bottom(), area.height())));
}

// Chooses the largest factor at which the picture and its frame fit the surface, falling back to
// the smallest, and centres the picture. On a 500 by 300 surface a 60 by 40 picture fits at 6 (362
// by 242) but not at 8 (482 by 322), so 6 is used. The column becomes floor((500 - 360) / 2) = 70
// minus offset x times 6, so an offset of -30 puts the axis at 250.
void SpriteViewer::fitSprite()
{
    if (!m_spriteShown || !m_picture.hasSize())
        return;
    const QSize area = surfaceSize();
    int best = magnifications().front();
    for (int factor : magnifications())
        if (qint64(m_picture.size.width()) * factor + 2 <= area.width() &&
            qint64(m_picture.size.height()) * factor + 2 <= area.height())
            best = factor;
    // The axis is placed even when the factor is unchanged and setMagnification returns early.
    setMagnification(best);
    const double width = double(m_picture.size.width()) * best;
    const double height = double(m_picture.size.height()) * best;
    placeAxis(std::floor((area.height() - height) / 2.0) - double(m_picture.offset.y()) * best,
              std::floor((area.width() - width) / 2.0) - double(m_picture.offset.x()) * best);
}

// Resizes the bars to cover everything worth seeing. It returns before the bars exist and while a
// slider is held, since resetting the range under a held slider would fight the drag.
void SpriteViewer::updateScrollBars()
{
    if (!m_hbar || m_hbar->isSliderDown() || m_vbar->isSliderDown())
        return;
    const QSize area = surfaceSize();
    // What there is to see: the surface, the picture with its frame, and the axis with a
    // little room around it.
    QRect content(QPoint(0, 0), area);
    content |= pictureRect();
    if (m_axisVisible)
        content |= QRect(m_axisColumn - 16, m_axisRow - 16, 33, 33);
    const QRect inner = contentsRect();
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // Each layout puts value 0 at the current view, so a bar's value is the distance scrolled
    // since then. With content from -100 to 600 and a page of 500 the range is -100 to 100, and
    // dragging to -100 pans the view 100 pixels right, bringing the left part into view.
    const auto set = [&](QScrollBar *bar, int low, int high, int page, int &base) {
        // Setting the range and the value must not be read as a scroll, so signals are blocked
        // while they change.
        const QSignalBlocker quiet(bar);
        bar->setRange(qMin(0, low), qMax(0, high - page));
        bar->setPageStep(page);
        bar->setSingleStep(16);
        bar->setValue(0);
        base = 0;
        // A bar shows only when there is content beyond the surface on its axis.
        bar->setVisible(low < 0 || high > page);
    };
    set(m_hbar, content.left(), content.left() + content.width(), area.width(), m_hbarBase);
    set(m_vbar, content.top(), content.top() + content.height(), area.height(), m_vbarBase);
    // The bars lie over the bottom and right of the contents rect rather than shrinking the
    // surface; when both show, each is shortened by the other's thickness so they don't meet in
    // the corner.
    const bool both = m_hbar->isVisible() && m_vbar->isVisible();
    m_hbar->setGeometry(inner.left(), inner.bottom() + 1 - extent,
                        inner.width() - (both ? extent : 0), extent);
    m_vbar->setGeometry(inner.right() + 1 - extent, inner.top(), extent,
                        inner.height() - (both ? extent : 0));
}

void SpriteViewer::scrolled(Qt::Orientation orientation, int value)
{
    // The base is the value the last pan was measured from; updateScrollBars resets it to 0 along
    // with the value.
    int &base = orientation == Qt::Horizontal ? m_hbarBase : m_vbarBase;
    const int by = value - base;
    base = value;
    // The bar shows where the surface lies over what there is to see: moving it right moves
    // the picture left.
    pan(orientation == Qt::Horizontal ? QPoint(-by, 0) : QPoint(0, -by));
}

void SpriteViewer::followSession(EditSession *session)
{
    // setPicture comes before setSpriteShown, so the bars and the base are built with the new
    // picture, and the hover note is refreshed last so it describes that picture.
    connect(session, &EditSession::pictureReady, this, [this](const SpritePicture &picture) {
        setPicture(picture);
        setSpriteShown(true);
        refreshHoverNote();
    });
    // Another sprite's note is never left standing: what the new one has to say follows with
    // its picture, and a pseudo sprite has none.
    connect(session, &EditSession::spriteShown, this, [this] { emit pixelHovered(QString()); });
    connect(session, &EditSession::sheetProblem, this, [this](const QString &message) {
        // A non-empty problem drops the sprite's images; an empty one only clears the message box.
        if (!message.isEmpty())
            clearSprite();
        setMessage(message);
        refreshHoverNote();
    });
    connect(session, &EditSession::referenceChanged, this, &SpriteViewer::setReferences);
    // A pseudo sprite has no rectangle to leave its sheet.
    connect(session, &EditSession::spriteShown, this, [this](int, int entry) {
        if (entry < 0 && !underMouse())
            emit pixelHovered(QString());
    });
}

// Stores the axis without rounding or layout. The real values are always overwritten, so later
// fractional moves start from this exact place.
void SpriteViewer::setAxis(int row, int column)
{
    m_axisRealRow = row;
    m_axisRealColumn = column;
    // The real values change even when the drawn axis doesn't.
    if (row == m_axisRow && column == m_axisColumn)
        return;
    m_axisRow = row;
    m_axisColumn = column;
    // References are placed relative to the axis, so the blended layer always goes stale; the grid
    // layer is dropped only when a grid is drawn, since it is anchored at the axis.
    invalidateBase(m_tileGrid);
}

void SpriteViewer::placeAxis(double row, double column)
{
    // Rounds with numbers::roundHalfEven and clamps to the qint16 range, which keeps later
    // magnified sums small.
    const auto whole = [](double value) {
        return int(qBound<double>(std::numeric_limits<qint16>::min(),
                                  numbers::roundHalfEven(value),
                                  std::numeric_limits<qint16>::max()));
    };
    setAxis(whole(row), whole(column));
    // setAxis stored the rounded values, so the real ones are set again afterwards; two half-pixel
    // steps then add up: 100 becomes 100.5 and then 101.0.
    m_axisRealRow = row;
    m_axisRealColumn = column;
    updateScrollBars();
}

void SpriteViewer::setAxisVisible(bool visible)
{
    // The axis adds its box to the scrollable content, so the bars are laid out again.
    m_axisVisible = visible;
    updateScrollBars();
    update();
}

void SpriteViewer::setAxisColour(const LineColour &colour)
{
    m_axisColour = colour;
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

// Gives the frame as an inclusive rectangle whose edges are the lines one pixel outside the
// picture, each clamped just off the surface. It uses m_frameOffset rather than the picture's
// offset, so setPictureOffset moves the picture while the frame stays where setPicture put it.
// With axis 100, frame offset -8, magnification 2 and width 16, the lines are at 83 and 116.
QRect SpriteViewer::frameLines() const
{
    const QSize area = surfaceSize();
    const qint64 m = m_magnification;
    const qint64 left = m_axisColumn + qint64(m_frameOffset.x()) * m;
    const qint64 top = m_axisRow + qint64(m_frameOffset.y()) * m;
    return QRect(QPoint(clampLine(left - 1, area.width()), clampLine(top - 1, area.height())),
                 QPoint(clampLine(left + m_picture.size.width() * m, area.width()),
                        clampLine(top + m_picture.size.height() * m, area.height())));
}

// The picture itself is painted afresh on each paint, so only a zoom change, which changes
// gridPeriod, touches the cached layers.
void SpriteViewer::setPicture(const SpritePicture &picture)
{
    const bool zoomChanged = picture.zoom != m_picture.zoom;
    m_picture = picture;
    // The frame follows each new picture, even one whose offset differs.
    m_frameOffset = picture.offset;
    if (zoomChanged && m_tileGrid)
        invalidateBase(true);
    updateScrollBars();
    update();
}

// Moves the picture only; the frame keeps its place.
void SpriteViewer::setPictureOffset(QPoint offset)
{
    m_picture.offset = offset;
    updateScrollBars();
    update();
}

void SpriteViewer::setReference(const SpritePicture &reference)
{
    setReferences(reference, SpritePicture(), false);
}

// The second reference is blended first and the first on top of it; nextSide picks the tint used
// for the first one. Nothing is blended without onion skin, so nothing else goes stale then.
void SpriteViewer::setReferences(const SpritePicture &reference, const SpritePicture &second,
                                 bool nextSide)
{
    m_reference = reference;
    m_secondReference = second;
    m_referenceNext = nextSide;
    if (m_onionSkin)
        invalidateBase();
}

void SpriteViewer::setOnionOpacity(double opacity)
{
    // Values outside the limits are clamped, not rejected.
    m_onionOpacity = qBound(OnionOpacityMin, opacity, OnionOpacityMax);
    if (m_onionSkin)
        invalidateBase();
}

void SpriteViewer::setOnionTint(bool on)
{
    m_onionTint = on;
    if (m_onionSkin)
        invalidateBase();
}

void SpriteViewer::setOnionSkin(bool on)
{
    // Turning onion skin on or off always rebuilds the blended layer, but not the grid.
    m_onionSkin = on;
    invalidateBase();
}

void SpriteViewer::setTileGrid(bool on)
{
    // The grid layer is rebuilt both to add a grid and to remove one.
    m_tileGrid = on;
    invalidateBase(true);
}

void SpriteViewer::setMagnification(int factor)
{
    // Unknown factors and the current factor are ignored, so magnificationChanged fires only on a
    // real change.
    if (!magnifications().contains(factor) || factor == m_magnification)
        return;
    m_magnification = factor;
    // The grid period depends on the magnification. The axis doesn't move here: fitSprite and the
    // wheel place it themselves.
    invalidateBase(m_tileGrid);
    updateScrollBars();
    emit magnificationChanged(factor);
    // The reading under the mouse follows the new magnification at once.
    if (underMouse())
        emit pixelHovered(describePixel(mapFromGlobal(QCursor::pos()) - contentsRect().topLeft()));
}

void SpriteViewer::magnifyMore()
{
    const QList<int> &all = magnifications();
    // If the current factor isn't listed, indexOf gives -1 and the smallest factor is chosen; at
    // the last entry the index stays put and setMagnification ignores the unchanged factor.
    const qsizetype at = all.indexOf(m_magnification);
    setMagnification(all.value(qMin(at + 1, all.size() - 1)));
}

void SpriteViewer::magnifyLess()
{
    const QList<int> &all = magnifications();
    const qsizetype at = all.indexOf(m_magnification);
    // At the first entry the index stays at 0, and setMagnification ignores the unchanged factor.
    setMagnification(all.value(qMax<qsizetype>(at - 1, 0)));
}

void SpriteViewer::setSpriteShown(bool shown)
{
    // References are blended only while the sprite is shown, so the blended layer is rebuilt.
    m_spriteShown = shown;
    updateScrollBars();
    invalidateBase();
}

// Drops the images, the sheet and both references, but leaves the picture's size and offsets in
// place.
void SpriteViewer::clearSprite()
{
    m_picture.cut = QImage();
    m_picture.mask = QImage();
    m_picture.sheet = imaging::Sheet();
    m_reference = SpritePicture();
    m_secondReference = SpritePicture();
    invalidateBase();
}

void SpriteViewer::setMessage(const QString &message)
{
    // Paths of any length stay quick to lay out: the middle of a long text goes.
    constexpr qsizetype keep = 240;
    // A message longer than 480 characters keeps its first and last 240 around an ellipsis, so a
    // 1000-character path becomes 481 characters.
    m_message = message.size() > 2 * keep
                    ? message.left(keep) + QStringLiteral("\u2026") + message.right(keep)
                    : message;
    update();
}

int SpriteViewer::gridPeriod() const
{
    // 64 pixels across at normal zoom and 1x; a zi2 picture's tiles are twice that.
    return 8 * m_magnification * nfo::zoomEighths(m_picture.zoom);
}

// Blends GridColour by its alpha over the 2:1 tile edges that pass through the axis. The period
// must be positive, since floorDiv divides by it.
void SpriteViewer::paintGrid(QImage &image) const
{
    // Edges in 2:1 steps from the north corner at the axis: x - 2y and x + 2y repeat by the
    // period, each edge two pixels across for one down.
    const int period = gridPeriod();
    // The colour is multiplied by its alpha once, and each blend then needs only the background's
    // share; adding 127 before dividing by 255 rounds to nearest.
    const int width = image.width();
    const int alpha = qAlpha(GridColour);
    const int keep = 255 - alpha;
    const int red = qRed(GridColour) * alpha;
    const int green = qGreen(GridColour) * alpha;
    const int blue = qBlue(GridColour) * alpha;
    // The flags mean a pixel where two edges cross is blended once, not twice.
    std::vector<char> onEdge(size_t(width), 0);
    for (int y = 0; y < image.height(); ++y) {
        std::fill(onEdge.begin(), onEdge.end(), 0);
        const qint64 dy = qint64(y) - m_axisRow;
        // The first start moves right by two for each row below the axis and the second moves
        // left, one pixel further out. With axis column 100 three rows below it, the starts are
        // 106 and 93.
        const qint64 starts[] = {m_axisColumn + 2 * dy, m_axisColumn - 2 * dy - 1};
        for (qint64 start : starts) {
            // Each start is reduced into the range 0 to period - 1 before stepping: with a period
            // of 64, 106 gives 42, 106, 170 and so on, and 93 gives 29, 93, 157.
            for (qint64 x = start - floorDiv(start, period) * period; x < width; x += period) {
                onEdge[size_t(x)] = 1;
                if (x + 1 < width)
                    onEdge[size_t(x + 1)] = 1;
            }
        }
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            if (!onEdge[size_t(x)])
                continue;
            const QRgb under = line[x];
            line[x] = qRgb((red + qRed(under) * keep + 127) / 255,
                           (green + qGreen(under) * keep + 127) / 255,
                           (blue + qBlue(under) * keep + 127) / 255);
        }
    }
}

// Blends one reference cut over the image at the onion opacity, with an optional tint. Only the
// sheet columns and rows that reach the image are visited. The cut's scan lines are read as 32-bit
// premultiplied pixels, so the cut must be in such a format.
void SpriteViewer::blendReference(QImage &image, const SpritePicture &ref, QRgb tint) const
{
    // Each sheet row is blended once into the first screen row of its block and copied to the
    // rest: at 8x that is an eighth of the work a painter at an opacity does.
    const qint64 m = m_magnification;
    const qint64 left = m_axisColumn + (qint64(ref.offset.x()) + ref.cutOffset.x()) * m;
    const qint64 top = m_axisRow + (qint64(ref.offset.y()) + ref.cutOffset.y()) * m;
    // With left = -5 and magnification 4, x0 = floorDiv(5, 4) = 1: column 0 covers -5 to -2 and is
    // skipped, while column 1 covers -1 to 2 and is partly visible.
    const qint64 x0 = qMax<qint64>(0, floorDiv(-left, m));
    const qint64 y0 = qMax<qint64>(0, floorDiv(-top, m));
    // Rounds up, so a column only partly on the image is still drawn.
    const qint64 x1 = qMin<qint64>(ref.cut.width(), floorDiv(image.width() - left + m - 1, m));
    const qint64 y1 = qMin<qint64>(ref.cut.height(), floorDiv(image.height() - top + m - 1, m));
    // The opacity in 256ths: 0.5 gives 128.
    const int weight = qRound(m_onionOpacity * 256);
    // A tint takes half of each pixel's colour, scaled by the pixel's own alpha.
    const bool tinted = qAlpha(tint) != 0;
    for (qint64 sy = y0; sy < y1; ++sy) {
        const int firstRow = int(qMax<qint64>(0, top + sy * m));
        const int endRow = int(qMin<qint64>(image.height(), top + (sy + 1) * m));
        const auto *source = reinterpret_cast<const QRgb *>(ref.cut.constScanLine(int(sy)));
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(firstRow));
        const int from = int(qMax<qint64>(0, left + x0 * m));
        const int to = int(qMin<qint64>(image.width(), left + x1 * m));
        for (qint64 sx = x0; sx < x1; ++sx) {
            QRgb pixel = source[sx]; // premultiplied
            // At weight 128, an opaque pixel contributes alpha 127; the background keeps 128/255
            // of its colour and the red channel adds 200 * 128 >> 8 = 100.
            const int alpha = qAlpha(pixel) * weight >> 8;
            if (alpha == 0)
                continue;
            if (tinted) {
                // A premultiplied tint at the pixel's alpha is averaged with the pixel; a fully
                // transparent pixel never reaches this point.
                const int a = qAlpha(pixel);
                pixel = qRgba((qRed(pixel) + qRed(tint) * a / 255) / 2,
                              (qGreen(pixel) + qGreen(tint) * a / 255) / 2,
                              (qBlue(pixel) + qBlue(tint) * a / 255) / 2, a);
            }
            const int keep = 255 - alpha;
            const int begin = int(qMax<qint64>(0, left + sx * m));
            const int end = int(qMin<qint64>(image.width(), left + (sx + 1) * m));
            for (int x = begin; x < end; ++x) {
                const QRgb under = row[x];
                row[x] = qRgb((qRed(pixel) * weight >> 8) + (qRed(under) * keep + 127) / 255,
                              (qGreen(pixel) * weight >> 8) + (qGreen(under) * keep + 127) / 255,
                              (qBlue(pixel) * weight >> 8) + (qBlue(under) * keep + 127) / 255);
            }
        }
        // Copies only the columns this sheet row covers, from the finished first row into the
        // other rows of its block.
        for (int y = firstRow + 1; y < endRow && from < to; ++y)
            std::copy(row + from, row + to, reinterpret_cast<QRgb *>(image.scanLine(y)) + from);
    }
}

// Returns the cached base, rebuilding whichever layers are stale. The method is const, but it
// fills the cached members.
const QImage &SpriteViewer::base() const
{
    if (!m_griddedValid) {
        m_gridded = m_background;
        if (m_tileGrid)
            paintGrid(m_gridded); // detaches from the background
        m_griddedValid = true;
        // A new grid layer means the blended layer was built on the old one.
        m_baseValid = false;
    }
    if (!m_baseValid) {
        // Starts from the grid layer, so blending writes into a copy and the grid layer is kept
        // for the next rebuild.
        m_base = m_gridded;
        if (m_spriteShown && m_onionSkin) {
            const QRgb before = m_onionTint ? TintBefore : 0;
            const QRgb after = m_onionTint ? TintAfter : 0;
            // Blended first, so the first reference ends up on top.
            if (!m_secondReference.cut.isNull())
                blendReference(m_base, m_secondReference, after);
            if (!m_reference.cut.isNull())
                blendReference(m_base, m_reference, m_referenceNext ? after : before);
        }
        m_baseValid = true;
    }
    return m_base;
}

QImage SpriteViewer::grabSurface(qreal devicePixelRatio) const
{
    // Sized in device pixels, with paintSurface drawing in logical ones through the ratio.
    QImage image(surfaceSize() * devicePixelRatio, QImage::Format_RGB32);
    image.setDevicePixelRatio(devicePixelRatio);
    QPainter painter(&image);
    paintSurface(painter);
    return image;
}

void SpriteViewer::paintEvent(QPaintEvent *event)
{
    // QFrame draws the sunken panel first. The clip and the shift make surface (0, 0) the contents
    // rect's corner, the same origin the mouse handlers subtract.
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect area = contentsRect();
    painter.setClipRect(area);
    painter.translate(area.topLeft());
    paintSurface(painter);
}

// Draws a picture's cut at the current magnification, using the same visible-range maths as
// blendReference but against area. With a cut 100 wide, left = 450, area width 500 and
// magnification 4, x1 = min(100, floorDiv(53, 4)) = 13, so 13 columns are drawn over a width of 52
// that reaches 502; the clip cuts off the rest.
void SpriteViewer::paintPicture(QPainter &painter, const SpritePicture &picture, QSize area) const
{
    if (picture.cut.isNull())
        return;
    // Only the part of the cut that reaches the surface is scaled: a large picture at 8x
    // would otherwise cost far more than the surface it covers.
    const qint64 m = m_magnification;
    const qint64 left = m_axisColumn + (qint64(picture.offset.x()) + picture.cutOffset.x()) * m;
    const qint64 top = m_axisRow + (qint64(picture.offset.y()) + picture.cutOffset.y()) * m;
    const qint64 x0 = qMax<qint64>(0, floorDiv(-left, m));
    const qint64 y0 = qMax<qint64>(0, floorDiv(-top, m));
    const qint64 x1 = qMin<qint64>(picture.cut.width(), floorDiv(area.width() - left + m - 1, m));
    const qint64 y1 = qMin<qint64>(picture.cut.height(), floorDiv(area.height() - top + m - 1, m));
    if (x0 >= x1 || y0 >= y1)
        return;
    const QRect source(int(x0), int(y0), int(x1 - x0), int(y1 - y0));
    const QRect target(int(left + x0 * m), int(top + y0 * m), source.width() * int(m),
                       source.height() * int(m));
    // At 1x, nothing is scaled.
    if (m == 1)
        painter.drawImage(target.topLeft(), picture.cut, source);
    else
        painter.drawImage(target, picture.cut, source);
}

// Paints in this order: base, frame lines, axis lines, picture, mask, off-sheet hatch, handles,
// message, each over the one before.
void SpriteViewer::paintSurface(QPainter &painter) const
{
    // Whole pixels only: a magnified sheet pixel is a block of one colour at any ratio.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const QSize area = surfaceSize();
    painter.drawImage(0, 0, base());
    const bool drawn = m_spriteShown && m_picture.hasSize();
    // Lines run across the whole surface; the picture covers them where it lies.
    if (m_frameVisible && drawn) {
        const QColor colour = m_frameColour.resolve(palette());
        const QRect lines = frameLines();
        painter.fillRect(0, lines.top(), area.width(), 1, colour);
        painter.fillRect(0, lines.bottom(), area.width(), 1, colour);
        painter.fillRect(lines.left(), 0, 1, area.height(), colour);
        painter.fillRect(lines.right(), 0, 1, area.height(), colour);
    }
    if (m_axisVisible) {
        const QColor colour = m_axisColour.resolve(palette());
        painter.fillRect(0, m_axisRow, area.width(), 1, colour);
        painter.fillRect(m_axisColumn, 0, 1, area.height(), colour);
    }
    if (m_spriteShown) {
        paintPicture(painter, m_picture, area);
        if (!m_picture.mask.isNull()) {
            // The mask is placed at the picture's offset with no cut offset, so it starts at the
            // sprite's corner rather than at the cut's.
            SpritePicture mask = m_picture;
            mask.cut = m_picture.mask;
            mask.cutOffset = QPoint();
            paintPicture(painter, mask, area);
        }
        paintOffSheet(painter);
        const QColor outline = m_frameColour.resolve(palette());
        // The outline fill followed by an inset fill in the Base colour leaves a one-pixel border.
        for (const SizeHandle &handle : sizeHandles()) {
            painter.fillRect(handle.area, outline);
            painter.fillRect(handle.area.adjusted(1, 1, -1, -1), palette().color(QPalette::Base));
        }
    }
    if (!m_message.isEmpty()) {
        const QRect box = QRect(QPoint(), area).adjusted(4, 4, -4, -4);
        painter.fillRect(box, QColor(0, 0, 0, 170));
        painter.setPen(Qt::white);
        // Wrapping anywhere lets a long path without spaces still fit the box.
        painter.drawText(box.adjusted(4, 4, -4, -4), Qt::AlignCenter | Qt::TextWrapAnywhere,
                         m_message);
    }
}

// Gives the margins by which the sprite's rectangle on its sheet passes the sheet image, computed
// by checks::overhang; none when there is no size or no sheet image.
QMargins SpriteViewer::offSheet() const
{
    const QSize sheet = m_picture.sheet.image.size();
    if (!m_picture.hasSize() || sheet.isEmpty())
        return {};
    return checks::overhang(m_picture.sheetPos.x(), m_picture.sheetPos.y(), m_picture.size.width(),
                            m_picture.size.height(), sheet);
}

QString SpriteViewer::overhangNote() const
{
    const QMargins outside = offSheet();
    // A hidden sprite gets no note, even when it passes its sheet.
    if (outside.isNull() || !m_spriteShown)
        return {};
    return QStringLiteral("Leaves its sheet by ") + checks::overhangText(outside);
}

void SpriteViewer::refreshHoverNote()
{
    // Uses the pointer position stored by the last mouse move.
    if (underMouse())
        emit pixelHovered(describePixel(m_pointer));
    else
        emit pixelHovered(overhangNote());
}

// Hatches the part of the sprite's rectangle that lies outside its sheet.
void SpriteViewer::paintOffSheet(QPainter &painter) const
{
    if (offSheet().isNull())
        return;
    // The rectangle and the sheet in surface pixels; what of the one the other lacks is marked
    // in hatched red, never left to look transparent.
    const qint64 m = m_magnification;
    // These are the sprite's own pixels, one inside each frame line.
    const qint64 left = m_axisColumn + qint64(m_picture.offset.x()) * m;
    const qint64 top = m_axisRow + qint64(m_picture.offset.y()) * m;
    const auto bounded = [](qint64 v) { return int(qBound(qint64(-1) << 20, v, qint64(1) << 20)); };
    const QRect rectangle(QPoint(bounded(left), bounded(top)),
                          QPoint(bounded(left + m_picture.size.width() * m - 1),
                                 bounded(top + m_picture.size.height() * m - 1)));
    const QSize sheet = m_picture.sheet.image.size();
    // The sheet is placed so that sheetPos lands on the rectangle's corner: with sheetPos x -3 and
    // magnification 2, the sheet starts 6 surface pixels right of the rectangle, and those 6
    // columns are hatched.
    const qint64 sheetLeft = left - qint64(m_picture.sheetPos.x()) * m;
    const qint64 sheetTop = top - qint64(m_picture.sheetPos.y()) * m;
    const QRect onSheet(QPoint(bounded(sheetLeft), bounded(sheetTop)),
                        QPoint(bounded(sheetLeft + sheet.width() * m - 1),
                               bounded(sheetTop + sheet.height() * m - 1)));
    const QRegion off = QRegion(rectangle).subtracted(QRegion(onSheet));
    // Saved and restored, so the clip doesn't reach the handles and the message painted
    // afterwards.
    painter.save();
    painter.setClipRegion(off, Qt::IntersectClip);
    painter.fillRect(rectangle, QColor(150, 0, 0));
    painter.fillRect(rectangle, QBrush(QColor(255, 80, 80), Qt::BDiagPattern));
    painter.restore();
}

// Gives the hover reading for a surface position, or an empty text when nothing is shown or a
// message covers the surface.
QString SpriteViewer::describePixel(QPoint surfacePos) const
{
    if (!m_spriteShown || !m_picture.hasSize() || !m_message.isEmpty())
        return {};
    const qint64 m = m_magnification;
    // Rounds down, not toward zero: at magnification 4 with the axis at column 100, x = 97 gives
    // -1, the pixel just left of the origin, where truncation would give 0.
    const qint64 dx = floorDiv(qint64(surfacePos.x()) - m_axisColumn, m);
    const qint64 dy = floorDiv(qint64(surfacePos.y()) - m_axisRow, m);
    const qint64 inX = dx - m_picture.offset.x();
    const qint64 inY = dy - m_picture.offset.y();
    if (inX < 0 || inY < 0 || inX >= m_picture.size.width() || inY >= m_picture.size.height())
        return QStringLiteral("Outside the sprite: %1, %2 from the origin").arg(dx).arg(dy);
    const qint64 sheetX = m_picture.sheetPos.x() + inX;
    const qint64 sheetY = m_picture.sheetPos.y() + inY;
    QString text = QStringLiteral("Sheet %1, %2").arg(sheetX).arg(sheetY);
    const QImage &image = m_picture.sheet.image;
    // The sheet image's bounds are checked before pixel(), which reads from the image.
    if (sheetX < 0 || sheetY < 0 || sheetX >= image.width() || sheetY >= image.height())
        return text +
               QStringLiteral(": outside the sheet (%1)").arg(checks::overhangText(offSheet()));
    const QPoint at{int(sheetX), int(sheetY)};
    const QRgb colour = image.pixel(at);
    using imaging::Transparency;
    const Transparency clear = m_picture.sheet.transparency;
    // A pixel counts as transparent only in the way the sheet's own transparency mode defines.
    if ((clear == Transparency::BlueKey && colour == imaging::PureBlue) ||
        (clear == Transparency::PaletteIndexZero && image.format() == QImage::Format_Indexed8 &&
         image.pixelIndex(at) == 0) ||
        (clear == Transparency::Alpha && qAlpha(colour) == 0))
        return text + QStringLiteral(": transparent");
    const QString rgb =
        QStringLiteral("%1, %2, %3").arg(qRed(colour)).arg(qGreen(colour)).arg(qBlue(colour));
    if (image.format() == QImage::Format_Indexed8)
        return text + QStringLiteral(": palette index %1 (%2)").arg(image.pixelIndex(at)).arg(rgb);
    // The alpha is shown only for images that carry one.
    if (image.hasAlphaChannel())
        return text + QStringLiteral(": colour %1, alpha %2").arg(rgb).arg(qAlpha(colour));
    return text + QStringLiteral(": colour ") + rgb;
}

// Handles the wheel: without Ctrl it pans while a bar shows; with Ctrl it changes magnification
// around the pointer.
void SpriteViewer::wheelEvent(QWheelEvent *event)
{
    const int delta = event->angleDelta().y();
    if (!(event->modifiers() & Qt::ControlModifier)) {
        // The wheel scrolls the view, Shift+wheel across, while there is more to see.
        const bool across = (event->modifiers() & Qt::ShiftModifier) || event->angleDelta().x() != 0;
        QScrollBar *bar = across ? m_hbar : m_vbar;
        // A horizontal delta wins; otherwise Shift uses the vertical delta to go across.
        const int amount = across && event->angleDelta().x() != 0 ? event->angleDelta().x() : delta;
        // With no bar on that axis there is nothing to scroll, so the event goes on to the parent.
        if (!bar->isVisible() || amount == 0) {
            QFrame::wheelEvent(event);
            return;
        }
        // One notch of 120 pans 48 pixels; a positive delta moves the picture down or right.
        const int by = amount * 48 / 120;
        pan(across ? QPoint(by, 0) : QPoint(0, by));
        event->accept();
        return;
    }
    // Ctrl+wheel magnifies around the pointer: the sheet pixel under it stays there.
    const QPointF at = event->position() - QPointF(contentsRect().topLeft());
    const int before = m_magnification;
    if (delta > 0)
        magnifyMore();
    else if (delta < 0)
        magnifyLess();
    if (m_magnification != before) {
        const double scale = double(m_magnification) / before;
        // Keeps the sheet pixel under the pointer. With the pointer at x 200, axis column 100 and
        // a change from 2 to 4, the scale is 2 and the column becomes 200 - 100 * 2 = 0; the
        // pointer was 50 sheet pixels from the axis before and is 50 after.
        placeAxis(std::floor(at.y() - (at.y() - m_axisRow) * scale),
                  std::floor(at.x() - (at.x() - m_axisColumn) * scale));
    }
    event->accept();
}

// Gives three handles, none when the frame is hidden, nothing is shown, or the picture covers
// fewer than HandleMinimum surface pixels in either direction.
QList<SpriteViewer::SizeHandle> SpriteViewer::sizeHandles() const
{
    if (!m_frameVisible || !m_spriteShown || !m_picture.hasSize() ||
        qint64(m_picture.size.width()) * m_magnification < HandleMinimum ||
        qint64(m_picture.size.height()) * m_magnification < HandleMinimum)
        return {};
    // Just outside the frame, so they never hide a pixel of the picture.
    const QRect lines = frameLines();
    const int middleX = (lines.left() + lines.right()) / 2;
    const int middleY = (lines.top() + lines.bottom()) / 2;
    // Side handles are 7 long, from middle - 3 to middle + 3, so they centre on the middle line.
    return {{QRect(lines.right() + 1, lines.bottom() + 1, 6, 6), SpriteDrag::Kind::Size},
            {QRect(lines.right() + 1, middleY - 3, 6, 7), SpriteDrag::Kind::Width},
            {QRect(middleX - 3, lines.bottom() + 1, 7, 6), SpriteDrag::Kind::Height}};
}

// A middle press, or a left press with Space held, starts a pan. Otherwise a left press on a shown
// sprite starts a drag: Ctrl resizes, Shift moves the sheet place, a handle gives its own kind,
// and anything else moves the offsets.
void SpriteViewer::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::MiddleButton ||
        (event->button() == Qt::LeftButton && m_spaceHeld)) {
        m_panning = true;
        m_panFrom = event->position().toPoint();
        setCursor(Qt::ClosedHandCursor);
        event->accept();
        return;
    }
    // A left press during a middle-button pan starts no drag.
    if (event->button() == Qt::LeftButton && !m_panning && m_spriteShown && m_picture.hasSize()) {
        const QPoint at = event->position().toPoint() - contentsRect().topLeft();
        m_dragKind = SpriteDrag::Kind::Offsets;
        if (event->modifiers() & Qt::ControlModifier) {
            m_dragKind = SpriteDrag::Kind::Size;
        } else if (event->modifiers() & Qt::ShiftModifier) {
            m_dragKind = SpriteDrag::Kind::SheetPlace;
        } else {
            for (const SizeHandle &handle : sizeHandles()) {
                // The hit area grows 3 pixels up and left and 2 down and right, matching
                // showHandleCursor, so the cursor shows what a press would do.
                if (handle.area.adjusted(-3, -3, 2, 2).contains(at)) {
                    m_dragKind = handle.kind;
                    break;
                }
            }
        }
        m_dragging = true;
        m_dragFrom = event->position().toPoint();
        m_dragTotal = QPoint();
        // Taking focus lets Space and focus-out reach the viewer while the drag lasts.
        setFocus(Qt::MouseFocusReason);
        event->accept();
        return;
    }
    QFrame::mousePressEvent(event);
}

void SpriteViewer::endDrag()
{
    // Repeated calls emit spriteDragEnded only once per drag.
    if (!m_dragging)
        return;
    m_dragging = false;
    emit spriteDragEnded();
}

void SpriteViewer::showHandleCursor(QPoint surfacePos)
{
    // The hand cursor for Space or a pan takes precedence over handle cursors.
    if (m_spaceHeld || m_panning)
        return;
    for (const SizeHandle &handle : sizeHandles()) {
        if (handle.area.adjusted(-3, -3, 2, 2).contains(surfacePos)) {
            setCursor(handle.kind == SpriteDrag::Kind::Size    ? Qt::SizeFDiagCursor
                      : handle.kind == SpriteDrag::Kind::Width ? Qt::SizeHorCursor
                                                               : Qt::SizeVerCursor);
            return;
        }
    }
    unsetCursor();
}

void SpriteViewer::mouseReleaseEvent(QMouseEvent *event)
{
    // Only the left button ends a drag.
    if (m_dragging && event->button() == Qt::LeftButton) {
        endDrag();
        event->accept();
        return;
    }
    // buttons() no longer holds the released button, so the pan ends once neither panning button
    // is held.
    if (m_panning && !(event->buttons() & (Qt::MiddleButton | Qt::LeftButton))) {
        m_panning = false;
        if (m_spaceHeld)
            setCursor(Qt::OpenHandCursor);
        else
            unsetCursor();
        event->accept();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

void SpriteViewer::keyPressEvent(QKeyEvent *event)
{
    // Only a bare Space arms panning; auto-repeats are accepted without changes, so they don't
    // reach the parent.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        if (!event->isAutoRepeat()) {
            m_spaceHeld = true;
            if (!m_panning)
                setCursor(Qt::OpenHandCursor);
        }
        event->accept();
        return;
    }
    QFrame::keyPressEvent(event);
}

void SpriteViewer::keyReleaseEvent(QKeyEvent *event)
{
    // Released with any modifiers, so Space pressed bare and released with a modifier still
    // disarms.
    if (event->key() == Qt::Key_Space) {
        if (!event->isAutoRepeat()) {
            m_spaceHeld = false;
            if (!m_panning)
                unsetCursor();
        }
        event->accept();
        return;
    }
    QFrame::keyReleaseEvent(event);
}

void SpriteViewer::focusOutEvent(QFocusEvent *event)
{
    // A question asked part-way takes the pointer: the drag ends with it.
    endDrag();
    // A Space released elsewhere never reaches the viewer.
    m_spaceHeld = false;
    if (!m_panning)
        unsetCursor();
    QFrame::focusOutEvent(event);
}

void SpriteViewer::mouseMoveEvent(QMouseEvent *event)
{
    if (m_panning) {
        const QPoint now = event->position().toPoint();
        // Measured from the previous move, then moved on, so no movement is counted twice.
        pan(now - m_panFrom);
        m_panFrom = now;
    } else if (m_dragging && !(event->buttons() & Qt::LeftButton)) {
        // The release went elsewhere (a question asked part-way took the pointer).
        endDrag();
    } else if (m_dragging) {
        // Whole sprite pixels of the whole movement, so that a slow drag adds up like a fast one.
        const QPoint moved = event->position().toPoint() - m_dragFrom;
        // Divides toward zero: at magnification 4, 7 pixels gives 1 and -7 gives -1, so anything
        // from -3 to 3 is 0.
        const QPoint total(moved.x() / m_magnification, moved.y() / m_magnification);
        // A signal goes out only when the count of whole pixels changes.
        if (total != m_dragTotal) {
            m_dragTotal = total;
            emit spriteDragged(m_dragKind, total);
        }
    } else {
        showHandleCursor(event->position().toPoint() - contentsRect().topLeft());
    }
    // Kept in surface coordinates for refreshHoverNote.
    m_pointer = event->position().toPoint() - contentsRect().topLeft();
    emit pixelHovered(describePixel(m_pointer));
    QFrame::mouseMoveEvent(event);
}

void SpriteViewer::leaveEvent(QEvent *event)
{
    // Off the surface there is no pixel to read, so the overhang note, if any, takes its place.
    emit pixelHovered(overhangNote());
    QFrame::leaveEvent(event);
}
