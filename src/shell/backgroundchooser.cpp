/*
 * Keeps the viewer's background choice as text ("terrain N", "colour N" or "custom") in the
 * program's settings section and paints picTiledBack to match it. A click on a terrain tile
 * reaches the chooser through its event filter. A change in the colour list is caught by a timer
 * that polls the list while it has the focus. The Custom button reads a picture from disk.
 * restore() replays the stored choice through the same tile() and showColour() steps. m_lastIndex
 * holds the list index the chooser last acted on, so a poll only reacts to a real change.
 */
#include "backgroundchooser.h"

#include "appsettings.h"
#include "mainwindowcontrols.h"
#include "moddialog.h"
#include "modmain.h"
#include "prompts.h"

#include "imaging/sheetread.h"
#include "viewer/spriteviewer.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFocusEvent>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace {

// The colours of the background list, entry 1 onwards ("Black" to "Grey").
const QColor listColours[] = {
    QColor(0, 0, 0),     QColor(255, 0, 0),     QColor(0, 255, 0),
    QColor(255, 255, 0), QColor(0, 0, 255),     QColor(255, 0, 255),
    QColor(0, 255, 255), QColor(255, 255, 255), QColor(0x80, 0x80, 0x80),
};

// Both keys live in the program's own section: the choice text, and the absolute path of the
// custom picture that restore() reads again on a later start.
const QString choiceKey = QStringLiteral("Background");
const QString pictureKey = QStringLiteral("BackgroundPicture");

// A picture for the background: PCX through the sheet decoder, the rest through Qt's readers.
QImage readPicture(const QString &path, QString *error)
{
    // A path that was never stored comes back empty and gives a null picture, with *error left as
    // it was.
    if (path.isEmpty())
        return {};
    // Only the suffix picks the reader, so a PCX file under another suffix goes to Qt's readers.
    if (QFileInfo(path).suffix().compare(QStringLiteral("pcx"), Qt::CaseInsensitive) == 0) {
        const imaging::SheetRead read = imaging::readSheetOnce(path);
        if (error)
            *error = read.error;
        return read.sheet.image;
    }
    QImageReader reader(path);
    const QImage picture = reader.read();
    if (error)
        *error = reader.errorString();
    return picture;
}

} // namespace

// The filters must be on the tiles and the list before they get input; the stored choice is only
// read here and is shown later by restore().
BackgroundChooser::BackgroundChooser(MainControls &controls, QWidget *window)
    : QObject(window)
    , ui(controls)
    , m_window(window)
{
    for (QLabel *tile : ui.picBack)
        tile->installEventFilter(this);
    ui.cmbBackground->installEventFilter(this);
    connect(ui.tmrBackground, &QTimer::timeout, this, &BackgroundChooser::listPolled);
    connect(ui.cmdCustom, &QPushButton::clicked, this, &BackgroundChooser::chooseCustom);
    m_choice = appsettings::read(appsettings::section(), choiceKey);
}

void BackgroundChooser::remember(const QString &choice)
{
    m_choice = choice;
    appsettings::write(appsettings::section(), choiceKey, choice);
}

void BackgroundChooser::restore()
{
    // "colour 3" gives index 3; a missing or non-numeric second part gives 0, and that falls
    // through to terrain 0 below.
    const QStringList parts = m_choice.split(u' ');
    const int index = parts.value(1).toInt();
    // Indices 1 to 9 are the list's colours. The blocker keeps setCurrentIndex quiet, and
    // m_lastIndex is set so the next poll does not take the restored index as a new pick.
    if (parts.value(0) == u"colour" && index >= 1 && index <= 9) {
        {
            const QSignalBlocker quiet(ui.cmbBackground);
            ui.cmbBackground->setCurrentIndex(index);
        }
        m_lastIndex = index;
        showColour(index);
        emit changed();
        return;
    }
    if (m_choice == u"custom") {
        // The picture is read from disk only once per run; if it can no longer be read, the choice
        // falls through to terrain 0.
        if (m_customPicture.isNull())
            m_customPicture = readPicture(
                appsettings::read(appsettings::section(), pictureKey), nullptr);
        if (!m_customPicture.isNull()) {
            m_colour = m_window->palette().color(QPalette::Button);
            ui.picTiledBack->clearBackground(m_colour);
            tile(m_customPicture);
            return;
        }
    }
    // "terrain 4" tiles picBack[4]; "terrain 7", an unreadable "custom" or an empty choice tiles
    // picBack[0].
    const int terrain = parts.value(0) == u"terrain" && index >= 0 && index < 6 ? index : 0;
    tile(ui.picBack[terrain]->pixmap().toImage());
}

