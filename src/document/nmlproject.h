#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// NML sets as their authors keep them: a root .pnml joined from many files by the C
// preprocessor, or pieces a script concatenates. What here is found and mapped: which files
// make a project and which of them are roots, the preprocessor's expansion of a root with its
// line markers, and for a byte of that expansion the file and place it was written in.
namespace nml {

// The C preprocessor's output with its line markers read: for every line of the output, the
// file and line it came from.
struct Expansion {
    struct Origin {
        qint32 file = -1;   // index into files; -1: made by the preprocessor itself
        qint32 line = 0;    // counted from 1
    };
    QByteArray bytes;       // the output, markers kept
    QStringList files;      // absolute paths, in the order the markers name them
    QList<Origin> lines;    // per output line, counted from 0
    QList<qint32> lineStarts;

    // The output line (counted from 0) holding the byte.
    qsizetype lineAt(qint32 offset) const;
    QByteArrayView lineText(qsizetype line) const;
    // Whether an output line is a line marker ("# 12 "src/a.pnml" 2").
    static bool isMarker(QByteArrayView line);
};

// Reads the line markers of preprocessor output; paths in them are taken from baseFolder,
// where the preprocessor ran.
Expansion readExpansion(const QByteArray &output, const QString &baseFolder);

// Runs the C preprocessor on the root as the sets' own builds do (gcc -E -C -nostdinc -x
// c-header, defines as -D arguments), from the root's folder and without a shell. False, with
// the reason, when no preprocessor is installed or it fails.
bool expand(const QString &rootPath, const QStringList &defines, Expansion *out, QString *error,
            int timeoutMs = 30000);
// The preprocessor program found on this machine; empty when there is none.
QString preprocessorProgram();

// Where a literal of the expansion is written in its own file.
struct SourcePlace {
    qint32 file = -1;       // index into Expansion::files; -1: not found (refusal says why)
    qint32 offset = -1;     // the literal's bytes in that file
    qint32 length = 0;
    qint32 line = 0;
    QString refusal;
};

// Finds the literal at offset/length of the expansion in the file it came from. The tokens of
// its line are matched against the file's line, from the start or, where a macro changed what
// comes before it, from the end. A literal a macro made is refused ("written as TILE_X in
// src/defines.pnml:4"); fileBytes gives each file's bytes by index (empty: not read).
SourcePlace locateLiteral(const Expansion &expansion, const QList<QByteArray> &fileBytes,
                          qint32 offset, qint32 length, const QString &projectFolder = {});

// What a set's own build gives the preprocessor and nmlc, as its build files write it.
struct BuildOptions {
    QStringList defines; // as -D takes them: "NAME" or "NAME=VALUE"
    bool crop = false;   // -c
    QString palette;     // -p
    QString customTags;  // -t
    QString langFolder;  // -l
    QString defaultLang; // --default-lang

    friend bool operator==(const BuildOptions &, const BuildOptions &) = default;
};

// Reads the commands of one line of a build file: an nmlc command's options and a gcc or cpp
// command's -D definitions; any other command, and any option not known here, is left alone.
// Words only: nothing is run, and a word that holds a variable ($X, $(X)) is skipped. An
// option already set is kept (the first command that gives it counts).
void readBuildLine(QByteArrayView line, BuildOptions *options);
// The options the Makefile and the *.sh scripts of the folder itself give (lines continued
// with a backslash are joined); empty when there are none.
BuildOptions buildOptionsIn(const QString &folder);

// The files of a project and how they are joined.
struct Project {
    QString folder;           // absolute, no trailing '/'
    QStringList files;        // every .nml/.pnml below folder, absolute, sorted
    QStringList roots;        // files no other includes whose expansion holds a grf block
    // For each file, the project files it includes (directly), absolute.
    QHash<QString, QStringList> includes;
    bool merged = false;      // no project file includes another: pieces a script joins

    // The roots whose expansion takes the file in (itself for a root), by name.
    QStringList rootsOf(const QString &file) const;
};

// The project a file belongs to: the nearest folder (the file's own or one above it) that
// holds a root, else the version-control root above the file, else the file's own folder.
// At most maxFiles files are read, none over 16 MiB but the file itself; its bytes, when
// given, are not read again.
Project findProject(const QString &path, int maxFiles = 2000, const QByteArray *bytes = nullptr);

} // namespace nml
