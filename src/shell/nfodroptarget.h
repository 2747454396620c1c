#pragma once

#include <QObject>
#include <QString>

class QMimeData;
class QWidget;

// Lets NFO files be dropped on a window: a drag that carries a local ".nfo" file is accepted
// and its drop reports the file. The report is queued, so that whatever opening the file asks
// is asked after the drop has ended, not while the dragging program waits for it.
class NfoDropTarget : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NfoDropTarget)

public:
    explicit NfoDropTarget(QWidget *window);

    // The first local file with the extension ".nfo" (any letter case) that the data names;
    // empty when there is none.
    static QString nfoFile(const QMimeData *data);

signals:
    void fileDropped(const QString &path);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
