#pragma once

#include "nfolines.h"
#include "spriteentry.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include "files/safefile.h"

class QUndoStack;

#include <array>
#include <memory>

// The one open document: the sprites as rows of pictures, the lines they are read from, the
// list of sheets the real sprites use, the undo history and the unsaved-changes flag. What a
// file format does its own way (reading, writing a value back, saving, its notes) is its
// SpriteFormat's (spriteformat.h; NFO in nfoformat.*, NML in nmlformat.*): nothing here or
// above asks which format is open. Windows read the document and change it only through its
// operations; every change is announced by a signal.

namespace nfo {

// The column titles, in column order.
const QStringList &columnTitles();

// Which picture of a real sprite is on view: in version 32 files by zoom level and colour
// depth, in older files by position among the sprite's lines.
struct EntryChoice {
    Zoom zoom = Zoom::Normal;
    int depth = 8;
    int index = 0;

    friend bool operator==(const EntryChoice &, const EntryChoice &) = default;
};

// One value to set on one picture, as part of an edit of several values.
struct ValueEdit {
    int sprite = 0;
    int entry = 0;
    int column = 0;
    qint32 value = 0;
};

class NfoDocument;
class SpriteFormat;
struct SpriteList;

class NfoDocument : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NfoDocument)

public:
    explicit NfoDocument(QObject *parent = nullptr);
    ~NfoDocument() override;

    // Replaces the whole document with the file's bytes, read in the format that takes its
    // name (an NML source for .nml and .pnml, else NFO lines). tempFolder is the preview cache folder
    // and ends with '/'. Always loads everything it can; returns the last failure met, if any.
    LoadError load(const QString &nfoPath, const QByteArray &bytes, const QString &tempFolder);

    // The largest NFO file read; larger ones are refused with a message naming this size.
    static constexpr qint64 MaxFileSize = qint64(256) << 20;

    // Reads the file (a regular file of at most MaxFileSize bytes) and loads it, remembering
    // what it read so that a change by another program can be told later. Returns false, and
    // leaves the document as it was, when the file could not be read (ErrorCancelled when
    // progress said stop), or when it holds no sprite line at all (ErrorNoSpriteLines, with
    // noSpriteLinesText()); otherwise true, with the load's own failure, if any, in failure.
    bool open(const QString &nfoPath, const QString &tempFolder, LoadError *failure,
              const ReadProgress &progress = {});

    // "The file NAME holds no sprite descriptions."
    static QString noSpriteLinesText(const QString &nfoPath);

    enum class DiskState { Same, Changed, Gone };
    // The file on disk compared with what the document last read or wrote, the other files it
    // is read from (see SpriteFormat::otherFiles) included. A file whose time changed but whose
    // bytes did not is the same.
    DiskState diskState();
    // True once for each version of the file that differs from what the document read: a
    // watcher and the window ask about the same change many times.
    bool takeNewDiskChange();

    // Empties the document (no rows, no lines, no path). The sheet lists, the pseudo count and
    // the modified flag stay until the next load; the caller deletes the preview files.
    void close();

    bool isOpen() const { return !m_nfoPath.isEmpty(); }

    // --- What differs between file formats -------------------------------------------------
    // The format the open file is read and written in (see spriteformat.h); every sprite,
    // picture and line above is the same whatever it is.
    const SpriteFormat &format() const { return *m_format; }
    // The line a reader goes to for a picture, counted from 1: for NML the template's use or
    // the entry, for NFO the picture's own line (the sprite's for a pseudo sprite); 0: none.
    int sourceLine(int sprite, int entry) const;
    // The status bar's text for a picture's line: "Line 5: TEXT"; for a template-made NML
    // sprite the use and the template's entry, then where its values are written
    // ("template tmpl_a: 32 sprites").
    QString lineText(int sprite, int entry) const;
    // Where one value is written ("template tmpl_a: 32 sprites", "written in the entry", or
    // why it cannot be edited); empty where the format says no more than the line.
    QString valueOrigin(int sprite, int entry, int column) const;
    // Why crop and snap refuse this picture (its values come from a template that makes other
    // sprites too); empty when they may change it.
    QString reshapeRefusal(int sprite, int entry) const;
    // Step names of the edits reshapeRefusal() holds back.
    static const QString CropStepText;
    static const QString SnapStepText;
    // The reason the last refused edit gave.
    const QString &lastRefusal() const { return m_lastRefusal; }
    // Records and announces (editRefused) why an edit was refused.
    void refuse(const QString &reason);
    const QString &nfoPath() const { return m_nfoPath; }

    // The file's bytes as they will be saved: every line with its own line end; a last line
    // without one gets the first line end of the file (CR LF in a file without any).
    QByteArray serialize() const;

    // The Info version the file's header names (0 without one).
    int infoVersion() const { return m_infoVersion; }
    bool isVersion32() const { return m_infoVersion >= 32; }
    // The table's columns for this file's layout, in order.
    QList<Column> columns() const;
    // Written sprite numbers that differ from the sprite's position.
    int numberMismatches() const { return m_numberMismatches; }
    // Sheets found only letter case aside.
    int caseFoldedSheets() const { return m_caseFoldedSheets; }

    // Writes the document over its file (see writeFileSafely) and remembers what it wrote, so
    // its own write never counts as another program's change. On failure the file is untouched,
    // the modified flag keeps its value and errorText names the reason.
    bool save(QString *errorText);

    // A picture on a line the editor did not fully understand (a field that does not parse as
    // its format requires) is damaged: it is shown, saved byte for byte and never edited; every
    // edit of it returns false. The reason names the line, the field and why, for example
    // "Line 5 was not understood: its depth "8bpq" is none of 8bpp, 32bpp and mask. It is kept
    // as it is and cannot be edited here."; empty for an understood picture.
    bool isDamaged(int sprite, int entry) const
    {
        const SpriteEntry *e = this->entry(sprite, entry);
        return e && e->isDamaged();
    }
    QString damageReason(int sprite, int entry) const;
    // The same reason in a few words, without the line: "its depth "8bpq" is none of ...".
    QString damageDetail(int sprite, int entry) const;
    // The reason of the sprite's first damaged picture; empty when it has none.
    QString spriteDamageReason(int sprite) const;
    // Sprites with at least one damaged picture.
    int damagedSpriteCount() const;

    // The one edit operation: sets a value of one picture of a real sprite, rewrites that
    // picture's own line and marks the document modified. An old-style line is rebuilt; a
    // version 32 line changes only the number's characters, and its values stay within the
    // encoder's ranges. Returns false for a pseudo sprite, a picture that does not exist or is
    // damaged, or a column that holds no value.
    bool setValue(int sprite, int column, qint32 value) { return setEntryValue(sprite, 0, column, value); }
    bool setEntryValue(int sprite, int entry, int column, qint32 value);
    // The same edit as one step of the undo history ("XREL" and so on name the step). Returns
    // false, and records nothing, when neither the value nor the line would change, or the edit
    // is refused.
    bool editValue(int sprite, int column, qint32 value) { return editEntryValue(sprite, 0, column, value); }
    bool editEntryValue(int sprite, int entry, int column, qint32 value);
    // Several value edits as one step of the undo history, named text. Edits that would change
    // nothing are left out; returns false, and records nothing, when none is left. Edits of
    // damaged pictures are left out too; their sprites, once each, go to skippedSprites.
    bool editValues(const QString &text, const QList<ValueEdit> &edits,
                    QList<int> *skippedSprites = nullptr);
    // Puts the lines of a real sprite back as they were last loaded or saved, as one step of
    // the undo history. False, and no step, when they are as saved already or a line of the
    // sprite is damaged.
    bool revertSprite(int sprite);
    // The sprite's row as it was last loaded or saved; nullptr without one.
    const SpriteRow *savedRow(int sprite) const;
    // Whether any line of the sprite differs from its last loaded or saved text.
    bool isSpriteChanged(int sprite) const;
    // Puts a picture and its line in place, as an edit made them or as they were (for undo).
    bool restoreEntry(int sprite, int entry, int column, const SpriteEntry &saved,
                      const QByteArray &line);
    // Puts back a real sprite's row and the lines of its pictures, in picture order (for undo).
    bool restoreRow(int sprite, const SpriteRow &row, const QList<QByteArray> &lines);
    // Replaces the lines and rows by ones a format made again after an edit of its own bytes.
    // Sprites and sheets keep their places when the rows still match; the cells of many
    // sprites may change (spritesRefreshed), primary is the sprite the edit was about (-1:
    // every changed one is announced by valueChanged). Rows that no longer match load anew.
    void replaceValues(LineStore &&lines, SpriteList &&list, int primary);
    // The same for an edit that changed only some pictures: each with its line made again.
    struct EntryLine {
        int sprite = 0;
        int entry = 0;
        SpriteEntry picture;
        QByteArray line;
    };
    void replaceEntries(const QList<EntryLine> &changed, int primary);
    // The history of value edits; emptied by every load and close, kept by saving.
    QUndoStack *undoStack() const { return m_undoStack; }

    // The lines and rows as the file last held them: as loaded, then as last saved. The
    // viewer tells the user how far each value moved since. Empty when there is no such line.
    QByteArray savedLine(int i) const { return m_savedLines.line(i).toByteArray(); }
    // A value of a picture as last saved; 0 when that picture did not exist then.
    qint32 savedEntryValue(int sprite, int entry, int column) const;

    // The number a value cell holds (leading-number parse, clamped to 32 bits), of the first
    // picture or of the given one.
    qint32 value(int sprite, int column) const { return entryValue(sprite, 0, column); }
    qint32 entryValue(int sprite, int entry, int column) const;
    // A cell as the table shows it for the given picture of the sprite.
    QByteArray cell(int sprite, int entry, int column) const;
    const SpriteEntry *entry(int sprite, int entry) const;
    // The picture to show for the choice: the chosen one, else the normal 8bpp one, else the
    // normal 32bpp one, else the first. exact says whether it is the chosen one; -1 when the
    // sprite has no pictures.
    int chooseEntry(int sprite, const EntryChoice &choice, bool *exact = nullptr) const;
    // Names a picture for labels: "zi2 32bpp", or "entry 2" in older files.
    QString entryName(int sprite, int entry) const;
    // The most pictures any sprite has.
    int maxEntries() const { return m_maxEntries; }

    bool isModified() const { return m_modified; }
    void setModified(bool modified);

    // The file's lines, counted from 0, without their ends; empty when there is no such line.
    int lineCount() const { return m_lines.count(); }
    QByteArray line(int i) const { return m_lines.line(i).toByteArray(); }
    // The same without a copy, for loops over many lines: it holds until the document changes.
    QByteArrayView lineView(int i) const { return m_lines.line(i); }
    LineEnd lineEnd(int i) const { return m_lines.end(i); }
    const LineStore &lineStore() const { return m_lines; }
    // The line of the last real sprite written with this number; 0 when there is none.
    int spriteLine(int number) const;

    const QList<SpriteRow> &rows() const { return m_rows; }
    int rowCount() const { return int(m_rows.size()); }
    const SpriteRow *row(int sprite) const;

    int lastSprite() const { return m_lastSprite; }
    int pseudoCount() const { return m_pseudoCount; }

    // Sheets: in version 32 files each distinct path once; in older files one for each run of
    // consecutive pictures naming the same path.
    int pcxCount() const { return int(m_pcxFiles.size()); }
    const QStringList &pcxFiles() const { return m_pcxFiles; }   // as listed, with '\'
    const QStringList &pcxPaths() const { return m_pcxPaths; }   // resolved, for opening
    const QStringList &bmpFiles() const { return m_bmpFiles; }   // preview file of each sheet
    // PNG sheets are read as they are; PCX sheets through a preview file.
    static bool isPngSheet(const QString &listedPath);
    // The file the sheet loader reads for a sheet: the PNG itself, or the PCX sheet's preview.
    QString sheetReadFile(int sheet) const
    {
        return isPngSheet(m_pcxFiles.value(sheet)) ? m_pcxPaths.value(sheet) : m_bmpFiles.value(sheet);
    }

    // Where a sheet path of this document is opened (see sheetpath::resolve).
    static QString resolveSheetPath(const QString &nfoPath, const QString &listedPath);

    // The preview file of a sheet: the sheet's file name without its extension, '-', 16 hex
    // digits of a hash of the resolved path, size and modification time, then ".bmp".
    static QString previewPath(const QString &tempFolder, const QString &listedPath,
                               const QString &resolvedPath);
    // Names the previews of the sheet at resolvedPath afresh once it changed on disk, since
    // the name follows its size and time. Returns the preview files no longer named.
    QStringList renamePreviews(const QString &resolvedPath);
    // Every sheet path once, as the lines write them (the way the encoder opens them).
    QStringList sheetPathsAsWritten() const;
    // The sprite whose lines hold the given line (counted from 1): its own line and those up
    // to the next sprite's; -1 before the first sprite.
    int spriteAtLine(int lineNumber) const;


