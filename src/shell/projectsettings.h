#pragma once

#include "document/spriteformat.h"

#include <QDialog>
#include <QObject>

class QAction;
class QMenu;
class QWidget;
class frmMain;

// File > Project Settings: the settings the open file's format keeps for its project (for an
// NML set, the preprocessor's definitions and nmlc's options), whatever fields it offers, each
// kept in the settings under the format's key.
class ProjectSettingsDialog : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProjectSettingsDialog)

public:
    // key: the format's settingsKey(), shown as the project the settings are for.
    ProjectSettingsDialog(const QList<nfo::FormatSetting> &settings, const QString &key,
                          QWidget *parent);

    // The fields as the dialog holds them, values as edited.
    QList<nfo::FormatSetting> edited() const;
    // Keeps every field whose value was changed (one set back to what the build files give is
    // kept no more); true when one of them shows only once the file is read again.
    bool keep() const;
    // Whether a changed field shows only once the file is read again.
    bool rereads() const;

    // The settings key of a project's setting.
    static QString settingKey(const QString &key, const QString &name);

private:
    void useStart();

    QList<nfo::FormatSetting> m_settings;
    QString m_key;
    QList<QWidget *> m_fields;
};

// Puts File > Project Settings after the build command, enabled only while the open file's
// format has settings to offer, and gives the formats the kept values.
class ProjectSettingsMenu : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProjectSettingsMenu)

public:
    ProjectSettingsMenu(frmMain *window, QMenu *fileMenu, QAction *after);

private:
    void refresh();
    void edit();

    frmMain *m_window;
    QAction *m_action;
};
