/*
 * Holds one open document with its sheets and turns viewing and editing requests into document
 * reads and value edits. Showing a sprite picks an entry, cuts its picture from the sheet SheetSet
 * brings to view, colours it and emits pictureReady, then emits referenceChanged with pictures of
 * the pinned or neighbouring sprites for onion skin. Edits go to the document, whose valueChanged
 * signal redraws the current sprite or asks to move to the edited one, unless editMany holds the
 * view. While m_diskBusy or m_closing is set, takeDiskChange reports nothing, and while m_closing
 * is set showSprite draws nothing.
 */
#include "editsession.h"

#include "changewatcher.h"
#include "sessionchecks.h"

#include "document/numbers.h"
#include "document/spriteformat.h"
#include "files/safefile.h"
#include "imaging/spritealign.h"

#include <QScopedValueRollback>

namespace {

// "Sprite 12", with the picture named where sprites have several.
QString spriteName(const nfo::NfoDocument &document, int sprite, int entry)
{
    QString name = QStringLiteral("Sprite %1").arg(sprite);
    // A document with one entry per sprite that is not version 32 gives just "Sprite 12";
    // otherwise the chosen entry's name follows in brackets.
    if (document.isVersion32() || document.maxEntries() > 1)
        name += QStringLiteral(" (") + document.entryName(sprite, entry) + u')';
    return name;
}

bool isNoCrop(const nfo::NfoDocument &document, int sprite, int entry)
{
    // The flags cell is split on single spaces and any word equal to "nocrop" in any letter case
    // marks the entry; empty pieces from double spaces never match.
    const QList<QByteArray> flags = document.cell(sprite, entry, nfo::ColFlags).split(' ');
    for (const QByteArray &flag : flags) {
        if (flag.compare("nocrop", Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

EditSession::EditSession(QObject *parent)
    : QObject(parent)
{
    connect(&m_document, &nfo::NfoDocument::editRefused, this, &EditSession::editRefused);
    // The document's second argument is dropped: redrawing is decided by sprite alone.
    connect(&m_document, &nfo::NfoDocument::valueChanged, this,
            [this](int sprite, int) { valueChanged(sprite); });
    // Made before the checks, so the sheets are watched anew before the checks hear of a
    // document read.
    m_sheetSet = std::make_unique<SheetSet>(m_document, this);
    connect(m_sheetSet.get(), &SheetSet::sheetProblem, this, &EditSession::sheetProblem);
    connect(m_sheetSet.get(), &SheetSet::conversionRunning, this, &EditSession::conversionRunning);
    connect(m_sheetSet.get(), &SheetSet::sheetWarnings, this, &EditSession::sheetWarnings);
    // The lambda reads m_checks only when the signal arrives, so it can be connected before
    // m_checks is made below.
    connect(m_sheetSet.get(), &SheetSet::sheetsChanged, this,
            [this](const QStringList &files) { m_checks->sheetsChanged(files); });
    // The sheet set asks for a redraw of whatever sprite is current at that moment.
    connect(m_sheetSet.get(), &SheetSet::redrawNeeded, this,
            [this] { showSprite(m_currentSprite); });
    connect(m_sheetSet.get(), &SheetSet::sheetReloaded, this, &EditSession::sheetReloaded);
    m_changeWatcher = new ChangeWatcher(this);
    connect(m_changeWatcher, &ChangeWatcher::checkNeeded, this, &EditSession::diskCheckNeeded);
    m_checks = std::make_unique<SessionChecks>(*this);
}

// Defined here rather than in the header so that the unique_ptr members destroy complete types.
EditSession::~EditSession() = default;

bool EditSession::open(const QString &path, nfo::LoadError *failure,
                       const nfo::ReadProgress &progress)
{
    {
        // The rollback resets m_diskBusy on every way out, failure included; the inner block ends
        // it before the watches are set up.
        const QScopedValueRollback busy(m_diskBusy, true);
        if (!m_document.open(path, tempFolder(), failure, progress))
            return false;
    }
    m_openedFile = nfo::realFilePath(path);
    // False means the file itself is not watched, and only poke() leads to its checks.
    m_watched = m_changeWatcher->watch(path, tempFolder());
    m_changeWatcher->watchAlso(m_document.format().otherFiles(), tempFolder());
    // Called after the watches are set, matching the order noted in the constructor.
    m_sheetSet->fileOpened();
    return true;
}

void EditSession::close()
{
    // Moving back to sprite 0 while closing shows nothing and converts nothing.
    const QScopedValueRollback closing(m_closing, true);
    // m_closing stays set through every step below, so a showSprite triggered by any of them draws
    // and converts nothing; the document is closed last.
    m_sheetSet->close();
    m_drag.finish();
    m_pinned = -1;
    // An empty path drops all watches, including those added by watchAlso.
    m_watched = m_changeWatcher->watch(QString());
    m_document.close();
}

bool EditSession::save(QString *reason)
{
    const QScopedValueRollback busy(m_diskBusy, true);
    if (!m_document.save(reason))
        return false;
    // Taken from the document's nfo path after the save rather than from the path opened.
    m_openedFile = nfo::realFilePath(m_document.nfoPath());
    return true;
}

QString EditSession::summary() const
{
    // Older files name PCX sheets; today's PNG sheets are sheets whatever the Info version.
    bool allPcx = !m_document.isVersion32();
    for (const QString &listed : m_document.pcxFiles())
        allPcx = allPcx && !nfo::NfoDocument::isPngSheet(listed);
    QString info = QStringLiteral("Total sprites: %1 (with %2 pseudo sprites) distributed in %3 %4.")
                       .arg(m_document.rowCount())
                       .arg(m_document.pseudoCount())
                       .arg(m_document.pcxCount())
                       .arg(allPcx ? QStringLiteral("PCX file(s)") : QStringLiteral("sheet(s)"));
    // Each extra sentence is added only when its count is above zero.
    if (const int differ = m_document.numberMismatches(); differ > 0)
        info += QStringLiteral(" %1 written sprite number(s) differ from the encoder's.").arg(differ);
    if (const int folded = m_document.caseFoldedSheets(); folded > 0)
        info += QStringLiteral(" %1 sheet(s) found only with other letter case.").arg(folded);
    return info;
}

// Ask when the document has unsaved edits, so they are not thrown away; Reload otherwise.
EditSession::DiskChange EditSession::takeDiskChange()
{
    // A read or a conversion under way: the next activation asks again.
    if (!m_document.isOpen() || m_diskBusy || m_closing || isConverting())
        return DiskChange::Nothing;
    if (!m_document.takeNewDiskChange())
        return DiskChange::Nothing;
    return m_document.isModified() ? DiskChange::Ask : DiskChange::Reload;
}

void EditSession::pokeDiskWatch()
{
    m_changeWatcher->poke();
}

void EditSession::setEntryChoice(const nfo::EntryChoice &choice, bool showMask)
{
    m_choice = choice;
    m_showMask = showMask;
}

void EditSession::setPaletteView(const PaletteView &view)
{
    // Setting the same view again does not redraw.
    if (view == m_paletteView)
        return;
    m_paletteView = view;
    if (m_document.isOpen())
        showSprite(m_currentSprite);
}

int EditSession::entryFor(int sprite) const
{
    const nfo::SpriteRow *row = m_document.row(sprite);
    // -1 for a sprite without a row and for a pseudo sprite; otherwise the entry the current
    // choice picks.
    if (!row || row->isPseudo())
        return -1;
    return m_document.chooseEntry(sprite, m_choice);
}

void EditSession::setOnionSkin(bool on)
{
    m_onionSkin = on;
    showReference();
}

void EditSession::setPinnedSprite(int sprite)
{
    m_pinned = sprite;
    showReference();
}

bool EditSession::showSprite(int sprite)
{
    // The sprite is recorded even when nothing is drawn, so later redraws and references use it.
    m_currentSprite = sprite;
    // While closing, the move back to sprite 0 shows nothing and converts nothing; while a
    // conversion runs, nothing may start another one.
    if (m_closing || isConverting() || !m_document.isOpen())
        return true;
    const nfo::SpriteRow *row = m_document.row(sprite);
    if (!row)
        return false;
    if (row->isPseudo()) {
        // A pseudo sprite has no entry: -1 is recorded so showReference finds no shown entry.
        m_shownEntry = -1;
        emit spriteShown(sprite, -1, false);
        return true;
    }

    bool exact = false;
    const int entry = m_document.chooseEntry(sprite, m_choice, &exact);
    m_shownEntry = entry;
    emit spriteShown(sprite, entry, exact);

    if (m_document.isDamaged(sprite, entry)) {
        // Its values were not read from the right places: nothing of it is drawn or edited.
        m_sheetSet->forgetShown();
        emit sheetProblem(m_document.damageReason(sprite, entry));
        return true;
    }
    SpritePicture picture = pictures::readPicture(m_document, sprite, entry);
    if (!picture.hasSize()) {
        // A picture without a size shows nothing, rather than the last one.
        emit pictureReady(picture);
        showReference();
        return true;
    }
    const int sheet = m_document.entryValue(sprite, entry, nfo::ColPcxNumber);
    // When bringToView gives false, or the document is no longer open after it, nothing more is
    // drawn and the call still counts as handled.
    if (!m_sheetSet->bringToView(sheet) || !m_document.isOpen())
        return true;
    pictures::cutPicture(picture, m_sheetSet->shownSheet());
    // The picture is cut, then coloured in the view palette, then given its mask when masks are
    // shown, in that order.
    colourPicture(picture, sprite, entry);
    if (m_showMask)
        picture.mask = pictures::maskPicture(m_document, sprite, entry, picture.size,
                                             [this](int s) { return sheetAtHand(s); });
    emit pictureReady(picture);
    showReference();
    return true;
}

void EditSession::setReferenceSides(int sides)
{
    // Only the two side bits are kept; any other bit passed in is dropped.
    m_referenceSides = sides & (PreviousSprite | NextSprite);
    showReference();
}

int EditSession::realNeighbour(int sprite, int step) const
{
    const int last = m_document.lastSprite();
    // Walks one row at a time, skipping missing and pseudo rows: from sprite 5 going back, with 4
    // and 3 pseudo, the answer is 2; -1 past either end.
    for (int at = sprite + step; at >= 0 && at <= last; at += step) {
        const nfo::SpriteRow *row = m_document.row(at);
        if (row && !row->isPseudo())
            return at;
    }
    return -1;
}

int EditSession::referenceSprite() const
{
    if (!m_document.isOpen())
        return -1;
    const nfo::SpriteRow *pinned = m_document.row(m_pinned);
    // A pinned sprite wins whenever its row exists and is not pseudo; otherwise the previous side
    // is tried before the next side.
    if (pinned && !pinned->isPseudo())
        return m_pinned;
    if (m_referenceSides & PreviousSprite)
        return realNeighbour(m_currentSprite, -1);
    if (m_referenceSides & NextSprite)
        return realNeighbour(m_currentSprite, 1);
    return -1;
}

int EditSession::secondReferenceSprite() const
{
    // A second reference exists only with both sides asked and no real pinned sprite: the first is
    // then the previous sprite and this one the next.
    if (!m_document.isOpen() || m_referenceSides != (PreviousSprite | NextSprite))
        return -1;
    const nfo::SpriteRow *pinned = m_document.row(m_pinned);
    if (pinned && !pinned->isPseudo())
        return -1;
    return realNeighbour(m_currentSprite, 1);
}

SpritePicture EditSession::referencePicture(int reference, const nfo::SpriteEntry &shown)
{
    SpritePicture picture;
    if (reference < 0)
        return picture;
    // Picks the reference's entry with the shown entry's zoom and depth.
    const int entry = pictures::entryLike(m_document, reference, shown.zoom, shown.depth);
    if (entry >= 0)
        picture = pictures::readPicture(m_document, reference, entry);
    // The reference is drawn from a sheet already read or a preview already made; it never
    // starts a conversion of its own.
    const int sheet = m_document.entryValue(reference, entry, nfo::ColPcxNumber);
    // A picture without a size becomes empty; when its sheet is not at hand, it keeps its size but
    // is not cut or coloured.
    if (!picture.hasSize())
        picture = SpritePicture();
    else if (const imaging::Sheet *read = sheetAtHand(sheet)) {
        pictures::cutPicture(picture, *read);
        colourPicture(picture, reference, entry);
    }
    return picture;
}

void EditSession::colourPicture(SpritePicture &picture, int sprite, int entry)
{
    const std::optional<imaging::GamePalette> palette = pictures::viewPalette(
        m_paletteView, m_document.format().declaredPalette(), picture.sheet);
    // Without a palette for this view, the cut colours are kept.
    if (!palette)
        return;
    const QImage mask = pictures::maskIndices(m_document, sprite, entry, picture.size,
                                              [this](int s) { return sheetAtHand(s); });
    pictures::drawInGamePalette(picture, *palette, m_paletteView, mask);
}

void EditSession::showReference()
{
    const nfo::SpriteEntry *shown = m_document.entry(m_currentSprite, m_shownEntry);
    SpritePicture first;
    SpritePicture second;
    bool nextSide = false;
    // With onion skin off or no shown entry both pictures stay empty, and the signal still goes
    // out so the view clears them.
    if (m_onionSkin && shown) {
        const int reference = referenceSprite();
        first = referencePicture(reference, *shown);
        second = referencePicture(secondReferenceSprite(), *shown);
        // The reference counts as the next side only when it follows the current sprite and is not
        // the pinned one.
        nextSide = reference > m_currentSprite && reference != m_pinned;
    }
    emit referenceChanged(first, second, nextSide);
}

void EditSession::valueChanged(int sprite)
{
    // The current sprite redraws; an edit elsewhere asks the view to move there, unless editMany
    // is holding the view.
    if (sprite == m_currentSprite) {
        showSprite(sprite);
        emit currentSpriteEdited();
    } else if (!m_holdView) {
        emit spriteRequested(sprite);
    }
}

QImage EditSession::cutEntry(int sprite, int entry, QPoint *offset, QString *why)
{
    if (!m_document.entry(sprite, entry)) {
        *why = QStringLiteral("Sprite %1 has no such picture.").arg(sprite);
        return {};
    }
    const imaging::Sheet *read =
        sheetAtHand(m_document.entryValue(sprite, entry, nfo::ColPcxNumber), why);
    if (!read)
        return {};
    *offset = QPoint();
    const auto value = [&](int column) { return m_document.entryValue(sprite, entry, column); };
    return imaging::cutSprite(*read, value(nfo::ColXPos), value(nfo::ColYPos),
                              value(nfo::ColXSize), value(nfo::ColYSize), offset);
}

EditSession::Arrow EditSession::arrow(int group, int index)
{
    static constexpr Arrow arrows[3][4] = {
        {{nfo::ColYPos, 1}, {nfo::ColXPos, -1}, {nfo::ColYPos, -1}, {nfo::ColXPos, 1}},
        {{nfo::ColYSize, -1}, {nfo::ColXSize, 1}, {nfo::ColYSize, 1}, {nfo::ColXSize, -1}},
        {{nfo::ColYRel, -1}, {nfo::ColXRel, 1}, {nfo::ColYRel, 1}, {nfo::ColXRel, -1}}};
    // Row 0 steps positions, row 1 sizes, row 2 offsets; out-of-range group and index are clamped,
    // so group 5 index 7 gives row 2's last arrow.
    return arrows[qBound(0, group, 2)][qBound(0, index, 3)];
}

bool EditSession::refusedAsDamaged(int sprite)
{
    // An empty reason means the sprite is editable; otherwise the refusal is announced and true
    // returned.
    const QString reason = m_document.spriteDamageReason(sprite);
    if (!reason.isEmpty())
        emit editRefused(reason);
    return !reason.isEmpty();
}

void EditSession::editStep(int column, qint64 step)
{
    // With no entry shown (-1), entry 0 is edited.
    const int entry = qMax(0, m_shownEntry);
    if (refusedAsDamaged(m_currentSprite))
        return;
    qint64 value = qint64(m_document.entryValue(m_currentSprite, entry, column)) + step;
    // Positions never go below 0: x at 0 stepped by -1 stays 0; every value is then clamped to the
    // 32-bit range.
    if ((column == nfo::ColXPos || column == nfo::ColYPos) && value < 0)
        value = 0;
    // The document redraws the sprite through its change signal; a value that stays the
    // same changes nothing.
    m_document.editEntryValue(m_currentSprite, entry, column, numbers::clampToInt32(value));
}

bool EditSession::revertSprite()
{
    // The revert is tried only when the sprite is not damaged.
    return !refusedAsDamaged(m_currentSprite) && m_document.revertSprite(m_currentSprite);
}

bool EditSession::snapToReference(QString *why)
{
    // Cleared first, since the cuts below report failure only by filling it.
    why->clear();
    const int sprite = m_currentSprite;
    if (const QString damage = m_document.spriteDamageReason(sprite); !damage.isEmpty()) {
        *why = damage;
        return false;
    }
    const int entry = entryFor(sprite);
    const nfo::SpriteEntry *shown = m_document.entry(sprite, entry);
    if (!shown)
        return false;
    const int reference = referenceSprite();
    if (reference < 0) {
        *why = QStringLiteral("There is no real sprite before sprite %1 to snap it to.").arg(sprite);
        return false;
    }
    bool exact = false;
    const int referenceEntry = m_document.chooseEntry(
        reference, nfo::EntryChoice{shown->zoom, shown->depth, entry}, &exact);
    if (!exact || referenceEntry < 0) {
        *why = QStringLiteral("Sprite %1 has no %2 picture to snap sprite %3 to.")
                   .arg(reference)
                   .arg(m_document.entryName(sprite, entry))
                   .arg(sprite);
        return false;
    }

    QPoint shownCut;
    QPoint referenceCut;
    const QImage picture = cutEntry(sprite, entry, &shownCut, why);
    const QImage under =
        picture.isNull() ? QImage() : cutEntry(reference, referenceEntry, &referenceCut, why);
    if (!why->isEmpty())
        return false;
    // The same alpha threshold as snapOffset, so a picture snapOffset would see as empty is
    // refused here with a reason.
    if (imaging::opaqueBounds(picture, imaging::SnapAlpha).isNull() ||
        imaging::opaqueBounds(under, imaging::SnapAlpha).isNull()) {
        *why = QStringLiteral("Sprite %1 or its reference, sprite %2, shows no pixels to snap by.")
                   .arg(sprite)
                   .arg(reference);
        return false;
    }
    // Offsets of old-style lines may be any 32-bit number; keep the sums in range.
    const auto place = [&](int s, int e, QPoint cut) {
        // Where the cut picture's top-left lies in game coordinates: the entry's offsets plus the
        // cut offset.
        return QPoint(
            numbers::clampToInt32(qint64(m_document.entryValue(s, e, nfo::ColXRel)) + cut.x()),
            numbers::clampToInt32(qint64(m_document.entryValue(s, e, nfo::ColYRel)) + cut.y()));
    };
    const imaging::SnapResult snap =
        imaging::snapOffset(picture, place(sprite, entry, shownCut), under,
                            place(reference, referenceEntry, referenceCut));
    // No shift needed: success without an edit.
    if (snap.shift.isNull())
        return true;
    const auto moved = [&](int column, int by) {
        return numbers::clampToInt32(qint64(m_document.entryValue(sprite, entry, column)) + by);
    };
    // Both offsets change in one edit under one text.
    m_document.editValues(QStringLiteral("Snap to reference"),
                          {{sprite, entry, nfo::ColXRel, moved(nfo::ColXRel, snap.shift.x())},
                           {sprite, entry, nfo::ColYRel, moved(nfo::ColYRel, snap.shift.y())}});
    return true;
}

void EditSession::cropToContent(const QList<int> &sprites, QStringList *refused)
{
    QList<nfo::ValueEdit> edits;
    // Each refused sprite adds one reason; all accepted edits are made at the end in one editMany.
    for (int sprite : sprites) {
        const int entry = entryFor(sprite);
        const nfo::SpriteEntry *picture = m_document.entry(sprite, entry);
        if (!picture)
            continue; // a pseudo sprite has nothing to crop
        const QString name = spriteName(m_document, sprite, entry);
        if (m_document.isDamaged(sprite, entry)) {
            refused->append(name + QStringLiteral(": its line was not understood."));
            continue;
        }
        if (isNoCrop(m_document, sprite, entry)) {
            refused->append(name + QStringLiteral(" is marked nocrop."));
            continue;
        }
        QString why;
        QPoint cut;
        const QImage image = cutEntry(sprite, entry, &cut, &why);
        // A null picture with no reason falls through to opaqueBounds and is refused as having no
        // visible pixels.
        if (image.isNull() && !why.isEmpty()) {
            refused->append(name + QStringLiteral(": ") + why);
            continue;
        }
        const QRect content = imaging::opaqueBounds(image);
        if (content.isNull()) {
            refused->append(name + QStringLiteral(" has no visible pixels."));
            continue;
        }
        const auto value = [&](int column) { return m_document.entryValue(sprite, entry, column); };
        const imaging::SpriteRect before{value(nfo::ColXPos),  value(nfo::ColYPos),
                                         value(nfo::ColXSize), value(nfo::ColYSize),
                                         value(nfo::ColXRel),  value(nfo::ColYRel)};
        // Cropping moves the offsets with the corner, so the sprite stays where it was on screen.
        const imaging::SpriteRect after = imaging::cropRect(before, cut, content);
        edits.append(QList<nfo::ValueEdit>{{sprite, entry, nfo::ColXPos, after.x},
                                           {sprite, entry, nfo::ColYPos, after.y},
                                           {sprite, entry, nfo::ColXSize, after.width},
                                           {sprite, entry, nfo::ColYSize, after.height},
                                           {sprite, entry, nfo::ColXRel, after.xrel},
                                           {sprite, entry, nfo::ColYRel, after.yrel}});
        // A mask covers its picture pixel for pixel: its corner moves with the picture's.
        const nfo::SpriteEntry *mask = m_document.entry(sprite, entry + 1);
        // Only the mask's corner moves, by the picture's own change: x from 10 to 15 moves the
        // mask's x by 5.
        if (mask && mask->mask) {
            const int maskX = m_document.entryValue(sprite, entry + 1, nfo::ColXPos);
            const int maskY = m_document.entryValue(sprite, entry + 1, nfo::ColYPos);
            edits.append(QList<nfo::ValueEdit>{
                {sprite, entry + 1, nfo::ColXPos, maskX + (after.x - before.x)},
                {sprite, entry + 1, nfo::ColYPos, maskY + (after.y - before.y)}});
        }
    }
    // Runs even when every sprite was refused.
    editMany(QStringLiteral("Crop to content"), edits);
}

QList<int> EditSession::shiftOffsets(const QList<int> &sprites, QPoint by)
{
    QList<nfo::ValueEdit> edits;
    for (int sprite : sprites) {
        const int entry = entryFor(sprite);
        if (!m_document.entry(sprite, entry))
            continue;
        const auto moved = [&](int column, int amount) {
            return numbers::clampToInt32(qint64(m_document.entryValue(sprite, entry, column)) +
                                         amount);
        };
        edits.append(
            QList<nfo::ValueEdit>{{sprite, entry, nfo::ColXRel, moved(nfo::ColXRel, by.x())},
                                  {sprite, entry, nfo::ColYRel, moved(nfo::ColYRel, by.y())}});
    }
    // Returns the list editValues fills with skipped edits.
    return editMany(QStringLiteral("Shift offsets"), edits);
}

bool EditSession::copyOffsets()
{
    // Copies from the entry on show, not from entryFor.
    if (!m_document.entry(m_currentSprite, m_shownEntry))
        return false;
    m_copiedOffsets = QPoint(m_document.entryValue(m_currentSprite, m_shownEntry, nfo::ColXRel),
                             m_document.entryValue(m_currentSprite, m_shownEntry, nfo::ColYRel));
    m_hasCopiedOffsets = true;
    return true;
}

void EditSession::pasteOffsets(const QList<int> &sprites, PasteWhich which)
{
    // Pasting before any copy changes nothing.
    if (!m_hasCopiedOffsets)
        return;
    QList<nfo::ValueEdit> edits;
    for (int sprite : sprites) {
        const int entry = entryFor(sprite);
        if (!m_document.entry(sprite, entry))
            continue;
        // Both pastes x and y; XOnly and YOnly skip the other axis.
        if (which != PasteWhich::YOnly)
            edits.append({sprite, entry, nfo::ColXRel, m_copiedOffsets.x()});
        if (which != PasteWhich::XOnly)
            edits.append({sprite, entry, nfo::ColYRel, m_copiedOffsets.y()});
    }
    editMany(QStringLiteral("Paste offsets"), edits);
}

QList<int> EditSession::editMany(const QString &text, const QList<nfo::ValueEdit> &edits)
{
    // While set, valueChanged does not ask the view to follow each edited sprite; the rollback
    // restores the earlier value, so nested holds stay intact.
    const QScopedValueRollback hold(m_holdView, true);
    QList<int> skipped;
    m_document.editValues(text, edits, &skipped);
    return skipped;
}
