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
#include "viewer/spriteviewer.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QToolButton>

#include <limits>

namespace {

// Keeps a line position drawable: anything off the surface stays just off it.
int clampLine(qint64 position, int extent)
{
    return int(qBound<qint64>(-2, position, qint64(extent) + 2));
}

// A picture position, kept within what a painter handles; the cut picture is at most the
// surface's size, so anything this far out is off the surface either way.
QPoint spritePosition(qint64 x, qint64 y)
{
    constexpr qint64 far = 100000;
    return QPoint(int(qBound(-far, x, far)), int(qBound(-far, y, far)));
}

} // namespace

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

void frmMain::placeAxis(double row, double column)
{
    m_axisXRow = row;
    m_axisYColumn = column;
}

void frmMain::CalculateAxisPos()
{
    const auto whole = [](double value) {
        return int(qBound<double>(std::numeric_limits<qint16>::min(),
                                  numbers::roundHalfEven(value),
                                  std::numeric_limits<qint16>::max()));
    };
    m_axisPosY = whole(m_axisXRow);
    m_axisPosX = whole(m_axisYColumn);
    picTiledBack->setAxis(m_axisPosY, m_axisPosX);
}

void frmMain::ResetAxis()
{
    placeAxis(2400.0 / m_twipsPerPixelY, 1425.0 / m_twipsPerPixelX);
    CalculateAxisPos();
    LoadSprite();
}

void frmMain::MoveAxisX(int offset)
{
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
    const bool realSprite = picPseudo->isHidden() && m_document.isOpen();
    for (int i = 0; i < 4; ++i) {
        if (turnOn || realSprite) {
            cmdSize[i]->setEnabled(!turnOn);
            cmdRel[i]->setEnabled(!turnOn);
        }
    }
    mnuAdjustAxis->setChecked(turnOn);
}

void frmMain::TileBackground(const QImage &picture)
{
    {
        // Selecting "Terrain types" is not a choice of the list; it must not count as one.
        const QSignalBlocker quiet(cmbBackground);
        cmbBackground->setCurrentIndex(0);
    }
    picTiledBack->tileBackground(picture);
    LoadSprite();
}

