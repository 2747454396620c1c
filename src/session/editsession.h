#pragma once

#include "document/nfodocument.h"
#include "imaging/sheetloader.h"
#include "session/sheetconverter.h"
#include "session/sheetset.h"
#include "session/spritedrag.h"
#include "session/spritepicture.h"

#include <QImage>
#include <QObject>
#include <QPoint>

#include <memory>

class ChangeWatcher;
class SessionChecks;
class cPCXread;

// The open file as the user works on it: the document with its undo history, the sprite and
// the picture on view, the watch on the file itself, and every edit. The sheets the pictures
// are cut from are its SheetSet's (read, cached, watched on disk, PCX sheets through previews);
// the session asks it for the sheet on view and passes on what it says. It shows nothing: the
// window and the viewer hear what changed through its signals, and a PCX sheet's preview is
// made through the SheetConverter the window hands it.
class EditSession : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EditSession)

public:
    explicit EditSession(QObject *parent = nullptr);
    ~EditSession() override;

    nfo::NfoDocument &document() { return m_document; }
    const nfo::NfoDocument &document() const { return m_document; }
    bool isOpen() const { return m_document.isOpen(); }

    // The sheets of the open document; what follows up to open() passes on to them.
    SheetSet &sheetSet() { return *m_sheetSet; }
    const SheetSet &sheetSet() const { return *m_sheetSet; }
    // See SheetSet::openPreviewFolder.
    bool openPreviewFolder(const QString &cacheRoot, QString *error)
    {
        return m_sheetSet->openPreviewFolder(cacheRoot, error);
    }
    // Why previews are not kept in the cache folder; empty when they are.
    const QString &previewNotice() const { return m_sheetSet->previewNotice(); }
    // Where previews are written, ending in '/'.
    const QString &tempFolder() const { return m_sheetSet->tempFolder(); }
    void setSheetConverter(SheetConverter *converter) { m_sheetSet->setConverter(converter); }
    // Whether a conversion makes every sheet's preview from the needed one on, or only that one.
    void setConvertOnLoad(bool onLoad) { m_sheetSet->setConvertOnLoad(onLoad); }
    // The one sheet decoder, made on first use.
    cPCXread &decoder() { return m_sheetSet->decoder(); }
    // The sheets read and kept while the document is open.
    const imaging::SheetLoader &sheets() const { return m_sheetSet->loader(); }

    // Reads the file into the document (see NfoDocument::open) and starts watching it. The
    // sheets read for the last file are forgotten.
    bool open(const QString &path, nfo::LoadError *failure, const nfo::ReadProgress &progress = {});
    // The real path of the file read by the last open or written by the last save: where the
    // document's path led then, links followed.
    const QString &openedFile() const { return m_openedFile; }
    // Empties the document, forgets its sheets, deletes its previews and stops the watches.
    void close();
    // Writes the document over its file; false with the reason when it could not.
    bool save(QString *reason);
    // True while the file is read or written: a watcher's report then waits.
    bool isDiskBusy() const { return m_diskBusy; }
    // False when the open file cannot be watched for changes by other programs (a name that is
    // not UTF-8 and no cache folder for a link to it): they are then found only on asking.
    bool isWatched() const { return m_watched; }
    bool isClosing() const { return m_closing; }
    bool isConverting() const { return m_sheetSet->isConverting(); }

    // "Total sprites: ..." with what the reader noticed of the file.
    QString summary() const;

    // A look at the file on disk after the watcher said it may have changed: Nothing when it
    // has not (or cannot be looked at now), else whether it is safe to reload (no unsaved edits)
    // or the user must be asked.
    enum class DiskChange { Nothing, Reload, Ask };
    DiskChange takeDiskChange();
    // Deletes the previews of the last file that the file read since no longer uses.
    void dropPreviewsNotIn(const QStringList &previewsBefore)
    {
        m_sheetSet->dropPreviewsNotIn(previewsBefore);
    }
    // Asks the watch on the file to look again soon (the window was activated).
    void pokeDiskWatch();

    // The problems of the open file, kept up to date.
    SessionChecks &checks() { return *m_checks; }

    // The sprite on view and its picture.
    int currentSprite() const { return m_currentSprite; }
    // Marks the sprite as the one on view without drawing it (the sprite bar is dragged).
    void setCurrentSprite(int sprite) { m_currentSprite = sprite; }
    // Shows the sprite: says what it is, reads the sheet it needs and hands out its picture.
    // False when there is no such sprite.
    bool showSprite(int sprite);
    // The picture of the sprite on view (-1 for a pseudo sprite).
    int shownEntry() const { return m_shownEntry; }
    // The sheet the picture on view was cut from; 999 before any.
    int loadedSheet() const { return m_sheetSet->loadedSheet(); }
    // The sheet the last conversion run was started for.
    int convertSheet() const { return m_sheetSet->convertSheet(); }

    // Which picture of each sprite is on view, and whether a mask is drawn over it.
    const nfo::EntryChoice &entryChoice() const { return m_choice; }
    bool showsMask() const { return m_showMask; }
    void setEntryChoice(const nfo::EntryChoice &choice, bool showMask);
    // How pictures are coloured (see PaletteView); a change draws the sprite on view again.
    const PaletteView &paletteView() const { return m_paletteView; }
    void setPaletteView(const PaletteView &view);
    // The picture of a sprite that the choice shows (-1 for none).
    int entryFor(int sprite) const;

    // The onion skin: on or off, and the sprite pinned as its reference (-1 for none).
    void setOnionSkin(bool on);
    int pinnedSprite() const { return m_pinned; }
    void setPinnedSprite(int sprite);
    // Which neighbours the onion skin shows when no sprite is pinned: the previous real
    // sprite, the next, or both.
    enum ReferenceSide { PreviousSprite = 1, NextSprite = 2 };
    void setReferenceSides(int sides);
    int referenceSides() const { return m_referenceSides; }
    // The onion skin's reference: the pinned sprite, else the nearest real sprite before the
    // one on view (or after it, when only the next is chosen); -1 for none.
    int referenceSprite() const;
    // The nearest real sprite after the one on view when both sides are chosen and none is
    // pinned; -1 otherwise.
    int secondReferenceSprite() const;
    // The nearest real sprite before (step -1) or after (step 1) the given one; -1 for none.
    int realNeighbour(int sprite, int step) const;

    // A sheet already read, or one whose preview is made: never a conversion. nullptr, with
    // the reason, when it is not at hand.
    const imaging::Sheet *sheetAtHand(int sheet, QString *why = nullptr)
    {
        return m_sheetSet->sheetAtHand(sheet, why);
    }
    // A picture of a sprite cut from its sheet (see imaging::cutSprite); a null image, with
    // the reason in why, when its sheet cannot be read.
    QImage cutEntry(int sprite, int entry, QPoint *offset, QString *why);

    // What an arrow button changes: group 0 the position, 1 the size, 2 the offsets; index 0
    // up, 1 right, 2 down, 3 left. Every arrow moves what the user sees its way: the position
    // arrows move the picture inside its frame (a larger XPOS shows what lies further right),
    // the size arrows the right or bottom edge, the in-game arrows the whole sprite.
    struct Arrow {
        int column;
        int amount;
    };
    static Arrow arrow(int group, int index);

    // Edits. Each is one step of the undo history and shows its result through the
    // document's signals.
    // Moves one value of the picture on view by step pixels.
    void editStep(int column, qint64 step);
    // The drag of the picture on view with the mouse.
    SpriteDrag &drag() { return m_drag; }
    // Puts the sprite on view back as last loaded or saved.
    bool revertSprite();
    // Moves the picture on view's offsets to where it covers its reference best. False, with
    // the reason in why, when it cannot; true with an empty why also when nothing moved.
    bool snapToReference(QString *why);
    // Shrinks the chosen picture of the sprites to their visible pixels; refused receives a
    // line for every sprite that was left as it was.
    void cropToContent(const QList<int> &sprites, QStringList *refused);
    // Moves the offsets of the chosen picture of the sprites. Returns the sprites left out
    // because a line of theirs was not understood.
    QList<int> shiftOffsets(const QList<int> &sprites, QPoint by);
    // Keeps the offsets (XREL, YREL) of the picture on view for pasting; false when no
    // picture is on view.
    bool copyOffsets();
    bool hasCopiedOffsets() const { return m_hasCopiedOffsets; }
    QPoint copiedOffsets() const { return m_copiedOffsets; }
    // Sets the copied offsets, or only their X or Y, on the chosen picture of the sprites:
    // one step of the undo history.
    enum class PasteWhich { Both, XOnly, YOnly };
    void pasteOffsets(const QList<int> &sprites, PasteWhich which = PasteWhich::Both);
    // While an edit of many sprites runs, value changes of other sprites leave the view as it is.
    bool isHoldingView() const { return m_holdView; }

