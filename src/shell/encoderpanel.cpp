/*
 * Builds the encoder dock: an outcome line with a busy bar and Cancel, above a splitter that holds
 * the message list and the raw output. run() clears both and hands the plan to the EncoderRun it
 * owns. Each chunk of output is appended, and the whole output is then parsed again into the list;
 * finish() parses it once more when the run ends. Each list item stores its sprite, line and file
 * in item roles, and a click turns these into one of three request signals. leadTo() supplies the
 * document that messages resolve against and connects spriteRequested to the sprite bar.
 */
#include "encoderpanel.h"

#include "document/nfodocument.h"
#include "document/spriteformat.h"

#include <QAbstractSlider>
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Item data roles for where a message leads: its sprite, its line, and a file path that is empty
// unless the message points into another file.
constexpr int SpriteRole = Qt::UserRole;
constexpr int LineRole = Qt::UserRole + 1;
constexpr int FileRole = Qt::UserRole + 2;

} // namespace

EncoderPanel::EncoderPanel(QWidget *parent)
    : QDockWidget(QStringLiteral("Encoder"), parent)
    , m_run(new encoder::EncoderRun(this))
{
    setObjectName(QStringLiteral("dockEncoder"));
    setAllowedAreas(Qt::BottomDockWidgetArea | Qt::TopDockWidgetArea);

    // The dock's single content widget; every control below is parented to it or to the splitter.
    auto *body = new QWidget(this);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(4, 4, 4, 4);

    auto *bar = new QHBoxLayout;
    lblOutcome = new QLabel(body);
    lblOutcome->setObjectName(QStringLiteral("lblEncoderOutcome"));
    lblOutcome->setWordWrap(true);
    lblOutcome->setTextInteractionFlags(Qt::TextSelectableByMouse);
    prgBusy = new QProgressBar(body);
    prgBusy->setObjectName(QStringLiteral("prgEncoder"));
    // grfcodec prints no progress when it is not writing to a terminal: a busy bar.
    prgBusy->setRange(0, 0);
    prgBusy->setMaximumWidth(160);
    prgBusy->setTextVisible(false);
    prgBusy->hide();
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), body);
    cmdCancel->setObjectName(QStringLiteral("cmdEncoderCancel"));
    cmdCancel->setEnabled(false);
    bar->addWidget(lblOutcome, 1);
    bar->addWidget(prgBusy);
    bar->addWidget(cmdCancel);
    layout->addLayout(bar);

    // The main window is narrow: the messages above the output, both full width.
    auto *split = new QSplitter(Qt::Vertical, body);
    lstMessages = new QListWidget(split);
    lstMessages->setObjectName(QStringLiteral("lstEncoderMessages"));
    lstMessages->setToolTip(QStringLiteral("Click a message to show its sprite"));
    txtOutput = new QPlainTextEdit(split);
    txtOutput->setObjectName(QStringLiteral("txtEncoderOutput"));
    txtOutput->setReadOnly(true);
    txtOutput->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtOutput->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    split->addWidget(lstMessages);
    split->addWidget(txtOutput);
    layout->addWidget(split, 1);
    setWidget(body);
    // The output gets twice the share of any extra height that the message list gets.
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 2);
    body->setMinimumHeight(220);

    // Cancel only asks the run to stop. The bar, the button and the outcome are reset in finish(),
    // once the run reports that it has ended.
    connect(cmdCancel, &QPushButton::clicked, m_run, &encoder::EncoderRun::cancel);
    connect(m_run, &encoder::EncoderRun::outputReceived, this, &EncoderPanel::appendOutput);
    connect(m_run, &encoder::EncoderRun::finished, this, &EncoderPanel::finish);
    connect(lstMessages, &QListWidget::itemClicked, this, &EncoderPanel::itemChosen);
    connect(lstMessages, &QListWidget::itemActivated, this, &EncoderPanel::itemChosen);
}

