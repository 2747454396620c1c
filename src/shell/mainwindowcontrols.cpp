/*
 * Builds the main window's widgets and menus. build() makes the controls in the central client
 * area first, then the menus, whose undo and redo actions come from the given undo stack. Last, it
 * wires the menu entries that act on the sprite viewer alone and the Help links. Positions are
 * given in twips and turned into pixels with px(), though a few sizes are given directly in
 * pixels. Most controls that need a file start disabled or hidden; enableControls and
 * enableSpriteControls turn them on later.
 */
#include "mainwindowcontrols.h"

#include "changedbar.h"
#include "clientarea.h"
#include "modmain.h"
#include "recentfiles.h"

#include "document/nfodocument.h"
#include "session/editsession.h"

#include "viewer/elidedlabel.h"
#include "viewer/entrymenu.h"
#include "viewer/picturebox.h"
#include "viewer/spritestatus.h"
#include "viewer/spriteviewer.h"
#include "viewer/viewerpanels.h"
#include "viewer/viewmenu.h"
#include "viewer/widgetutil.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QUndoStack>

namespace {

// Each of the four values goes through px() on its own, so the width and height are rounded
// separately rather than derived from converted edges.
QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(px(left), px(top), px(width), px(height));
}

} // namespace

// The order is required: buildMenus hands picTiledBack, made by buildControls, to the ViewMenu,
// and connectViewMenus needs both the viewer and the menu actions to exist.
void MainControls::build(QMainWindow *window, QUndoStack *undo)
{
    buildControls(window);
    buildMenus(window, undo);
    connectViewMenus();
}

void MainControls::connectViewMenus()
{
    // Wires three actions to one SpriteViewer setter through a member-function pointer, so the
    // axis colours and the frame colours share the same code.
    const auto colours = [this](QAction *black, QAction *white, QAction *system,
                                void (SpriteViewer::*set)(const LineColour &)) {
        // Picking a colour also turns the sprite display back on, whatever its previous state.
        const auto choose = [this, set](const LineColour &colour) {
            (picTiledBack->*set)(colour);
            picTiledBack->setSpriteShown(true);
        };
        // Each action's lambda holds its own copy of choose, so the connections stay valid after
        // this lambda returns.
        QObject::connect(black, &QAction::triggered, [choose] { choose(LineColour::fixed(Qt::black)); });
        QObject::connect(white, &QAction::triggered, [choose] { choose(LineColour::fixed(Qt::white)); });
        // The system entry passes the palette's Highlight role instead of a fixed colour.
        QObject::connect(system, &QAction::triggered,
                         [choose] { choose(LineColour::system(QPalette::Highlight)); });
    };
    colours(mnuAxisBlack, mnuAxisWhite, mnuAxisSystem, &SpriteViewer::setAxisColour);
    colours(mnuSAxisBlack, mnuSAxisWhite, mnuSAxisSystem, &SpriteViewer::setFrameColour);
    QObject::connect(mnuForums, &QAction::triggered, [] { ShellOpen(links::forums()); });
    QObject::connect(mnuSpritesWiki, &QAction::triggered, [] { ShellOpen(links::spritesWiki()); });
    // This entry and Pixtrel website both call OpenHomePage; the other links go through ShellOpen.
    QObject::connect(mnuVeltraneTTDS, &QAction::triggered, [] { OpenHomePage(); });
    QObject::connect(mnuGrfcodecsite, &QAction::triggered, [] { ShellOpen(links::grfCodec()); });
    QObject::connect(mnuWebsitemain, &QAction::triggered, [] { OpenHomePage(); });
}

