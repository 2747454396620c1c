/*
 * Finds the NML project a file belongs to, reads the options its build files pass, and maps the C
 * preprocessor's output back to the files it came from. findProject climbs to the highest folder
 * the project may span, reads every .nml and .pnml file below it, resolves their quoted includes,
 * and picks as roots the files no other file includes whose expansion holds a grf block.
 * buildOptionsIn reads Makefiles and shell scripts for nmlc and preprocessor command lines. expand
 * runs gcc or cpp and readExpansion turns its line markers into a file and line for each output
 * line. locateLiteral then uses that map and a small tokenizer to find where a literal in the
 * output is written in a source file, or to say why it is written in none.
 */
#include "nmlproject.h"

#include "files/localpath.h"
#include "files/safefile.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>

namespace nml {

namespace {

// ASCII letters and '_' only: a byte above 127 is never part of a name.
bool isNameStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool isNameChar(char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9');
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// A token of a line as the preprocessor sees it; comments and blanks are none.
struct PpToken {
    // Offset of the token's first byte within the line's bytes.
    qsizetype start = 0;
    qsizetype length = 0;
};

// The tokens of one line. A comment that does not end on the line ends it.
QList<PpToken> tokensOf(QByteArrayView line)
{
    // Example: "x = -12; // w" gives the tokens x, =, -, 12 and ;.
    QList<PpToken> tokens;
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (i < n) {
        const char c = line[i];
        if (isBlank(c)) {
            ++i;
        } else if (c == '/' && i + 1 < n && line[i + 1] == '/') {
            // A line comment ends the line's tokens.
            break;
        } else if (c == '/' && i + 1 < n && line[i + 1] == '*') {
            // A block comment closed on the line is skipped; an unclosed one drops the rest of the
            // line.
            const qsizetype end = line.indexOf("*/", i + 2);
            if (end < 0)
                break;
            i = end + 2;
        } else if (isNameStart(c)) {
            const qsizetype start = i;
            while (i < n && isNameChar(line[i]))
                ++i;
            tokens.append({start, i - start});
        } else if (c >= '0' && c <= '9') {
            const qsizetype start = i;
            // Letters and dots stay in a number, so "0x1F" and "1.5" are one token each.
            while (i < n && (isNameChar(line[i]) || line[i] == '.'))
                ++i;
            tokens.append({start, i - start});
        } else if (c == '"' || c == '\'') {
            // A quoted string is one token; a backslash skips the next byte, and an unclosed quote
            // runs to the line's end.
            const qsizetype start = i++;
            while (i < n && line[i] != c)
                i += line[i] == '\\' ? 2 : 1;
            // A backslash as the line's last byte moves i past n; the clamp keeps the token inside
            // the line.
            i = qMin(i + 1, n);
            tokens.append({start, i - start});
        } else {
            // Any other byte is a token of one byte, so "->" is two tokens.
            tokens.append({i, 1});
            ++i;
        }
    }
    return tokens;
}

QByteArrayView text(QByteArrayView line, const PpToken &token)
{
    return line.sliced(token.start, token.length);
}

// The index of the token starting at offset within the line; -1 when none does.
qsizetype tokenAt(const QList<PpToken> &tokens, qsizetype offset)
{
    // Only a token that starts exactly at the offset counts; an offset inside a token gives -1.
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        if (tokens[i].start == offset)
            return i;
    }
    return -1;
}

QList<qint32> lineStartsOf(QByteArrayView bytes)
{
    // Line l starts at starts[l]; there is always at least the entry 0, and text ending in '\n'
    // gets a last empty line. Example: "a\nb\n" gives {0, 2, 4}.
    QList<qint32> starts{0};
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n')
            starts.append(qint32(i + 1));
    }
    return starts;
}

QByteArrayView lineOf(QByteArrayView bytes, const QList<qint32> &starts, qsizetype line)
{
    // A line out of range is an empty view.
    if (line < 0 || line >= starts.size())
        return {};
    const qsizetype start = starts[line];
    // The line ends before its '\n'; the last line runs to the end of the bytes.
    qsizetype end = line + 1 < starts.size() ? starts[line + 1] - 1 : bytes.size();
    // A CRLF file's '\r' is left out of the line.
    if (end > start && bytes[end - 1] == '\r')
        --end;
    return bytes.sliced(start, end - start);
}

// Whether the line is the preprocessor's "#word ...", and what follows the word.
bool directive(QByteArrayView line, QByteArrayView word, QByteArrayView *rest)
{
    // Blanks are allowed before and after '#', as in "  # define X".
    line = line.trimmed();
    if (!line.startsWith('#'))
        return false;
    line = line.sliced(1).trimmed();
    // The word must end there: "#defined" is not "#define", and "#include_x" is not "#include".
    if (!line.startsWith(word) || (line.size() > word.size() && isNameChar(line[word.size()])))
        return false;
    *rest = line.sliced(word.size()).trimmed();
    return true;
}

// Where a #define of the name is written among the files, as "src/defines.pnml:4".
QString definitionOf(QByteArrayView name, const Expansion &expansion, const QList<QByteArray> &fileBytes,
                     const QString &projectFolder)
{
    // Files are searched in the expansion's order and the first matching #define wins.
    for (qsizetype f = 0; f < fileBytes.size() && f < expansion.files.size(); ++f) {
        const QByteArray &bytes = fileBytes[f];
        const QList<qint32> starts = lineStartsOf(bytes);
        for (qsizetype l = 0; l < starts.size(); ++l) {
            QByteArrayView line;
            if (!directive(lineOf(bytes, starts, l), "define", &line))
                continue;
            // FOO matches "FOO 3" and "FOO(x) ..." but not "FOOBAR 3".
            if (line.startsWith(name) && (line.size() == name.size() || !isNameChar(line[name.size()]))) {
                const QString path = expansion.files[f];
                // The path is shown relative to the project's folder when one is given, with a
                // one-based line.
                const QString shown = projectFolder.isEmpty() ? path : QDir(projectFolder).relativeFilePath(path);
                return shown + u':' + QString::number(l + 1);
            }
        }
    }
    return {};
}

// The quoted includes of a file's text, as written.
QList<QByteArray> includesOf(QByteArrayView bytes)
{
    QList<QByteArray> names;
    const QList<qint32> starts = lineStartsOf(bytes);
    for (qsizetype l = 0; l < starts.size(); ++l) {
        QByteArrayView line;
        if (!directive(lineOf(bytes, starts, l), "include", &line))
            continue;
        // Only quoted includes count; an include in angle brackets is skipped.
        if (line.size() < 2 || line[0] != '"')
            continue;
        const qsizetype end = line.indexOf('"', 1);
        // An empty name ("") or an unclosed quote gives no include.
        if (end > 1)
            names.append(line.sliced(1, end - 1).toByteArray());
    }
    return names;
}

// Whether the text holds a grf block ("grf {"), comments left out.
bool holdsGrfBlock(QByteArrayView bytes)
{
    const QList<qint32> starts = lineStartsOf(bytes);
    bool inComment = false;
    bool sawGrf = false;
    for (qsizetype l = 0; l < starts.size(); ++l) {
        QByteArrayView line = lineOf(bytes, starts, l);
        if (inComment) {
            const qsizetype end = line.indexOf("*/");
            if (end < 0)
                continue;
            line = line.sliced(end + 2);
            inComment = false;
        }
        // Directive lines such as "#define grf" are not read as grf blocks.
        if (line.trimmed().startsWith('#'))
            continue;
        const qsizetype open = line.lastIndexOf("/*");
        if (open >= 0 && line.indexOf("*/", open) < 0)
            inComment = true;
        for (const PpToken &token : tokensOf(line)) {
            const QByteArrayView word = text(line, token);
            // sawGrf carries across lines, so "grf" at the end of one line and "{" starting the
            // next still count; any other token in between resets it.
            if (sawGrf && word == "{")
                return true;
            sawGrf = word == "grf";
        }
    }
    return false;
}

bool isProjectFile(const QString &name)
{
    return name.endsWith(QLatin1String(".nml"), Qt::CaseInsensitive) ||
           name.endsWith(QLatin1String(".pnml"), Qt::CaseInsensitive);
}

QString versionControlRoot(const QString &folder)
{
    QDir dir(folder);
    // Climbs at most 64 folders; the first that holds .git, .hg or .svn (folder or file) is the
    // root, none gives an empty string.
    for (int up = 0; up < 64; ++up) {
        for (const char *mark : {".git", ".hg", ".svn"}) {
            if (QFileInfo::exists(dir.filePath(QLatin1String(mark))))
                return dir.absolutePath();
        }
        if (!dir.cdUp())
            break;
    }
    return {};
}

bool holdsProjectFiles(const QString &folder)
{
    // Only files directly in the folder count, not those below it.
    const QStringList names = QDir(folder).entryList({QStringLiteral("*.nml"), QStringLiteral("*.pnml")},
                                                     QDir::Files);
    return !names.isEmpty();
}

// The .nml and .pnml files below the folder, folders first met first. A set is a few folders
// deep: the walk stops at a few levels and a bounded number of folders, so a file kept in a
// large tree (a home folder) opens without a long wait. Hidden folders and links are not
// entered.
QStringList projectFilesBelow(const QString &top, int maxFiles)
{
    constexpr int MaxDepth = 6;
    constexpr int MaxFolders = 2000;
    QStringList files;
    // Folders are visited breadth first: the list grows as a queue read by index, each entry
    // carrying its depth below top.
    QList<std::pair<QString, int>> folders{{top, 0}};
    // The file bound is checked per folder, so one folder can carry the list past maxFiles; the
    // resize below trims it.
    for (qsizetype i = 0; i < folders.size() && i < MaxFolders && files.size() < maxFiles; ++i) {
        const auto [folder, depth] = folders[i];
        const QDir dir(folder);
        for (const QString &name : dir.entryList({QStringLiteral("*.nml"), QStringLiteral("*.pnml")},
                                                 QDir::Files, QDir::Name))
            files.append(dir.filePath(name));
        // A folder at MaxDepth has its files read but its subfolders not entered.
        if (depth >= MaxDepth)
            continue;
        // Without QDir::Hidden hidden folders are not listed, and symbolic links are skipped
        // below, so a link cycle cannot be walked.
        for (const QFileInfo &sub : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            if (!sub.isSymLink())
                folders.append({sub.absoluteFilePath(), depth + 1});
        }
    }
    if (files.size() > maxFiles)
        files.resize(maxFiles);
    return files;
}

// The words of a command line as a shell splits them (quotes and backslashes taken away);
// each command of the line ("a; b", "a && b", "a | b") is a list of its own. A word whose
// value a variable gives is kept as written, with its '$', so that it can be skipped.
QList<QStringList> commandsOf(QByteArrayView line)
{
    // Starts with one empty command, which the first words fill. Example: "nmlc -c a.nml && cp a
    // b" gives [nmlc, -c, a.nml] and [cp, a, b].
    QList<QStringList> commands(1);
    QByteArray word;
    bool inWord = false;
    // inWord, not a non-empty word, decides: a quoted "" is kept as an empty word.
    const auto endWord = [&] {
        if (inWord)
            commands.last().append(QString::fromUtf8(word));
        word.clear();
        inWord = false;
    };
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // A backslash takes the next byte as it is; a backslash as the last byte is kept as a
        // plain byte by the last branch.
        if (c == '\\' && i + 1 < line.size()) {
            word += line[++i];
            inWord = true;
        } else if (c == '\'' || c == '"') {
            const qsizetype end = line.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? line.size() : end;
            word += line.sliced(i + 1, stop - i - 1).toByteArray();
            inWord = true;
            i = stop;
        } else if (c == '#' && !inWord) {
            break;
        } else if (c == ';' || c == '|' || c == '&' || c == '(' || c == ')') {
            // "$(NMLC)" is a make variable, not a subshell.
            if (c == '(' && word.endsWith('$')) {
                // The first ')' closes it (no nesting), and "$(NMLC)" becomes one word carrying
                // its '$'.
                const qsizetype end = line.indexOf(')', i);
                const qsizetype stop = end < 0 ? line.size() - 1 : end;
                word += line.sliced(i, stop - i + 1).toByteArray();
                i = stop;
                continue;
            }
            endWord();
            // Only a command with words starts a new one, so "&&" and "||" make no empty commands.
            if (!commands.last().isEmpty())
                commands.append(QStringList());
        } else if (isBlank(c)) {
            endWord();
        } else {
            word += c;
            inWord = true;
        }
    }
    endWord();
    return commands;
}

