#pragma once

#include "nfolines.h"
#include "nforeader.h"
#include "spriteentry.h"

#include "files/safefile.h"
#include "imaging/gamepalette.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// How a kind of file becomes a document, and how the document's edits go back into it.
//
// The document (NfoDocument) holds what every format shares: the sprites as rows of pictures,
// each picture's values in the version 32 line the encoder reads (so the table, the viewer and
// the checks read one thing), the sheets, the undo history and the saved state. A format reads
// its files into those lines and rows, and writes an edited value back into its own bytes: an
// NFO file's lines are the file itself; an NML source is written out as the lines nmlc would
// write, and an edit changes the source's digits, after which the lines are made again.
//
// Adding a format: a class deriving from SpriteFormat in files of its own, and one line in
// builtInFormats() (spriteformat.cpp) that registers it. Nothing above the formats asks which
// one is open; what differs between them is asked of the format through this interface.

namespace nfo {

class NfoDocument;
struct ValueEdit;

// What a format made of a file's bytes. usable false: the bytes give no document at all (the
// reading was cancelled, or nothing in them is a sprite the format can show), with the reason
// in failure; the document then stays as it was.
struct FormatRead {
    bool usable = true;
    LoadError failure;
    LineStore lines;
    SpriteList list;
};

// How the file becomes a GRF: which tool builds it, from which folder, and whether it cannot
// be built here (then refusal says why, and the build command is disabled with it).
struct FormatBuild {
    enum class Tool { Encoder, Compiler };
    Tool tool = Tool::Encoder;
    // The build command as the menu names it.
    QString actionText;
    // Where the compiler runs; empty: the encoder's own rule (the folder above the sheets).
    QString workingFolder;
    QString refusal;
    // For a file the compiler cannot read as it is (one of a set joined by the preprocessor):
    // the text to compile instead, and the GRF it makes.
    QByteArray expanded;
    QString grfPath;
    // The compiler's own options, as separate arguments put before the files it is given;
    // paths in them are the format's to make right from the working folder.
    QStringList options;
};

// One setting a format keeps for a project (the preprocessor's definitions, the compiler's
// options), shown in the window's project settings dialog and kept by the program.
struct FormatSetting {
    QString name;         // what it is kept under, within the project's key
    QString label;        // as the dialog names it
    bool flag = false;    // on or off ("1" or "0") rather than text
    QString value;        // in use: the kept value, else start
    QString start;        // before one is kept: what the project's own build files give
    bool rereads = false; // a change shows only once the file is read again
};

// A line a compiler's message names, as the format places it: file absolute, line counted
// from 1. An empty file: none of the document's.
struct SourceLine {
    QString file;
    int line = 0;
};

// The encoder's ranges for version 32 values; older lines take any 32-bit value.
qint32 clampToRange(const SpriteEntry &entry, int column, qint32 value);
// Whether the column holds a value an edit may set (position, size, offsets).
bool isValueColumn(int column);

class SpriteFormat
{
public:
    explicit SpriteFormat(NfoDocument *document) : m_document(document) {}
    virtual ~SpriteFormat();
    SpriteFormat(const SpriteFormat &) = delete;
    SpriteFormat &operator=(const SpriteFormat &) = delete;

    // A short name for messages and tests: "NFO", "NML".
    virtual QString name() const = 0;

    // Reads the file's bytes into lines and rows. progress (may be empty) is told how far the
    // reading is; when it says stop the read is not usable.
    virtual FormatRead read(const QString &path, const QByteArray &bytes,
                            const LineProgress &progress) = 0;
    // The bytes the file will be saved as.
    virtual QByteArray serialize() const = 0;
    // Writes the document's files (see writeFileSafely); stamp gets the opened file's. On
    // failure nothing the format holds changes and reason says why.
    virtual bool save(const QString &path, QString *reason, FileStamp *stamp);

    // Sets one value of one picture and writes it into the format's bytes; no undo step.
    // False, with nothing changed, when the picture or the column cannot take it.
    virtual bool setValue(int sprite, int entry, int column, qint32 value) = 0;
    // Value edits as one step of the undo history named text; primary is the sprite a single
    // edit is about (-1 for many). See NfoDocument::editValues.
    virtual bool editValues(const QString &text, const QList<ValueEdit> &edits, int primary,
                            QList<int> *skippedSprites) = 0;
    // Puts a sprite's values back as last saved, as one undo step.
    virtual bool revertSprite(int sprite) = 0;

