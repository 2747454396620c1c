/*
 * Builds a dialog that edits a format's per-project settings, and a File menu action that opens
 * it. Chosen values go into the application settings under keys made from the project key.
 * ProjectSettingsDialog makes one field per setting: a check box for a flag, a line edit
 * otherwise. These are kept in m_fields at the same index as in m_settings, and edited(),
 * rereads(), keep() and useStart() all read the fields back by that index. ProjectSettingsMenu
 * gives the formats a lookup into the stored keys and enables its action only while the open
 * format has a settings key. After an accepted dialog it may ask to save and reload before keeping
 * the values.
 */
#include "projectsettings.h"

#include "appsettings.h"
#include "frmmain.h"

#include <QAction>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

ProjectSettingsDialog::ProjectSettingsDialog(const QList<nfo::FormatSetting> &settings,
                                             const QString &key, QWidget *parent)
    : QDialog(parent)
    , m_settings(settings)
    , m_key(key)
{
    setObjectName(QStringLiteral("dlgProjectSettings"));
    setWindowTitle(QStringLiteral("Project Settings"));
    auto *layout = new QVBoxLayout(this);
    auto *project = new QLabel(QStringLiteral("For the project in %1").arg(key), this);
    project->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(project);
    auto *form = new QFormLayout;
    for (const nfo::FormatSetting &setting : std::as_const(m_settings)) {
        // A flag's start reads as on only when it is exactly "1"; any other text, empty included,
        // shows as off. A text setting's start is shown as it is, and an empty one appears as none
        // in the tooltip.
        const QString start = setting.flag
                                  ? (setting.start == QLatin1String("1") ? QStringLiteral("on")
                                                                         : QStringLiteral("off"))
                                  : setting.start;
        const QString hint = QStringLiteral("From the project's build files: %1")
                                 .arg(start.isEmpty() ? QStringLiteral("none") : start);
        QWidget *field = nullptr;
        if (setting.flag) {
            auto *box = new QCheckBox(setting.label, this);
            // As with the start, only the exact text "1" ticks the box.
            box->setChecked(setting.value == QLatin1String("1"));
            form->addRow(box);
            field = box;
        } else {
            auto *line = new QLineEdit(setting.value, this);
            // The placeholder shows the build files' value while the field is empty.
            line->setPlaceholderText(setting.start);
            form->addRow(setting.label, line);
            field = line;
        }
        field->setObjectName(QStringLiteral("fld") + setting.name);
        field->setToolTip(hint);
        // Appending in settings order keeps m_fields[i] paired with m_settings[i], which every
        // other method relies on.
        m_fields.append(field);
    }
    layout->addLayout(form);
    auto *buttons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::RestoreDefaults, this);
    // RestoreDefaults has the reset role, so its click reaches only useStart() and leaves the
    // dialog open.
    buttons->button(QDialogButtonBox::RestoreDefaults)
        ->setText(QStringLiteral("From &Build Files"));
    buttons->button(QDialogButtonBox::RestoreDefaults)
        ->setObjectName(QStringLiteral("cmdFromBuildFiles"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons->button(QDialogButtonBox::RestoreDefaults), &QPushButton::clicked, this,
            &ProjectSettingsDialog::useStart);
    layout->addWidget(buttons);
}

// Sets each field to its build-file value without touching m_settings. A field whose stored value
// differed then counts as changed, and keep() removes its stored entry because it now equals
// start.
void ProjectSettingsDialog::useStart()
{
    for (qsizetype i = 0; i < m_settings.size(); ++i) {
        if (auto *box = qobject_cast<QCheckBox *>(m_fields[i]))
            box->setChecked(m_settings[i].start == QLatin1String("1"));
        else if (auto *line = qobject_cast<QLineEdit *>(m_fields[i]))
            line->setText(m_settings[i].start);
    }
}

// Copies the settings and replaces only value from the fields: a flag becomes "1" or "0", and text
// is trimmed, so " x " compares equal to a stored "x" and is not seen as a change.
QList<nfo::FormatSetting> ProjectSettingsDialog::edited() const
{
    QList<nfo::FormatSetting> settings = m_settings;
    for (qsizetype i = 0; i < settings.size(); ++i) {
        if (auto *box = qobject_cast<QCheckBox *>(m_fields[i]))
            settings[i].value = box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
        else if (auto *line = qobject_cast<QLineEdit *>(m_fields[i]))
            settings[i].value = line->text().trimmed();
    }
    return settings;
}

