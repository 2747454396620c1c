#include "frmmain.h"

#include "appsettings.h"
#include "backgroundchooser.h"
#include "changedbar.h"
#include "encoderpanel.h"
#include "filecommands.h"
#include "frmconvert.h"
#include "frmgrid.h"
#include "keymap.h"
#include "moddialog.h"
#include "modmain.h"
#include "nfodroptarget.h"
#include "problemsdock.h"
#include "prompts.h"
#include "recentfiles.h"
#include "saveprompts.h"
#include "viewchoices.h"
#include "windowstate.h"

#include "document/spriteformat.h"
#include "document/spritetablemodel.h"
#include "files/cachefolder.h"
#include "files/filekind.h"
#include "files/localpath.h"
#include "viewer/elidedlabel.h"
#include "viewer/entrymenu.h"
#include "viewer/shorttext.h"
#include "viewer/spritestatus.h"
#include "viewer/viewmenu.h"
#include "viewer/widgetutil.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QProgressDialog>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>

using appsettings::korvSection;
using appsettings::section;

frmMain::frmMain(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Pixtrel"));
    QIcon icon;
    for (int size : {16, 24, 32, 48})
        icon.addFile(QStringLiteral(":/pixtrel_%1.png").arg(size), QSize(size, size));
    setWindowIcon(icon);
    setFont(programFont());

    ui.build(this, document().undoStack());
    EncoderPanel::addOptionsMenu(ui.mnuOptions, this);
    connectControls();
    connectSession();
    loadSettings();
    showStartNotes();
}

void frmMain::showStartNotes()
{
    // What the start had to set right is said where it does not stop the start: no box comes
    // before the window.
    QStringList notes{appsettings::takeStartNote()};
    if (const KeyMap *keys = findChild<KeyMap *>())
        notes.append(keys->startNote());
    notes.removeAll(QString());
    if (!notes.isEmpty())
        statusBar()->showMessage(notes.join(u' '), StartNoteMs);
}

frmMain::~frmMain() = default;

void frmMain::connectSession()
{
    m_session.setSheetConverter(this);
    nfo::NfoDocument *doc = &document();
    connect(doc, &nfo::NfoDocument::documentReset, this, &frmMain::updateCaption);
    connect(doc, &nfo::NfoDocument::modifiedChanged, this, &QWidget::setWindowModified);
    connect(new NfoDropTarget(this), &NfoDropTarget::fileDropped, this, &frmMain::switchToFile);
    connect(ui.recentFiles, &RecentFiles::openRequested, this, &frmMain::switchToFile);
    connect(ui.changedBar, &ChangedBar::reloadClicked, this, &frmMain::reloadFromDisk);
    connect(&m_session, &EditSession::diskCheckNeeded, this, &frmMain::checkDisk);

    ui.picTiledBack->followSession(&m_session);
    connect(&m_session, &EditSession::spriteShown, this, &frmMain::spriteShown);
    connect(&m_session, &EditSession::sheetWarnings, ui.lblInfo, &QLabel::setText);
    connect(&m_session, &EditSession::editRefused, this,
            [this](const QString &why) { statusBar()->showMessage(why, 10000); });
    connect(&m_session, &EditSession::conversionRunning, this, [this](bool running) {
        ui.hscSprites->setEnabled(!running);
        ui.hscSprites2->setEnabled(!running);
    });
    // An edit, or its undoing, shows the sprite it changed.
    connect(&m_session, &EditSession::spriteRequested, ui.hscSprites, &QScrollBar::setValue);
    connect(&m_session, &EditSession::currentSpriteEdited, this, [this] {
        // Showing the sprite again must not take the sprite table's selection away while
        // an edit of many sprites is under way.
        if (!m_fromGrid && !m_session.isHoldingView())
            emit spriteSelected(CurrentSprite());
    });
    connect(ui.entryMenu, &EntryMenu::changed, this, [this] {
        m_session.setEntryChoice(ui.entryMenu->choice(), ui.entryMenu->showMask());
        if (m_grid)
            m_grid->model()->setEntryChoice(ui.entryMenu->choice());
        LoadSprite();
    });
    connect(ui.viewMenu, &ViewMenu::pinRequested, this, [this](bool pin) {
        ui.viewMenu->setPinnedSprite(pin && document().isOpen() ? CurrentSprite() : -1);
        m_session.setPinnedSprite(ui.viewMenu->pinnedSprite());
    });
    connect(ui.viewMenu, &ViewMenu::onionSkinToggled, &m_session, &EditSession::setOnionSkin);
    ProblemsDock::install(this, m_session, ui.entryMenu->menu(), ui.entryMenu, ui.hscSprites);
}

