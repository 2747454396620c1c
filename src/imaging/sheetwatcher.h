#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

class QFileSystemWatcher;
class QTimer;

namespace imaging {

// Watches the sheet files of the open document and says which of them changed on disk:
// written in place, replaced by a rename (as paint programs save), removed or made anew.
// Bursts of writes are gathered into one report once the file has been quiet for a moment,
// so a half-written sheet is not read. Costs nothing while nothing changes (inotify).
class SheetWatcher : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SheetWatcher)

public:
    explicit SheetWatcher(QObject *parent = nullptr);
    ~SheetWatcher() override;

    // Watches exactly these files (absolute paths); an empty list stops watching.
    void watch(const QStringList &files);
    QStringList watchedFiles() const;

    // How long a sheet must be quiet before its change is reported.
    static constexpr int SettleMs = 60;

    // What identifies one version of a file on disk: a regular file's size, times and inode.
    struct Stamp {
        bool exists = false;
        qint64 size = -1;
        qint64 modified = 0;
        qint64 changed = 0;
        quint64 inode = 0;
        friend bool operator==(const Stamp &, const Stamp &) = default;
    };
    static Stamp stampOf(const QString &file);

signals:
    // The files whose contents, or existence, changed since they were last reported.
    void sheetsChanged(const QStringList &files);
    // A watched file was touched just now, before it settled: a reader may start early and
    // keep its result if the file's stamp is still the same once it is reported.
    void sheetTouched(const QString &file);

private:
    void fileTouched(const QString &file);
    void folderTouched(const QString &folder);
    void settle();
    void rewatch(const QString &file, bool replaced);

    QFileSystemWatcher *m_watcher;
    QTimer *m_settle;
    QHash<QString, Stamp> m_stamps;
    QHash<QString, QStringList> m_filesInFolder;
    QSet<QString> m_touched;
};

} // namespace imaging