// The program a command runs, by name: "nmlc" for "@/usr/bin/nmlc", environment settings
// before it left out.
QString programOf(const QStringList &words, qsizetype *at)
{
    // The first word that is no assignment ("CC=gcc") and neither env nor exec is the program; at
    // is set only when one is found.
    for (qsizetype i = 0; i < words.size(); ++i) {
        QString word = words[i];
        // Make's "@" (silent), "+" and "-" (errors ignored) before a recipe's command.
        while (i == 0 && (word.startsWith(u'@') || word.startsWith(u'+') || word.startsWith(u'-')))
            word.remove(0, 1);
        if (word.contains(u'=') || word == QLatin1String("env") || word == QLatin1String("exec"))
            continue;
        *at = i;
        // The path is dropped: "/usr/bin/nmlc" gives "nmlc".
        return word.section(u'/', -1);
    }
    return {};
}

bool isPreprocessorProgram(const QString &name)
{
    // A cross tool's name matches by its "-" suffix, e.g. "x86_64-linux-gnu-gcc"; "gcc-12" does
    // not.
    for (const char *known : {"gcc", "cpp", "cc", "clang", "mcpp"}) {
        const QLatin1String k(known);
        if (name == k || name.endsWith(u'-' + QString(k)))
            return true;
    }
    return false;
}

} // namespace

