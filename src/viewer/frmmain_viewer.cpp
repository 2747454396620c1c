// The viewer side of the main window: showing the current sprite, the origin axis and the
// sprite frame, and the background the sprite lies on.

#include "shell/frmmain.h"

#include "document/numbers.h"
#include "imaging/bmppreview.h"
#include "imaging/cpcxread.h"
#include "imaging/sheetloader.h"
#include "shell/frmconvert.h"
#include "viewer/entrymenu.h"
#include "shell/modmain.h"
#include "shell/prompts.h"
#include "shell/widgetutil.h"
#include "viewer/spritepicture.h"
#include "viewer/spritestatus.h"
#include "viewer/spriteviewer.h"
#include "viewer/viewmenu.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QToolButton>

#include <limits>

bool frmMain::isSpriteDrawn() const
{
    return picTiledBack->isSpriteShown();
}

cPCXread &frmMain::PCX()
{
    if (!m_pcx)
        m_pcx = std::make_unique<cPCXread>();
    return *m_pcx;
}

// Keeps the exact fractional position; only CalculateAxisPos turns it into whole pixels, so
// repeated moves by whole offsets do not pile up rounding.
void frmMain::placeAxis(double row, double column)
{
    m_axisXRow = row;
    m_axisYColumn = column;
}

void frmMain::CalculateAxisPos()
{
    // Rounds with numbers::roundHalfEven and then clamps to the qint16 range, so a row of 40000.0
    // becomes 32767.
    const auto whole = [](double value) {
        return int(qBound<double>(std::numeric_limits<qint16>::min(),
                                  numbers::roundHalfEven(value),
                                  std::numeric_limits<qint16>::max()));
    };
    // The row goes to m_axisPosY and the column to m_axisPosX, and setAxis takes them in that
    // order.
    m_axisPosY = whole(m_axisXRow);
    m_axisPosX = whole(m_axisYColumn);
    picTiledBack->setAxis(m_axisPosY, m_axisPosX);
}

void frmMain::ResetAxis()
{
    // The default place comes from fixed twip distances, so with 15 twips per pixel the axis lands
    // on row 160 (2400/15) and column 95 (1425/15).
    placeAxis(2400.0 / m_twipsPerPixelY, 1425.0 / m_twipsPerPixelX);
    CalculateAxisPos();
    LoadSprite();
}

void frmMain::MoveAxisX(int offset)
{
    // MoveAxisX shifts the row and MoveAxisY the column. Both redraw through LoadSprite so the
    // sprite follows the new axis.
    placeAxis(m_axisXRow + offset, m_axisYColumn);
    CalculateAxisPos();
    LoadSprite();
}

void frmMain::MoveAxisY(int offset)
{
    placeAxis(m_axisXRow, m_axisYColumn + offset);
    CalculateAxisPos();
    LoadSprite();
}

void frmMain::SetAxisMode()
{
    picTiledBack->setAxisVisible(mnuShowAxis->isChecked());
}

void frmMain::SetFrameMode()
{
    picTiledBack->setFrameVisible(mnuShowFrame->isChecked());
}

void frmMain::AxisColor(const LineColour &colour)
{
    picTiledBack->setAxisColour(colour);
    picTiledBack->setSpriteShown(true);
}

void frmMain::AxisSprColor(const LineColour &colour)
{
    picTiledBack->setFrameColour(colour);
    picTiledBack->setSpriteShown(true);
}

void frmMain::mnuAdjustAxis_Click()
{
    // Adjust mode hands the position arrows to the axis; size and offsets wait meanwhile.
    const bool turnOn = !mnuAdjustAxis->isChecked();
    // A real sprite is one on view while the document is open and the pseudo-sprite cover is
    // hidden.
    const bool realSprite = picPseudo->isHidden() && m_document.isOpen();
    for (int i = 0; i < 4; ++i) {
        // Turning adjust mode on always disables the size and offset buttons. Turning it off
        // enables them again only for a real sprite, so a pseudo sprite or a closed document keeps
        // them off.
        if (turnOn || realSprite) {
            cmdSize[i]->setEnabled(!turnOn);
            cmdRel[i]->setEnabled(!turnOn);
        }
    }
    // The check is flipped last. LoadSprite reads it to decide whether to enable the sprite
    // controls again.
    mnuAdjustAxis->setChecked(turnOn);
}

void frmMain::TileBackground(const QImage &picture)
{
    {
        // Selecting "Terrain types" is not a choice of the list; it must not count as one.
        const QSignalBlocker quiet(cmbBackground);
        cmbBackground->setCurrentIndex(0);
    }
    // The blocker has gone out of scope by now, so later index changes of the list signal as
    // usual.
    picTiledBack->tileBackground(picture);
    LoadSprite();
}