bool frmMain::LoadSprite()
{
    m_currentSprite = hscSprites->value();
    // While closing, the move back to sprite 0 shows nothing and converts nothing; while a
    // conversion runs, nothing may start another one.
    if (m_closing || m_converting || !m_document.isOpen())
        return true;
    const nfo::SpriteRow *row = m_document.row(m_currentSprite);
    if (!row)
        return false;

    if (!m_fromGrid)
        emit spriteSelected(m_currentSprite);

    const QString number = QString::number(m_currentSprite);
    if (row->isPseudo()) {
        m_shownEntry = -1;
        EnableSpriteControls(false);
        picPseudo->show();
        picPseudo->raise();
        lblSprite->setEnabled(false);
        setTextColour(lblSpriteNumber, QColor(0xFF, 0, 0));
        lblSprite->setText(QStringLiteral("P:") + number);
        lblSpriteNumber->setText(number + QStringLiteral(" is a pseudo sprite."));
        return true;
    }
    if (!mnuAdjustAxis->isChecked())
        EnableSpriteControls(true);
    picPseudo->hide();
    lblSprite->setEnabled(true);
    setTextColour(lblSpriteNumber, Qt::black);
    lblSprite->setText(number);

    const int sprite = m_currentSprite;
    bool exact = false;
    const int entry = m_document.chooseEntry(sprite, m_entryMenu->choice(), &exact);
    m_shownEntry = entry;
    QString viewing = QStringLiteral("Viewing sprite #") + number;
    // Files with several pictures a sprite say which one is on view, and when it stands in
    // for the chosen one.
    if (m_document.isVersion32() || m_document.maxEntries() > 1) {
        viewing += QStringLiteral(" (") + m_document.entryName(sprite, entry);
        if (!exact) {
            const nfo::EntryChoice &choice = m_entryMenu->choice();
            viewing += QStringLiteral("; it has no ") +
                       (m_document.isVersion32()
                            ? QString::fromLatin1(nfo::zoomName(choice.zoom)) +
                                  QStringLiteral(" %1bpp").arg(choice.depth)
                            : QStringLiteral("entry %1").arg(choice.index + 1));
        }
        viewing += u')';
    }
    lblSpriteNumber->setText(viewing);

    const auto value = [&](int column) { return m_document.entryValue(sprite, entry, column); };
    m_sheetX = value(nfo::ColXPos);
    m_sheetY = value(nfo::ColYPos);
    m_drawX = qint64(m_axisPosX) + value(nfo::ColXRel);
    m_drawY = qint64(m_axisPosY) + value(nfo::ColYRel);

    const qint32 width = value(nfo::ColXSize);
    const qint32 height = value(nfo::ColYSize);
    if (width < 1 || height < 1) {
        // Nothing is cut: the previous picture stays, placed by the new offsets.
        picTiledBack->setSpritePosition(
            spritePosition(m_drawX + m_cutOffset.x(), m_drawY + m_cutOffset.y()));
        return true;
    }
    m_spriteWidth = width;
    m_spriteHeight = height;

    const int sheet = value(nfo::ColPcxNumber);
    if (sheet != m_loadedSheet) {
        m_loadedSheet = sheet;
        if (!loadSheet(sheet))
            return true;
        if (!m_document.isOpen())
            return true;
    }

    picTiledBack->setFrame(clampLine(m_drawY - 1, SpriteViewer::DrawHeight),
                           clampLine(m_drawY + m_spriteHeight, SpriteViewer::DrawHeight),
                           clampLine(m_drawX - 1, SpriteViewer::DrawWidth),
                           clampLine(m_drawX + m_spriteWidth, SpriteViewer::DrawWidth));
    m_cutOffset = QPoint();
    const QImage cut = imaging::cutSprite(m_shownSheet, m_sheetX, m_sheetY, m_spriteWidth,
                                          m_spriteHeight, &m_cutOffset);
    picTiledBack->setSprite(cut, spritePosition(m_drawX + m_cutOffset.x(), m_drawY + m_cutOffset.y()));
    picTiledBack->setOverlay(maskOver(sprite, entry), spritePosition(m_drawX, m_drawY));
    picTiledBack->setSpriteShown(true);
    return true;
}

QImage frmMain::maskOver(int sprite, int entry)
{
    const nfo::SpriteEntry *mask = m_document.entry(sprite, entry + 1);
    if (!m_entryMenu->showMask() || !mask || !mask->mask)
        return {};
    QString why;
    const int sheet = m_document.entryValue(sprite, entry + 1, nfo::ColPcxNumber);
    const QString listed = m_document.pcxFiles().value(sheet);
    if (!nfo::NfoDocument::isPngSheet(listed))
        return {};
    const imaging::Sheet *source =
        m_sheets->sheet(m_document.pcxPaths().value(sheet), imaging::formatFor(listed), &why);
    if (!source)
        return {};
    // The mask's own pictures come before the shown sheet in the loader's order; keep the
    // shown one current.
    QPoint offset;
    QImage cut = imaging::cutSprite(*source, m_document.entryValue(sprite, entry + 1, nfo::ColXPos),
                                    m_document.entryValue(sprite, entry + 1, nfo::ColYPos),
                                    m_spriteWidth, m_spriteHeight, &offset);
    if (cut.isNull())
        return {};
    QImage placed(m_spriteWidth, m_spriteHeight, QImage::Format_ARGB32_Premultiplied);
    placed.fill(Qt::transparent);
    QPainter painter(&placed);
    painter.drawImage(offset, cut);
    return placed;
}

bool frmMain::loadSheet(int sheet)
{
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
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (!m_document.isOpen())
            return false;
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
    picTiledBack->setMessage(QStringLiteral("The sheet %1 cannot be shown.\n\n%2").arg(path, reason));
}