void readBuildLine(QByteArrayView line, BuildOptions *options)
{
    // Each command of the line is read on its own; nmlc's options and a preprocessor's -D defines
    // are kept, other programs are skipped.
    for (const QStringList &words : commandsOf(line)) {
        qsizetype at = 0;
        const QString program = programOf(words, &at);
        const bool nmlc = program == QLatin1String("nmlc") || program == QLatin1String("nmlc.py");
        if (!nmlc && !isPreprocessorProgram(program))
            continue;
        // An option's value: joined to it ("-pDOS", "--palette=DOS") or the next word.
        const auto value = [&](qsizetype &i, const QString &word, const QString &shortName,
                               const QString &longName, QString *into) {
            QString found;
            bool matched = false;
            // The separate form takes the next word as the value and moves i past it.
            if (word == shortName || word == longName) {
                matched = true;
                if (i + 1 < words.size())
                    found = words[++i];
            } else if (!shortName.isEmpty() && word.startsWith(shortName) &&
                       !word.startsWith(QLatin1String("--"))) {
                matched = true;
                found = word.mid(shortName.size());
            } else if (word.startsWith(longName + u'=')) {
                matched = true;
                found = word.mid(longName.size() + 1);
            }
            // The first value met is kept; an empty value or one a variable gives is dropped, but
            // the option still counts as matched so its words are passed over.
            if (matched && into->isEmpty() && !found.isEmpty() && !found.contains(u'$'))
                *into = found;
            return matched;
        };
        bool cropSeen = false;
        for (qsizetype i = at + 1; i < words.size(); ++i) {
            const QString &word = words[i];
            // A word a variable gives cannot be read and is skipped.
            if (word.contains(u'$'))
                continue;
            if (!nmlc) {
                QString define;
                // "-D NAME" and "-DNAME=1" both give a define; each is kept once, in the order
                // met.
                if (word == QLatin1String("-D") && i + 1 < words.size())
                    define = words[++i];
                else if (word.startsWith(QLatin1String("-D")))
                    define = word.mid(2);
                if (!define.isEmpty() && !define.contains(u'$') &&
                    !options->defines.contains(define))
                    options->defines.append(define);
                continue;
            }
            // Only a lone "-c" counts as crop.
            if (word == QLatin1String("-c")) {
                cropSeen = true;
                continue;
            }
            QString ignored;
            // A matched option goes on to the next word, so its value is not read as an option.
            if (value(i, word, QStringLiteral("-p"), QStringLiteral("--palette"),
                      &options->palette) ||
                value(i, word, QStringLiteral("-t"), QStringLiteral("--custom-tags"),
                      &options->customTags) ||
                value(i, word, QStringLiteral("-l"), QStringLiteral("--lang-dir"),
                      &options->langFolder) ||
                value(i, word, QString(), QStringLiteral("--default-lang"), &options->defaultLang))
                continue;
            // Options of nmlc's that take a value: the value is no option of its own.
            for (const char *taking : {"-o", "--grf", "--nfo", "--md5", "--MF", "--MT", "--nml",
                                       "--output", "--start-sprite", "--cache-dir", "--verbosity"})
                value(i, word, QString(), QLatin1String(taking), &ignored);
        }
        // Once any nmlc command has asked for cropping, crop stays set for every later command and
        // line.
        options->crop = options->crop || cropSeen;
    }
}

