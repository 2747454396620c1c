#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QWidget>

class EditSession;
class SpriteViewer;

// A row of the sprites around the one on view, each at its real size on the viewer's
// background, the one on view framed; a click asks for that sprite. The pictures are cut
// only while the strip is on screen, when it paints.
class SpriteStrip : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SpriteStrip)

public:
    // Sprites shown either side of the one on view, at most.
    static constexpr int Around = 4;
    // A thumbnail larger than this is cut to it.
    static constexpr int MaxCell = 160;

    SpriteStrip(EditSession *session, SpriteViewer *viewer, QWidget *parent = nullptr);

    // The sprites in the strip, left to right, and where each lies (made on demand).
    QList<int> sprites() const;
    QRect cellOf(int sprite) const;
    // How many times the thumbnails were made; for checks that nothing is made while hidden.
    int builds() const { return m_builds; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(64, 48); }

signals:
    void spriteClicked(int sprite);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct Cell {
        int sprite = -1;
        QImage image; // on the background, cut to MaxCell
        QRect place;
    };
    // Marks the strip stale; it is laid out again at the next paint.
    void invalidate();
    // Forgets the thumbnails made (the pictures or their background changed).
    void forgetThumbnails();
    void build() const;
    QImage thumbnail(int sprite, int entry) const;

    EditSession *m_session;
    SpriteViewer *m_viewer;
    mutable QList<Cell> m_cells;
    // Thumbnails by sprite and picture, so a step cuts only the sprite that came into view.
    mutable QHash<quint64, QImage> m_thumbnails;
    mutable bool m_valid = false;
    mutable int m_builds = 0;
};
