#pragma once

#include <QObject>
#include <QStringList>

class QMenu;

// The files opened last, newest first, shown in a "Recent Files" submenu and kept in the
// program's settings section as "RecentFile1" to "RecentFile8". A file that is gone is kept
// but greyed, since it may come back (an unplugged disk, a checkout on another branch).
class RecentFiles : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecentFiles)

public:
    static constexpr int MaxFiles = 8;

    // Fills the submenu from the settings; the menu is refreshed each time it opens.
    RecentFiles(QMenu *menu, QObject *parent);

    QStringList files() const { return m_files; }
    // Puts the file first, removing its older entry and any beyond the eighth.
    void add(const QString &path);
    void clear();

signals:
    void openRequested(const QString &path);

private:
    void write() const;
    void rebuildMenu();

    QMenu *m_menu;
    QStringList m_files;
};

// The sprite each of the last files was left on, kept as "LastSprite1" to "LastSprite16" of
// the program's settings section ("NUMBER:PATH", newest first), so a file opens where the
// work on it stopped.
namespace lastsprite {
// The sprite the file was left on; -1 when none is kept.
int read(const QString &path);
void write(const QString &path, int sprite);
} // namespace lastsprite
