#pragma once

#include <QObject>
#include <QString>

class QFileSystemWatcher;
class QTimer;

// Says when the open file may have been changed by another program: the file system reports a
// change of the file or of its folder (a program that saves by renaming a new file over the old
// one changes only the folder), or the window asks after being activated. Reports that come
// close together are given as one, after the writer has had a moment to finish.
class ChangeWatcher : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChangeWatcher)

public:
    explicit ChangeWatcher(QObject *parent);

    // Watches this file from now on; an empty path watches nothing. A name that Qt cannot
    // watch as it is (not UTF-8) is watched through links made in aliasFolder. False when the
    // file cannot be watched at all: then only poke() finds its changes.
    bool watch(const QString &path, const QString &aliasFolder = {});
    // Watches these files too (and their folders), until the next watch().
    void watchAlso(const QStringList &paths, const QString &aliasFolder = {});
    // Asks for a check soon, as a change reported by the file system would.
    void poke();

signals:
    void checkNeeded();

private:
    void changed();

    QFileSystemWatcher *m_watcher;
    QTimer *m_delay;
    QString m_path; // the name the file is watched by
    QStringList m_others; // the other files watched, by the names they are watched by
};