BuildOptions buildOptionsIn(const QString &folder)
{
    BuildOptions options;
    const QDir dir(folder);
    // Makefiles first, then *.sh, each in name order; since a value met first is kept, earlier
    // files win.
    QStringList names = dir.entryList(
        {QStringLiteral("Makefile"), QStringLiteral("makefile"), QStringLiteral("GNUmakefile")},
        QDir::Files, QDir::Name);
    names += dir.entryList({QStringLiteral("*.sh")}, QDir::Files, QDir::Name);
    for (const QString &name : std::as_const(names)) {
        // Build files are small; a large one is something else.
        const nfo::FileRead read = nfo::readWholeFile(dir.filePath(name), qint64(1) << 20);
        if (!read.ok())
            continue;
        const QList<qint32> starts = lineStartsOf(read.bytes);
        QByteArray joined;
        for (qsizetype l = 0; l < starts.size(); ++l) {
            const QByteArrayView line = lineOf(read.bytes, starts, l);
            // A line ending in '\' is joined to the next with a blank, as make and the shell join
            // it.
            if (line.endsWith('\\')) {
                joined += line.chopped(1).toByteArray() + ' ';
                continue;
            }
            joined += line.toByteArray();
            readBuildLine(joined, &options);
            joined.clear();
        }
        // A last line that ends in '\' is still read.
        if (!joined.isEmpty())
            readBuildLine(joined, &options);
    }
    return options;
}

