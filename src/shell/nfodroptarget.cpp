/*
 * Accepts file drags on one window. This filter, parented to that window and installed on it,
 * answers the window's drag events itself. It accepts only data that names a local sprite file,
 * and on a drop it emits fileDropped with that path from the event loop afterwards.
 */
#include "nfodroptarget.h"

#include "files/localpath.h"
#include "document/spriteformat.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

NfoDropTarget::NfoDropTarget(QWidget *window)
    : QObject(window)
{
    window->setAcceptDrops(true);
    window->installEventFilter(this);
}

QString NfoDropTarget::nfoFile(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return {};
    const QList<QUrl> urls = data->urls();
    for (const QUrl &url : urls) {
        if (!url.isLocalFile())
            continue;
        const QString path = localpath::fromLocalUrl(url);
        if (nfo::SpriteFormat::isSpriteFileName(path))
            return path;
    }
    return {};
}

bool NfoDropTarget::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // A DragEnter event is a QDragEnterEvent, which derives from QDragMoveEvent, so one cast
        // serves both.
        auto *drag = static_cast<QDragMoveEvent *>(event);
        if (nfoFile(drag->mimeData()).isEmpty())
            drag->ignore();
        else
            drag->acceptProposedAction();
        // Returning true keeps the window itself from handling the drag.
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const QString path = nfoFile(drop->mimeData());
        if (path.isEmpty()) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        QMetaObject::invokeMethod(
            this, [this, path] { emit fileDropped(path); }, Qt::QueuedConnection);
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}
