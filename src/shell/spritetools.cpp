/*
 * Builds the Edit menu's sprite commands and hands each to the window's EditSession, showing any
 * refusal as an information message. The constructor adds the actions in separated groups.
 * updateEnabled enables them only while a document is open, and the paste entries only once
 * offsets have been copied; it runs on each documentReset and after a copy. Crop, shift and paste
 * act on frmMain::selectedSprites, while revert and snap act on the session's current sprite.
 * Shifting goes through a modal dialog that collects the X and Y amounts.
 */
#include "spritetools.h"

#include "frmmain.h"
#include "prompts.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QMenu>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Asks how far to move the offsets.
class ShiftDialog : public QDialog
{
public:
    // The wording depends on the count: 1 speaks of the sprite on view, while 3 gives "the 3
    // selected sprites".
    ShiftDialog(int sprites, QWidget *parent)
        : QDialog(parent)
    {
        setObjectName(QStringLiteral("dlgShiftOffsets"));
        setWindowTitle(QStringLiteral("Shift offsets"));
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(
            sprites == 1 ? QStringLiteral("Moves the in-game position of the sprite on view.")
                         : QStringLiteral("Moves the in-game position of the %1 selected sprites.")
                               .arg(sprites),
            this));
        auto *form = new QFormLayout;
        m_x = spinBox("spnShiftX");
        m_y = spinBox("spnShiftY");
        form->addRow(QStringLiteral("&Right by (XREL):"), m_x);
        form->addRow(QStringLiteral("&Down by (YREL):"), m_y);
        layout->addLayout(form);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        layout->addWidget(buttons);
    }

    // Both boxes start at 0, which lies inside their range, so accepting them untouched shifts by
    // (0, 0).
    QPoint shift() const { return QPoint(m_x->value(), m_y->value()); }

private:
    QSpinBox *spinBox(const char *name)
    {
        auto *box = new QSpinBox(this);
        box->setObjectName(QLatin1String(name));
        // Offsets are 16-bit in the encoder's files.
        box->setRange(-32768, 32767);
        return box;
    }

    QSpinBox *m_x;
    QSpinBox *m_y;
};

} // namespace

SpriteTools::SpriteTools(frmMain *window, QMenu *menu)
    : QObject(window)
    , m_window(window)
{
    // Each command becomes a named menu action wired to a member slot; the action is returned so
    // the constructor can keep it for updateEnabled.
    const auto action = [&](const char *name, const QString &caption, void (SpriteTools::*slot)()) {
        QAction *entry = menu->addAction(caption);
        entry->setObjectName(QLatin1String(name));
        connect(entry, &QAction::triggered, this, slot);
        return entry;
    };
    menu->addSeparator();
    mnuRevertSprite =
        action("mnuRevertSprite", QStringLiteral("Revert sprite"), &SpriteTools::revertSprite);
    mnuSnapToReference = action("mnuSnapToReference", QStringLiteral("Snap to reference"),
                                &SpriteTools::snapToReference);
    mnuCropToContent =
        action("mnuCropToContent", QStringLiteral("Crop to content"), &SpriteTools::cropToContent);
    mnuShiftOffsets =
        action("mnuShiftOffsets", QStringLiteral("Shift offsets..."), &SpriteTools::askShift);
    menu->addSeparator();
    // Offsets of one sprite onto others, as the aligners of games offer.
    mnuCopyOffsets = action("mnuCopyOffsets", QStringLiteral("&Copy offsets"), &SpriteTools::copyOffsets);
    mnuPasteOffsets = action("mnuPasteOffsets", QStringLiteral("&Paste offsets"),
                             &SpriteTools::pasteOffsets);
    mnuPasteXOffset = action("mnuPasteXOffset", QStringLiteral("Paste &X offset only"),
                             &SpriteTools::pasteXOffset);
    mnuPasteYOffset = action("mnuPasteYOffset", QStringLiteral("Paste &Y offset only"),
                             &SpriteTools::pasteYOffset);
    menu->addSeparator();
    mnuJumpToSprite = menu->addAction(QStringLiteral("&Jump to sprite"));
    mnuJumpToSprite->setObjectName(QStringLiteral("mnuJumpToSprite"));
    // Jump to sprite only moves the focus to the window's jump box; SpriteTools has no slot for
    // it.
    connect(mnuJumpToSprite, &QAction::triggered, window, &frmMain::focusJumpBox);

    connect(&window->document(), &nfo::NfoDocument::documentReset, this,
            &SpriteTools::updateEnabled);
    updateEnabled();
}