qsizetype Expansion::lineAt(qint32 offset) const
{
    const auto after = std::upper_bound(lineStarts.begin(), lineStarts.end(), offset);
    return qMax<qsizetype>(0, (after - lineStarts.begin()) - 1);
}

QByteArrayView Expansion::lineText(qsizetype line) const
{
    return lineOf(bytes, lineStarts, line);
}

bool Expansion::isMarker(QByteArrayView line)
{
    line = line.trimmed();
    if (!line.startsWith('#'))
        return false;
    line = line.sliced(1).trimmed();
    if (line.startsWith("line"))
        line = line.sliced(4).trimmed();
    return !line.isEmpty() && line[0] >= '0' && line[0] <= '9';
}

Expansion readExpansion(const QByteArray &output, const QString &baseFolder)
{
    Expansion out;
    out.bytes = output;
    out.lineStarts = lineStartsOf(output);
    out.lines.reserve(out.lineStarts.size());
    QHash<QString, qint32> fileIndex;
    // The origin the next ordinary line gets; before the first marker that is the default Origin.
    Expansion::Origin next;
    const QDir base(baseFolder);
    for (qsizetype l = 0; l < out.lineStarts.size(); ++l) {
        const QByteArrayView line = out.lineText(l);
        if (!Expansion::isMarker(line)) {
            // Each ordinary line takes the current origin and moves it on: after "# 3 "a.pnml""
            // the next lines are 3, 4, 5.
            out.lines.append(next);
            // A line number of 0 is not counted up, so lines after a "# 0" marker stay at 0.
            if (next.line > 0)
                ++next.line;
            continue;
        }
        // A marker line has no source line; locateLiteral refuses a value on it.
        out.lines.append({-1, 0});
        QByteArrayView rest = line.trimmed().sliced(1).trimmed();
        if (rest.startsWith("line"))
            rest = rest.sliced(4).trimmed();
        qsizetype digits = 0;
        while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9')
            ++digits;
        next.line = rest.first(digits).toInt();
        rest = rest.sliced(digits).trimmed();
        // A marker with no file name keeps the file of the one before.
        if (rest.startsWith('"')) {
            const qsizetype end = rest.indexOf('"', 1);
            const QByteArray name = rest.sliced(1, qMax<qsizetype>(0, end - 1)).toByteArray();
            // "<built-in>" and "<command-line>" are the preprocessor's own.
            if (name.startsWith('<')) {
                next.file = -1;
            } else {
                // Names are resolved against the folder the preprocessor ran in and cleaned, so
                // "./a.pnml" and "a.pnml" share one index.
                const QString path = QDir::cleanPath(base.absoluteFilePath(localpath::fromNative(name)));
                auto found = fileIndex.constFind(path);
                if (found == fileIndex.constEnd()) {
                    // A file's index is the order in which its first marker appears.
                    found = fileIndex.insert(path, qint32(out.files.size()));
                    out.files.append(path);
                }
                next.file = *found;
            }
        }
    }
    return out;
}

