#include "backgroundchooser.h"

#include "appsettings.h"
#include "mainwindowcontrols.h"
#include "moddialog.h"
#include "modmain.h"
#include "prompts.h"

#include "viewer/spriteviewer.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

namespace {

// The colours of the background list, entry 1 onwards ("Black" to "Grey").
const QColor listColours[] = {
    QColor(0, 0, 0),     QColor(255, 0, 0),     QColor(0, 255, 0),
    QColor(255, 255, 0), QColor(0, 0, 255),     QColor(255, 0, 255),
    QColor(0, 255, 255), QColor(255, 255, 255), QColor(0x80, 0x80, 0x80),
};

} // namespace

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
    m_lastIndex = 0;
}

bool BackgroundChooser::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        for (QLabel *tile : ui.picBack) {
            if (watched != tile)
                continue;
            if (tile->isEnabled() && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
                this->tile(tile->pixmap().toImage());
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
    const int index = ui.cmbBackground->currentIndex();
    if (index < 0 || index == m_lastIndex)
        return;
    m_lastIndex = index;
    if (index == 0) {
        tile(ui.picBack[0]->pixmap().toImage());
    } else {
        m_colour = listColours[qBound(1, index, 9) - 1];
        ui.picTiledBack->clearBackground(m_colour);
    }
    emit changed();
}

void BackgroundChooser::chooseCustom()
{
    const QString section = appsettings::section();
    const QString start =
        appsettings::read(section, QStringLiteral("BackgroundsPath"), ProgramFolder());
    const QString path =
        ShowOpenDialog(m_window, QStringLiteral("Image files (bmp; gif; jpg)|*.bmp;*.gif;*.jpg"),
                       QStringLiteral("Load custom (64x32 pixels) background"), start);
    if (path.isEmpty())
        return;
    QImageReader reader(path);
    const QImage picture = reader.read();
    if (picture.isNull()) {
        showMessage(
            m_window, Prompts::Icon::Warning,
            QStringLiteral("The file %1 could not be read as a picture (%2). The background "
                           "stays as it was.")
                .arg(path, reader.errorString()));
        return;
    }
    m_customPicture = picture;
    // Gaps left by a picture smaller than a tile show the button face.
    m_colour = m_window->palette().color(QPalette::Button);
    ui.picTiledBack->clearBackground(m_colour);
    tile(m_customPicture);
    appsettings::write(section, QStringLiteral("BackgroundsPath"), GetFolder(path));
}
