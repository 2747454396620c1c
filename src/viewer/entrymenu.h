#pragma once

#include "document/nfodocument.h"

#include <QObject>

class QAction;
class QActionGroup;
class QMenu;
class QMenuBar;

// The View menu's choice of which picture of each sprite is on view: "Zoom level" and
// "Colour depth" in version 32 files, "Entry" in older ones, and whether a mask is drawn over
// its 32bpp picture. The choice stays while the user moves between sprites.
class EntryMenu : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EntryMenu)

public:
    EntryMenu(QMenuBar *bar, QWidget *parent);

    const nfo::EntryChoice &choice() const { return m_choice; }
    bool showMask() const;
    // Enables what the open document's layout offers; nothing without a document.
    void adaptTo(const nfo::NfoDocument &document);
    QMenu *menu() const { return m_menu; }
    // Chooses what brings that picture of the sprite on view (its zoom and depth, or its
    // place; a mask's picture with the mask shown) and says so when that changed the choice.
    void choosePicture(const nfo::NfoDocument &document, int sprite, int entry);

signals:
    void changed();

private:
    void rebuildEntries(int count);

    QMenu *m_menu = nullptr;
    QMenu *m_zoomMenu = nullptr;
    QMenu *m_depthMenu = nullptr;
    QMenu *m_entryMenu = nullptr;
    QActionGroup *m_entryGroup = nullptr;
    QAction *m_showMask = nullptr;
    nfo::EntryChoice m_choice;
};