// Makes the same comparison as keep() but writes nothing, so edit() can deal with unsaved changes
// before anything is stored.
bool ProjectSettingsDialog::rereads() const
{
    const QList<nfo::FormatSetting> now = edited();
    for (qsizetype i = 0; i < now.size(); ++i)
        if (now[i].value != m_settings[i].value && now[i].rereads)
            return true;
    return false;
}

bool ProjectSettingsDialog::keep() const
{
    bool reread = false;
    const QList<nfo::FormatSetting> now = edited();
    for (qsizetype i = 0; i < now.size(); ++i) {
        if (now[i].value == m_settings[i].value)
            continue;
        // A value the build files give is not kept: it follows them when they change.
        if (now[i].value == now[i].start)
            appsettings::remove(appsettings::section(), settingKey(m_key, now[i].name));
        else
            appsettings::write(appsettings::section(), settingKey(m_key, now[i].name),
                               now[i].value);
        // A changed field marked rereads makes the result true even when its stored entry was only
        // removed.
        reread = reread || now[i].rereads;
    }
    return reread;
}

QString ProjectSettingsDialog::settingKey(const QString &key, const QString &name)
{
    // A folder's path holds what a settings key may not: the key is a digest of it.
    return QStringLiteral("Project_") +
           QString::fromLatin1(
               QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex().left(16)) +
           u'_' + name;
}

ProjectSettingsMenu::ProjectSettingsMenu(frmMain *window, QMenu *fileMenu, QAction *after)
    : QObject(window)
    , m_window(window)
    , m_action(new QAction(QStringLiteral("Project Se&ttings..."), fileMenu))
{
    m_action->setObjectName(QStringLiteral("mnuProjectSettings"));
    const QList<QAction *> actions = fileMenu->actions();
    const qsizetype at = actions.indexOf(after);
    // The action goes right after `after`; when `after` is last or not in the menu, a null
    // position makes insertAction append it at the end.
    fileMenu->insertAction(at >= 0 && at + 1 < actions.size() ? actions[at + 1] : nullptr,
                           m_action);
    // Formats ask this lookup for a saved value by project key and setting name. std::nullopt
    // means nothing is saved, which differs from a saved empty value.
    nfo::SpriteFormat::setSettingsStore(
        [](const QString &key, const QString &name) -> std::optional<QString> {
            const QString stored = ProjectSettingsDialog::settingKey(key, name);
            if (!appsettings::contains(appsettings::section(), stored))
                return std::nullopt;
            return appsettings::read(appsettings::section(), stored);
        });
    connect(m_action, &QAction::triggered, this, &ProjectSettingsMenu::edit);
    // Each document reset re-evaluates the action, since the newly opened file may have another
    // format or none.
    connect(&window->document(), &nfo::NfoDocument::documentReset, this,
            &ProjectSettingsMenu::refresh);
    refresh();
}

void ProjectSettingsMenu::refresh()
{
    const nfo::NfoDocument &document = m_window->document();
    m_action->setEnabled(document.isOpen() && !document.format().settingsKey().isEmpty());
}

void ProjectSettingsMenu::edit()
{
    const nfo::SpriteFormat &format = m_window->document().format();
    // Returns without a dialog when no file is open or its format offers no settings.
    if (!m_window->document().isOpen() || format.settingsKey().isEmpty())
        return;
    // The dialog gets the format's current settings; nothing is stored until keep().
    ProjectSettingsDialog dialog(format.settings(), format.settingsKey(), m_window);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // A change of what the file reads (the preprocessor's definitions) reads it anew, unsaved
    // changes dealt with first; cancelled there, nothing is kept, so the options the compiler
    // gets never part from what the window shows.
    const bool reread = dialog.rereads();
    if (reread && !m_window->PromptForSave())
        return;
    // The result of keep() is not needed: rereads() already answered the same question on the same
    // fields.
    dialog.keep();
    // Reloading only after keep() lets the reread format find the new values through the settings
    // store installed in the constructor.
    if (reread)
        m_window->reloadFromDisk();
}
