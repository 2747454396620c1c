#pragma once

#include <QFlags>
#include <QPoint>
#include <QSize>
#include <QString>

class QWidget;

// Every message box and open dialog of the program goes through here, so that tests can
// answer them without a person. All message boxes carry the title "Pixtrel".
class Prompts
{
public:
    enum class Icon { Information, Question, Warning, Critical };
    enum Button { NoButton = 0, Ok = 1, Yes = 2, No = 4, Cancel = 8 };
    Q_DECLARE_FLAGS(Buttons, Button)

    virtual ~Prompts() = default;

    // Shows a modal message and returns the button pressed; Enter answers defaultButton
    // (NoButton leaves the choice to the toolkit). Overlong runs and lines of the text, such
    // as a path read from a file, are shortened in their middle first.
    Button message(QWidget *parent, Icon icon, const QString &text, Buttons buttons,
                   Button defaultButton = NoButton);
    // The same with a check box below the text ("Don't ask again"); *checked says whether it
    // was ticked when the box closed.
    Button message(QWidget *parent, Icon icon, const QString &text, Buttons buttons,
                   Button defaultButton, const QString &choice, bool *checked);
    // Shows the open-file dialog; filter is in Qt's form ("NFO Files (*.nfo)"). Returns the
    // chosen file, or an empty text when cancelled.
    virtual QString openFile(QWidget *parent, const QString &filter, const QString &title,
                             const QString &folder) = 0;
    // Shows the save-file dialog starting at path (which asks before replacing a file).
    // Returns the chosen file, or an empty text when cancelled.
    virtual QString saveFile(QWidget *parent, const QString &filter, const QString &title,
                             const QString &path);

    // The prompts in use: the real dialogs unless a test installed its own.
    static Prompts &current();
    // Installs replacement prompts (not owned); nullptr goes back to the real dialogs.
    static void install(Prompts *prompts);

protected:
    // Shows the message as given.
    virtual Button ask(QWidget *parent, Icon icon, const QString &text, Buttons buttons,
                       Button defaultButton) = 0;
    // Shows the message with a check box; by default as ask(), the box left unticked.
    virtual Button askWithChoice(QWidget *parent, Icon icon, const QString &text, Buttons buttons,
                                 Button defaultButton, const QString &choice, bool *checked);
};

Q_DECLARE_OPERATORS_FOR_FLAGS(Prompts::Buttons)

// Where a message box of the given size goes: centred over the owner's window while it is on
// screen, else over the screen's free area.
QPoint messagePlace(const QWidget *owner, QSize box);

// Shorthand for a message with an OK button.
void showMessage(QWidget *parent, Prompts::Icon icon, const QString &text);