void SpriteTools::updateEnabled()
{
    const bool open = m_window->document().isOpen();
    for (QAction *entry : {mnuRevertSprite, mnuSnapToReference, mnuCropToContent,
                           mnuShiftOffsets, mnuJumpToSprite, mnuCopyOffsets})
        entry->setEnabled(open);
    const bool paste = open && m_window->session().hasCopiedOffsets();
    for (QAction *entry : {mnuPasteOffsets, mnuPasteXOffset, mnuPasteYOffset})
        entry->setEnabled(paste);
}

void SpriteTools::copyOffsets()
{
    m_window->session().copyOffsets();
    // The menu is refreshed here so that the paste entries come on right after the first copy.
    updateEnabled();
}

void SpriteTools::pasteOffsets()
{
    m_window->session().pasteOffsets(m_window->selectedSprites());
}

void SpriteTools::pasteXOffset()
{
    m_window->session().pasteOffsets(m_window->selectedSprites(), EditSession::PasteWhich::XOnly);
}

void SpriteTools::pasteYOffset()
{
    m_window->session().pasteOffsets(m_window->selectedSprites(), EditSession::PasteWhich::YOnly);
}

void SpriteTools::revertSprite()
{
    EditSession &session = m_window->session();
    // A sprite the document reports as damaged is not reverted; the document's reason is shown
    // instead.
    const QString damage = session.document().spriteDamageReason(session.currentSprite());
    if (!damage.isEmpty())
        showMessage(m_window, Prompts::Icon::Information, damage);
    else
        session.revertSprite();
}

void SpriteTools::snapToReference()
{
    QString why;
    // A failed snap that gives no reason stays silent; only a non-empty reason is shown.
    if (!m_window->session().snapToReference(&why) && !why.isEmpty())
        showMessage(m_window, Prompts::Icon::Information, why);
}

void SpriteTools::cropToContent()
{
    QStringList refused;
    m_window->session().cropToContent(m_window->selectedSprites(), &refused);
    // A single refusal is shown as its own sentence plus a suffix; several are listed one per line
    // under a heading.
    if (refused.size() == 1) {
        showMessage(m_window, Prompts::Icon::Information,
                    refused.front() + QStringLiteral(" It was not cropped."));
    } else if (!refused.isEmpty()) {
        showMessage(m_window, Prompts::Icon::Information,
                    QStringLiteral("These sprites were not cropped:\n") + refused.join(u'\n'));
    }
}

void SpriteTools::askShift()
{
    const QList<int> sprites = m_window->selectedSprites();
    // The selection's size is used only for the dialog's wording; shiftOffsets reads the selection
    // again when it applies the shift.
    ShiftDialog dialog(int(sprites.size()), m_window);
    if (dialog.exec() == QDialog::Accepted)
        shiftOffsets(dialog.shift());
}

void SpriteTools::shiftOffsets(QPoint by)
{
    // The session returns the sprites it left unchanged; skipped sprites 4 and 7, for example, are
    // reported as "4, 7".
    const QList<int> skipped = m_window->session().shiftOffsets(m_window->selectedSprites(), by);
    if (skipped.isEmpty())
        return;
    QStringList numbers;
    for (int sprite : skipped)
        numbers.append(QString::number(sprite));
    showMessage(m_window, Prompts::Icon::Information,
                QStringLiteral("These sprites were left as they were, since a line of theirs was "
                               "not understood: %1.")
                    .arg(numbers.join(QStringLiteral(", "))));
}