// Returns false only when the current sprite has no row. Every other early exit returns true,
// including a sheet that could not be loaded, whose message stays on view.
bool frmMain::LoadSprite()
{
    // The scroll bar's value is recorded before the checks, so m_currentSprite follows the bar
    // even while closing or converting.
    m_currentSprite = hscSprites->value();
    // While closing, the move back to sprite 0 shows nothing and converts nothing; while a
    // conversion runs, nothing may start another one.
    if (m_closing || m_converting || !m_document.isOpen())
        return true;
    const nfo::SpriteRow *row = m_document.row(m_currentSprite);
    if (!row)
        return false;

    // The signal is emitted only when m_fromGrid is false.
    if (!m_fromGrid)
        emit spriteSelected(m_currentSprite);

    const QString number = QString::number(m_currentSprite);
    if (row->isPseudo()) {
        // An entry of -1 makes the status line and showReference treat the sprite as having no
        // entry. picPseudo is raised over the picture so the previous sprite is hidden.
        m_shownEntry = -1;
        EnableSpriteControls(false);
        picPseudo->show();
        picPseudo->raise();
        lblSprite->setEnabled(false);
        setTextColour(lblSpriteNumber, QColor(0xFF, 0, 0));
        lblSprite->setText(QStringLiteral("P:") + number);
        lblSpriteNumber->setText(number + QStringLiteral(" is a pseudo sprite."));
        m_status->showSprite(m_document, m_currentSprite, -1);
        return true;
    }
    // In adjust mode the arrows belong to the axis, so the sprite controls stay off.
    if (!mnuAdjustAxis->isChecked())
        EnableSpriteControls(true);
    picPseudo->hide();
    lblSprite->setEnabled(true);
    setTextColour(lblSpriteNumber, Qt::black);
    lblSprite->setText(number);

    const int sprite = m_currentSprite;
    bool exact = false;
    // chooseEntry picks the entry that best fits the menu's choice. The exact flag tells
    // viewingText whether that entry matched the choice.
    const int entry = m_document.chooseEntry(sprite, m_entryMenu->choice(), &exact);
    m_shownEntry = entry;
    lblSpriteNumber->setText(
        viewer::viewingText(m_document, sprite, entry, exact, m_entryMenu->choice()));

    SpritePicture picture = viewer::readPicture(m_document, sprite, entry);
    m_status->showSprite(m_document, sprite, entry);
    if (!picture.hasSize()) {
        // Nothing is cut: the previous picture stays, placed by the new offsets.
        picTiledBack->setPictureOffset(picture.offset);
        return true;
    }
    // loadSheet may open the modal conversion window, during which the document can be closed. For
    // that reason, openness is checked again once it returns.
    const int sheet = m_document.entryValue(sprite, entry, nfo::ColPcxNumber);
    if (sheet != m_loadedSheet) {
        // The sheet number is stored before the load, so a failed load is not tried again for
        // later sprites of the same sheet. reloadSheets sets the number to 999 to force a fresh
        // read.
        m_loadedSheet = sheet;
        if (!loadSheet(sheet))
            return true;
        if (!m_document.isOpen())
            return true;
    }
    viewer::cutPicture(picture, m_shownSheet);
    // A mask from another sheet is read only through sheetAtHand, which never starts a conversion.
    if (m_entryMenu->showMask())
        picture.mask = viewer::maskPicture(m_document, sprite, entry, picture.size,
                                           [this](int s) { return sheetAtHand(s); });
    picTiledBack->setPicture(picture);
    picTiledBack->setSpriteShown(true);
    // Runs after m_shownEntry is set, because the reference's entry is chosen to match the shown
    // entry's zoom and depth.
    showReference();
    return true;
}

int frmMain::referenceSprite() const
{
    // Picks the pinned sprite when it is real. Otherwise it walks back to the nearest real sprite
    // before the current one: with current 10, 9 a pseudo sprite and 8 real, the result is 8. It
    // returns -1 when none exists.
    const auto isReal = [this](int sprite) {
        const nfo::SpriteRow *row = m_document.row(sprite);
        return row && !row->isPseudo();
    };
    if (!m_document.isOpen())
        return -1;
    if (isReal(m_viewMenu->pinnedSprite()))
        return m_viewMenu->pinnedSprite();
    for (int sprite = m_currentSprite - 1; sprite >= 0; --sprite)
        if (isReal(sprite))
            return sprite;
    return -1;
}

void frmMain::showReference()
{
    const nfo::SpriteEntry *shown = m_document.entry(m_currentSprite, m_shownEntry);
    const int reference = referenceSprite();
    SpritePicture picture;
    if (picTiledBack->onionSkin() && shown && reference >= 0) {
        // entryLike returns -1 when the reference has no entry with the shown zoom and depth.
        const int entry = viewer::entryLike(m_document, reference, shown->zoom, shown->depth);
        if (entry >= 0)
            picture = viewer::readPicture(m_document, reference, entry);
        // The reference is drawn from a sheet already read or a preview already made; it never
        // starts a conversion of its own.
        const int sheet = m_document.entryValue(reference, entry, nfo::ColPcxNumber);
        // A picture with no size is cleared so that none of its fields reach the view.
        if (!picture.hasSize())
            picture = SpritePicture();
        else if (const imaging::Sheet *read = sheetAtHand(sheet))
            viewer::cutPicture(picture, *read);
    }
    // Set on every call, so switching off onion skin or losing the reference clears what was
    // drawn.
    picTiledBack->setReference(picture);
}