QString preprocessorProgram()
{
    // gcc is tried before cpp, each looked up on the PATH.
    for (const char *name : {"gcc", "cpp"}) {
        const QString found = QStandardPaths::findExecutable(QLatin1String(name));
        if (!found.isEmpty())
            return found;
    }
    return {};
}

bool expand(const QString &rootPath, const QStringList &defines, Expansion *out, QString *error,
            int timeoutMs)
{
    const QString program = preprocessorProgram();
    if (program.isEmpty()) {
        if (error)
            *error = QStringLiteral("No C preprocessor is installed (gcc or cpp): '#' lines are "
                                    "read as they are.");
        return false;
    }
    const QFileInfo root(rootPath);
    QStringList arguments;
    // cpp only preprocesses; gcc needs -E to stop there.
    if (QFileInfo(program).fileName() != QLatin1String("cpp"))
        arguments << QStringLiteral("-E");
    // -C keeps comments in the output, -nostdinc searches no system folders, and "-x c-header" has
    // the file read as C whatever its extension.
    arguments << QStringLiteral("-C") << QStringLiteral("-nostdinc") << QStringLiteral("-x")
              << QStringLiteral("c-header");
    for (const QString &define : defines)
        arguments << QStringLiteral("-D") + define;
    // A name that starts with '-' would read as an option.
    arguments << QStringLiteral("./") + root.fileName();
    QProcess process;
    // Run from the root's folder, so relative includes resolve there; readExpansion gets the same
    // folder to resolve the markers' names.
    process.setWorkingDirectory(root.absolutePath());
    process.setProgram(program);
    process.setArguments(arguments);
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted()) {
        if (error)
            *error = QStringLiteral("The C preprocessor %1 could not be started: %2")
                         .arg(program, process.errorString());
        return false;
    }
    // Nothing is sent to the preprocessor's input.
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        // After a kill the process is waited for so it is reaped before the QProcess goes.
        process.kill();
        process.waitForFinished();
        if (error)
            *error = QStringLiteral("The C preprocessor took longer than %1 s on %2.")
                         .arg(timeoutMs / 1000)
                         .arg(root.fileName());
        return false;
    }
    // A crash or a non-zero exit fails; the message shows the first three lines of what it wrote
    // on stderr.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (error) {
            const QString said = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
            *error = QStringLiteral("The C preprocessor failed on %1: %2")
                         .arg(root.fileName(), said.section(u'\n', 0, 2));
        }
        return false;
    }
    *out = readExpansion(process.readAllStandardOutput(), root.absolutePath());
    return true;
}