signals:
    // A sprite was shown: entry -1 for a pseudo sprite; exact says whether the picture is the
    // one the choice asks for.
    void spriteShown(int sprite, int entry, bool exact);
    // The picture on view, cut from its sheet.
    void pictureReady(const SpritePicture &picture);
    // The sheet of the picture cannot be shown (the message says which and why); an empty
    // message when a sheet was read.
    void sheetProblem(const QString &message);
    // The onion skin's pictures: the reference (the pinned or previous sprite, or the next
    // when only that is chosen) and the next sprite when both sides are chosen; empty
    // without one. nextSide says the first is the next sprite.
    void referenceChanged(const SpritePicture &picture, const SpritePicture &second, bool nextSide);
    // A changed sheet of the picture on view was read again and is drawn.
    void sheetReloaded();
    // The sprite on view was edited and has been shown again.
    void currentSpriteEdited();
    // An edit changed another sprite, which should come on view.
    void spriteRequested(int sprite);
    // A PCX conversion starts (true) or ends (false).
    void conversionRunning(bool running);
    // What the last conversion said of its sheets.
    void sheetWarnings(const QString &text);
    // The file on disk may have changed.
    void diskCheckNeeded();
    // An edit was refused; the text says why.
    void editRefused(const QString &reason);

private:
    void valueChanged(int sprite);
    void showReference();
    SpritePicture referencePicture(int reference, const nfo::SpriteEntry &shown);
    // Runs an edit of many sprites without moving the view; returns the sprites left out.
    QList<int> editMany(const QString &text, const QList<nfo::ValueEdit> &edits);
    // A sprite with a line the reader did not understand refuses every edit, and says why.
    bool refusedAsDamaged(int sprite);
    // Draws a cut picture of the sprite as the palette view asks.
    void colourPicture(SpritePicture &picture, int sprite, int entry);

    nfo::NfoDocument m_document;
    QString m_openedFile;
    // A child, so that its watch is found among the session's; held here so that it goes
    // before the document it reads.
    std::unique_ptr<SheetSet> m_sheetSet;
    ChangeWatcher *m_changeWatcher = nullptr;
    nfo::EntryChoice m_choice;
    bool m_showMask = false;
    PaletteView m_paletteView;
    bool m_onionSkin = false;
    int m_pinned = -1;
    int m_referenceSides = PreviousSprite;
    bool m_hasCopiedOffsets = false;
    QPoint m_copiedOffsets;
    int m_currentSprite = 0;
    int m_shownEntry = -1;
    bool m_closing = false;
    bool m_diskBusy = false;
    bool m_watched = true;
    bool m_holdView = false;
    std::unique_ptr<SessionChecks> m_checks; // after the document: goes before it
    SpriteDrag m_drag{*this};
};
