#pragma once

#include "document/nfodocument.h"

#include <QPointer>
#include <QWidget>

class ElidedLabel;
class QLabel;
class QTimer;

// The status bar's account of where the shown sprite comes from: its line number and line as
// written, the sheet it is cut from, each value with its change since the file was last
// saved, and the sheet pixel under the mouse. Beside them the state of the view
// (magnification, pinned sprite, onion skin, grid) and short notices such as a save's.
class SpriteStatus : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SpriteStatus)

public:
    explicit SpriteStatus(QWidget *parent = nullptr);

    // A picture of a real sprite (entry >= 0) or a pseudo sprite's line (entry -1). The
    // changes are counted again whenever the document is saved.
    void showSprite(const nfo::NfoDocument &document, int sprite, int entry);
    void showPixel(const QString &text);
    // "4x", "Pinned #2741" while a sprite is pinned (pinned >= 0), "Onion skin" and "Grid"
    // while they are on.
    void showViewState(int magnification, int pinned, bool onionSkin, bool grid);
    // A passing notice, gone after the given time.
    void showNotice(const QString &text, int milliseconds);
    void clear();

    static QString viewStateText(int magnification, int pinned, bool onionSkin, bool grid);

private:
    void refresh();

    ElidedLabel *m_line = nullptr;
    ElidedLabel *m_sheet = nullptr;
    ElidedLabel *m_values = nullptr;  // the rectangle
    ElidedLabel *m_offsets = nullptr; // the in-game offsets
    ElidedLabel *m_pixel = nullptr;
    QLabel *m_view = nullptr;
    QLabel *m_notice = nullptr;
    QTimer *m_noticeTimer = nullptr;
    QPointer<const nfo::NfoDocument> m_document;
    int m_sprite = -1;
    int m_entry = -1;
};
