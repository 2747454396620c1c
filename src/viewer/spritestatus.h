#pragma once

#include "document/nfodocument.h"

#include <QWidget>

class ElidedLabel;

// The status bar's account of where the shown sprite comes from: its line number and line as
// written, the sheet it is cut from, each value with its change since the file was last
// saved, and the sheet pixel under the mouse.
class SpriteStatus : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SpriteStatus)

public:
    explicit SpriteStatus(QWidget *parent = nullptr);

    // A picture of a real sprite (entry >= 0) or a pseudo sprite's line (entry -1).
    void showSprite(const nfo::NfoDocument &document, int sprite, int entry);
    void showPixel(const QString &text);
    void clear();

private:
    ElidedLabel *m_line = nullptr;
    ElidedLabel *m_sheet = nullptr;
    ElidedLabel *m_values = nullptr;  // the rectangle
    ElidedLabel *m_offsets = nullptr; // the in-game offsets
    ElidedLabel *m_pixel = nullptr;
};
