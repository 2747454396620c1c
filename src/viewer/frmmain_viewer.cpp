// The viewer side of the main window: showing the current sprite, the origin axis and the
// sprite frame, and the background the sprite lies on.

#include "shell/frmmain.h"

#include "document/numbers.h"
#include "imaging/bmppreview.h"
#include "imaging/cpcxread.h"
#include "imaging/frmconvert.h"
#include "shell/modmain.h"
#include "shell/prompts.h"
#include "shell/widgetutil.h"
#include "viewer/spriteviewer.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QToolButton>

#include <limits>

namespace {

// Keeps a line position drawable: anything off the surface stays just off it.
int clampLine(qint64 position, int extent)
{
    return int(qBound<qint64>(-2, position, qint64(extent) + 2));
}

// The part of a sprite's rectangle that its sheet holds, pure blue left out; a rectangle may
// reach beyond the sheet. offset receives where that part lies within the sprite.
QImage cutSprite(const QImage &sheet, qint64 sheetX, qint64 sheetY, qint64 width, qint64 height,
                 QPoint *offset)
{
    const qint64 left = qMax<qint64>(0, -sheetX);
    const qint64 top = qMax<qint64>(0, -sheetY);
    const qint64 right = qMin(width, qint64(sheet.width()) - sheetX);
    const qint64 bottom = qMin(height, qint64(sheet.height()) - sheetY);
    if (sheet.isNull() || right <= left || bottom <= top)
        return {};

    *offset = QPoint(int(left), int(top));
    QImage part = sheet.copy(int(sheetX + left), int(sheetY + top), int(right - left),
                             int(bottom - top))
                      .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < part.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(part.scanLine(y));
        for (int x = 0; x < part.width(); ++x) {
            if (line[x] == SpriteViewer::TransparentKey)
                line[x] = 0;
        }
    }
    return part;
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
    lblSpriteNumber->setText(QStringLiteral("Viewing sprite #") + number);

    const int sprite = m_currentSprite;
    m_sheetX = m_document.value(sprite, nfo::ColXPos);
    m_sheetY = m_document.value(sprite, nfo::ColYPos);
    m_drawX = qint64(m_axisPosX) + m_document.value(sprite, nfo::ColXRel);
    m_drawY = qint64(m_axisPosY) + m_document.value(sprite, nfo::ColYRel);

    const qint32 width = m_document.value(sprite, nfo::ColXSize);
    const qint32 height = m_document.value(sprite, nfo::ColYSize);
    if (width < 1 || height < 1) {
        // Nothing is cut: the previous picture stays, placed by the new offsets.
        picTiledBack->setSpritePosition(
            spritePosition(m_drawX + m_cutOffset.x(), m_drawY + m_cutOffset.y()));
        return true;
    }
    m_spriteWidth = width;
    m_spriteHeight = height;
    const int sheet = m_document.value(sprite, nfo::ColPcxNumber);

    if (sheet != m_loadedSheet) {
        m_loadedSheet = sheet;
        const QString preview = m_document.bmpFiles().value(sheet);
        QString failureReason;
        if (!IsWholeBmpPreview(preview)) {
            m_convertSheet = sheet;
            hscSprites->setEnabled(false);
            hscSprites2->setEnabled(false);
            ConversionJob job{m_document.pcxFiles(), m_document.pcxPaths(), m_document.bmpFiles(),
                              sheet, mnuConvertOnLoad->isChecked()};
            frmConvert window(PCX(), std::move(job), [this] { CloseFileAfterFailure(); }, this);
            m_converting = true;
            const int result = window.exec();
            m_converting = false;
            failureReason = window.failureReason();
            if (!window.sheetWarnings().isEmpty())
                lblInfo->setText(window.sheetWarnings().join(QStringLiteral("; ")));
            if (result == QDialog::Accepted) {
                hscSprites->setEnabled(true);
                hscSprites2->setEnabled(true);
            }
        }
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (!m_document.isOpen())
            return true;
        if (!IsWholeBmpPreview(preview)) {
            const QString reason =
                failureReason.isEmpty() ? QString() : QStringLiteral(": ") + failureReason;
            showMessage(this, Prompts::Icon::Critical,
                        QStringLiteral("Failed to create file ") + preview + reason +
                            QStringLiteral(". The current NFO file will be closed now."));
            CloseFileAfterFailure();
            return true;
        }
        // A preview that is no readable picture leaves nothing to cut from.
        m_picBuffer = QImage(preview).convertToFormat(QImage::Format_RGB32);
    }

    picTiledBack->setFrame(clampLine(m_drawY - 1, SpriteViewer::DrawHeight),
                           clampLine(m_drawY + m_spriteHeight, SpriteViewer::DrawHeight),
                           clampLine(m_drawX - 1, SpriteViewer::DrawWidth),
                           clampLine(m_drawX + m_spriteWidth, SpriteViewer::DrawWidth));
    m_cutOffset = QPoint();
    const QImage cut =
        cutSprite(m_picBuffer, m_sheetX, m_sheetY, m_spriteWidth, m_spriteHeight, &m_cutOffset);
    picTiledBack->setSprite(cut, spritePosition(m_drawX + m_cutOffset.x(), m_drawY + m_cutOffset.y()));
    picTiledBack->setSpriteShown(true);
    return true;
}