SourcePlace locateLiteral(const Expansion &expansion, const QList<QByteArray> &fileBytes,
                          qint32 offset, qint32 length, const QString &projectFolder)
{
    SourcePlace place;
    const qsizetype outLine = expansion.lineAt(offset);
    // value() gives the default Origin for a line past the list.
    const Expansion::Origin origin = expansion.lines.value(outLine);
    // Refused: marker lines, lines with no known line, the preprocessor's own files, and files
    // whose bytes are not given.
    if (origin.file < 0 || origin.line <= 0 || origin.file >= fileBytes.size() ||
        fileBytes[origin.file].isEmpty()) {
        place.refusal = QStringLiteral("The value is made by the preprocessor and is written in no file.");
        return place;
    }
    const QByteArrayView expanded = expansion.lineText(outLine);
    const qsizetype column = offset - expansion.lineStarts[outLine];
    const QList<PpToken> outTokens = tokensOf(expanded);
    // A negative literal is "-" and its digits: the literal's first token is where it starts.
    const qsizetype first = tokenAt(outTokens, column);
    qsizetype last = first;
    // The literal's tokens are those starting before its end: "-12" at column 4 with length 3
    // gives first "-" and last "12".
    while (last >= 0 && last + 1 < outTokens.size() &&
           outTokens[last + 1].start < column + length)
        ++last;
    if (first < 0) {
        place.refusal = QStringLiteral("The value's place in the preprocessor's output was not found.");
        return place;
    }

    const QByteArray &bytes = fileBytes[origin.file];
    const QList<qint32> starts = lineStartsOf(bytes);
    // origin.line is one-based; the line list is zero-based.
    const QByteArrayView source = lineOf(bytes, starts, origin.line - 1);
    const QList<PpToken> sourceTokens = tokensOf(source);
    const QString where = (projectFolder.isEmpty() ? expansion.files[origin.file]
                                                   : QDir(projectFolder).relativeFilePath(expansion.files[origin.file])) +
                          u':' + QString::number(origin.line);

    const auto same = [&](qsizetype outIndex, qsizetype sourceIndex) {
        return text(expanded, outTokens[outIndex]) == text(source, sourceTokens[sourceIndex]);
    };
    // From the start: every token before the literal is written as it came out.
    qsizetype at = -1;
    // Works when the source line has the same tokens as the output up to the literal, e.g. "x =
    // 12;" both ways gives at 2.
    if (first < sourceTokens.size()) {
        bool aligned = true;
        for (qsizetype i = 0; i < first && aligned; ++i)
            aligned = same(i, i);
        if (aligned)
            at = first;
    }
    // From the end: a macro before the literal changed how many tokens lead up to it.
    if (at < 0) {
        // Counts tokens from the literal to the line's end. Example: source "x = SIZE + 12;" with
        // SIZE expanded to "(2*8)": output first is 8 of 10 tokens, fromEnd 2, the source has 6
        // tokens, candidate 4, which is "12".
        const qsizetype fromEnd = outTokens.size() - first;
        const qsizetype candidate = sourceTokens.size() - fromEnd;
        bool aligned = candidate >= 0;
        for (qsizetype i = 1; aligned && first + i < outTokens.size(); ++i)
            aligned = same(first + i, candidate + i);
        if (aligned)
            at = candidate;
    }
    // No alignment, or a literal that would run past the source line, means a macro made the
    // value.
    if (at < 0 || at + (last - first) >= sourceTokens.size()) {
        place.refusal = QStringLiteral("The value is made by a macro on %1.").arg(where);
        return place;
    }
    bool written = true;
    // The literal's own tokens must be written as they came out; a name there is a macro that gave
    // the value.
    for (qsizetype i = 0; i <= last - first && written; ++i)
        written = same(first + i, at + i);
    if (!written) {
        const QByteArrayView word = text(source, sourceTokens[at]);
        // A name at the place gets its #define's file and line when one is found, else the line
        // that uses it.
        if (!word.isEmpty() && isNameStart(word[0])) {
            const QString defined = definitionOf(word, expansion, fileBytes, projectFolder);
            place.refusal = defined.isEmpty()
                                ? QStringLiteral("The value is written as %1 on %2.")
                                      .arg(QString::fromUtf8(word), where)
                                : QStringLiteral("The value is written as %1 in %2.")
                                      .arg(QString::fromUtf8(word), defined);
        } else {
            place.refusal = QStringLiteral("The value is made by a macro on %1.").arg(where);
        }
        return place;
    }
    place.file = origin.file;
    place.line = origin.line;
    // The place is an offset into the file's bytes, not into the line.
    place.offset = qint32(starts[origin.line - 1] + sourceTokens[at].start);
    const PpToken &end = sourceTokens[at + (last - first)];
    // The length runs from the first to the last source token, so "- 12" has length 4 with its
    // blank.
    place.length = qint32(end.start + end.length - sourceTokens[at].start);
    return place;
}

QStringList Project::rootsOf(const QString &file) const
{
    QStringList found;
    // Each root's includes are followed depth first; the root itself counts when it is the file,
    // and seen keeps a cycle of includes from looping.
    for (const QString &root : roots) {
        QSet<QString> seen;
        QStringList todo{root};
        while (!todo.isEmpty()) {
            const QString next = todo.takeLast();
            if (next == file) {
                found.append(root);
                break;
            }
            if (seen.contains(next))
                continue;
            seen.insert(next);
            todo += includes.value(next);
        }
    }
    return found;
}