void frmMain::centreAxis()
{
    const QSize surface = picTiledBack->surfaceSize();
    // Integer halves: a 301 by 200 surface puts the axis at row 100, column 150.
    placeAxis(surface.height() / 2, surface.width() / 2);
    CalculateAxisPos();
    LoadSprite();
}

const imaging::Sheet *frmMain::sheetAtHand(int sheet, QString *why)
{
    // The sheet already on view is returned without any read.
    if (sheet == m_loadedSheet && !m_shownSheet.image.isNull())
        return &m_shownSheet;
    const QString resolved = m_document.pcxPaths().value(sheet);
    const QString file = m_document.sheetReadFile(sheet);
    // Other sheets must already have their read file on disk. This path never converts, and it
    // fills why only when the caller passes one.
    if (!FileExists(file)) {
        if (why)
            *why = QStringLiteral("The sheet %1 has no preview yet; show one of its sprites first.")
                       .arg(resolved);
        return nullptr;
    }
    QString reason;
    const imaging::Sheet *read =
        m_sheets->sheet(file, imaging::formatFor(m_document.pcxFiles().value(sheet)), &reason);
    if (!read && why)
        *why = QStringLiteral("The sheet %1 cannot be read: %2").arg(resolved, reason);
    return read;
}

bool frmMain::loadSheet(int sheet)
{
    // The shown sheet and the message are cleared first, so a failed load leaves neither from the
    // previous sheet.
    m_shownSheet = imaging::Sheet();
    picTiledBack->setMessage(QString());
    const QString listed = m_document.pcxFiles().value(sheet);
    QString file = m_document.pcxPaths().value(sheet);
    if (!nfo::NfoDocument::isPngSheet(listed)) {
        // PCX sheets are shown through a preview, made by the conversion window when missing.
        file = m_document.bmpFiles().value(sheet);
        QString failureReason;
        // A preview cut short or left from an older sheet is made again; a sheet that is gone
        // has nothing to convert and is reported below.
        if (!IsWholeBmpPreview(file) && QFileInfo::exists(m_document.pcxPaths().value(sheet))) {
            m_convertSheet = sheet;
            // Disabling the scroll bars and setting m_converting keeps the sprite from changing
            // during the modal run. It also makes LoadSprite and reloadSheets wait until the run
            // is over.
            hscSprites->setEnabled(false);
            hscSprites2->setEnabled(false);
            ConversionJob job{m_document.pcxFiles(), m_document.pcxPaths(), m_document.bmpFiles(),
                              sheet, mnuConvertOnLoad->isChecked()};
            frmConvert window(PCX(), std::move(job), nullptr, this);
            m_converting = true;
            window.exec();
            m_converting = false;
            failureReason = window.failureReason();
            if (!window.sheetWarnings().isEmpty())
                lblInfo->setText(window.sheetWarnings().join(QStringLiteral("; ")));
            hscSprites->setEnabled(true);
            hscSprites2->setEnabled(true);
        }
        // Lets queued events such as a close run before the preview is checked, while user input
        // stays out. The isOpen check below depends on this.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (!m_document.isOpen())
            return false;
        // The preview is still not whole when conversion failed, with the window's reason, or when
        // the source is gone, with the default reason.
        if (!IsWholeBmpPreview(file)) {
            QString reason = QStringLiteral("The file does not exist.");
            if (!failureReason.isEmpty())
                reason = QStringLiteral("Failed to create file ") + file + QStringLiteral(": ") +
                         failureReason;
            showSheetProblem(m_document.pcxPaths().value(sheet), reason);
            return false;
        }
    }
    QString why;
    // The reader is chosen from the listed file name, not from the preview's path.
    const imaging::Sheet *read = m_sheets->sheet(file, imaging::formatFor(listed), &why);
    if (!read) {
        showSheetProblem(m_document.pcxPaths().value(sheet), why);
        return false;
    }
    m_shownSheet = *read;
    return true;
}

void frmMain::showSheetProblem(const QString &path, const QString &reason)
{
    // The document stays open with every edit; only this sheet's sprites cannot be drawn.
    picTiledBack->clearSprite();
    // Clears the sprite first so the message is not drawn over a picture from another sheet.
    picTiledBack->setMessage(QStringLiteral("The sheet %1 cannot be shown.\n\n%2").arg(path, reason));
}
