/*
 * Records every message box and file dialog the program raises and answers them from lists the
 * test fills beforehand. The constructor hands this instance to Prompts::install and the
 * destructor installs nullptr, so answers, files and tickChoice have to be set before the code
 * that prompts runs, and shown, dialogs and texts() are read after it.
 */
#pragma once

#include "shell/prompts.h"

#include <QList>
#include <QStringList>

// Answers the program's message boxes and open dialogs from a script, and records them.
class ScriptedPrompts : public Prompts
{
public:
    struct Shown {
        Icon icon;
        QString text;
        Buttons buttons;
        Button defaultButton;
    };

    ScriptedPrompts() { Prompts::install(this); }
    ~ScriptedPrompts() override { Prompts::install(nullptr); }

    Button ask(QWidget *, Icon icon, const QString &text, Buttons buttons,
               Button defaultButton) override
    {
        shown.append({icon, text, buttons, defaultButton});
        if (!answers.isEmpty())
            return answers.takeFirst();
        // With answers used up, the first of Ok, Cancel and No offered wins, in that order:
        // Yes|No|Cancel gets Cancel, Yes|No gets No.
        return (buttons & Ok) ? Ok : (buttons & Cancel) ? Cancel : No;
    }

    Button askWithChoice(QWidget *parent, Icon icon, const QString &text, Buttons buttons,
                         Button defaultButton, const QString &, bool *checked) override
    {
        // The box is left as tickChoice; ask then records and answers the message like any other.
        if (checked)
            *checked = tickChoice;
        return ask(parent, icon, text, buttons, defaultButton);
    }

    QString openFile(QWidget *, const QString &filter, const QString &title,
                     const QString &folder) override
    {
        dialogs.append(QStringList{filter, title, folder});
        // Each call takes the next path in order; an empty string once files is used up.
        return files.isEmpty() ? QString() : files.takeFirst();
    }

    QString saveFile(QWidget *, const QString &filter, const QString &title,
                     const QString &path) override
    {
        dialogs.append(QStringList{filter, title, path});
        return files.isEmpty() ? QString() : files.takeFirst();
    }

    QStringList texts() const
    {
        QStringList list;
        for (const Shown &s : shown)
            list.append(s.text);
        return list;
    }

    QList<Shown> shown;
    QList<Button> answers;
    QStringList files;
    QList<QStringList> dialogs;
    bool tickChoice = false; // what a check box below a message is left as
};
