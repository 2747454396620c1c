/*
 * Draws a row of thumbnail cells for the sprite on view and for up to Around real neighbours on
 * either side, taken from the EditSession. Layout is lazy: the session's signals only mark m_valid
 * false and ask for a repaint, and build runs at the next call to paintEvent, sprites or cellOf.
 * Thumbnails are cached in m_thumbnails by sprite and entry. A value change, a document reset, a
 * sheet reload or a new background drops the cache, while a new sprite on view or a ready picture
 * only lays the cells out again. Clicks are matched against the cells of the last build.
 */
#include "spritestrip.h"

#include "spriteviewer.h"

#include "session/editsession.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

// Gap separates the cells and starts the row; a further 12 pixels above each cell hold its number.
// MinCell keeps a tiny sprite at least 24 pixels each way, so its cell can still be clicked.
constexpr int Gap = 6;
constexpr int MinCell = 24;

} // namespace

SpriteStrip::SpriteStrip(EditSession *session, SpriteViewer *viewer, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_viewer(viewer)
{
    setObjectName(QStringLiteral("spriteStrip"));
    connect(session, &EditSession::spriteShown, this, &SpriteStrip::invalidate);
    connect(session, &EditSession::pictureReady, this, &SpriteStrip::invalidate);
    connect(&session->document(), &nfo::NfoDocument::documentReset, this,
            &SpriteStrip::forgetThumbnails);
    connect(&session->document(), &nfo::NfoDocument::valueChanged, this,
            &SpriteStrip::forgetThumbnails);
    connect(session, &EditSession::sheetReloaded, this, &SpriteStrip::forgetThumbnails);
    connect(viewer, &SpriteViewer::backgroundChanged, this, &SpriteStrip::forgetThumbnails);
}

void SpriteStrip::forgetThumbnails()
{
    m_thumbnails.clear();
    invalidate();
}

QImage SpriteStrip::thumbnail(int sprite, int entry) const
{
    // The sprite fills the high 32 bits and the entry the low 32 bits; through quint32, entry -1
    // becomes all ones and never meets entry 0. Sprite 3 with entry 1 gives 0x0000000300000001.
    const quint64 key = (quint64(quint32(sprite)) << 32) | quint32(entry);
    if (auto found = m_thumbnails.constFind(key); found != m_thumbnails.cend())
        return *found;
    const nfo::NfoDocument &document = m_session->document();
    QPoint cut;
    QString why;
    // cutEntry gives the picture's position within the cell through cut; the reason is not used
    // here, and a null picture leaves only the background.
    const QImage picture = m_session->cutEntry(sprite, entry, &cut, &why);
    // Worked example: a 10x40 sprite gives 24x40; a 300x50 sprite gives 300x50, bounded to 160x50,
    // so the picture is clipped at its right edge.
    const QSize full(qMax(MinCell, document.entryValue(sprite, entry, nfo::ColXSize)),
                     qMax(MinCell, document.entryValue(sprite, entry, nfo::ColYSize)));
    const QSize size = full.boundedTo(QSize(MaxCell, MaxCell));
    QImage image(size, QImage::Format_RGB32);
    {
        QPainter painter(&image);
        // The painter lives in its own block, so it has finished with the image before the image
        // is cached and returned.
        painter.drawImage(QPoint(0, 0), m_viewer->background(), QRect(QPoint(0, 0), size));
        if (!picture.isNull())
            painter.drawImage(cut, picture);
    }
    // A handful around the sprite on view is all that is ever needed again soon.
    if (m_thumbnails.size() > 8 * Around)
        m_thumbnails.clear();
    m_thumbnails.insert(key, image);
    return image;
}

void SpriteStrip::invalidate()
{
    m_valid = false;
    // A hidden strip is not painted, so nothing is cut until it shows again.
    if (isVisible())
        update();
}

void SpriteStrip::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The cells are built again at the first paint after the strip is shown, even when no signal
    // came while it was hidden.
    m_valid = false;
}

QSize SpriteStrip::sizeHint() const
{
    // 2 * 4 * 72 gives 576 pixels wide, 96 high.
    return QSize(2 * Around * 72, 96);
}

void SpriteStrip::build() const
{
    // m_valid is set before anything can return early, and m_builds is counted even when no
    // document is open.
    m_valid = true;
    ++m_builds;
    m_cells.clear();
    const nfo::NfoDocument &document = m_session->document();
    if (!document.isOpen())
        return;
    const int current = m_session->currentSprite();
    QList<int> sprites;
    // Steps left with realNeighbour and prepends each sprite, so the leftmost comes first; it
    // stops after Around sprites or at -1. A pseudo current sprite is left out, but its real
    // neighbours are kept.
    for (int at = current, n = 0; n < Around && (at = m_session->realNeighbour(at, -1)) >= 0; ++n)
        sprites.prepend(at);
    const nfo::SpriteRow *row = document.row(current);
    if (row && !row->isPseudo())
        sprites.append(current);
    for (int at = current, n = 0; n < Around && (at = m_session->realNeighbour(at, 1)) >= 0; ++n)
        sprites.append(at);

    // Cells sit side by side at their own widths below the number band; widths of 24 and 40 put
    // their left edges at 6 and 36.
    int x = Gap;
    for (int sprite : sprites) {
        Cell cell;
        cell.sprite = sprite;
        cell.image = thumbnail(sprite, m_session->entryFor(sprite));
        cell.place = QRect(QPoint(x, Gap + 12), cell.image.size());
        x += cell.image.width() + Gap;
        m_cells.append(cell);
    }
}

QList<int> SpriteStrip::sprites() const
{
    if (!m_valid)
        build();
    QList<int> all;
    for (const Cell &cell : std::as_const(m_cells))
        all.append(cell.sprite);
    return all;
}

QRect SpriteStrip::cellOf(int sprite) const
{
    if (!m_valid)
        build();
    for (const Cell &cell : std::as_const(m_cells))
        if (cell.sprite == sprite)
            return cell.place;
    // A sprite not in the strip gives an empty QRect.
    return {};
}

void SpriteStrip::paintEvent(QPaintEvent *)
{
    if (!m_valid)
        build();
    QPainter painter(this);
    const int current = m_session->currentSprite();
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    painter.setFont(small);
    for (const Cell &cell : std::as_const(m_cells)) {
        painter.drawImage(cell.place.topLeft(), cell.image);
        painter.setPen(palette().color(QPalette::WindowText));
        // The number is drawn in the band above its cell, at least 40 pixels wide, so a narrow
        // cell does not clip it.
        painter.drawText(QRect(cell.place.left(), 0, qMax(cell.place.width(), 40), Gap + 12),
                         Qt::AlignLeft | Qt::AlignBottom, QString::number(cell.sprite));
        if (cell.sprite == current) {
            painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(cell.place.adjusted(-2, -2, 1, 1));
        }
    }
}

void SpriteStrip::mousePressEvent(QMouseEvent *event)
{
    // Matches against the cells of the last build without building again; other buttons, and
    // clicks between cells, go to QWidget.
    if (event->button() == Qt::LeftButton)
        for (const Cell &cell : std::as_const(m_cells))
            if (cell.place.contains(event->position().toPoint())) {
                emit spriteClicked(cell.sprite);
                return;
            }
    QWidget::mousePressEvent(event);
}