signals:
    // The whole document was replaced or emptied.
    void documentReset();
    // One value cell of a sprite changed (its line was rebuilt).
    void valueChanged(int sprite, int column);
    void modifiedChanged(bool modified);
    // Cells of many sprites may have changed at once (an NML template literal moved them).
    void spritesRefreshed();
    // An edit was refused; reason says why ("computed from x + 9 in tmpl_a").
    void editRefused(const QString &reason);

private:
    QByteArray entriesText(const SpriteRow &row) const;
    // A line was written: the document is modified while any line differs from the saved file.
    void lineWritten(qint32 line);

    LoadError adopt(const QString &nfoPath, LineStore &&lines, SpriteList &&list,
                    const QString &tempFolder);

    QString m_nfoPath;
    LineStore m_lines;
    QList<SpriteRow> m_rows;
    QStringList m_pcxFiles;
    QStringList m_pcxPaths;
    QStringList m_bmpFiles;
    QString m_tempFolder;
    int m_lastSprite = 0;
    int m_pseudoCount = 0;
    int m_infoVersion = 0;
    int m_numberMismatches = 0;
    int m_caseFoldedSheets = 0;
    int m_maxEntries = 0;
    bool m_modified = false;
    QUndoStack *m_undoStack;
    FileStamp m_diskStamp;       // what was last read or written
    FileStamp m_reportedStamp;   // the last change takeNewDiskChange() reported
    QByteArray m_reportedOthers; // the same for the format's other files
    // The lines and rows as last loaded or saved, for reverting a sprite. They share the
    // file's bytes with m_lines.
    LineStore m_savedLines;
    QList<SpriteRow> m_savedRows;
    QSet<qint32> m_changedLines; // lines that differ from m_savedLines
    std::unique_ptr<SpriteFormat> m_format;
    QString m_lastRefusal;
};

} // namespace nfo