QString frmMain::convert(const ConversionJob &job, QStringList *warnings)
{
    frmConvert window(m_session.decoder(), job, nullptr, this);
    window.exec();
    *warnings = window.sheetWarnings();
    return window.failureReason();
}

void frmMain::loadSettings()
{
    // Every step is attempted; the last failure is reported once at the end.
    nfo::LoadError failure;

    updateCaption();
    m_corvanePath = appsettings::read(korvSection(), QStringLiteral("Location"));
    m_openFolder = appsettings::read(section(), QStringLiteral("LastFolder"));
    // Before any file was opened: the game's folder Corvane knows, else the home folder, never
    // the folder the program runs from.
    if (m_openFolder.isEmpty())
        m_openFolder = appsettings::read(korvSection(), QStringLiteral("TTDPath"), QDir::homePath());

    // Each running editor keeps its previews in a folder of its own below the cache folder;
    // what crashed editors left there goes first.
    if (QString error; !m_session.openPreviewFolder(cachefolder::pixtrelRoot(), &error))
        failure = {75, error};
    if (!m_session.previewNotice().isEmpty())
        ui.status->showNotice(m_session.previewNotice(), 15000);

    if (const QString stored = ui.loadSettings(); !stored.isEmpty())
        failure = {6, stored};
    windowstate::restore(this);
    new ViewChoices(ui, this);
    if (appsettings::readFlag(section(), QStringLiteral("ShowGrid"), false))
        mnuShowGrid_Click();

    if (const QScreen *screen = this->screen()) {
        m_twipsPerPixelX = qMax(1, qRound(1440.0 / screen->logicalDotsPerInchX()));
        m_twipsPerPixelY = qMax(1, qRound(1440.0 / screen->logicalDotsPerInchY()));
    }

    ui.cmbBackground->setCurrentIndex(0);
    ui.cmbScroll->setCurrentIndex(0);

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
    ui.saveSettings();
    windowstate::save(this);
    if (!appsettings::sync())
        qWarning("Pixtrel: the settings could not be written.");
}

void frmMain::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        m_session.pokeDiskWatch();
        QPixmap icon(ui.picIco->size());
        icon.fill(Qt::transparent);
        QPainter painter(&icon);
        DrawAppIcon(painter, 0, 0);
        painter.end();
        static_cast<QLabel *>(ui.picIco)->setPixmap(icon);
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
    m_unloaded = true;
    event->accept();
    QCoreApplication::quit();
}

void frmMain::mnuOpen_Click()
{
    const QString path =
        ShowOpenDialog(this, spriteFileFilter(), QStringLiteral("Load NFO File"), m_openFolder);
    if (!path.isEmpty())
        switchToFile(path);
}

void frmMain::openPath(const QString &path)
{
    if (document().isOpen())
        return;
    const QString absolute = localpath::absolute(path);
    m_openFolder = GetFolder(absolute);
    appsettings::write(section(), QStringLiteral("LastFolder"), m_openFolder);
    // The document takes its path from the load.
    m_pendingPath = absolute;
    OpenNFO();
    if (!document().isOpen())
        return;
    ui.recentFiles->add(NfoPath());
    // The file opens on the sprite its work stopped at last time.
    if (const int sprite = lastsprite::read(NfoPath()); sprite > 0 && sprite <= document().lastSprite())
        ui.hscSprites->setValue(sprite);
    // Output a script makes from a set's pieces is made again at the next build.
    if (const QString piece = document().format().openInstead(); !piece.isEmpty() &&
        Prompts::current().message(this, Prompts::Icon::Question,
                                   QStringLiteral("%1\n\nOpen %2 instead?")
                                       .arg(document().format().summaryNote(), localpath::shown(piece)),
                                   Prompts::Yes | Prompts::No, Prompts::Yes) == Prompts::Yes) {
        CloseFile();
        openPath(piece);
    }
}

