#include "prompts.h"

#include <QFileDialog>
#include <QMessageBox>

namespace {

class DialogPrompts final : public Prompts
{
public:
    Button message(QWidget *parent, Icon icon, const QString &text, Buttons buttons) override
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

    QString openFile(QWidget *parent, const QString &filter, const QString &title,
                     const QString &folder) override
    {
        return QFileDialog::getOpenFileName(parent, title, folder, filter);
    }
};

Prompts *installed = nullptr;

} // namespace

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
