/*
 * Adds sprite editing actions to a given menu and runs them on the document of a frmMain. Each
 * action reads the sprite on view or the selected sprites, uses entryFor to pick the picture
 * shown, works out new values and applies them all in one editValues call named after the action.
 * Crop and shift surround that call with setHoldView(true) and setHoldView(false). Pictures that
 * cannot be handled are reported through showMessage at the Information level. The actions are
 * enabled only while a document is open, checked again at each documentReset.
 */
#include "spritetools.h"

#include "document/nfodocument.h"
#include "document/numbers.h"
#include "imaging/spritealign.h"
#include "shell/frmmain.h"
#include "shell/prompts.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QMenu>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// "Sprite 12", with the picture named where sprites have several.
QString spriteName(const nfo::NfoDocument &document, int sprite, int entry)
{
    // The picture's name is added in brackets only for version-32 documents or for documents
    // allowing more than one entry per sprite.
    QString name = QStringLiteral("Sprite %1").arg(sprite);
    if (document.isVersion32() || document.maxEntries() > 1)
        name += QStringLiteral(" (") + document.entryName(sprite, entry) + u')';
    return name;
}

bool isNoCrop(const nfo::NfoDocument &document, int sprite, int entry)
{
    // The flags cell is split on single spaces and each word is compared without case, so "NOCROP"
    // matches but "nocrop," does not; the empty words left by doubled spaces never match.
    const QList<QByteArray> flags = document.cell(sprite, entry, nfo::ColFlags).split(' ');
    for (const QByteArray &flag : flags) {
        if (flag.compare("nocrop", Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Asks how far to move the offsets.
class ShiftDialog : public QDialog
{
public:
    // The label's text depends on the number of selected sprites passed in; exactly one reads as
    // the sprite on view.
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
    // Adds a caption to the menu, names it, connects its triggered signal to the given slot and
    // returns it, so it can be stored.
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
    // Lining up a run of frames is one key a frame.
    mnuSnapToReference->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A));
    mnuCropToContent =
        action("mnuCropToContent", QStringLiteral("Crop to content"), &SpriteTools::cropToContent);
    mnuShiftOffsets =
        action("mnuShiftOffsets", QStringLiteral("Shift offsets..."), &SpriteTools::askShift);
    menu->addSeparator();
    mnuJumpToSprite = menu->addAction(QStringLiteral("&Jump to sprite"));
    mnuJumpToSprite->setObjectName(QStringLiteral("mnuJumpToSprite"));
    mnuJumpToSprite->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    connect(mnuJumpToSprite, &QAction::triggered, window, &frmMain::focusJumpBox);

    // The five actions share one enabled state, set now and again at every documentReset.
    connect(&window->document(), &nfo::NfoDocument::documentReset, this,
            &SpriteTools::updateEnabled);
    updateEnabled();
}

void SpriteTools::updateEnabled()
{
    const bool open = m_window->document().isOpen();
    for (QAction *entry :
         {mnuRevertSprite, mnuSnapToReference, mnuCropToContent, mnuShiftOffsets, mnuJumpToSprite})
        entry->setEnabled(open);
}

void SpriteTools::revertSprite()
{
    // Acts on the sprite on view only, whatever is selected.
    m_window->document().revertSprite(m_window->CurrentSprite());
}

void SpriteTools::snapToReference()
{
    nfo::NfoDocument &document = m_window->document();
    const int sprite = m_window->CurrentSprite();
    const int entry = m_window->entryFor(sprite);
    // A sprite without the picture shown, such as a pseudo sprite, returns with no message.
    const nfo::SpriteEntry *shown = document.entry(sprite, entry);
    if (!shown)
        return;
    const auto warn = [this](const QString &text) {
        showMessage(m_window, Prompts::Icon::Information, text);
    };
    const int reference = m_window->referenceSprite();
    if (reference < 0) {
        warn(QStringLiteral("There is no real sprite before sprite %1 to snap it to.").arg(sprite));
        return;
    }
    bool exact = false;
    // The reference must have an exact match for the shown picture's zoom and depth; a nearest
    // match is refused, and the message names the shown picture's entry.
    const int referenceEntry =
        document.chooseEntry(reference, nfo::EntryChoice{shown->zoom, shown->depth, entry}, &exact);
    if (!exact || referenceEntry < 0) {
        warn(QStringLiteral("Sprite %1 has no %2 picture to snap sprite %3 to.")
                 .arg(reference)
                 .arg(document.entryName(sprite, entry))
                 .arg(sprite));
        return;
    }

    QString why;
    QPoint shownCut;
    QPoint referenceCut;
    // The reference is cut only when the shown picture came out; a reason from either cut ends the
    // action with that reason shown.
    const QImage picture = m_window->cutEntry(sprite, entry, &shownCut, &why);
    const QImage under = picture.isNull()
                             ? QImage()
                             : m_window->cutEntry(reference, referenceEntry, &referenceCut, &why);
    if (!why.isEmpty()) {
        warn(why);
        return;
    }
    // A null opaque-bounds rectangle for either picture, at the SnapAlpha level, leaves nothing to
    // line up.
    if (imaging::opaqueBounds(picture, imaging::SnapAlpha).isNull() ||
        imaging::opaqueBounds(under, imaging::SnapAlpha).isNull()) {
        warn(QStringLiteral("Sprite %1 or its reference, sprite %2, shows no pixels to snap by.")
                 .arg(sprite)
                 .arg(reference));
        return;
    }
    // Offsets of old-style lines may be any 32-bit number; keep the sums in range.
    const auto place = [&](int s, int e, QPoint cut) {
        return QPoint(
            numbers::clampToInt32(qint64(document.entryValue(s, e, nfo::ColXRel)) + cut.x()),
            numbers::clampToInt32(qint64(document.entryValue(s, e, nfo::ColYRel)) + cut.y()));
    };
    const imaging::SnapResult snap =
        imaging::snapOffset(picture, place(sprite, entry, shownCut), under,
                            place(reference, referenceEntry, referenceCut));
    // A zero shift makes no edit at all.
    if (snap.shift.isNull())
        return;
    // Adds the shift to the stored offset in 64 bits and clamps it to the 32-bit range, so XREL
    // 2147483647 moved by 5 stays 2147483647.
    const auto moved = [&](int column, int by) {
        return numbers::clampToInt32(qint64(document.entryValue(sprite, entry, column)) + by);
    };
    // Both offsets change in one editValues call under one name.
    document.editValues(QStringLiteral("Snap to reference"),
                        {{sprite, entry, nfo::ColXRel, moved(nfo::ColXRel, snap.shift.x())},
                         {sprite, entry, nfo::ColYRel, moved(nfo::ColYRel, snap.shift.y())}});
}

void SpriteTools::cropToContent()
{
    nfo::NfoDocument &document = m_window->document();
    QList<nfo::ValueEdit> edits;
    QStringList refused;
    // Pseudo sprites are skipped silently; every other selected sprite is either edited or listed
    // in refused with its reason.
    for (int sprite : m_window->selectedSprites()) {
        const int entry = m_window->entryFor(sprite);
        const nfo::SpriteEntry *picture = document.entry(sprite, entry);
        if (!picture)
            continue; // a pseudo sprite has nothing to crop
        const QString name = spriteName(document, sprite, entry);
        if (isNoCrop(document, sprite, entry)) {
            refused.append(name + QStringLiteral(" is marked nocrop."));
            continue;
        }
        QString why;
        QPoint cut;
        const QImage image = m_window->cutEntry(sprite, entry, &cut, &why);
        // Only a null image that has a reason is refused here; a null image without a reason goes
        // on to the content check.
        if (image.isNull() && !why.isEmpty()) {
            refused.append(name + QStringLiteral(": ") + why);
            continue;
        }
        const QRect content = imaging::opaqueBounds(image);
        if (content.isNull()) {
            refused.append(name + QStringLiteral(" has no visible pixels."));
            continue;
        }
        const auto value = [&](int column) { return document.entryValue(sprite, entry, column); };
        const imaging::SpriteRect before{value(nfo::ColXPos),  value(nfo::ColYPos),
                                         value(nfo::ColXSize), value(nfo::ColYSize),
                                         value(nfo::ColXRel),  value(nfo::ColYRel)};
        // cropRect works out the new rectangle and offsets from the old ones, the cut point and
        // the content bounds, and all six values are written for the sprite.
        const imaging::SpriteRect after = imaging::cropRect(before, cut, content);
        edits.append(QList<nfo::ValueEdit>{{sprite, entry, nfo::ColXPos, after.x},
                                           {sprite, entry, nfo::ColYPos, after.y},
                                           {sprite, entry, nfo::ColXSize, after.width},
                                           {sprite, entry, nfo::ColYSize, after.height},
                                           {sprite, entry, nfo::ColXRel, after.xrel},
                                           {sprite, entry, nfo::ColYRel, after.yrel}});
        // A mask covers its picture pixel for pixel: its corner moves with the picture's.
        const nfo::SpriteEntry *mask = document.entry(sprite, entry + 1);
        // The mask is moved only when the next entry exists and is marked as a mask; it moves by
        // the picture's own change, so a picture moving from x 100 to 104 takes a mask at 300 to
        // 304. Its size is not edited.
        if (mask && mask->mask) {
            const int maskX = document.entryValue(sprite, entry + 1, nfo::ColXPos);
            const int maskY = document.entryValue(sprite, entry + 1, nfo::ColYPos);
            edits.append(QList<nfo::ValueEdit>{
                {sprite, entry + 1, nfo::ColXPos, maskX + (after.x - before.x)},
                {sprite, entry + 1, nfo::ColYPos, maskY + (after.y - before.y)}});
        }
    }
    // The edits of every sprite that could be cropped are applied in one call, before any refusals
    // are reported.
    m_window->setHoldView(true);
    document.editValues(QStringLiteral("Crop to content"), edits);
    m_window->setHoldView(false);
    // A single refusal is shown as one sentence; several are shown as a list, one per line.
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
    // The dialog is told how many sprites are selected, for its wording; shiftOffsets reads the
    // selection again when it runs.
    const QList<int> sprites = m_window->selectedSprites();
    ShiftDialog dialog(int(sprites.size()), m_window);
    if (dialog.exec() == QDialog::Accepted)
        shiftOffsets(dialog.shift());
}

// Adds the same shift to both offsets of the shown picture of every selected sprite, summed in 64
// bits and clamped; sprites without that picture are skipped. A shift of (3, -2) takes XREL 5 and
// YREL 0 to 8 and -2.
void SpriteTools::shiftOffsets(QPoint by)
{
    nfo::NfoDocument &document = m_window->document();
    QList<nfo::ValueEdit> edits;
    for (int sprite : m_window->selectedSprites()) {
        const int entry = m_window->entryFor(sprite);
        if (!document.entry(sprite, entry))
            continue;
        const auto moved = [&](int column, int amount) {
            return numbers::clampToInt32(qint64(document.entryValue(sprite, entry, column)) +
                                         amount);
        };
        edits.append(
            QList<nfo::ValueEdit>{{sprite, entry, nfo::ColXRel, moved(nfo::ColXRel, by.x())},
                                  {sprite, entry, nfo::ColYRel, moved(nfo::ColYRel, by.y())}});
    }
    m_window->setHoldView(true);
    document.editValues(QStringLiteral("Shift offsets"), edits);
    m_window->setHoldView(false);
}