void MainControls::buildControls(QMainWindow *window)
{
    // The client area gets its design size before any child is placed, so the fixed geometries
    // below are measured against that size; anchorControls() at the end runs once every child
    // exists.
    client = new ClientArea(window);
    client->setObjectName(QStringLiteral("client"));
    client->resize(ClientArea::Design);
    window->setCentralWidget(client);

    // Makes an etched frame in the client area and, when titleName is not null, a title label
    // overlapping its top edge 8 px in from the left. The label is created with zero size, so
    // adjustSize() fits it to the text. It fills its background and is raised so it covers the
    // frame line behind it. With a null titleName, as for fraCurrSpr, no label is made.
    const auto frameWithTitle = [this](const char *name, const char *titleName,
                                       const QString &title, const QRect &place) {
        auto *frame = new EtchedFrame(client);
        frame->setObjectName(QLatin1String(name));
        frame->setGeometry(place);
        if (titleName) {
            auto *label = makeLabel(client, titleName, title, QRect(place.x() + 8, place.y(), 0, 0));
            label->setAutoFillBackground(true);
            label->adjustSize();
            label->raise();
        }
        return frame;
    };

    // Status
    fraStatus = frameWithTitle("fraStatus", "lblFraStatus", QStringLiteral(" Status "),
                               twipsRect(120, 120, 6855, 855));
    // ElideMiddle keeps both the start and the end of a long path visible.
    lblFile = new ElidedLabel(QStringLiteral("No file loaded."), Qt::ElideMiddle, fraStatus);
    lblFile->setObjectName(QStringLiteral("lblFile"));
    lblFile->setGeometry(twipsRect(120, 240, 6015, 255));
    // Long summaries end in "..." rather than being cut mid-word.
    lblInfo = new ElidedLabel(QStringLiteral("Open an NFO file to edit from the File menu."),
                              Qt::ElideRight, fraStatus);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setGeometry(twipsRect(120, 480, 6015, 255));
    // picIco is a child of the client area, so its twips are client coordinates, while lblFile and
    // lblInfo are placed relative to fraStatus.
    picIco = new QLabel(client);
    picIco->setObjectName(QStringLiteral("picIco"));
    picIco->setGeometry(twipsRect(6360, 360, 495, 495));

    // Sprite viewer
    fraSprite = frameWithTitle("fraSprite", "lblFraSprite", QStringLiteral(" Sprite Viewer "),
                               twipsRect(120, 1080, 4455, 5415));
    picSpriteContainer = new QWidget(fraSprite);
    picSpriteContainer->setObjectName(QStringLiteral("picSpriteContainer"));
    picSpriteContainer->setGeometry(twipsRect(120, 240, 4260, 5070));
    // The viewer and the panels over it sit in the client area so that they line up with
    // the arrow buttons, which are laid out in client coordinates.
    const QPoint viewerPlace(px(840), px(1920));
    // Only the position is set here; the viewer's size is its own. It must be placed before
    // makeViewerPanels, which reads picTiledBack->geometry().
    picTiledBack = new SpriteViewer(client);
    picTiledBack->setObjectName(QStringLiteral("picTiledBack"));
    picTiledBack->move(viewerPlace);
    // Because the label belongs to the client area, its place is spelled out as frame plus
    // container plus offset: x = 120 + 120 + 3120 = 3360 and y = 1080 + 240 + 4650 = 5970 twips.
    lblSprite = makeLabel(client, "lblSprite", QStringLiteral("0"),
                          twipsRect(120 + 120 + 3120, 1080 + 240 + 4650, 1020, 345));
    QFont big = window->font();
    big.setPointSizeF(14.25);
    big.setBold(true);
    lblSprite->setFont(big);
    lblSprite->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // It stays hidden until enableControls shows it with a file open.
    lblSprite->hide();

    const ViewerPanels panels = makeViewerPanels(client, picTiledBack->geometry(), window->font());
    picWelcome = panels.welcome;
    picPseudo = panels.pseudo;
    lblMoreInfo = panels.moreInfo;

    // The twelve arrow buttons around the viewer.
    const char *arrowNames[] = {"up", "right", "down", "left"};
    // The column argument (0 position, 1 size, 2 in-game position) picks the entry in lefts and
    // sideTops. Up and down (i 0 and 2) stack at x = lefts[column], at y 1320 or 5880. Right and
    // left (i 1 and 3) sit at x 3960 or 240, at y = sideTops[column], with the caption under the
    // icon. For example, the size set's right button gets twipsRect(3960, 2760, 495, 615).
    const auto makeArrows = [&](std::array<QToolButton *, 4> &buttons, const char *name,
                                const char *glyph, const QString &caption, const QString &tip,
                                int column) {
        const int lefts[] = {840, 1440, 2040};
        const int sideTops[] = {2040, 2760, 3480};
        for (int i = 0; i < 4; ++i) {
            auto *button = new QToolButton(client);
            // These give the names cmdPos_0 to cmdPos_3, and likewise for the other sets.
            button->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(i));
            button->setIcon(QIcon(QStringLiteral(":/arrow_%1_%2.png")
                                      .arg(QLatin1String(glyph), QLatin1String(arrowNames[i]))));
            button->setIconSize(QSize(16, 16));
            // What the press does to the numbers, which the arrow alone does not say: a
            // position arrow moves the picture, so its rectangle goes the other way.
            const EditSession::Arrow arrow = EditSession::arrow(column, i);
            // The sign is written separately from the absolute amount, so a negative amount shows
            // the U+2212 minus sign once rather than a hyphen as well. An amount of -1 yields the
            // text "tip: column title −1".
            button->setToolTip(QStringLiteral("%1: %2 %3%4")
                                   .arg(tip, nfo::columnTitles().at(arrow.column),
                                        arrow.amount > 0 ? QStringLiteral("+") : QStringLiteral("\u2212"))
                                   .arg(qAbs(arrow.amount)));
            // enableSpriteControls turns the buttons on once a real sprite is shown.
            button->setEnabled(false);
            // Held down, an arrow repeats, so a long nudge needs no twenty clicks.
            button->setAutoRepeat(true);
            button->setAutoRepeatDelay(400);
            button->setAutoRepeatInterval(60);
            if (i == 0 || i == 2) {
                button->setGeometry(twipsRect(lefts[column], i == 0 ? 1320 : 5880, 495, 480));
            } else {
                button->setGeometry(twipsRect(i == 1 ? 3960 : 240, sideTops[column], 495, 615));
                button->setText(caption);
                button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            }
            buttons[i] = button;
        }
    };
    // The in-game set uses the "rel" glyph files but shows the caption "ipos".
    makeArrows(cmdPos, "cmdPos", "pos", QStringLiteral("pos"), QStringLiteral("Position in the sheet"), 0);
    makeArrows(cmdSize, "cmdSize", "size", QStringLiteral("size"), QStringLiteral("Size"), 1);
    makeArrows(cmdRel, "cmdRel", "rel", QStringLiteral("ipos"), QStringLiteral("In-game position"),
               2);

    cmbScroll = new QComboBox(client);
    cmbScroll->setObjectName(QStringLiteral("cmbScroll"));
    cmbScroll->addItems({QStringLiteral("Scroll 1px"), QStringLiteral("Scroll 10px")});
    // The height comes from the size hint, not from twips, so the box keeps the style's natural
    // height.
    cmbScroll->setGeometry(px(2640), px(1440), px(1215), cmbScroll->sizeHint().height());
    cmbScroll->setEnabled(false);

    // Backgrounds
    fraBackground = frameWithTitle("fraBackground", "lblFraBack", QStringLiteral(" Background "),
                                   twipsRect(4680, 1080, 2295, 2895));
    // tiles, tileTips and tilePlaces are parallel arrays indexed by i. They lay out two columns of
    // three tiles, each a fixed 64 by 32 pixels rather than a size converted from twips.
    const char *tiles[] = {"temperate", "subarctic", "tropical", "arctic", "concrete", "ocean"};
    const char *tileTips[] = {"Temperate", "Sub artic", "Tropical", "Artic", "Concrete", "Ocean"};
    const QPoint tilePlaces[] = {{120, 720}, {120, 1320}, {120, 1920},
                                 {1200, 720}, {1200, 1320}, {1200, 1920}};
    for (int i = 0; i < 6; ++i) {
        auto *tile = new PictureBox(fraBackground);
        tile->setObjectName(QStringLiteral("picBack_%1").arg(i));
        tile->setPixmap(QPixmap(QStringLiteral(":/terrain_%1.jpg").arg(QLatin1String(tiles[i]))));
        tile->setGeometry(QRect(QPoint(px(tilePlaces[i].x()), px(tilePlaces[i].y())),
                                QSize(64, 32)));
        tile->setToolTip(QLatin1String(tileTips[i]));
        tile->setEnabled(false);
        picBack[i] = tile;
    }
    // This combo and the Custom button are children of the client area, although they sit over the
    // background frame. Disabling fraBackground therefore does not reach them, so each is switched
    // on its own.
    cmbBackground = new QComboBox(client);
    cmbBackground->setObjectName(QStringLiteral("cmbBackground"));
    cmbBackground->addItems({QStringLiteral("Terrain types"), QStringLiteral("Black"),
                             QStringLiteral("Red"), QStringLiteral("Green"),
                             QStringLiteral("Yellow"), QStringLiteral("Blue"),
                             QStringLiteral("Magenta"), QStringLiteral("Cyan"),
                             QStringLiteral("White"), QStringLiteral("Grey")});
    cmbBackground->setGeometry(px(4800), px(1320), px(2055), cmbBackground->sizeHint().height());
    cmbBackground->setEnabled(false);
    cmdCustom = new QPushButton(QStringLiteral("Custom..."), client);
    cmdCustom->setObjectName(QStringLiteral("cmdCustom"));
    cmdCustom->setGeometry(twipsRect(4800, 3600, 2055, 285));
    cmdCustom->setEnabled(false);
    // Disabling the frame also disables its child tiles. A tile responds only when enableControls
    // has enabled the frame and enableSpriteControls has enabled the tile itself.
    fraBackground->setEnabled(false);

    // The legend of the glyphs.
    fraTips = frameWithTitle("fraTips", "lblFraTips", QStringLiteral(" References "),
                             twipsRect(4680, 4080, 2295, 1455));
    // Legend rows are laid out in pixels, 24 apart from y 18, with the glyph at x 8 and its text
    // at x 30.
    const char *legend[][2] = {{"pos", "Position in the PCX"},
                               {"size", "Sprite size"},
                               {"rel", "In-game position"}};
    for (int i = 0; i < 3; ++i) {
        auto *glyph = new QLabel(fraTips);
        glyph->setObjectName(QStringLiteral("imgTip_%1").arg(i));
        glyph->setPixmap(QPixmap(QStringLiteral(":/arrow_%1_right.png").arg(QLatin1String(legend[i][0]))));
        glyph->setGeometry(8, 18 + i * 24, 16, 16);
        makeLabel(fraTips, "lblTip", QLatin1String(legend[i][1]), QRect(30, 18 + i * 24, 115, 16));
    }

    // Current sprite and the sprite selector.
    fraCurrSpr = frameWithTitle("fraCurrSpr", nullptr, QString(), twipsRect(4680, 5640, 2775, 855));
    lblSpriteNumber = makeLabel(fraCurrSpr, "lblSpriteNumber", QString(),
                                twipsRect(120, 200, 2535, 255));
    lblSpriteNumber->setEnabled(false);
    // The y is the pixel distance from the frame's top (5640 twips) to the jump box's top (6120
    // twips) plus 2. This lines the label up with the box, which belongs to the client area, not
    // to the frame.
    lblJump = makeLabel(fraCurrSpr, "lblJump", QStringLiteral("Jump to sprite:"),
                        QRect(8, px(6120) - px(5640) + 2, 95, 17));
    lblJump->setEnabled(false);
    txtSprite = new QLineEdit(client);
    txtSprite->setObjectName(QStringLiteral("txtSprite"));
    txtSprite->setGeometry(twipsRect(6240, 6120, 735, 285));
    // The box accepts at most four characters.
    txtSprite->setMaxLength(4);
    txtSprite->setAcceptDrops(false); // a dropped file goes to the window
    txtSprite->setToolTip(QStringLiteral("Enter sprite number and press Enter"));
    txtSprite->setEnabled(false);
    picJump = new PictureBox(client);
    picJump->setObjectName(QStringLiteral("picJump"));
    picJump->setPixmap(QPixmap(QStringLiteral(":/go.png")));
    picJump->setGeometry(px(7080), px(6130), 16, 16);
    picJump->setCursor(Qt::PointingHandCursor);
    picJump->setToolTip(QStringLiteral("Go to sprite"));
    picJump->setEnabled(false);

    // Despite its name, this bar is vertical; hscSprites2 is the small horizontal one, and the two
    // have different page steps (10 and 100).
    hscSprites = new QScrollBar(Qt::Vertical, client);
    hscSprites->setObjectName(QStringLiteral("hscSprites"));
    hscSprites->setGeometry(twipsRect(7080, 240, 375, 5415));
    hscSprites->setRange(0, 1000);
    hscSprites->setSingleStep(1);
    hscSprites->setPageStep(10);
    hscSprites->setEnabled(false);
    hscSprites2 = new QScrollBar(Qt::Horizontal, client);
    hscSprites2->setObjectName(QStringLiteral("hscSprites2"));
    hscSprites2->setGeometry(twipsRect(2760, 5970, 510, 375));
    hscSprites2->setRange(0, 1000);
    hscSprites2->setSingleStep(1);
    hscSprites2->setPageStep(100);
    hscSprites2->hide();
    // The two bars always hold the same value.
    QObject::connect(hscSprites, &QScrollBar::valueChanged, hscSprites2, &QScrollBar::setValue);
    QObject::connect(hscSprites2, &QScrollBar::valueChanged, hscSprites, &QScrollBar::setValue);

    // Only the interval is set here; nothing in this method starts the timer.
    tmrBackground = new QTimer(window);
    tmrBackground->setObjectName(QStringLiteral("tmrBackground"));
    tmrBackground->setInterval(100);

    // The panels were created before the arrow buttons and combos, which would otherwise stack
    // above them, so they are raised back to the top.
    picWelcome->raise();
    picPseudo->raise();

    // Over the status lines, the first thing the eye meets above the viewer.
    changedBar = new ChangedBar(client);
    // The bar takes fraStatus's exact rectangle and, created after it, stacks above it; showClosed
    // hides it.
    changedBar->setGeometry(twipsRect(120, 120, 6855, 855));
    status = new SpriteStatus(window);
    window->statusBar()->setObjectName(QStringLiteral("staMain"));
    // A stretch of 1 lets the sprite status take the spare width of the status bar.
    window->statusBar()->addWidget(status, 1);
    QObject::connect(picTiledBack, &SpriteViewer::pixelHovered, status, &SpriteStatus::showPixel);
    // client is declared as a plain QWidget pointer but was created as a ClientArea above, which
    // makes the cast hold.
    static_cast<ClientArea *>(client)->anchorControls();
}

