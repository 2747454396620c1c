#pragma once

#include <QObject>

class QActionGroup;
class QMenu;
class frmMain;

// View > Read as Part Of: for a file that several wholes take in (a file of a set that more
// than one root includes), which of them it is read as part of. The choice is kept per file
// in the settings and asked for whenever that file is read.
class WholeMenu : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WholeMenu)

public:
    WholeMenu(frmMain *window, QMenu *viewMenu);

    // The settings key of a file's choice.
    static QString settingKey(const QString &file);

private:
    void refresh();
    void choose(const QString &whole);

    frmMain *m_window;
    QMenu *m_menu;
    QActionGroup *m_group;
};