void BackgroundChooser::showColour(int index)
{
    // qBound keeps the array read in range: index 9 gives listColours[8], and 0 or 12 would give
    // entries 1 and 9.
    m_colour = listColours[qBound(1, index, 9) - 1];
    ui.picTiledBack->clearBackground(m_colour);
}

void BackgroundChooser::tile(const QImage &picture)
{
    {
        // Selecting "Terrain types" is not a choice of the list; it must not count as one.
        const QSignalBlocker quiet(ui.cmbBackground);
        ui.cmbBackground->setCurrentIndex(0);
    }
    ui.picTiledBack->tileBackground(picture);
    emit changed();
}

void BackgroundChooser::reset()
{
    ui.tmrBackground->stop();
    // 0 matches the "Terrain types" index that tile() leaves in the list.
    m_lastIndex = 0;
}

bool BackgroundChooser::eventFilter(QObject *watched, QEvent *event)
{
    // A press on any terrain tile is swallowed, even when the tile is disabled or the button is
    // not the left one.
    if (event->type() == QEvent::MouseButtonPress) {
        for (QLabel *tile : ui.picBack) {
            if (watched != tile)
                continue;
            if (tile->isEnabled() && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
                // The tile's position in picBack gives the N of "terrain N".
                remember(QStringLiteral("terrain %1")
                             .arg(std::find(ui.picBack.begin(), ui.picBack.end(), tile) -
                                  ui.picBack.begin()));
                this->tile(tile->pixmap().toImage());
            }
            return true;
        }
    }
    if (watched == ui.cmbBackground) {
        // The list is polled while it has the focus; its own pop-up does not take that away.
        if (event->type() == QEvent::FocusIn)
            ui.tmrBackground->start();
        else if (event->type() == QEvent::FocusOut &&
                 static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
            ui.tmrBackground->stop();
    }
    return QObject::eventFilter(watched, event);
}

void BackgroundChooser::listPolled()
{
    // Returns at -1 (an empty list) or when the index is unchanged since the last poll or restore.
    const int index = ui.cmbBackground->currentIndex();
    if (index < 0 || index == m_lastIndex)
        return;
    m_lastIndex = index;
    if (index == 0) {
        remember(QStringLiteral("terrain 0"));
        tile(ui.picBack[0]->pixmap().toImage());
    } else {
        remember(QStringLiteral("colour %1").arg(index));
        showColour(index);
    }
    emit changed();
}

void BackgroundChooser::chooseCustom()
{
    const QString section = appsettings::section();
    // The folder used last, else the open file's own; never the program's folder.
    QString start = appsettings::read(section, QStringLiteral("BackgroundsPath"));
    if (start.isEmpty() || !QFileInfo(start).isDir())
        start = m_window->windowFilePath().isEmpty()
                    ? QDir::homePath()
                    : QFileInfo(m_window->windowFilePath()).absolutePath();
    const QString path = ShowOpenDialog(m_window, pictureFilter(),
                                        QStringLiteral("Load custom (64x32 pixels) background"),
                                        start);
    // An empty path means the dialog was cancelled.
    if (path.isEmpty())
        return;
    QString error;
    const QImage picture = readPicture(path, &error);
    // A picture that cannot be read stores nothing, so the previous choice and picture stay as
    // they were.
    if (picture.isNull()) {
        showMessage(
            m_window, Prompts::Icon::Warning,
            QStringLiteral("The file %1 could not be read as a picture (%2). The background "
                           "stays as it was.")
                .arg(path, error));
        return;
    }
    m_customPicture = picture;
    // Gaps left by a picture smaller than a tile show the button face.
    m_colour = m_window->palette().color(QPalette::Button);
    ui.picTiledBack->clearBackground(m_colour);
    remember(QStringLiteral("custom"));
    appsettings::write(section, pictureKey, QFileInfo(path).absoluteFilePath());
    tile(m_customPicture);
    appsettings::write(section, QStringLiteral("BackgroundsPath"), GetFolder(path));
}

QString BackgroundChooser::pictureFilter()
{
    // Pairs of a description and its patterns, all joined by "|", with the patterns of one pair
    // joined by ";"; each suffix is listed in both cases.
    return QStringLiteral("Pictures|*.png;*.PNG;*.bmp;*.BMP;*.gif;*.GIF;*.jpg;*.JPG;*.jpeg;*.JPEG;"
                          "*.pcx;*.PCX|PNG pictures|*.png;*.PNG|BMP pictures|*.bmp;*.BMP|"
                          "GIF pictures|*.gif;*.GIF|JPEG pictures|*.jpg;*.JPG;*.jpeg;*.JPEG|"
                          "PCX pictures|*.pcx;*.PCX|All files|*");
}