void EncoderPanel::leadTo(const nfo::NfoDocument *document, QAbstractSlider *sprites)
{
    m_document = document;
    // The slider is not stored; spriteRequested drives its value directly, so the panel never
    // reads it.
    connect(this, &EncoderPanel::spriteRequested, sprites, &QAbstractSlider::setValue);
}

void EncoderPanel::run(const encoder::Plan &plan)
{
    // A plan that arrives while a run is going is dropped without notice; callers can check
    // isRunning() first.
    if (m_run->isRunning())
        return;
    lstMessages->clear();
    // The first line shows the working folder and the command as a shell prompt, for example
    // "/a/b$ prog -e set.grf".
    QStringList shown{plan.program};
    shown += plan.arguments;
    // The encoder's output starts on a line of its own under the command.
    txtOutput->setPlainText(QStringLiteral("%1$ %2\n").arg(plan.workingFolder, shown.join(u' ')));
    lblOutcome->setText(QStringLiteral("Encoding %1...").arg(plan.grfPath));
    prgBusy->show();
    cmdCancel->setEnabled(true);
    show();
    raise();
    m_run->start(plan);
}

void EncoderPanel::appendOutput(const QString &text)
{
    txtOutput->moveCursor(QTextCursor::End);
    txtOutput->insertPlainText(text);
    txtOutput->moveCursor(QTextCursor::End);
    showMessages();
}

void EncoderPanel::showMessages()
{
    lstMessages->clear();
    // The list is rebuilt from the whole accumulated output each time. This is needed because a
    // message's follow-up lines (include chains, sprite numbers, system reasons) can arrive in a
    // later chunk and change a message already shown.
    const QList<encoder::Message> messages = encoder::parseOutput(m_run->output());
    const encoder::Plan &plan = m_run->plan();
    for (encoder::Message message : messages) {
        QString file;
        // Compiler places override any sprite or line the parser guessed. If no place resolves, or
        // no open document is set, both stay -1.
        if (!message.places.isEmpty()) {
            // The compiler names files: the first the document's format places leads, to a
            // sprite of the opened file or to a line of another.
            message.sprite = -1;
            message.line = -1;
            for (const encoder::Place &place : std::as_const(message.places)) {
                if (!m_document || !m_document->isOpen())
                    break;
                const nfo::SourceLine at = m_document->format().compilerPlace(
                    place.file, place.line, plan.workingFolder, plan.sourcePath);
                // An empty file means the format cannot place this location, so the next entry of
                // the include chain is tried.
                if (at.file.isEmpty())
                    continue;
                message.line = at.line;
                // Only a place in the opened NFO itself becomes a sprite. A place in any other
                // file keeps its line and records that file, for fileLineRequested.
                if (at.file == QDir::cleanPath(QFileInfo(m_document->nfoPath()).absoluteFilePath()))
                    message.sprite = m_document->spriteAtLine(at.line);
                else
                    file = at.file;
                break;
            }
        } else if (m_document) {
            // Without compiler places, spriteOf derives the sprite from the number the message
            // names, from its sheet range or from its line.
            message.sprite = encoder::spriteOf(message, *m_document);
        }
        QString text = message.text;
        // The prefix is chosen in this order. A foreign file gives "relative/path:line: text". A
        // known sprite gives "Sprite N: text", unless the text already starts with "Sprite N ".
        // Failing both, a known line gives "Line L: text".
        const QString spriteName = QStringLiteral("Sprite %1").arg(message.sprite);
        if (!file.isEmpty())
            text = QStringLiteral("%1:%2: %3")
                       .arg(QDir(plan.workingFolder).relativeFilePath(file))
                       .arg(message.line)
                       .arg(text);
        else if (message.sprite >= 0 && !text.startsWith(spriteName + u' '))
            text = spriteName + QStringLiteral(": ") + text;
        else if (message.line >= 0)
            text = QStringLiteral("Line %1: %2").arg(message.line).arg(text);
        auto *item = new QListWidgetItem(text, lstMessages);
        // Only errors get the critical icon; every other severity shows the warning icon.
        item->setIcon(style()->standardIcon(message.severity == encoder::Severity::Error
                                                ? QStyle::SP_MessageBoxCritical
                                                : QStyle::SP_MessageBoxWarning));
        item->setData(SpriteRole, message.sprite);
        item->setData(LineRole, message.line);
        item->setData(FileRole, file);
        if (!file.isEmpty())
            item->setToolTip(
                QStringLiteral("Click to open %1 at line %2").arg(file).arg(message.line));
    }
}