Project findProject(const QString &path, int maxFiles, const QByteArray *bytes)
{
    const QFileInfo info(localpath::absolute(path));
    const QString own = info.absolutePath();
    const QString vcs = versionControlRoot(own);
    // The files are read from the highest folder the project may span: the version-control
    // root, else the last of the folders above that hold NML files of their own.
    QString top = own;
    if (!vcs.isEmpty()) {
        top = vcs;
    } else {
        QDir dir(own);
        for (int up = 0; up < 4 && dir.cdUp() && holdsProjectFiles(dir.absolutePath()); ++up)
            top = dir.absolutePath();
    }

    Project project;
    QHash<QString, QByteArray> texts;
    for (const QString &found : projectFilesBelow(top, maxFiles)) {
        const QString file = QDir::cleanPath(found);
        // The opened file is left out here and added below, from the bytes given when there are
        // any.
        if (file == info.absoluteFilePath())
            continue;
        // Files kept by hand are small; a large one is output, or no part of a set.
        nfo::FileRead read = nfo::readWholeFile(file, qint64(16) << 20);
        if (!read.ok())
            continue;
        texts.insert(file, std::move(read.bytes));
        project.files.append(file);
    }
    // The opened file joins only if its name ends in .nml or .pnml; given bytes are used in place
    // of the ones on disk.
    if (isProjectFile(info.fileName())) {
        if (bytes) {
            texts.insert(info.absoluteFilePath(), *bytes);
        } else {
            texts.insert(info.absoluteFilePath(),
                         nfo::readWholeFile(info.absoluteFilePath(), qint64(256) << 20).bytes);
        }
        project.files.append(info.absoluteFilePath());
    }
    // Sorted paths make the order of files and roots independent of the walk.
    std::sort(project.files.begin(), project.files.end());

    QSet<QString> included;
    for (const QString &file : std::as_const(project.files)) {
        const QString folder = QFileInfo(file).absolutePath();
        QStringList own;
        for (const QByteArray &name : includesOf(texts.value(file))) {
            const QString written = localpath::fromNative(name);
            // As the preprocessor looks: beside the including file, then from the project's top.
            for (const QString &from : {folder, top}) {
                const QString candidate = QDir::cleanPath(QDir(from).absoluteFilePath(written));
                if (texts.contains(candidate)) {
                    own.append(candidate);
                    included.insert(candidate);
                    break;
                }
            }
        }
        if (!own.isEmpty())
            project.includes.insert(file, own);
    }
    // merged is set when no include among the files resolves to one of them.
    project.merged = included.isEmpty();

    // A root: included by none, and its expansion holds the grf block.
    QHash<QString, bool> grf;
    for (const QString &file : std::as_const(project.files))
        grf.insert(file, holdsGrfBlock(texts.value(file)));
    QStringList roots;
    // A root candidate is included by none; it is a root when it or anything it includes, followed
    // depth first, holds a grf block.
    for (const QString &file : std::as_const(project.files)) {
        if (included.contains(file))
            continue;
        QSet<QString> seen;
        QStringList todo{file};
        bool holds = false;
        while (!todo.isEmpty() && !holds) {
            const QString next = todo.takeLast();
            if (seen.contains(next))
                continue;
            seen.insert(next);
            holds = grf.value(next);
            todo += project.includes.value(next);
        }
        if (holds)
            roots.append(file);
    }

    // The nearest folder holding a root is the project's.
    QDir dir(own);
    // From the opened file's folder up to top, the first folder directly holding roots becomes the
    // project's, with all the roots it holds.
    while (true) {
        const QString folder = dir.absolutePath();
        for (const QString &root : std::as_const(roots)) {
            if (QFileInfo(root).absolutePath() == folder)
                project.roots.append(root);
        }
        if (!project.roots.isEmpty()) {
            project.folder = folder;
            break;
        }
        if (folder == top || !dir.cdUp()) {
            // With no root found up to top, the folder is the version-control root, else the
            // opened file's own, and roots stay empty.
            project.folder = vcs.isEmpty() ? own : vcs;
            break;
        }
    }
    // Only the files below the project's folder belong to it.
    const QString prefix = project.folder + u'/';
    project.files.removeIf([&prefix](const QString &file) { return !file.startsWith(prefix); });
    return project;
}

} // namespace nml
