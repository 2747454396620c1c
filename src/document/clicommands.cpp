#include "clicommands.h"

#include "checks.h"
#include "nfodocument.h"
#include "spriteformat.h"

#include "files/localpath.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace cli {

namespace {

const QString CheckOption = QStringLiteral("--check");
const QString ListOption = QStringLiteral("--list");

void print(FILE *to, QByteArrayView bytes)
{
    // An empty view may have no data at all, which fwrite must not be given.
    if (!bytes.isEmpty())
        std::fwrite(bytes.data(), 1, size_t(bytes.size()), to);
}

// Paths among the text are printed as the bytes they were given as.
QByteArray local(const QString &text)
{
    return localpath::toNative(text);
}

// Messages as compilers give them: no capital to start, no full stop to end.
QString asMessage(QString text)
{
    if (!text.isEmpty())
        text[0] = text[0].toLower();
    while (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

// Opens the file as the window does, with no preview folder: nothing is made on disk.
bool openDocument(nfo::NfoDocument &document, const QString &file, FILE *err)
{
    nfo::LoadError failure;
    if (document.open(file, QString(), &failure))
        return true;
    print(err, local(QStringLiteral("%1: error: %2\n").arg(file, asMessage(failure.description))));
    return false;
}

} // namespace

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

int check(const QStringList &files, FILE *out, FILE *err)
{
    bool unreadable = false;
    bool errors = false;
    for (const QString &file : files) {
        nfo::NfoDocument document;
        if (!openDocument(document, file, err)) {
            unreadable = true;
            continue;
        }
        QList<checks::Problem> problems = checks::checkDocument(document);
        problems += checks::checkDocumentSheets(document, checks::SheetDetail::Pixels);
        checks::sortProblems(problems);
        QByteArray text;
        for (const checks::Problem &problem : problems) {
            errors = errors || problem.severity == checks::Severity::Error;
            text += local(QStringLiteral("%1:%2: %3: sprite %4: %5\n")
                              .arg(file)
                              .arg(problem.line)
                              .arg(checks::severityName(problem.severity))
                              .arg(problem.sprite)
                              .arg(problem.text + document.format().problemNote(problem.sprite, problem.entry)));
        }
        print(out, text);
    }
    std::fflush(out);
    return unreadable ? Unreadable : errors ? HasErrors : Clean;
}

int list(const QString &file, FILE *out, FILE *err)
{
    nfo::NfoDocument document;
    if (!openDocument(document, file, err))
        return Unreadable;
    print(out, document.format().listing());
    std::fflush(out);
    return Clean;
}

int run(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = localpath::arguments(argc, argv);
    const QString program =
        arguments.isEmpty() ? QStringLiteral("pixtrel") : QFileInfo(arguments.first()).fileName();
    const auto misuse = [&](const QString &reason) {
        print(stderr, local(QStringLiteral("%1: %2 Try '%1 --help'.\n").arg(program, reason)));
        return int(Unreadable);
    };

    QString command;
    QStringList files;
    bool optionsEnd = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (!optionsEnd && argument == u"--") {
            optionsEnd = true;
        } else if (!optionsEnd && (argument == CheckOption || argument == ListOption)) {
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
    if (command == ListOption) {
        if (files.size() > 1)
            return misuse(QStringLiteral("--list takes one file."));
        return list(files.first(), stdout, stderr);
    }
    return check(files, stdout, stderr);
}

} // namespace cli
