/*
 * Keeps the recent-file list in memory and writes it back to the settings after every change. The
 * submenu is rebuilt each time it is about to show, so the greyed state follows the disk. Also
 * keeps, per file, the last sprite shown: read() and write() parse the stored entries, and write()
 * rewrites all of them on each call.
 */
#include "recentfiles.h"

#include "appsettings.h"
#include "modmain.h"

#include "files/localpath.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>

namespace {

QString key(int number)
{
    return QStringLiteral("RecentFile%1").arg(number);
}

} // namespace

RecentFiles::RecentFiles(QMenu *menu, QObject *parent)
    : QObject(parent)
    , m_menu(menu)
{
    // Empty slots and duplicates are skipped, so gaps in the stored numbers leave no gaps in the
    // list.
    for (int number = 1; number <= MaxFiles; ++number) {
        // A name that is not UTF-8 is kept as its escaped bytes.
        const QString path =
            localpath::fromStored(appsettings::read(appsettings::section(), key(number)));
        if (!path.isEmpty() && !m_files.contains(path))
            m_files.append(path);
    }
    connect(m_menu, &QMenu::aboutToShow, this, &RecentFiles::rebuildMenu);
    rebuildMenu();
}

void RecentFiles::add(const QString &path)
{
    // Made absolute before comparing, so a relative and an absolute name for the same file share
    // one entry.
    const QString absolute = localpath::absolute(path);
    m_files.removeAll(absolute);
    m_files.prepend(absolute);
    while (m_files.size() > MaxFiles)
        m_files.removeLast();
    write();
    rebuildMenu();
}

void RecentFiles::clear()
{
    m_files.clear();
    write();
    rebuildMenu();
}

void RecentFiles::write() const
{
    // Every slot up to MaxFiles is written or removed, so entries from a longer list do not come
    // back at the next start; sync() writes them to disk at once.
    for (int number = 1; number <= MaxFiles; ++number) {
        if (number <= m_files.size())
            appsettings::write(appsettings::section(), key(number),
                               localpath::toStored(m_files.at(number - 1)));
        else
            appsettings::remove(appsettings::section(), key(number));
    }
    appsettings::sync();
}

void RecentFiles::rebuildMenu()
{
    m_menu->clear();
    for (int i = 0; i < m_files.size(); ++i) {
        const QString &path = m_files.at(i);
        // The name alone is shown unless another entry has the same name.
        const QString name = QFileInfo(path).fileName();
        int sameName = 0;
        for (const QString &other : std::as_const(m_files))
            sameName += QFileInfo(other).fileName() == name ? 1 : 0;
        QString shown = localpath::shown(sameName > 1 ? path : name);
        // A single & would be read as a mnemonic marker; the leading &N gives entries 1 to 8 their
        // digit as shortcut.
        shown.replace(u'&', QStringLiteral("&&"));
        QAction *entry = m_menu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(shown));
        entry->setObjectName(QStringLiteral("mnuRecentFile_%1").arg(i + 1));
        entry->setToolTip(localpath::shown(path));
        entry->setStatusTip(localpath::shown(path));
        entry->setEnabled(FileExists(path));
        // The path is captured by value, so the action opens that entry even if the list changes
        // before the next rebuild.
        connect(entry, &QAction::triggered, this, [this, path] { emit openRequested(path); });
    }
    m_menu->addSeparator();
    QAction *clearList = m_menu->addAction(QStringLiteral("&Clear list"));
    clearList->setObjectName(QStringLiteral("mnuClearRecent"));
    clearList->setEnabled(!m_files.isEmpty());
    connect(clearList, &QAction::triggered, this, &RecentFiles::clear);
    // With an empty list the whole submenu is disabled, not just Clear list.
    m_menu->menuAction()->setEnabled(!m_files.isEmpty());
}

namespace lastsprite {

namespace {

constexpr int MaxKept = 16;

QString key(int i)
{
    // Slots are zero-based here and one-based in the key: slot 0 is LastSprite1.
    return QStringLiteral("LastSprite%1").arg(i + 1);
}

// The kept entries, newest first, as (sprite, path).
QList<std::pair<int, QString>> entries()
{
    QList<std::pair<int, QString>> kept;
    for (int i = 0; i < MaxKept; ++i) {
        const QString entry = appsettings::read(appsettings::section(), key(i));
        // Splits at the first colon, so colons inside the path stay. An entry with no colon, a
        // colon first, a non-number or a negative sprite is skipped, as is a missing key.
        const qsizetype colon = entry.indexOf(u':');
        bool number = false;
        const int sprite = entry.left(colon).toInt(&number);
        if (colon > 0 && number && sprite >= 0)
            kept.append({sprite, entry.mid(colon + 1)});
    }
    return kept;
}

} // namespace

int read(const QString &path)
{
    // entries() is newest first, so the first match is the latest sprite for that path; paths
    // compare as exact text.
    for (const auto &[sprite, file] : entries())
        if (file == path)
            return sprite;
    return -1;
}

void write(const QString &path, int sprite)
{
    // An empty path or a negative sprite writes nothing.
    if (path.isEmpty() || sprite < 0)
        return;
    QList<std::pair<int, QString>> kept = entries();
    // The path's old entry is dropped and the new one put first; rewriting all sixteen slots lets
    // the oldest entry fall off when a seventeenth file is added.
    kept.removeIf([&path](const auto &entry) { return entry.second == path; });
    kept.prepend({sprite, path});
    for (int i = 0; i < MaxKept; ++i) {
        if (i < kept.size())
            appsettings::write(appsettings::section(), key(i),
                               QString::number(kept[i].first) + u':' + kept[i].second);
        else
            appsettings::remove(appsettings::section(), key(i));
    }
}

} // namespace lastsprite
