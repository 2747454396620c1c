#include "prompts.h"

#include "viewer/shorttext.h"

#include <QFileDialog>
#include <QMessageBox>

namespace {

class DialogPrompts final : public Prompts
{
public:
protected:
    Button ask(QWidget *parent, Icon icon, const QString &text, Buttons buttons,
               Button defaultButton) override
    {
        QMessageBox box(parent);
        box.setWindowTitle(QStringLiteral("Pixtrel"));
        box.setText(text);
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
        switch (box.exec()) {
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
        return QFileDialog::getOpenFileName(parent, title, folder, filter);
    }
};

Prompts *installed = nullptr;

} // namespace

Prompts::Button Prompts::message(QWidget *parent, Icon icon, const QString &text, Buttons buttons,
                                 Button defaultButton)
{
    return ask(parent, icon, shorttext::forMessage(text), buttons, defaultButton);
}

Prompts &Prompts::current()
{
    static DialogPrompts dialogs;
    return installed ? *installed : dialogs;
}

void Prompts::install(Prompts *prompts)
{
    installed = prompts;
}

void showMessage(QWidget *parent, Prompts::Icon icon, const QString &text)
{
    Prompts::current().message(parent, icon, text, Prompts::Ok);
}