    // The line a reader goes to for a picture, counted from 1; 0: none.
    virtual int sourceLine(int sprite, int entry) const;
    // The status bar's text for a picture's line.
    virtual QString lineText(int sprite, int entry) const;
    // Where one value is written, when the format says more than its line.
    virtual QString valueOrigin(int sprite, int entry, int column) const;
    // What an edit of the picture's value in column (-1: any of its values) moves besides it:
    // "moves 86 sprites of tmpl_wagon"; empty when it moves this sprite alone.
    virtual QString movesOthers(int sprite, int entry, int column) const;
    // Why crop and snap would change more than this picture; empty when they may change it.
    virtual QString reshapeRefusal(int sprite, int entry) const;
    // A note for the window's summary (what of the file is not read here); empty for none.
    virtual QString summaryNote() const;
    // The wholes the file can be read as part of (for one file of a set: the roots that take it
    // in), and the one it is read as part of; empty when there is no choice to make.
    virtual QStringList wholes() const { return {}; }
    virtual QString whole() const { return {}; }
    // How the program remembers the user's choice of whole for a file: the chooser names the
    // whole to read the file as part of (empty: the first by name). Set once by the window.
    using WholeChooser = std::function<QString(const QString &file)>;
    static void setWholeChooser(WholeChooser chooser);
    static QString chosenWhole(const QString &file);
    // The key the file's settings are kept under (for a file of a set, its project's folder);
    // empty when the format has none to offer.
    virtual QString settingsKey() const { return {}; }
    // The settings of the file's key, with their values in use (see keptSetting).
    virtual QList<FormatSetting> settings() const { return {}; }
    // How the program keeps settings: the value kept for a key's name, or nothing when none
    // is kept. Set once by the window; without it nothing is kept.
    using SettingsStore =
        std::function<std::optional<QString>(const QString &key, const QString &name)>;
    static void setSettingsStore(SettingsStore store);
    static std::optional<QString> keptSetting(const QString &key, const QString &name);
    // Where a line a compiler's message names is written. named is the file as the message
    // writes it, workingFolder where the compiler ran, compiled the file it was given (a
    // private copy of the set's expansion, say). Base: the opened file, or the compiled one
    // standing for it.
    virtual SourceLine compilerPlace(const QString &named, int line, const QString &workingFolder,
                                     const QString &compiled) const;
    // The files besides the opened one that the document is read from (the other files of a
    // set), to be watched for changes by other programs.
    virtual QStringList otherFiles() const { return {}; }
    // Those of them another program changed since they were read or saved, by name; a file
    // whose time changed but whose bytes did not is unchanged.
    virtual QStringList changedOtherFiles() { return {}; }
    // A file that is better edited elsewhere (output a script makes from the pieces of a set):
    // the file to offer instead; empty for none.
    virtual QString openInstead() const { return {}; }
    // A note to add to a problem of the picture (where the values it is about are written).
    virtual QString problemNote(int sprite, int entry) const;
    // The table's columns, in order.
    virtual QList<Column> columns() const;
    // A cell the format shows its own way; false: the document's rule holds.
    virtual bool cell(int sprite, int entry, int column, QByteArray *text) const;
    // The sprite whose description holds the line (counted from 1); -1 before the first.
    virtual int spriteAtLine(int lineNumber) const;
    // Whether the numbers the lines are written with are the file's own, so that one differing
    // from its sprite's position is worth a word; a format that writes them itself says no.
    virtual bool ownsNumbers() const { return true; }
    // Whether the encoder crops every picture itself (an NML project that asks nmlc to), so
    // that notes about transparent margins would tell of nothing left to do.
    virtual bool encoderCrops() const { return false; }
    // The `--list` output: one tab-separated row per picture and per sprite without one.
    virtual QByteArray listing() const;
    // How the file becomes a GRF.
    virtual FormatBuild build() const;
    // The palette the game draws the file's 8-bit pictures in; none when each image's own
    // palette decides (as nmlc takes it from the images). DOS unless a format says otherwise.
    virtual std::optional<imaging::GamePalette> declaredPalette() const;

    struct Entry {
        // As the open dialog names the format: "NML" makes "NML files".
        QString name;
        // The file names the open dialog and a drop offer, each "*.EXT" as the dialog
        // writes them; a drop takes them letter case aside.
        QStringList patterns;
        // Whether a file is read in this format; empty for the one format that reads every
        // file no other takes (NFO).
        std::function<bool(const QString &path)> takes;
        std::function<std::unique_ptr<SpriteFormat>(NfoDocument *document)> make;
    };
    // Every format, those registered first, then the built-in ones.
    static QList<Entry> formats();
    // The format for a file: the first that takes it, else the one that takes every file.
    static std::unique_ptr<SpriteFormat> forFile(const QString &path, NfoDocument *document);
    // Whether the file's name matches a pattern of some format, letter case aside.
    static bool isSpriteFileName(const QString &path);
    // Adds a format that is asked before the built-in ones (a plug-in, or a test's).
    static void registerFormat(const Entry &entry);

protected:
    NfoDocument &document() const { return *m_document; }

private:
    NfoDocument *m_document;
};

} // namespace nfo
