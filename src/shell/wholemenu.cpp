#include "wholemenu.h"

#include "appsettings.h"
#include "frmmain.h"

#include "document/spriteformat.h"

#include <QActionGroup>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QMenu>

WholeMenu::WholeMenu(frmMain *window, QMenu *viewMenu)
    : QObject(window)
    , m_window(window)
    , m_menu(viewMenu->addMenu(QStringLiteral("Read as &Part Of")))
    , m_group(new QActionGroup(this))
{
    m_menu->menuAction()->setObjectName(QStringLiteral("mnuReadAsPartOf"));
    m_menu->setObjectName(QStringLiteral("mnuReadAsPartOfMenu"));
    nfo::SpriteFormat::setWholeChooser([](const QString &file) {
        return appsettings::read(appsettings::section(), settingKey(file));
    });
    connect(&window->document(), &nfo::NfoDocument::documentReset, this, &WholeMenu::refresh);
    refresh();
}

QString WholeMenu::settingKey(const QString &file)
{
    // A path holds what a settings key may not: the key is a digest of it.
    return QStringLiteral("PartOf_") +
           QString::fromLatin1(QCryptographicHash::hash(file.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
}

void WholeMenu::refresh()
{
    m_menu->clear();
    const nfo::SpriteFormat &format = m_window->document().format();
    const QStringList wholes = format.wholes();
    m_menu->menuAction()->setVisible(!wholes.isEmpty());
    for (const QString &whole : wholes) {
        QAction *action = m_menu->addAction(QFileInfo(whole).fileName());
        action->setCheckable(true);
        action->setChecked(whole == format.whole());
        action->setToolTip(whole);
        m_group->addAction(action);
        // The reload it starts rebuilds this menu: it runs once the action's signal is done.
        connect(action, &QAction::triggered, this, [this, whole] { choose(whole); }, Qt::QueuedConnection);
    }
}

void WholeMenu::choose(const QString &whole)
{
    if (whole == m_window->document().format().whole())
        return;
    // Read anew as part of the other whole: unsaved changes are dealt with first.
    if (!m_window->PromptForSave()) {
        refresh();
        return;
    }
    appsettings::write(appsettings::section(), settingKey(m_window->NfoPath()), whole);
    m_window->reloadFromDisk();
}