void MainControls::buildMenus(QMainWindow *window, QUndoStack *undo)
{
    const auto action = [](QMenu *menu, const char *name, const QString &caption) {
        QAction *entry = menu->addAction(caption);
        entry->setObjectName(QLatin1String(name));
        return entry;
    };
    // Both the menu and its menuAction get the same object name, so a lookup by name finds either
    // one.
    const auto submenu = [](QMenu *parent, const char *name, const QString &caption) {
        QMenu *menu = parent->addMenu(caption);
        menu->setObjectName(QLatin1String(name));
        menu->menuAction()->setObjectName(QLatin1String(name));
        return menu;
    };
    const auto separator = [](QMenu *menu, const char *name) {
        menu->addSeparator()->setObjectName(QLatin1String(name));
    };

    mnuFile = window->menuBar()->addMenu(QStringLiteral("&File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    mnuOpen = action(mnuFile, "mnuOpen", QStringLiteral("&Open..."));
    mnuOpen->setShortcut(QKeySequence::Open);
    recentFiles =
        new RecentFiles(submenu(mnuFile, "mnuRecent", QStringLiteral("&Recent Files")), window);
    mnuClose = action(mnuFile, "mnuClose", QStringLiteral("&Close"));
    mnuClose->setShortcut(QKeySequence::Close);
    mnuClose->setEnabled(false);
    mnuSave = action(mnuFile, "mnuSave", QStringLiteral("&Save"));
    mnuSave->setShortcut(QKeySequence::Save);
    mnuSave->setEnabled(false);
    mnuSaveAndEncode = action(mnuFile, "mnuSaveAndEncode", QStringLiteral("Save and &encode GRF..."));
    mnuSaveAndEncode->setEnabled(false);
    mnuEncodeGrf = action(mnuFile, "mnuEncodeGrf", QStringLiteral("Encode &GRF"));
    mnuEncodeGrf->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    mnuEncodeGrf->setEnabled(false);
    // Unlike the separators made with the helper, this one is kept as a member.
    mnuLine0 = mnuFile->addSeparator();
    mnuLine0->setObjectName(QStringLiteral("mnuLine0"));
    mnuLaunchCorvane = action(mnuFile, "mnuLaunchCorvane", QStringLiteral("&Launch Corvane"));
    separator(mnuFile, "mnuLine1");
    mnuExit = action(mnuFile, "mnuExit", QStringLiteral("E&xit"));
    mnuExit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    // Undo and redo of value edits, beside the original menus.
    mnuEdit = window->menuBar()->addMenu(QStringLiteral("&Edit"));
    mnuEdit->setObjectName(QStringLiteral("mnuEdit"));
    // Actions made by the undo stack enable and disable themselves and put the command text after
    // the given prefix as the stack changes.
    mnuUndo = undo->createUndoAction(window, QStringLiteral("&Undo"));
    mnuUndo->setObjectName(QStringLiteral("mnuUndo"));
    mnuUndo->setShortcut(QKeySequence::Undo);
    mnuRedo = undo->createRedoAction(window, QStringLiteral("&Redo"));
    mnuRedo->setObjectName(QStringLiteral("mnuRedo"));
    // Redo answers to both Ctrl+Shift+Z and Ctrl+Y; the first is the one the menu shows.
    mnuRedo->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
                           QKeySequence(Qt::CTRL | Qt::Key_Y)});
    mnuEdit->addAction(mnuUndo);
    mnuEdit->addAction(mnuRedo);

    // Created after Edit and before Options, so the entry menu lands between them in the menu bar;
    // the view menu is placed inside it and needs the viewer built earlier.
    entryMenu = new EntryMenu(window->menuBar(), window);
    viewMenu = new ViewMenu(entryMenu->menu(), picTiledBack);

    mnuOptions = window->menuBar()->addMenu(QStringLiteral("&Options"));
    mnuOptions->setObjectName(QStringLiteral("mnuOptions"));
    mnuShowGrid = action(mnuOptions, "mnuShowGrid", QStringLiteral("Show &grid window"));
    mnuShowGrid->setCheckable(true);
    QMenu *mnuConvert = submenu(mnuOptions, "mnuConvert", QStringLiteral("&Convert PCX to BMP"));
    mnuConvertOnLoad = action(mnuConvert, "mnuConvertOnLoad", QStringLiteral("On NFO &load"));
    mnuConvertOnLoad->setCheckable(true);
    mnuConvertOnDemand = action(mnuConvert, "mnuConvertOnDemand", QStringLiteral("On sprite &demand"));
    mnuConvertOnDemand->setCheckable(true);
    // One of the two is always marked.
    auto *convertWhen = new QActionGroup(window);
    convertWhen->addAction(mnuConvertOnLoad);
    convertWhen->addAction(mnuConvertOnDemand);
    mnuAxis = submenu(mnuOptions, "mnuAxis", QStringLiteral("&Axis"));
    // The Axis and Frame submenus stay disabled through their menu actions until enableControls
    // turns them on.
    mnuAxis->menuAction()->setEnabled(false);
    mnuShowAxis = action(mnuAxis, "mnuShowAxis", QStringLiteral("&Show axis"));
    mnuShowAxis->setCheckable(true);
    // This default and Show frame's below are overwritten by loadSettings from the stored flags.
    mnuShowAxis->setChecked(true);
    mnuAdjustAxis = action(mnuAxis, "mnuAdjustAxis", QStringLiteral("&Adjust axis position"));
    mnuAdjustAxis->setCheckable(true);
    mnuResetAxis = action(mnuAxis, "mnuResetAxis", QStringLiteral("&Reset position"));
    QMenu *mnuAxisColor = submenu(mnuAxis, "mnuAxisColor", QStringLiteral("&Color"));
    mnuAxisBlack = action(mnuAxisColor, "mnuAxisBlack", QStringLiteral("&Black"));
    mnuAxisWhite = action(mnuAxisColor, "mnuAxisWhite", QStringLiteral("&White"));
    mnuAxisSystem = action(mnuAxisColor, "mnuAxisSystem", QStringLiteral("System &highlight"));
    mnuGrid = submenu(mnuOptions, "mnuGrid", QStringLiteral("&Frame"));
    mnuGrid->menuAction()->setEnabled(false);
    mnuShowFrame = action(mnuGrid, "mnuShowFrame", QStringLiteral("&Show frame"));
    mnuShowFrame->setCheckable(true);
    mnuShowFrame->setChecked(true);
    QMenu *mnuSAxisColor = submenu(mnuGrid, "mnuSAxisColor", QStringLiteral("Frame &color"));
    mnuSAxisBlack = action(mnuSAxisColor, "mnuSAxisBlack", QStringLiteral("&Black"));
    mnuSAxisWhite = action(mnuSAxisColor, "mnuSAxisWhite", QStringLiteral("&White"));
    mnuSAxisSystem = action(mnuSAxisColor, "mnuSAxisSystem", QStringLiteral("System &highlight"));

    mnuHelp = window->menuBar()->addMenu(QStringLiteral("&Help"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    mnuForums = action(mnuHelp, "mnuForums", QStringLiteral("Go to the TT &forums"));
    mnuSpritesWiki =
        action(mnuHelp, "mnuSpritesWiki", QStringLiteral("&Sprites on TTDPatch's wiki"));
    separator(mnuHelp, "mnuLine3");
    QMenu *mnuMoreLinks = submenu(mnuHelp, "mnuMoreLinks", QStringLiteral("&Web Resources"));
    mnuVeltraneTTDS =
        action(mnuMoreLinks, "mnuVeltraneTTDS", QStringLiteral("&Veltrane TTD Solutions"));
    mnuGrfcodecsite = action(mnuMoreLinks, "mnuGrfcodecsite", QStringLiteral("&GRF Codec"));
    separator(mnuHelp, "mnuLine4");
    mnuWebsitemain = action(mnuHelp, "mnuWebsitemain", QStringLiteral("&Pixtrel website"));
    mnuAbout = action(mnuHelp, "mnuAbout", QStringLiteral("&About Pixtrel..."));
}
