/*
 * Parses the arguments for --check or --list, opens each named file with the document reader, and
 * prints either the problems the checks find or the format's listing. The exit status is one of
 * cli::Status. run() reads the arguments once to pick the command, the options and the files, then
 * hands off to check() or list(). Both of those open files through openDocument(), which flushes
 * standard output before it reports a failed open on standard error. check() runs the line checks
 * and the sheet checks for each file, sorts the results and writes one buffered block per file. A
 * failed write on standard output turns the status into Unreadable.
 */
#include "clicommands.h"

#include "checks.h"
#include "nfodocument.h"
#include "spriteformat.h"

#include "files/localpath.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace cli {

namespace {

// These are matched whole, except FormatOption: its trailing "=" lets run() find it with
// startsWith() and take the value with mid().
const QString CheckOption = QStringLiteral("--check");
const QString ListOption = QStringLiteral("--list");
const QString NotesOption = QStringLiteral("--notes");
const QString FormatOption = QStringLiteral("--format=");

// False when the bytes could not all be written.
bool print(FILE *to, QByteArrayView bytes)
{
    // An empty view may have no data at all, which fwrite must not be given.
    if (bytes.isEmpty())
        return !std::ferror(to);
    // With an item size of 1, fwrite's count is in bytes, so a short count means a partial write.
    // ferror also catches an error that an earlier write left set on the stream.
    return std::fwrite(bytes.data(), 1, size_t(bytes.size()), to) == size_t(bytes.size()) &&
           !std::ferror(to);
}

// Paths among the text are printed as the bytes they were given as.
QByteArray local(const QString &text)
{
    return localpath::toNative(text);
}

// Text as its bytes, control bytes escaped ("\x00"), so that a line stays a line: names may
// hold any byte but the slash and NUL.
QByteArray escaped(const QByteArray &bytes)
{
    QByteArray shown;
    shown.reserve(bytes.size());
    for (const char c : bytes) {
        const uchar u = uchar(c);
        // Only C0 controls and DEL are escaped; bytes of 0x80 and above pass unchanged, so
        // multi-byte local encodings stay whole. For example, byte 0x0a becomes the four
        // characters "\x0a", and rightJustified pads "7" to "07".
        if (u < 0x20 || u == 0x7f)
            shown += QByteArray("\\x") + QByteArray::number(u, 16).rightJustified(2, '0');
        else
            shown += c;
    }
    return shown;
}

// check() escapes the name once per file and reuses it for every problem line.
QByteArray shownName(const QString &file)
{
    return escaped(local(file));
}

// Standard output goes before standard error, so that lines never interleave.
bool printError(FILE *out, FILE *err, QByteArrayView bytes)
{
    // Only the result of the standard output flush is returned; the results of the error stream's
    // write and flush are not.
    const bool flushed = std::fflush(out) == 0;
    print(err, bytes);
    std::fflush(err);
    return flushed;
}

// Messages as compilers give them: no capital to start, no full stop to end.
QString asMessage(QString text)
{
    // Only the first character is lowered, and every trailing full stop goes, so "Cannot read
    // it..." becomes "cannot read it".
    if (!text.isEmpty())
        text[0] = text[0].toLower();
    while (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

// Opens the file as the window does, with no preview folder: nothing is made on disk.
bool openDocument(nfo::NfoDocument &document, const QString &file, FILE *out, FILE *err)
{
    nfo::LoadError failure;
    // On failure the line printed reads "PATH: error: description", escaped as a whole.
    if (document.open(file, QString(), &failure))
        return true;
    printError(out, err,
               escaped(local(file + QStringLiteral(": error: ") + asMessage(failure.description))) + '\n');
    return false;
}

} // namespace

// Index 0 is the program's name, so the scan starts at 1. After "--" nothing counts, so a file
// named "--check" there asks for no command. Help and version return false even after --check:
// "--check a.nfo --help" gives false.
bool isCommand(const QStringList &arguments)
{
    bool asked = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == u"--")
            break;
        // Help and the version win, as they do for the window.
        if (argument == u"-h" || argument == u"--help" || argument == u"-v" || argument == u"--version")
            return false;
        asked = asked || argument == CheckOption || argument == ListOption;
    }
    return asked;
}

bool isCommand(int argc, char **argv)
{
    const QStringList arguments = localpath::arguments(argc, argv);
    return isCommand(arguments);
}

