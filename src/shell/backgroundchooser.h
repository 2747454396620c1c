#pragma once

#include <QColor>
#include <QImage>
#include <QObject>

struct MainControls;

// The background the sprite lies on: the six terrain tiles, the colour list (polled while it
// has the focus) and a custom picture chosen from disk. It paints the viewer's background and
// asks for the sprite to be shown again.
class BackgroundChooser : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BackgroundChooser)

public:
    BackgroundChooser(MainControls &ui, QWidget *window);

    // Tiles the picture over the viewer's background; the list shows "Terrain types" again.
    void tile(const QImage &picture);
    // Stops watching the list as the file closes; the choice stays for the next file.
    void reset();
    // Shows the background chosen last (in this run or the one before): a terrain tile, a
    // colour of the list or the custom picture; the first terrain tile without a choice.
    void restore();
    // The viewer's background colour where nothing is tiled.
    QColor colour() const { return m_colour; }
    // The custom picture dialog's filter: PNG, BMP, GIF, JPEG, PCX, and any file.
    static QString pictureFilter();

signals:
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void listPolled();
    void chooseCustom();
    // Keeps the choice ("terrain N", "colour N" or "custom") for reloads and the next start.
    void remember(const QString &choice);
    void showColour(int index);

    MainControls &ui;
    QWidget *m_window;
    QColor m_colour{0x80, 0x80, 0x80};
    QImage m_customPicture; // the last custom background picture
    int m_lastIndex = 0;
    QString m_choice;
};
