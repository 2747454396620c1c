/*
 * Gives Prompts its dialog-backed implementation and the shared parts of the interface.
 * Prompts::message() shortens the text and passes it to ask() or askWithChoice(). DialogPrompts
 * sends both into run(), which builds a QMessageBox, maps the Prompts buttons to Qt's, places the
 * box with messagePlace() and maps the pressed button back. current() returns an installed
 * replacement when one is set, otherwise a static DialogPrompts built on first use.
 */
#include "prompts.h"

#include "viewer/shorttext.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QScreen>
#include <QMessageBox>

namespace {

class DialogPrompts final : public Prompts
{
public:
protected:
    Button ask(QWidget *parent, Icon icon, const QString &text, Buttons buttons,
               Button defaultButton) override
    {
        return run(parent, icon, text, buttons, defaultButton, QString(), nullptr);
    }

    Button askWithChoice(QWidget *parent, Icon icon, const QString &text, Buttons buttons,
                         Button defaultButton, const QString &choice, bool *checked) override
    {
        return run(parent, icon, text, buttons, defaultButton, choice, checked);
    }

private:
    Button run(QWidget *parent, Icon icon, const QString &text, Buttons buttons,
               Button defaultButton, const QString &choice, bool *checked)
    {
        // Every box sits over the window it speaks for, also one asked before that window
        // is shown.
        QWidget *owner = parent ? parent->window() : QApplication::activeWindow();
        // The box is on the stack, so the check box parented to it is deleted with it; its state
        // is read before run() returns.
        QMessageBox box(owner);
        box.setWindowTitle(QStringLiteral("Pixtrel"));
        box.setText(text);
        // Plain text shows characters such as < in a path literally instead of as markup.
        box.setTextFormat(Qt::PlainText);
        switch (icon) {
        case Icon::Information:
            box.setIcon(QMessageBox::Information);
            break;
        case Icon::Question:
            box.setIcon(QMessageBox::Question);
            break;
        case Icon::Warning:
            box.setIcon(QMessageBox::Warning);
            break;
        case Icon::Critical:
            box.setIcon(QMessageBox::Critical);
            break;
        }
        // Each of the four Prompts flags maps to the Qt button of the same meaning; any other bits
        // are ignored.
        QMessageBox::StandardButtons standard;
        if (buttons & Ok)
            standard |= QMessageBox::Ok;
        if (buttons & Yes)
            standard |= QMessageBox::Yes;
        if (buttons & No)
            standard |= QMessageBox::No;
        if (buttons & Cancel)
            standard |= QMessageBox::Cancel;
        box.setStandardButtons(standard);
        switch (defaultButton) {
        case Ok:
            box.setDefaultButton(QMessageBox::Ok);
            break;
        case Yes:
            box.setDefaultButton(QMessageBox::Yes);
            break;
        case No:
            box.setDefaultButton(QMessageBox::No);
            break;
        case Cancel:
            box.setDefaultButton(QMessageBox::Cancel);
            break;
        case NoButton:
            break;
        }
        // An empty choice means no check box, and then *checked comes out false.
        QCheckBox *check = choice.isEmpty() ? nullptr : new QCheckBox(choice, &box);
        if (check)
            box.setCheckBox(check);
        // Sizing first lets messagePlace() centre the box at its final size.
        box.adjustSize();
        box.move(messagePlace(owner, box.size()));
        const int pressed = box.exec();
        if (checked)
            *checked = check && check->isChecked();
        switch (pressed) {
        case QMessageBox::Yes:
            return Yes;
        case QMessageBox::No:
            return No;
        case QMessageBox::Cancel:
            return Cancel;
        case QMessageBox::Ok:
            return Ok;
        default:
            // Closing the box by its title bar counts as its escape button.
            return (buttons & Cancel) ? Cancel : Ok;
        }
    }

public:
    QString openFile(QWidget *parent, const QString &filter, const QString &title,
                     const QString &folder) override
    {
        // A cancelled QFileDialog yields an empty string, which is the interface's way of saying
        // cancelled.
        return QFileDialog::getOpenFileName(parent, title, folder, filter);
    }

    QString saveFile(QWidget *parent, const QString &filter, const QString &title,
                     const QString &path) override
    {
        return QFileDialog::getSaveFileName(parent, title, path, filter);
    }
};

// Set by install() and not owned; the caller must keep the object alive while it is installed.
Prompts *installed = nullptr;

} // namespace

Prompts::Button Prompts::message(QWidget *parent, Icon icon, const QString &text, Buttons buttons,
                                 Button defaultButton)
{
    return ask(parent, icon, shorttext::forMessage(text), buttons, defaultButton);
}

Prompts::Button Prompts::message(QWidget *parent, Icon icon, const QString &text, Buttons buttons,
                                 Button defaultButton, const QString &choice, bool *checked)
{
    // Cleared first, so an askWithChoice() override that never writes it still reports an unticked
    // box.
    if (checked)
        *checked = false;
    return askWithChoice(parent, icon, shorttext::forMessage(text), buttons, defaultButton, choice, checked);
}

// Default for replacements without a check box: the choice is dropped and *checked keeps the false
// that message() set.
Prompts::Button Prompts::askWithChoice(QWidget *parent, Icon icon, const QString &text, Buttons buttons,
                                       Button defaultButton, const QString &, bool *)
{
    return ask(parent, icon, text, buttons, defaultButton);
}

Prompts &Prompts::current()
{
    // Built on the first call and kept for the program's life; it is used whenever nothing is
    // installed.
    static DialogPrompts dialogs;
    return installed ? *installed : dialogs;
}

void Prompts::install(Prompts *prompts)
{
    installed = prompts;
}

// Default for replacements that do not handle saving: it behaves as a cancelled dialog.
QString Prompts::saveFile(QWidget *, const QString &, const QString &, const QString &)
{
    return {};
}

// Example: a 1000x600 frame at (100,100) has centre (599,399), so a 400x200 box is moved to
// (399,299).
QPoint messagePlace(const QWidget *owner, QSize box)
{
    QRect over;
    // A hidden or minimised owner has no useful frame. The box then centres on the owner's screen,
    // or on the primary screen when there is no owner.
    if (owner && owner->isVisible() && !owner->isMinimized())
        over = owner->frameGeometry();
    else if (const QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen())
        over = screen->availableGeometry();
    return over.center() - QPoint(box.width() / 2, box.height() / 2);
}

void showMessage(QWidget *parent, Prompts::Icon icon, const QString &text)
{
    Prompts::current().message(parent, icon, text, Prompts::Ok);
}
