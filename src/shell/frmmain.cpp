#include "frmmain.h"

#include "appsettings.h"
#include "changedbar.h"
#include "changewatcher.h"
#include "elidedlabel.h"
#include "clientarea.h"
#include "moddialog.h"
#include "modmain.h"
#include "nfodroptarget.h"
#include "prompts.h"
#include "recentfiles.h"
#include "shorttext.h"
#include "viewer/picturebox.h"
#include "viewer/spriteviewer.h"
#include "widgetutil.h"
#include "imaging/cpcxread.h"
#include "imaging/sheetwatcher.h"
#include "viewer/entrymenu.h"
#include "viewer/spritestatus.h"
#include "viewer/viewerpanels.h"
#include "viewer/viewmenu.h"
#include "frmgrid.h"
#include "document/spritetablemodel.h"
#include "imaging/previewfolder.h"

#include "document/numbers.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QPainter>
#include <QProgressDialog>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QStatusBar>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>
#include <QUndoStack>

#include <cmath>
#include <limits>

namespace {

QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(px(left), px(top), px(width), px(height));
}

using appsettings::korvSection;
using appsettings::section;

} // namespace

frmMain::frmMain(QWidget *parent)
    : QMainWindow(parent)
    , m_sheets(std::make_unique<imaging::SheetLoader>())
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Pixtrel"));
    QIcon icon;
    for (int size : {16, 24, 32, 48})
        icon.addFile(QStringLiteral(":/pixtrel_%1.png").arg(size), QSize(size, size));
    setWindowIcon(icon);

    const QFont font = programFont();
    setFont(font);

    buildControls();
    buildMenus();
    connectEditing();

    // An edit, or its undoing, shows the sprite it changed.
    connect(&m_document, &nfo::NfoDocument::valueChanged, this, &frmMain::documentValueChanged);
    connect(&m_document, &nfo::NfoDocument::documentReset, this, &frmMain::updateCaption);
    connect(&m_document, &nfo::NfoDocument::modifiedChanged, this, &QWidget::setWindowModified);
    connect(new NfoDropTarget(this), &NfoDropTarget::fileDropped, this, &frmMain::switchToFile);
    m_sheetWatcher = new imaging::SheetWatcher(this);
    connect(&m_document, &nfo::NfoDocument::documentReset, this, &frmMain::watchSheets);
    connect(m_sheetWatcher, &imaging::SheetWatcher::sheetsChanged, this, &frmMain::reloadSheets);

    m_changeWatcher = new ChangeWatcher(this);
    connect(m_changeWatcher, &ChangeWatcher::checkNeeded, this, &frmMain::checkDisk);
    connect(m_changedBar, &ChangedBar::reloadClicked, this, &frmMain::reloadFromDisk);

    loadSettings();
}

frmMain::~frmMain() = default;

