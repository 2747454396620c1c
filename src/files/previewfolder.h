#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>

class QLockFile;

// The folder where one running editor keeps its preview files: a subfolder of the cache
// folder of its own, held by a lock file beside it (<name>.lock) for as long as the editor
// runs. Two editors never share previews, and what a crashed editor left behind is found by
// its lock, which no running process holds any more.
class PreviewFolder
{
public:
    PreviewFolder();
    // Removes the folder with every preview in it and releases the lock.
    ~PreviewFolder();
    Q_DISABLE_COPY_MOVE(PreviewFolder)

    // Removes what editors that are gone left in root, then makes this editor's folder there
    // (readable by its owner only). Root must be a real folder of the user's own (see
    // cachefolder::isPrivate), never a link. False when no folder could be made;
    // errorString() says why.
    bool open(const QString &root);
    // The folder, ending in '/'; empty until open() succeeded.
    QString path() const { return m_path; }
    QString errorString() const { return m_error; }

    // Removes every editor folder in root ("editor-<pid>-<hex>", a real folder, never a link
    // followed) whose lock no running editor holds, with its lock file; an editor-named link
    // goes itself, what it names stays. Nothing else in root is touched, and nothing at all
    // when root is a link or no folder of the user's own.
    static void removeAbandoned(const QString &root);
    static bool isEditorFolderName(const QString &name);

private:
    std::unique_ptr<QLockFile> m_lock;
    QString m_path;
    QString m_error;
};