// unreadable is set when any file fails to open, and the loop goes on with the next file. errors
// is set when any printed problem is an error. written stays true while every write succeeds.
int check(const QStringList &files, FILE *out, FILE *err, const CheckOptions &options)
{
    bool unreadable = false;
    bool errors = false;
    bool written = true;
    for (const QString &file : files) {
        nfo::NfoDocument document;
        if (!openDocument(document, file, out, err)) {
            unreadable = true;
            continue;
        }
        QList<checks::Problem> problems = checks::checkDocument(document);
        // Pixels decodes every sheet so that crop notes can be made. Faults still decodes 8bpp
        // sheets for white pixels, but it skips crop notes.
        problems += checks::checkDocumentSheets(document, options.notes ? checks::SheetDetail::Pixels
                                                                        : checks::SheetDetail::Faults);
        // The line problems and the sheet problems are merged into one reading order here.
        checks::sortProblems(problems);
        const QByteArray name = shownName(file);
        QByteArray text;
        for (const checks::Problem &problem : problems) {
            // Notes are dropped from both lists, so --notes decides about line notes as well as
            // sheet notes.
            if (problem.severity == checks::Severity::Note && !options.notes)
                continue;
            // Only an error sets HasErrors; printed warnings and notes leave the status Clean.
            errors = errors || problem.severity == checks::Severity::Error;
            const QString message =
                problem.text + document.format().problemNote(problem.sprite, problem.entry);
            if (options.json) {
                // The "file" value is the path's local bytes decoded again, not the escaped form;
                // the JSON writer escapes control characters itself.
                QJsonObject object{{QStringLiteral("file"), QString::fromLocal8Bit(local(file))},
                                   {QStringLiteral("line"), problem.line},
                                   {QStringLiteral("severity"), checks::severityName(problem.severity)},
                                   {QStringLiteral("code"), checks::kindCode(problem.kind)},
                                   {QStringLiteral("text"), message}};
                // A problem with no sprite (-1) gets no "sprite" key, just as the text form leaves
                // out "sprite N:".
                if (problem.sprite >= 0)
                    object.insert(QStringLiteral("sprite"), problem.sprite);
                text += QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
                continue;
            }
            text += name;
            // The whole line is escaped, so control bytes in the message are escaped too, e.g.
            // "a.nfo:12: error: sprite 3: text". The two-argument arg() fills severity and message
            // in one pass, so a "%" sequence inside the message is never taken for a marker.
            text += escaped(local(problem.sprite >= 0
                              ? QStringLiteral(":%1: %2: sprite %3: %4")
                                    .arg(problem.line)
                                    .arg(checks::severityName(problem.severity))
                                    .arg(problem.sprite)
                                    .arg(message)
                              : QStringLiteral(":%1: %2: %3")
                                    .arg(problem.line)
                                    .arg(checks::severityName(problem.severity), message)));
            text += '\n';
        }
        // A failed write for one file marks written false, but later files are still checked and
        // printed.
        written = print(out, text) && written;
    }
    // The final flush catches writes that fail only when buffered data reaches the stream, such as
    // a closed pipe.
    written = std::fflush(out) == 0 && !std::ferror(out) && written;
    // A failed output outranks every problem status.
    if (!written)
        return Unreadable;
    // The precedence is Unreadable, then HasErrors, then Clean.
    return unreadable ? Unreadable : errors ? HasErrors : Clean;
}

int list(const QString &file, FILE *out, FILE *err)
{
    nfo::NfoDocument document;
    if (!openDocument(document, file, out, err))
        return Unreadable;
    const bool written = print(out, document.format().listing());
    return std::fflush(out) == 0 && written && !std::ferror(out) ? Clean : Unreadable;
}

int run(int argc, char **argv)
{
    // QCoreApplication keeps argc by reference, so it relies on the process's argc and argv living
    // for the whole run.
    QCoreApplication app(argc, argv);
    const QStringList arguments = localpath::arguments(argc, argv);
    // Messages name the program by the base name of the first argument, or "pixtrel" when there
    // are no arguments at all.
    const QString program =
        arguments.isEmpty() ? QStringLiteral("pixtrel") : QFileInfo(arguments.first()).fileName();
    // Every misuse prints "PROG: reason Try 'PROG --help'." and gives status 2.
    const auto misuse = [&](const QString &reason) {
        printError(stdout, stderr, local(QStringLiteral("%1: %2 Try '%1 --help'.\n").arg(program, reason)));
        return int(Unreadable);
    };

    QString command;
    QStringList files;
    CheckOptions options;
    // The flag lets the check after the loop refuse --notes or --format with --list, whatever
    // order they came in.
    bool checkOnly = false; // an option that only --check takes was given
    bool optionsEnd = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        // After the first "--", every argument is a file, including ones that start with "-" and a
        // second "--".
        if (!optionsEnd && argument == u"--") {
            optionsEnd = true;
        } else if (!optionsEnd && argument == NotesOption) {
            options.notes = checkOnly = true;
        } else if (!optionsEnd && (argument.startsWith(FormatOption) || argument == u"--format")) {
            // "--format=json" or, as the help writes it, "--format json".
            if (argument == u"--format" && i + 1 >= arguments.size())
                return misuse(QStringLiteral("--format takes text or json."));
            const QString format =
                argument == u"--format" ? arguments[++i] : argument.mid(FormatOption.size());
            if (format != u"json" && format != u"text")
                return misuse(QStringLiteral("--format takes text or json, not '%1'.").arg(format));
            options.json = format == u"json";
            checkOnly = true;
        } else if (!optionsEnd && (argument == CheckOption || argument == ListOption)) {
            // Repeating the same command is accepted; only mixing the two is misuse.
            if (!command.isEmpty() && command != argument)
                return misuse(QStringLiteral("--check and --list cannot be given together."));
            command = argument;
        } else if (!optionsEnd && argument.startsWith(u'-') && argument.size() > 1) {
            return misuse(QStringLiteral("Unknown option '%1'.").arg(argument));
        } else {
            files.append(argument);
        }
    }
    if (files.isEmpty())
        return misuse(QStringLiteral("%1 needs a file.").arg(command));
    // Any command but --list runs check(), including when no command word was given.
    if (command == ListOption) {
        if (files.size() > 1)
            return misuse(QStringLiteral("--list takes one file."));
        if (checkOnly)
            return misuse(QStringLiteral("--notes and --format go with --check."));
        return list(files.first(), stdout, stderr);
    }
    return check(files, stdout, stderr, options);
}

} // namespace cli
