#pragma once

#include "nmlproject.h"

#include "files/groupsave.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>

// One file of an NML set kept as many files, read the way the set is built: the C
// preprocessor's expansion of a root that takes the file in, or, for pieces a script joins, the
// project's other files ahead of it. What the reader reads is that text; the sprites shown are
// those written in the opened file (all of them for a root); an edit changes the literal's
// digits in the file where the literal is written.
namespace nfo {

class NmlProjectSource
{
public:
    // A literal of the text read, written anew.
    struct Change {
        qint32 offset = 0;
        qint32 length = 0;
        QByteArray text;
    };
    // The text read and the bytes of every file that differs from the set as read (by its
    // index among the files): what an undo step puts back. A set holds thousands of files;
    // a step holds those few.
    struct State {
        QByteArray text;
        QMap<qint32, QByteArray> files;
    };

    // Whether the file is one of a set to be read through its project: it has '#' lines of its
    // own, a root of its project takes it in, or (unknownTemplates) it uses templates it does
    // not define and other files of a merged project may. Reads nothing when not; otherwise
    // reads the project and its text. False with *note set when the set cannot be read (no
    // preprocessor, say): the file is then read on its own.
    // preferredRoot, when one of the roots that take the file in, is the one read; definesOf
    // gives the preprocessor's -D definitions for the project's folder.
    using Defines = std::function<QStringList(const QString &projectFolder)>;
    bool open(const QString &path, const QByteArray &bytes, bool unknownTemplates, QString *note,
              const QString &preferredRoot = {}, const Defines &definesOf = {});
    // The project's folder.
    const QString &folder() const { return m_project.folder; }

    // For a file a script makes of a set's pieces (the whole text of two or more of its files,
    // one after another): the piece to edit instead, the first holding sprites, and the files
    // it is made from (relative to its folder). Empty for any other file.
    static QString pieceInstead(const QString &path, const QByteArray &bytes, QStringList *madeFrom);

    const QByteArray &text() const { return m_expansion.bytes; }
    // Where nmlc would run: the root's folder, or the project's.
    QString buildFolder() const;
    // The root whose expansion is read; empty for a merged project.
    const QString &root() const { return m_root; }
    // Every root that takes the opened file in, by name.
    const QStringList &roots() const { return m_roots; }
    // Whether the opened file is the preprocessor's output itself (it has line markers): its
    // edits go to the files it was made from, and it compiles as it is.
    bool isGenerated() const { return m_generated; }
    // What the window's summary says of how the file is read.
    const QString &note() const { return m_note; }

    // The text's line (counted from 1) as "src/wagons/boxcar.pnml:3"; empty for a line the
    // preprocessor made.
    QString placeOf(qint32 line) const;
    // The line in the opened file (counted from 1), 0 when the text's line is in another file.
    qint32 openedLine(qint32 line) const;
    // The line in whichever file holds the text's line; 0 for a line the preprocessor made.
    qint32 fileLine(qint32 line) const { return originOf(line).line; }
    // That file, absolute; empty for a line the preprocessor made.
    QString fileOf(qint32 line) const { return m_expansion.files.value(originOf(line).file); }
    // The file's own text of the text's line, blanks around it left out.
    QByteArray writtenLine(qint32 line) const;
    // Whether the text's line is written in the opened file; every line is for a root.
    bool shows(qint32 line) const;
    // The text's line where the opened file says the given line (counted from 1); 0: none.
    qint32 textLine(qint32 openedLine) const;

    // The state the changes make: the text given, each literal written anew in the file that
    // holds it. False, with the reason, when one of them is not written as a literal in a file
    // (a macro made it). Changes nothing here: restore() takes the state in.
    bool changed(const QList<Change> &changes, const QByteArray &newText, State *after,
                 QString *refusal) const;
    State state() const;
    void restore(const State &state);

    // The opened file's bytes as they will be saved.
    QByteArray openedBytes() const;
    // The files of the set besides the opened one, and those of them another program changed
    // since they were read or saved.
    QStringList otherFiles() const;
    QStringList changedOtherFiles();

    // Saves every changed file of the project at once (see writeFilesTogether); stamp gets the
    // opened file's.
    bool save(QString *reason, FileStamp *stamp);

private:
    nml::Expansion::Origin originOf(qint32 line) const;
    // Takes the text read anew, its markers read again only where its lines may have moved.
    void setText(const QByteArray &text);
    // Reads every file the expansion names (the opened one from its bytes).
    void readFiles(const QByteArray &opened);

    nml::Project m_project;
    QString m_opened;
    QString m_root;
    QStringList m_roots;
    QString m_note;
    QString m_base;              // the folder the markers' paths are taken from
    nml::Expansion m_expansion;
    QList<QByteArray> m_files;   // per expansion file, as edited
    QList<QByteArray> m_read;    // per expansion file, as read when the set was opened
    QList<qint32> m_edited;      // the files that may differ from m_read
    QList<QByteArray> m_saved;   // per expansion file, as last read or saved
    QList<FileStamp> m_stamps;   // per expansion file, when last read or saved
    QHash<qsizetype, FileStamp> m_seenChanges; // files found changed by others, as then
    qint32 m_openedFile = -1;
    bool m_whole = false;        // the opened file is the root: every line shows
    bool m_generated = false;
    QByteArray m_openedBytes;    // the opened file when it is none of the expansion's
};

} // namespace nfo