void frmMain::buildControls()
{
    m_client = new ClientArea(this);
    m_client->setObjectName(QStringLiteral("client"));
    m_client->resize(ClientArea::Design);
    setCentralWidget(m_client);

    const auto frameWithTitle = [this](const char *name, const char *titleName,
                                       const QString &title, const QRect &place) {
        auto *frame = new EtchedFrame(m_client);
        frame->setObjectName(QLatin1String(name));
        frame->setGeometry(place);
        if (titleName) {
            auto *label = makeLabel(m_client, titleName, title, QRect(place.x() + 8, place.y(), 0, 0));
            label->setAutoFillBackground(true);
            label->adjustSize();
            label->raise();
        }
        return frame;
    };

    // Status
    fraStatus = frameWithTitle("fraStatus", "lblFraStatus", QStringLiteral(" Status "),
                               twipsRect(120, 120, 6855, 855));
    lblFile = new ElidedLabel(QStringLiteral("No file loaded."), Qt::ElideMiddle, fraStatus);
    lblFile->setObjectName(QStringLiteral("lblFile"));
    lblFile->setGeometry(twipsRect(120, 240, 6015, 255));
    lblInfo = makeLabel(fraStatus, "lblInfo",
                        QStringLiteral("Open an NFO file to edit from the File menu."),
                        twipsRect(120, 480, 6015, 255));
    picIco = new QLabel(m_client);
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
    picTiledBack = new SpriteViewer(m_client);
    picTiledBack->setObjectName(QStringLiteral("picTiledBack"));
    picTiledBack->move(viewerPlace);
    lblSprite = makeLabel(m_client, "lblSprite", QStringLiteral("0"),
                          twipsRect(120 + 120 + 3120, 1080 + 240 + 4650, 1020, 345));
    QFont big = font();
    big.setPointSizeF(14.25);
    big.setBold(true);
    lblSprite->setFont(big);
    lblSprite->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblSprite->hide();

    const ViewerPanels panels = makeViewerPanels(m_client, picTiledBack->geometry(), font());
    picWelcome = panels.welcome;
    picPseudo = panels.pseudo;
    lblMoreInfo = panels.moreInfo;

    // The twelve arrow buttons around the viewer.
    const char *arrowNames[] = {"up", "right", "down", "left"};
    const auto makeArrows = [&](std::array<QToolButton *, 4> &buttons, const char *name,
                                const char *glyph, const QString &caption, const QString &tip,
                                int column) {
        const int lefts[] = {840, 1440, 2040};
        const int sideTops[] = {2040, 2760, 3480};
        for (int i = 0; i < 4; ++i) {
            auto *button = new QToolButton(m_client);
            button->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(i));
            button->setIcon(QIcon(QStringLiteral(":/arrow_%1_%2.png")
                                      .arg(QLatin1String(glyph), QLatin1String(arrowNames[i]))));
            button->setIconSize(QSize(16, 16));
            button->setToolTip(tip);
            button->setEnabled(false);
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
    makeArrows(cmdPos, "cmdPos", "pos", QStringLiteral("pos"), QStringLiteral("Position"), 0);
    makeArrows(cmdSize, "cmdSize", "size", QStringLiteral("size"), QStringLiteral("Size"), 1);
    makeArrows(cmdRel, "cmdRel", "rel", QStringLiteral("ipos"), QStringLiteral("In-game position"),
               2);

    cmbScroll = new QComboBox(m_client);
    cmbScroll->setObjectName(QStringLiteral("cmbScroll"));
    cmbScroll->addItems({QStringLiteral("Scroll 1px"), QStringLiteral("Scroll 10px")});
    cmbScroll->setGeometry(px(2640), px(1440), px(1215), cmbScroll->sizeHint().height());
    cmbScroll->setEnabled(false);

    // Backgrounds
    fraBackground = frameWithTitle("fraBackground", "lblFraBack", QStringLiteral(" Background "),
                                   twipsRect(4680, 1080, 2295, 2895));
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
    cmbBackground = new QComboBox(m_client);
    cmbBackground->setObjectName(QStringLiteral("cmbBackground"));
    cmbBackground->addItems({QStringLiteral("Terrain types"), QStringLiteral("Black"),
                             QStringLiteral("Red"), QStringLiteral("Green"),
                             QStringLiteral("Yellow"), QStringLiteral("Blue"),
                             QStringLiteral("Magenta"), QStringLiteral("Cyan"),
                             QStringLiteral("White"), QStringLiteral("Grey")});
    cmbBackground->setGeometry(px(4800), px(1320), px(2055), cmbBackground->sizeHint().height());
    cmbBackground->setEnabled(false);
    cmdCustom = new QPushButton(QStringLiteral("Custom..."), m_client);
    cmdCustom->setObjectName(QStringLiteral("cmdCustom"));
    cmdCustom->setGeometry(twipsRect(4800, 3600, 2055, 285));
    cmdCustom->setEnabled(false);
    fraBackground->setEnabled(false);

    // The legend of the glyphs.
    fraTips = frameWithTitle("fraTips", "lblFraTips", QStringLiteral(" References "),
                             twipsRect(4680, 4080, 2295, 1455));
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
    lblJump = makeLabel(fraCurrSpr, "lblJump", QStringLiteral("Jump to sprite:"),
                        QRect(8, px(6120) - px(5640) + 2, 95, 17));
    lblJump->setEnabled(false);
    txtSprite = new QLineEdit(m_client);
    txtSprite->setObjectName(QStringLiteral("txtSprite"));
    txtSprite->setGeometry(twipsRect(6240, 6120, 735, 285));
    txtSprite->setMaxLength(4);
    txtSprite->setAcceptDrops(false); // a dropped file goes to the window
    txtSprite->setToolTip(QStringLiteral("Enter sprite number and press Enter"));
    txtSprite->setEnabled(false);
    picJump = new PictureBox(m_client);
    picJump->setObjectName(QStringLiteral("picJump"));
    picJump->setPixmap(QPixmap(QStringLiteral(":/go.png")));
    picJump->setGeometry(px(7080), px(6130), 16, 16);
    picJump->setCursor(Qt::PointingHandCursor);
    picJump->setToolTip(QStringLiteral("Go to sprite"));
    picJump->setEnabled(false);

    hscSprites = new QScrollBar(Qt::Vertical, m_client);
    hscSprites->setObjectName(QStringLiteral("hscSprites"));
    hscSprites->setGeometry(twipsRect(7080, 240, 375, 5415));
    hscSprites->setRange(0, 1000);
    hscSprites->setSingleStep(1);
    hscSprites->setPageStep(10);
    hscSprites->setEnabled(false);
    hscSprites2 = new QScrollBar(Qt::Horizontal, m_client);
    hscSprites2->setObjectName(QStringLiteral("hscSprites2"));
    hscSprites2->setGeometry(twipsRect(2760, 5970, 510, 375));
    hscSprites2->setRange(0, 1000);
    hscSprites2->setSingleStep(1);
    hscSprites2->setPageStep(100);
    hscSprites2->hide();
    // The two bars always hold the same value; a change of the main bar shows its sprite.
    connect(hscSprites, &QScrollBar::valueChanged, this, [this](int value) {
        hscSprites2->setValue(value);
        LoadSprite();
    });
    connect(hscSprites2, &QScrollBar::valueChanged, hscSprites, &QScrollBar::setValue);

    tmrAttach = new QTimer(this);
    tmrAttach->setObjectName(QStringLiteral("tmrAttach"));
    tmrAttach->setInterval(100);
    tmrBackground = new QTimer(this);
    tmrBackground->setObjectName(QStringLiteral("tmrBackground"));
    tmrBackground->setInterval(100);

    picWelcome->raise();
    picPseudo->raise();

    // Over the status lines, the first thing the eye meets above the viewer.
    m_changedBar = new ChangedBar(m_client);
    m_changedBar->setGeometry(twipsRect(120, 120, 6855, 855));
    m_status = new SpriteStatus(this);
    statusBar()->setObjectName(QStringLiteral("staMain"));
    statusBar()->addWidget(m_status, 1);
    connect(picTiledBack, &SpriteViewer::pixelHovered, m_status, &SpriteStatus::showPixel);
    static_cast<ClientArea *>(m_client)->anchorControls();
}

void frmMain::buildMenus()
{
    const auto action = [this](QMenu *menu, const char *name, const QString &caption) {
        QAction *entry = menu->addAction(caption);
        entry->setObjectName(QLatin1String(name));
        return entry;
    };
    const auto submenu = [](QMenu *parent, const char *name, const QString &caption) {
        QMenu *menu = parent->addMenu(caption);
        menu->setObjectName(QLatin1String(name));
        menu->menuAction()->setObjectName(QLatin1String(name));
        return menu;
    };
    const auto separator = [](QMenu *menu, const char *name) {
        menu->addSeparator()->setObjectName(QLatin1String(name));
    };

    QMenu *mnuFile = menuBar()->addMenu(QStringLiteral("&File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    mnuOpen = action(mnuFile, "mnuOpen", QStringLiteral("&Open..."));
    mnuOpen->setShortcut(QKeySequence::Open);
    m_recentFiles =
        new RecentFiles(submenu(mnuFile, "mnuRecent", QStringLiteral("&Recent Files")), this);
    connect(m_recentFiles, &RecentFiles::openRequested, this, &frmMain::switchToFile);
    mnuClose = action(mnuFile, "mnuClose", QStringLiteral("&Close"));
    mnuClose->setShortcut(QKeySequence::Close);
    mnuClose->setEnabled(false);
    mnuSave = action(mnuFile, "mnuSave", QStringLiteral("&Save"));
    mnuSave->setShortcut(QKeySequence::Save);
    mnuSave->setEnabled(false);
    mnuSaveAndEncode = action(mnuFile, "mnuSaveAndEncode", QStringLiteral("Save and &encode GRF..."));
    mnuSaveAndEncode->setEnabled(false);
    QAction *mnuLine0 = mnuFile->addSeparator();
    mnuLine0->setObjectName(QStringLiteral("mnuLine0"));
    mnuLaunchCorvane = action(mnuFile, "mnuLaunchCorvane", QStringLiteral("&Launch Corvane"));
    separator(mnuFile, "mnuLine1");
    mnuExit = action(mnuFile, "mnuExit", QStringLiteral("E&xit"));
    mnuExit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    // Undo and redo of value edits, beside the original menus.
    QMenu *mnuEdit = menuBar()->addMenu(QStringLiteral("&Edit"));
    mnuEdit->setObjectName(QStringLiteral("mnuEdit"));
    QAction *mnuUndo = m_document.undoStack()->createUndoAction(this, QStringLiteral("&Undo"));
    mnuUndo->setObjectName(QStringLiteral("mnuUndo"));
    mnuUndo->setShortcut(QKeySequence::Undo);
    QAction *mnuRedo = m_document.undoStack()->createRedoAction(this, QStringLiteral("&Redo"));
    mnuRedo->setObjectName(QStringLiteral("mnuRedo"));
    mnuRedo->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
                           QKeySequence(Qt::CTRL | Qt::Key_Y)});
    mnuEdit->addAction(mnuUndo);
    mnuEdit->addAction(mnuRedo);

    m_entryMenu = new EntryMenu(menuBar(), this);
    connect(m_entryMenu, &EntryMenu::changed, this, [this] {
        if (m_grid)
            m_grid->model()->setEntryChoice(m_entryMenu->choice());
        LoadSprite();
    });
    m_viewMenu = new ViewMenu(m_entryMenu->menu(), picTiledBack);
    connect(m_viewMenu, &ViewMenu::centreAxisRequested, this, &frmMain::centreAxis);
    connect(m_viewMenu, &ViewMenu::pinRequested, this, [this](bool pin) {
        m_viewMenu->setPinnedSprite(pin && m_document.isOpen() ? m_currentSprite : -1);
        showReference();
    });
    connect(m_viewMenu, &ViewMenu::onionSkinToggled, this, [this] { showReference(); });

    QMenu *mnuOptions = menuBar()->addMenu(QStringLiteral("&Options"));
    mnuOptions->setObjectName(QStringLiteral("mnuOptions"));
    mnuShowGrid = action(mnuOptions, "mnuShowGrid", QStringLiteral("Show &grid window"));
    mnuShowGrid->setCheckable(true);
    QMenu *mnuConvert = submenu(mnuOptions, "mnuConvert", QStringLiteral("&Convert PCX to BMP"));
    mnuConvertOnLoad = action(mnuConvert, "mnuConvertOnLoad", QStringLiteral("On NFO &load"));
    mnuConvertOnLoad->setCheckable(true);
    mnuConvertOnDemand = action(mnuConvert, "mnuConvertOnDemand", QStringLiteral("On sprite &demand"));
    mnuConvertOnDemand->setCheckable(true);
    mnuAxis = submenu(mnuOptions, "mnuAxis", QStringLiteral("&Axis"));
    mnuAxis->menuAction()->setEnabled(false);
    mnuShowAxis = action(mnuAxis, "mnuShowAxis", QStringLiteral("&Show axis"));
    mnuShowAxis->setCheckable(true);
    mnuShowAxis->setChecked(true);
    mnuAdjustAxis = action(mnuAxis, "mnuAdjustAxis", QStringLiteral("&Adjust axis position"));
    mnuAdjustAxis->setCheckable(true);
    mnuResetAxis = action(mnuAxis, "mnuResetAxis", QStringLiteral("&Reset position"));
    QMenu *mnuAxisColor = submenu(mnuAxis, "mnuAxisColor", QStringLiteral("&Color"));
    connect(action(mnuAxisColor, "mnuAxisBlack", QStringLiteral("&Black")), &QAction::triggered,
            this, [this] { AxisColor(LineColour::fixed(Qt::black)); });
    connect(action(mnuAxisColor, "mnuAxisWhite", QStringLiteral("&White")), &QAction::triggered,
            this, [this] { AxisColor(LineColour::fixed(Qt::white)); });
    connect(action(mnuAxisColor, "mnuAxisSystem", QStringLiteral("System &highlight")),
            &QAction::triggered, this, [this] { AxisColor(LineColour::system(QPalette::Highlight)); });
    mnuGrid = submenu(mnuOptions, "mnuGrid", QStringLiteral("&Frame"));
    mnuGrid->menuAction()->setEnabled(false);
    mnuShowFrame = action(mnuGrid, "mnuShowFrame", QStringLiteral("&Show frame"));
    mnuShowFrame->setCheckable(true);
    mnuShowFrame->setChecked(true);
    buildEncoderMenus(mnuFile, mnuLine0, mnuOptions);
    QMenu *mnuSAxisColor = submenu(mnuGrid, "mnuSAxisColor", QStringLiteral("Frame &color"));
    connect(action(mnuSAxisColor, "mnuSAxisBlack", QStringLiteral("&Black")), &QAction::triggered,
            this, [this] { AxisSprColor(LineColour::fixed(Qt::black)); });
    connect(action(mnuSAxisColor, "mnuSAxisWhite", QStringLiteral("&White")), &QAction::triggered,
            this, [this] { AxisSprColor(LineColour::fixed(Qt::white)); });
    connect(action(mnuSAxisColor, "mnuSAxisSystem", QStringLiteral("System &highlight")),
            &QAction::triggered, this,
            [this] { AxisSprColor(LineColour::system(QPalette::Highlight)); });

    QMenu *mnuHelp = menuBar()->addMenu(QStringLiteral("&Help"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    QAction *mnuForums = action(mnuHelp, "mnuForums", QStringLiteral("Go to the TT &forums"));
    QAction *mnuSpritesWiki =
        action(mnuHelp, "mnuSpritesWiki", QStringLiteral("&Sprites on TTDPatch's wiki"));
    separator(mnuHelp, "mnuLine3");
    QMenu *mnuMoreLinks = submenu(mnuHelp, "mnuMoreLinks", QStringLiteral("&Web Resources"));
    QAction *mnuVeltraneTTDS =
        action(mnuMoreLinks, "mnuVeltraneTTDS", QStringLiteral("&Veltrane TTD Solutions"));
    QAction *mnuGrfcodecsite = action(mnuMoreLinks, "mnuGrfcodecsite", QStringLiteral("&GRF Codec"));
    separator(mnuHelp, "mnuLine4");
    QAction *mnuWebsitemain = action(mnuHelp, "mnuWebsitemain", QStringLiteral("&Pixtrel website"));
    mnuAbout = action(mnuHelp, "mnuAbout", QStringLiteral("&About Pixtrel..."));

    connect(mnuOpen, &QAction::triggered, this, &frmMain::mnuOpen_Click);
    connect(mnuClose, &QAction::triggered, this, &frmMain::mnuClose_Click);
    connect(mnuSave, &QAction::triggered, this, &frmMain::mnuSave_Click);
    connect(mnuExit, &QAction::triggered, this, &QWidget::close);
    connect(mnuShowGrid, &QAction::triggered, this, [this] {
        // The entry toggles its own mark; the handler decides from the mark it had before.
        mnuShowGrid->setChecked(!mnuShowGrid->isChecked());
        mnuShowGrid_Click();
    });
    connect(mnuSaveAndEncode, &QAction::triggered, this, &frmMain::mnuSaveAndEncode_Click);
    connect(mnuLaunchCorvane, &QAction::triggered, this, &frmMain::LaunchCorvane);
    connect(mnuAbout, &QAction::triggered, this, &frmMain::mnuAbout_Click);
    connect(tmrAttach, &QTimer::timeout, this, &frmMain::tmrAttach_Timer);
    connect(mnuConvertOnLoad, &QAction::triggered, this, [this] { setConvertOnLoad(true); });
    connect(mnuConvertOnDemand, &QAction::triggered, this, [this] { setConvertOnLoad(false); });
    connect(mnuShowAxis, &QAction::triggered, this, [this] { SetAxisMode(); });
    connect(mnuShowFrame, &QAction::triggered, this, [this] { SetFrameMode(); });
    connect(mnuAdjustAxis, &QAction::triggered, this, [this] {
        mnuAdjustAxis->setChecked(!mnuAdjustAxis->isChecked());
        mnuAdjustAxis_Click();
    });
    connect(mnuResetAxis, &QAction::triggered, this, [this] { ResetAxis(); });
    connect(mnuForums, &QAction::triggered, this, [] { ShellOpen(links::forums()); });
    connect(mnuSpritesWiki, &QAction::triggered, this, [] { ShellOpen(links::spritesWiki()); });
    connect(mnuVeltraneTTDS, &QAction::triggered, this, [] { OpenHomePage(); });
    connect(mnuGrfcodecsite, &QAction::triggered, this, [] { ShellOpen(links::grfCodec()); });
    connect(mnuWebsitemain, &QAction::triggered, this, [] { OpenHomePage(); });
}

void frmMain::loadSettings()
{
    // Every step is attempted; the last failure is reported once at the end.
    nfo::LoadError failure;

    updateCaption();
    m_corvanePath = appsettings::read(korvSection(), QStringLiteral("Location"));
    m_openFolder = appsettings::read(section(), QStringLiteral("LastFolder"));
    if (m_openFolder.isEmpty())
        m_openFolder = appsettings::read(korvSection(), QStringLiteral("TTDPath"), ProgramFolder());

    const bool onDemand = appsettings::readFlag(section(), QStringLiteral("ConvertOnDemand"), true);
    mnuConvertOnDemand->setChecked(onDemand);
    mnuConvertOnLoad->setChecked(!onDemand);
    mnuShowAxis->setChecked(appsettings::readFlag(section(), QStringLiteral("ShowAxis"), false));
    mnuShowFrame->setChecked(appsettings::readFlag(section(), QStringLiteral("ShowFrame"), true));
    if (appsettings::readFlag(section(), QStringLiteral("ShowGrid"), false))
        mnuShowGrid_Click();

    // Each running editor keeps its previews in a folder of its own below the cache folder;
    // what crashed editors left there goes first.
    const QString cacheRoot = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                              QStringLiteral("/pixtrel/");
    m_tempFolder = cacheRoot;
    if (!QDir().mkpath(cacheRoot)) {
        failure = {75, QStringLiteral("The preview folder %1 could not be made.").arg(cacheRoot)};
    } else {
        QFile::setPermissions(cacheRoot, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_previewFolder = std::make_unique<PreviewFolder>();
        if (m_previewFolder->open(cacheRoot))
            m_tempFolder = m_previewFolder->path();
        else
            failure = {75, m_previewFolder->errorString()};
    }

    if (const QScreen *screen = this->screen()) {
        m_twipsPerPixelX = qMax(1, qRound(1440.0 / screen->logicalDotsPerInchX()));
        m_twipsPerPixelY = qMax(1, qRound(1440.0 / screen->logicalDotsPerInchY()));
    }

    cmbBackground->setCurrentIndex(0);
    cmbScroll->setCurrentIndex(0);

    const double row = numbers::roundHalfEven(
        appsettings::readNumber(section(), QStringLiteral("AxisX"), 160.0));
    const double column = numbers::roundHalfEven(
        appsettings::readNumber(section(), QStringLiteral("AxisY"), 95.0));
    constexpr double low = std::numeric_limits<qint16>::min();
    constexpr double high = std::numeric_limits<qint16>::max();
    if (row < low || row > high || column < low || column > high) {
        failure = {6, QStringLiteral("The stored axis position is out of range.")};
    } else {
        placeAxis(row, column);
    }
    CalculateAxisPos();
    picTiledBack->setMagnification(
        int(appsettings::readNumber(section(), QStringLiteral("Magnify"), 1)));

    if (failure.isError()) {
        showMessage(this, Prompts::Icon::Warning,
                    QStringLiteral("Error reading registry.\n\nError code: %1\n%2")
                        .arg(failure.code)
                        .arg(failure.description));
        ResetAxis();
    }
}

void frmMain::unloadSettings()
{
    const auto flag = [](const QAction *entry) {
        return entry->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    };
    appsettings::write(section(), QStringLiteral("ConvertOnDemand"), flag(mnuConvertOnDemand));
    appsettings::write(section(), QStringLiteral("ShowGrid"), flag(mnuShowGrid));
    appsettings::write(section(), QStringLiteral("ShowAxis"), flag(mnuShowAxis));
    appsettings::write(section(), QStringLiteral("ShowFrame"), flag(mnuShowFrame));
    // Single precision, shortest form: 160 is written "160", 118.75 stays "118.75".
    appsettings::write(section(), QStringLiteral("AxisX"),
                       QString::number(float(m_axisXRow), 'g', 7));
    appsettings::write(section(), QStringLiteral("AxisY"),
                       QString::number(float(m_axisYColumn), 'g', 7));
    appsettings::write(section(), QStringLiteral("Magnify"),
                       QString::number(picTiledBack->magnification()));
    if (!appsettings::sync())
        qWarning("Pixtrel: the settings could not be written.");
}

void frmMain::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        if (m_changeWatcher)
            m_changeWatcher->poke();
        QPixmap icon(picIco->size());
        icon.fill(Qt::transparent);
        QPainter painter(&icon);
        DrawAppIcon(painter, 0, 0);
        painter.end();
        static_cast<QLabel *>(picIco)->setPixmap(icon);
    }
    QMainWindow::changeEvent(event);
}

void frmMain::closeEvent(QCloseEvent *event)
{
    if (m_unloaded) {
        event->accept();
        return;
    }
    if (!PromptForSave()) {
        event->ignore();
        return;
    }
    CloseFile();
    unloadSettings();
    unloadGrid();
    m_unloaded = true;
    event->accept();
    QCoreApplication::quit();
}

void frmMain::mnuOpen_Click()
{
    const QString path = ShowOpenDialog(this, QStringLiteral("NFO Files|*.nfo"),
                                        QStringLiteral("Load NFO File"), m_openFolder);
    if (path.isEmpty())
        return;
    openPath(path);
}

void frmMain::openPath(const QString &path)
{
    if (m_document.isOpen())
        return;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    m_openFolder = GetFolder(absolute);
    appsettings::write(section(), QStringLiteral("LastFolder"), m_openFolder);
    // The document takes its path from the load.
    m_pendingPath = absolute;
    OpenNFO();
    if (m_document.isOpen())
        m_recentFiles->add(NfoPath());
}

void frmMain::OpenNFO()
{
    const QString path = m_pendingPath;
    m_pendingPath.clear();

    // A file that cannot be read is reported and not left open, so that a partial document
    // can never be saved over it. A long read shows how far it came and can be stopped.
    nfo::LoadError failure;
    bool read = false;
    {
        QProgressDialog progress(QStringLiteral("Reading ") + shorttext::shownPath(path),
                                 QStringLiteral("Cancel"), 0, 1000, this);
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(500);
        progress.setAutoReset(false);
        const QScopedValueRollback busy(m_diskBusy, true);
        grid(); // the sprite table window exists, hidden, from the first load on
        read = m_document.open(path, m_tempFolder, &failure, [&](qint64 done, qint64 total) {
            progress.setValue(int(done * 1000 / qMax<qint64>(1, total)));
            return !progress.wasCanceled();
        });
    }
    if (!read) {
        if (failure.code != nfo::ErrorCancelled)
            reportLoadFailure(failure);
        return;
    }
    m_changeWatcher->watch(path);
    m_changedBar->hide();

    documentOpened();
    lblFile->setText(QStringLiteral("Loaded info from file ") + path.toLower());

    SetAxisMode();
    SetFrameMode();
    m_loadedSheet = 999;
    m_convertSheet = 0;

    if (!LoadSprite())
        failure = {nfo::ErrorNoSprite, QStringLiteral("The file holds no sprite to show.")};

    if (!m_document.isOpen())
        return;
    TileBackground(picBack[0]->pixmap().toImage());
    EnableControls(true);
    if (failure.isError())
        reportLoadFailure(failure);
}

void frmMain::documentOpened()
{
    const int last = m_document.lastSprite();
    hscSprites->setRange(0, qMax(0, last));
    hscSprites2->setRange(0, qMax(0, last));
    // The jump box takes as many digits as the last sprite number has.
    txtSprite->setMaxLength(int(QString::number(qMax(0, last)).size()));
    m_sheets->clear();
    m_entryMenu->adaptTo(m_document);

    QString info = QStringLiteral("Total sprites: %1 (with %2 pseudo sprites) distributed in %3 %4.")
                       .arg(last)
                       .arg(m_document.pseudoCount())
                       .arg(m_document.pcxCount())
                       .arg(m_document.isVersion32() ? QStringLiteral("sheet(s)")
                                                     : QStringLiteral("PCX file(s)"));
    if (const int differ = m_document.numberMismatches(); differ > 0)
        info += QStringLiteral(" %1 written sprite number(s) differ from the encoder's.").arg(differ);
    if (const int folded = m_document.caseFoldedSheets(); folded > 0)
        info += QStringLiteral(" %1 sheet(s) found only with other letter case.").arg(folded);
    lblInfo->setText(info);
}

void frmMain::reportLoadFailure(const nfo::LoadError &failure)
{
    showMessage(this, Prompts::Icon::Warning,
                QStringLiteral("Error reading file.\n\nError code: %1\n%2\n\nPlease report this "
                               "error to the developer to get it fixed, thanks.")
                    .arg(failure.code)
                    .arg(failure.description));
}

bool frmMain::SaveFile(bool confirm)
{
    const QScopedValueRollback busy(m_diskBusy, true);
    if (m_document.diskState() == nfo::NfoDocument::DiskState::Changed &&
        Prompts::current().message(this, Prompts::Icon::Question,
                                   QStringLiteral("The file %1 was changed by another program. "
                                                  "Overwrite it?")
                                       .arg(shorttext::shownPath(NfoPath())),
                                   Prompts::Yes | Prompts::No, Prompts::No) != Prompts::Yes)
        return false;
    QString reason;
    if (!m_document.save(&reason)) {
        showMessage(this, Prompts::Icon::Critical,
                    QStringLiteral("The file %1 could not be saved.\n\n%2\n\nYour changes are "
                                   "still open in Pixtrel.")
                        .arg(shorttext::shownPath(NfoPath()), reason));
        return false;
    }
    m_changedBar->hide();
    if (confirm)
        showMessage(this, Prompts::Icon::Information,
                    QStringLiteral("The file ") + shorttext::shownPath(NfoPath()) +
                        QStringLiteral(" was saved successfully."));
    return true;
}

void frmMain::checkDisk()
{
    // A question open over the window, a read or a conversion under way: the next activation
    // asks again.
    if (!m_document.isOpen() || m_diskBusy || m_closing || m_converting ||
        QApplication::activeModalWidget())
        return;
    if (!m_document.takeNewDiskChange())
        return;
    if (m_document.isModified())
        m_changedBar->showFor(shorttext::shownPath(NfoPath()));
    else
        reloadFromDisk();
}

void frmMain::reloadFromDisk()
{
    if (!m_document.isOpen())
        return;
    // The sprite scroll bar keeps its place through the load, so the same sprite shows.
    const QStringList previews = m_document.bmpFiles();
    m_pendingPath = NfoPath();
    OpenNFO();
    for (const QString &preview : previews)
        if (!m_document.bmpFiles().contains(preview) && FileExists(preview))
            QFile::remove(preview);
}

bool frmMain::PromptForSave()
{
    if (m_document.isModified()) {
        const Prompts::Button answer = Prompts::current().message(
            this, Prompts::Icon::Question,
            QStringLiteral("Save changes to ") + shorttext::shownPath(NfoPath()) +
                QStringLiteral(" before proceeding?"),
            Prompts::Yes | Prompts::No | Prompts::Cancel);
        if (answer == Prompts::Cancel)
            return false;
        // A save that failed keeps the document open rather than losing its changes.
        if (answer == Prompts::Yes && !SaveFile())
            return false;
    }
    m_document.setModified(false);
    return true;
}

void frmMain::mnuSave_Click()
{
    if (m_document.isOpen())
        SaveFile();
}

void frmMain::mnuClose_Click()
{
    if (!m_document.isOpen())
        return;
    if (PromptForSave())
        CloseFile();
}

void frmMain::CloseFileAfterFailure()
{
    if (m_closing || !m_document.isOpen())
        return;
    // The document must go, but its changes only go when the user says so: a save that
    // fails asks again.
    while (m_document.isModified()) {
        const Prompts::Button answer = Prompts::current().message(
            this, Prompts::Icon::Question,
            QStringLiteral("Save changes to ") + shorttext::shownPath(NfoPath()) +
                QStringLiteral(" before proceeding?"),
            Prompts::Yes | Prompts::No);
        if (answer != Prompts::Yes || SaveFile())
            m_document.setModified(false);
    }
    CloseFile();
}

void frmMain::CloseFile()
{
    // Moving to sprite 0 below runs the renderer; it must not convert or close again.
    if (m_closing)
        return;
    m_closing = true;

    tmrBackground->stop();
    hscSprites2->setValue(0);
    picTiledBack->clearBackground(m_backColour);
    picTiledBack->clearSprite();
    picTiledBack->setSpriteShown(false);
    m_shownSheet = imaging::Sheet();
    m_sheets->clear();
    picTiledBack->setMessage(QString());
    m_viewMenu->setPinnedSprite(-1);
    m_status->clear();
    deletePreviews();

    m_changeWatcher->watch(QString());
    m_changedBar->hide();
    lblFile->setText(QStringLiteral("No file loaded."));
    lblInfo->setText(QStringLiteral("Open an NFO file to edit from the File menu."));
    lblSpriteNumber->clear();
    txtSprite->clear();
    m_document.close();
    m_entryMenu->adaptTo(m_document);
    if (mnuAdjustAxis->isChecked())
        mnuAdjustAxis_Click();
    EnableControls(false);
    EnableSpriteControls(false);
    m_lastBackgroundIndex = 0;
    m_closing = false;
}

void frmMain::deletePreviews()
{
    QSet<QString> done;
    for (const QString &preview : m_document.bmpFiles()) {
        if (done.contains(preview))
            continue;
        done.insert(preview);
        if (FileExists(preview))
            QFile::remove(preview);
    }
}

void frmMain::EnableControls(bool on)
{
    cmbScroll->setEnabled(on);
    fraBackground->setEnabled(on);
    hscSprites->setEnabled(on);
    hscSprites2->setVisible(on);
    lblSprite->setVisible(on);
    lblSpriteNumber->setEnabled(on);
    lblJump->setEnabled(on);
    mnuAxis->menuAction()->setEnabled(on);
    mnuGrid->menuAction()->setEnabled(on);
    picJump->setEnabled(on);
    txtSprite->setEnabled(on);
    picWelcome->setVisible(!on);
    if (!on)
        picPseudo->hide();

    const bool open = m_document.isOpen();
    mnuOpen->setEnabled(!open);
    mnuClose->setEnabled(open);
    mnuSave->setEnabled(open);
    mnuSaveAndEncode->setEnabled(open);
    mnuEncodeGrf->setEnabled(open);
}

void frmMain::EnableSpriteControls(bool on)
{
    for (const auto *buttons : {&cmdPos, &cmdSize, &cmdRel})
        for (QToolButton *button : *buttons)
            button->setEnabled(on);
    for (QLabel *tile : picBack)
        tile->setEnabled(on);
    cmbBackground->setEnabled(on);
    cmdCustom->setEnabled(on);
}

void frmMain::setConvertOnLoad(bool onLoad)
{
    mnuConvertOnLoad->setChecked(onLoad);
    mnuConvertOnDemand->setChecked(!onLoad);
}
