#include "workbench.h"

#include "findaction.h"
#include "frmmain.h"
#include "keymap.h"
#include "keysdialog.h"
#include "palettemenu.h"
#include "projectsettings.h"
#include "spritestripdock.h"
#include "wholemenu.h"
#include "windowstate.h"

#include "viewer/entrymenu.h"
#include "viewer/sheetview.h"
#include "viewer/spriteviewer.h"
#include "viewer/spritestrip.h"
#include "viewer/viewmenu.h"

#include <QAction>
#include <QDockWidget>
#include <QMenu>
#include <QScrollBar>
#include <QStatusBar>

namespace {

// The viewer's and the sheet view's drags edit the sprite on view alike: the first step of a
// drag that moves many sprites asks first (the question takes the pointer, so the user drags
// again once agreed), and a refused edit ends the drag.
template <typename View> void followDrags(frmMain *window, View *view)
{
    EditSession *session = &window->session();
    QObject::connect(view, &View::spriteDragged, window,
                     [window, view, session](SpriteDrag::Kind kind, QPoint total) {
                         SpriteDrag &drag = session->drag();
                         if (!drag.isActive() && !total.isNull()) {
                             const auto [across, down] = SpriteDrag::columns(kind);
                             if (!window->sharedEdits().allow(
                                     window, session->document(), session->currentSprite(),
                                     qMax(0, session->shownEntry()), across >= 0 ? across : down,
                                     QStringLiteral("drag")) ||
                                 !view->isDragging()) {
                                 view->cancelDrag();
                                 return;
                             }
                         }
                         if (!drag.moveTo(kind, total))
                             view->cancelDrag();
                     });
    QObject::connect(view, &View::spriteDragEnded, window, [session] { session->drag().finish(); });
}

} // namespace

Workbench::Workbench(frmMain *window, MainControls &ui)
    : QObject(window)
    , m_window(window)
{
    setObjectName(QStringLiteral("workbench"));
    EditSession *session = &window->session();

    // The strip of neighbours, a dock under the viewer; hidden until asked for.
    m_stripDock = new SpriteStripDock(session, ui.picTiledBack, window);
    window->addDockWidget(Qt::BottomDockWidgetArea, m_stripDock);
    m_stripDock->hide();
    ui.entryMenu->menu()->addAction(m_stripDock->toggleViewAction());
    connect(m_stripDock->strip(), &SpriteStrip::spriteClicked, ui.hscSprites,
            &QScrollBar::setValue);

    // The sheet of the sprite on view with every rectangle on it, a dock on the right; hidden
    // until asked for. Its drags edit as the viewer's do.
    auto *sheetDock = new QDockWidget(QStringLiteral("Sheet"), window);
    sheetDock->setObjectName(QStringLiteral("dockSheetView"));
    auto *sheetView = new SheetView(sheetDock);
    sheetView->followSession(session);
    sheetDock->setWidget(sheetView);
    window->addDockWidget(Qt::RightDockWidgetArea, sheetDock);
    sheetDock->hide();
    sheetDock->toggleViewAction()->setObjectName(QStringLiteral("mnuSheetView"));
    sheetDock->toggleViewAction()->setText(QStringLiteral("S&heet with its rectangles"));
    ui.entryMenu->menu()->addAction(sheetDock->toggleViewAction());
    connect(sheetView, &SheetView::spriteRequested, ui.hscSprites, &QScrollBar::setValue);
    followDrags(window, ui.picTiledBack);
    followDrags(window, sheetView);

    connect(ui.viewMenu, &ViewMenu::referenceSidesChosen, session, &EditSession::setReferenceSides);
    new WholeMenu(window, ui.entryMenu->menu());
    new PaletteMenu(session, ui.entryMenu->menu());
    new ProjectSettingsMenu(window, ui.mnuFile, ui.mnuEncodeGrf);
    // Whatever became of the docks, one entry puts them back where a first start has them.
    QAction *resetLayout = new QAction(QStringLiteral("&Reset layout"), window);
    resetLayout->setObjectName(QStringLiteral("mnuResetLayout"));
    connect(resetLayout, &QAction::triggered, window,
            [window] { windowstate::resetLayout(window); });
    ui.entryMenu->menu()->addSeparator();
    ui.entryMenu->menu()->addAction(resetLayout);
    connect(session, &EditSession::sheetReloaded, window,
            [window] { window->statusBar()->showMessage(QStringLiteral("Sheet reloaded"), 4000); });

    QAction *editKeys = ui.mnuOptions->addAction(QStringLiteral("&Keyboard shortcuts..."));
    editKeys->setObjectName(QStringLiteral("mnuKeyboardShortcuts"));
    connect(editKeys, &QAction::triggered, this, &Workbench::editKeys);
    QAction *listKeys = new QAction(QStringLiteral("&Keyboard shortcuts"), ui.mnuHelp);
    listKeys->setObjectName(QStringLiteral("mnuKeyList"));
    ui.mnuHelp->insertAction(ui.mnuAbout, listKeys);
    connect(listKeys, &QAction::triggered, this, [this] { showKeyList(*m_keys, m_window); });
    QAction *findAction = new QAction(QStringLiteral("&Find action..."), ui.mnuHelp);
    findAction->setObjectName(QStringLiteral("mnuFindAction"));
    ui.mnuHelp->insertAction(listKeys, findAction);
    connect(findAction, &QAction::triggered, this, [this] { FindActionDialog::run(*m_keys, m_window); });

    // Last: every entry with keys exists now.
    m_keys = new KeyMap(window);
}

void Workbench::editKeys()
{
    KeysDialog dialog(*m_keys, m_window);
    dialog.exec();
}