void frmMain::OpenNFO()
{
    const QString path = m_pendingPath;
    m_pendingPath.clear();

    // A file that cannot be read is reported and not left open, so that a partial document
    // can never be saved over it. A long read shows how far it came and can be stopped.
    saveprompts::offerRecoveryCopy(this, path);
    nfo::LoadError failure;
    bool read = false;
    {
        QProgressDialog progress(QStringLiteral("Reading ") + shorttext::shownPath(path),
                                 QStringLiteral("Cancel"), 0, 1000, this);
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(500);
        progress.setAutoReset(false);
        grid(); // the sprite table window exists, hidden, from the first load on
        read = m_session.open(path, &failure, [&](qint64 done, qint64 total) {
            progress.setValue(int(done * 1000 / qMax<qint64>(1, total)));
            return !progress.wasCanceled();
        });
    }
    if (!read) {
        // Plain text without sprites (release notes share the extension) is no fault to report.
        if (failure.code == nfo::ErrorNoSpriteLines)
            showMessage(this, Prompts::Icon::Information, failure.description);
        // A pipe or a folder is no fault of the program to report, and no file to open.
        else if (const QString kind = filekind::otherThanFile(path); !kind.isEmpty())
            showMessage(this, Prompts::Icon::Warning,
                        QStringLiteral("Cannot open %1: it is %2, not a file.")
                            .arg(shorttext::shownPath(path), kind));
        else if (failure.code != nfo::ErrorCancelled)
            reportLoadFailure(failure);
        return;
    }
    ui.changedBar->hide();

    documentOpened();
    ui.lblFile->setText(QStringLiteral("Loaded info from file ") + localpath::shown(path));

    SetAxisMode();
    SetFrameMode();

    if (!LoadSprite())
        failure = {nfo::ErrorNoSprite, QStringLiteral("The file holds no sprite to show.")};

    if (!document().isOpen())
        return;
    m_backgrounds->restore(); // the background chosen last, also after a reload
    if (!m_session.isWatched())
        ui.status->showNotice(QStringLiteral("Changes by other programs to this file are found only "
                                             "when the window is activated: it cannot be watched."),
                              10000);
    EnableControls(true);
    if (failure.isError())
        reportLoadFailure(failure);
}

void frmMain::documentOpened()
{
    const int last = document().lastSprite();
    ui.hscSprites->setRange(0, qMax(0, last));
    ui.hscSprites2->setRange(0, qMax(0, last));
    // The jump box takes as many digits as the last sprite number has.
    ui.txtSprite->setMaxLength(int(QString::number(qMax(0, last)).size()));
    ui.entryMenu->adaptTo(document());

    ui.lblInfo->setText((m_session.summary() + u' ' + document().format().summaryNote()).trimmed());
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
    if (!saveprompts::mayOverwrite(this, document(), m_session.openedFile()))
        return false;
    QString reason;
    if (!m_session.save(&reason)) {
        showMessage(this, Prompts::Icon::Critical,
                    QStringLiteral("The file %1 could not be saved.\n\n%2\n\nYour changes are "
                                   "still open in Pixtrel.")
                        .arg(shorttext::shownPath(NfoPath()), reason));
        return false;
    }
    ui.changedBar->hide();
    FileCommands::announceSaved(this, ui.status, NfoPath(), confirm);
    return true;
}

void frmMain::checkDisk()
{
    // A question open over the window, a read or a conversion under way: the next activation
    // asks again.
    if (QApplication::activeModalWidget())
        return;
    const EditSession::DiskChange change = m_session.takeDiskChange();
    if (change == EditSession::DiskChange::Ask)
        ui.changedBar->showFor(shorttext::shownPath(NfoPath()));
    else if (change == EditSession::DiskChange::Reload)
        reloadFromDisk();
}

void frmMain::reloadFromDisk()
{
    if (!document().isOpen())
        return;
    // The sprite scroll bar keeps its place through the load, so the same sprite shows.
    const QStringList previews = document().bmpFiles();
    m_pendingPath = NfoPath();
    OpenNFO();
    m_session.dropPreviewsNotIn(previews);
}

bool frmMain::PromptForSave()
{
    if (document().isModified()) {
        const Prompts::Button answer =
            saveprompts::askToSave(this, NfoPath(), Prompts::Yes | Prompts::No | Prompts::Cancel);
        if (answer == Prompts::Cancel)
            return false;
        // A save that failed keeps the document open rather than losing its changes.
        if (answer == Prompts::Yes && !SaveFile(false))
            return false;
    }
    document().setModified(false);
    return true;
}

void frmMain::CloseFileAfterFailure()
{
    if (m_session.isClosing() || !document().isOpen())
        return;
    // The document must go, but its changes only go when the user says so: a save that
    // fails asks again.
    while (document().isModified()) {
        const Prompts::Button answer =
            saveprompts::askToSave(this, NfoPath(), Prompts::Yes | Prompts::No);
        if (answer != Prompts::Yes || SaveFile())
            document().setModified(false);
    }
    CloseFile();
}

void frmMain::CloseFile()
{
    if (document().isOpen())
        lastsprite::write(NfoPath(), CurrentSprite());
    // The document goes first, so that moving to sprite 0 below shows and converts nothing.
    m_session.close();
    m_backgrounds->reset();
    ui.showClosed(m_backgrounds->colour());
    ui.entryMenu->adaptTo(document());
    if (ui.mnuAdjustAxis->isChecked())
        mnuAdjustAxis_Click();
    EnableControls(false);
    EnableSpriteControls(false);
}