void EncoderPanel::finish(encoder::EncoderRun::Outcome outcome, const QString &summary)
{
    // The summary goes into the text view but is not part of the run's collected output, so the
    // parse below never turns it into a message.
    prgBusy->hide();
    cmdCancel->setEnabled(false);
    lblOutcome->setText(summary);
    txtOutput->appendPlainText(summary);
    showMessages();
    // Passed on to the main window only after the panel has updated itself.
    emit runFinished(outcome, summary);
}

void EncoderPanel::itemChosen(QListWidgetItem *item)
{
    if (!item)
        return;
    // The order of precedence is another file, then a sprite, then a line. An item that has none
    // of these does nothing when clicked.
    if (const QString file = item->data(FileRole).toString(); !file.isEmpty())
        emit fileLineRequested(file, item->data(LineRole).toInt());
    else if (const int sprite = item->data(SpriteRole).toInt(); sprite >= 0)
        emit spriteRequested(sprite);
    else if (const int line = item->data(LineRole).toInt(); line >= 0)
        emit lineRequested(line);
}

void EncoderPanel::addOptionsMenu(QMenu *options, QWidget *owner)
{
    QMenu *menu = options->addMenu(QStringLiteral("&Encoder"));
    menu->setObjectName(QStringLiteral("mnuEncoder"));
    menu->menuAction()->setObjectName(QStringLiteral("mnuEncoder"));
    // The entries' check marks are set from the settings read once, here, when the menu is built.
    const encoder::Settings settings = encoder::Settings::load();
    const auto option = [&](const char *name, const QString &caption, bool on,
                            void (*apply)(encoder::Settings &, bool)) {
        QAction *entry = menu->addAction(caption);
        entry->setObjectName(QLatin1String(name));
        entry->setCheckable(true);
        entry->setChecked(on);
        // Each toggle loads the current settings again, changes one field and saves them. Changes
        // made meanwhile through the other entries or through the program dialog are therefore
        // kept.
        QObject::connect(entry, &QAction::toggled, menu, [apply](bool checked) {
            encoder::Settings changed = encoder::Settings::load();
            apply(changed, checked);
            changed.save();
        });
    };
    option("mnuEncoderCrop", QStringLiteral("&Crop transparent blue (-c)"), settings.crop,
           [](encoder::Settings &s, bool on) { s.crop = on; });
    option("mnuEncoderTryBoth", QStringLiteral("Try &both compressions (-n)"),
           settings.tryBothCompressions,
           [](encoder::Settings &s, bool on) { s.tryBothCompressions = on; });
    QAction *program = menu->addAction(QStringLiteral("Encoder &program..."));
    program->setObjectName(QStringLiteral("mnuEncoderProgram"));
    QObject::connect(program, &QAction::triggered, owner, [owner] {
        encoder::Settings changed = encoder::Settings::load();
        bool ok = false;
        const QString chosen = QInputDialog::getText(
            owner, QStringLiteral("Pixtrel"),
            QStringLiteral("The encoder program to run (a name found on the PATH, or a full path):"),
            QLineEdit::Normal, changed.program, &ok);
        if (!ok)
            return;
        // Cancelling the dialog keeps the old program. A blank answer falls back to the default
        // name, and any other answer is stored trimmed.
        changed.program = chosen.trimmed().isEmpty() ? QStringLiteral("grfcodec") : chosen.trimmed();
        changed.save();
    });
}

