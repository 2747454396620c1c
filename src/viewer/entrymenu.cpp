/*
 * Builds the View menu with zoom, depth and entry submenus of exclusive checkable choices plus a
 * mask toggle, and keeps m_choice in step with them. Each choice's trigger writes its part of
 * m_choice and emits changed(). adaptTo enables the submenus that fit the open document and
 * rebuilds the entry list, and choosePicture sets the choice from a given sprite entry. The whole
 * menu starts disabled until adaptTo sees an open document.
 */
#include "entrymenu.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>

namespace {

// Putting the action in an exclusive group means checking one choice unchecks the others; the
// object name lets the action be found by name.
QAction *addChoice(QMenu *menu, QActionGroup *group, const QString &text, const QString &name,
                   bool checked)
{
    QAction *action = menu->addAction(text);
    action->setObjectName(name);
    action->setCheckable(true);
    action->setChecked(checked);
    group->addAction(action);
    return action;
}

// The first eight entries carry their own mnemonics; index 8 and beyond read "Entry 9", "Entry 10"
// and so on.
QString ordinal(int index)
{
    static const char *const names[] = {"&First", "&Second", "&Third", "F&ourth", "F&ifth",
                                        "Si&xth", "Se&venth", "&Eighth"};
    if (index < 8)
        return QString::fromLatin1(names[index]);
    return QStringLiteral("Entry %1").arg(index + 1);
}

} // namespace

EntryMenu::EntryMenu(QMenuBar *bar, QWidget *parent)
    : QObject(parent)
{
    m_menu = new QMenu(QStringLiteral("&View"), parent);
    m_menu->setObjectName(QStringLiteral("mnuView"));
    bar->addMenu(m_menu);

    m_zoomMenu = m_menu->addMenu(QStringLiteral("&Zoom level"));
    m_zoomMenu->setObjectName(QStringLiteral("mnuZoomLevel"));
    auto *zooms = new QActionGroup(this);
    // Zoom z is also the action's position in m_zoomMenu, which choosePicture relies on to check
    // the action for a zoom.
    for (int z = 0; z < nfo::ZoomCount; ++z) {
        const QString name = QString::fromLatin1(nfo::zoomName(nfo::Zoom(z)));
        QAction *action = addChoice(m_zoomMenu, zooms, name, QStringLiteral("mnuZoom_") + name,
                                    z == int(nfo::Zoom::Normal));
        connect(action, &QAction::triggered, this, [this, z] {
            m_choice.zoom = nfo::Zoom(z);
            emit changed();
        });
    }

    m_depthMenu = m_menu->addMenu(QStringLiteral("&Colour depth"));
    m_depthMenu->setObjectName(QStringLiteral("mnuColourDepth"));
    auto *depths = new QActionGroup(this);
    // Depth 8 becomes action 0 and depth 32 action 1; choosePicture maps back by this order.
    for (int depth : {8, 32}) {
        const QString name = QStringLiteral("%1bpp").arg(depth);
        QAction *action = addChoice(m_depthMenu, depths, name, QStringLiteral("mnuDepth_") + name,
                                    depth == 8);
        connect(action, &QAction::triggered, this, [this, depth] {
            m_choice.depth = depth;
            emit changed();
        });
    }

    m_entryMenu = m_menu->addMenu(QStringLiteral("&Entry"));
    m_entryMenu->setObjectName(QStringLiteral("mnuEntry"));
    m_entryGroup = new QActionGroup(this);
    // A single entry stands until a document reports how many it has.
    rebuildEntries(1);

    m_menu->addSeparator();
    m_showMask = m_menu->addAction(QStringLiteral("Show &mask"));
    m_showMask->setObjectName(QStringLiteral("mnuShowMask"));
    m_showMask->setCheckable(true);
    // The mask toggle changes no part of m_choice; showMask reads its check state directly.
    connect(m_showMask, &QAction::triggered, this, &EntryMenu::changed);

    m_menu->menuAction()->setEnabled(false);
}

bool EntryMenu::showMask() const
{
    return m_showMask->isChecked();
}

void EntryMenu::rebuildEntries(int count)
{
    for (QAction *action : m_entryGroup->actions())
        delete action;
    // At least one entry is offered, and a chosen index past the new count falls back to 0 without
    // emitting changed; for example, index 3 with count 2 becomes 0.
    count = qMax(1, count);
    if (m_choice.index >= count)
        m_choice.index = 0;
    for (int i = 0; i < count; ++i) {
        QAction *action = addChoice(m_entryMenu, m_entryGroup, ordinal(i),
                                    QStringLiteral("mnuEntry_%1").arg(i + 1), i == m_choice.index);
        connect(action, &QAction::triggered, this, [this, i] {
            m_choice.index = i;
            emit changed();
        });
    }
}

void EntryMenu::adaptTo(const nfo::NfoDocument &document)
{
    const bool open = document.isOpen();
    const bool version32 = open && document.isVersion32();
    m_menu->menuAction()->setEnabled(open);
    m_zoomMenu->menuAction()->setEnabled(version32);
    m_depthMenu->menuAction()->setEnabled(version32);
    m_showMask->setEnabled(version32);
    // The Entry submenu applies only to older files with more than one entry per sprite.
    m_entryMenu->menuAction()->setEnabled(open && !version32 && document.maxEntries() > 1);
    // Version 32 files keep one entry slot, since zoom and depth make the choice there.
    if (open)
        rebuildEntries(version32 ? 1 : document.maxEntries());
}

void EntryMenu::choosePicture(const nfo::NfoDocument &document, int sprite, int entry)
{
    // An unknown sprite or an entry out of range changes nothing and emits nothing.
    const nfo::SpriteRow *row = document.row(sprite);
    if (!row || entry < 0 || entry >= row->entries.size())
        return;
    const nfo::EntryChoice before = m_choice;
    const bool maskBefore = showMask();
    if (document.isVersion32()) {
        // A mask shows the picture just before it, with the mask turned on; for example, a mask at
        // entry 3 takes the zoom and depth of entry 2. A mask at entry 0 has no picture before it,
        // so it is used as the picture itself.
        const bool mask = row->entries[entry].mask && entry > 0;
        const nfo::SpriteEntry &picture = row->entries[mask ? entry - 1 : entry];
        m_choice.zoom = picture.zoom;
        m_choice.depth = picture.depth == 32 ? 32 : 8;
        // The mask is only turned on here, never off.
        if (mask)
            m_showMask->setChecked(true);
        m_zoomMenu->actions().value(int(m_choice.zoom))->setChecked(true);
        m_depthMenu->actions().value(m_choice.depth == 32 ? 1 : 0)->setChecked(true);
    } else if (QAction *action = m_entryGroup->actions().value(entry)) {
        m_choice.index = entry;
        action->setChecked(true);
    }
    // Comparing against the snapshot taken before means one changed() signal at most, and none
    // when the chosen picture was already on view.
    if (!(m_choice == before) || showMask() != maskBefore)
        emit changed();
}
