// The main window's side of building the GRF with grfcodec: the menu entries, saving first,
// and the "Encoder" panel whose messages lead back to their sprites.

#include "shell/frmmain.h"

#include "shell/appsettings.h"
#include "shell/encoderpanel.h"
#include "shell/encoderrun.h"
#include "shell/prompts.h"

#include <QAction>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>

void frmMain::buildEncoderMenus(QMenu *file, QAction *before, QMenu *options)
{
    mnuEncodeGrf = new QAction(QStringLiteral("Encode &GRF"), this);
    mnuEncodeGrf->setObjectName(QStringLiteral("mnuEncodeGrf"));
    mnuEncodeGrf->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    mnuEncodeGrf->setEnabled(false);
    file->insertAction(before, mnuEncodeGrf);
    connect(mnuEncodeGrf, &QAction::triggered, this, &frmMain::EncodeGrf);

    QMenu *menu = options->addMenu(QStringLiteral("&Encoder"));
    menu->setObjectName(QStringLiteral("mnuEncoder"));
    menu->menuAction()->setObjectName(QStringLiteral("mnuEncoder"));
    const encoder::Settings settings = encoder::Settings::load();
    const auto option = [&](const char *name, const QString &caption, bool on,
                            void (*apply)(encoder::Settings &, bool)) {
        QAction *entry = menu->addAction(caption);
        entry->setObjectName(QLatin1String(name));
        entry->setCheckable(true);
        entry->setChecked(on);
        connect(entry, &QAction::toggled, this, [apply](bool checked) {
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
    connect(program, &QAction::triggered, this, [this] {
        encoder::Settings changed = encoder::Settings::load();
        bool ok = false;
        const QString chosen = QInputDialog::getText(
            this, QStringLiteral("Pixtrel"),
            QStringLiteral("The encoder program to run (a name found on the PATH, or a full path):"),
            QLineEdit::Normal, changed.program, &ok);
        if (!ok)
            return;
        changed.program = chosen.trimmed().isEmpty() ? QStringLiteral("grfcodec") : chosen.trimmed();
        changed.save();
    });
}

EncoderPanel *frmMain::encoderPanel()
{
    if (!m_encoderPanel) {
        m_encoderPanel = new EncoderPanel(this);
        addDockWidget(Qt::BottomDockWidgetArea, m_encoderPanel);
        m_encoderPanel->hide();
        connect(m_encoderPanel, &EncoderPanel::spriteRequested, this, [this](int sprite) {
            if (m_document.isOpen() && sprite <= m_document.lastSprite())
                hscSprites->setValue(sprite);
        });
        connect(m_encoderPanel, &EncoderPanel::lineRequested, this, &frmMain::showSpriteAtLine);
        connect(m_encoderPanel, &EncoderPanel::runFinished, this,
                [this](encoder::EncoderRun::Outcome outcome, const QString &summary) {
                    if (outcome == encoder::EncoderRun::Outcome::NotStarted)
                        showMessage(this, Prompts::Icon::Critical, summary);
                });
    }
    return m_encoderPanel;
}

void frmMain::EncodeGrf()
{
    if (!m_document.isOpen())
        return;
    // One run at a time; asking again brings its panel back.
    if (encoderPanel()->isRunning()) {
        encoderPanel()->show();
        encoderPanel()->raise();
        return;
    }
    // A failed save has said why; the encoder would read the old file.
    if (m_document.isModified() && !SaveFile(false))
        return;
    // The paths as the lines write them, since that is how grfcodec opens them.
    QStringList sheets;
    for (const nfo::SpriteRow &row : m_document.rows()) {
        for (const nfo::SpriteEntry &entry : row.entries) {
            const QByteArrayView path = entry.path(m_document.lines().value(entry.line));
            if (!path.isEmpty())
                sheets.append(QString::fromLocal8Bit(path));
        }
    }
    sheets.removeDuplicates();
    const encoder::Plan plan = encoder::planRun(NfoPath(), sheets, encoder::Settings::load());
    if (!plan.isValid()) {
        showMessage(this, Prompts::Icon::Warning, plan.error);
        return;
    }
    encoderPanel()->run(plan);
}

void frmMain::showSpriteAtLine(int line)
{
    // Line numbers count from 1; a sprite owns its line and the lines up to the next sprite.
    int found = -1;
    for (int sprite = 0; sprite < m_document.rowCount(); ++sprite) {
        const int own = m_document.rows()[sprite].line;
        if (own >= 0 && own <= line - 1)
            found = sprite;
    }
    if (found >= 0)
        hscSprites->setValue(found);
}
