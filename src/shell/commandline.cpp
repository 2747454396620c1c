/*
 * Turns the program's argument list into a CommandLine before any application object exists. One
 * QCommandLineParser is filled with the program's own options, its help and version options, and
 * Qt's window-system options, which are hidden from help, and then parsed. Help, version and parse
 * errors set finished and carry their text in output or error; otherwise at most one FILE is
 * taken. The argc/argv overload converts the process arguments, runs the list overload and prints
 * the results itself.
 */
#include "commandline.h"

#include "modmain.h"

#include "files/localpath.h"

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

// The options QGuiApplication and QApplication take from the command line themselves.
void addQtOptions(QCommandLineParser &parser)
{
    // Each Qt option is registered only so that parse() does not reject it. HiddenFromHelp keeps
    // it out of the help text, and a value name makes the parser take the next argument as its
    // value, as in "-platform offscreen".
    const auto add = [&parser](const char *name, bool takesValue) {
        QCommandLineOption option{QString::fromLatin1(name)};
        if (takesValue)
            option.setValueName(QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    };
    for (const char *name : {"platform", "platformpluginpath", "platformtheme", "plugin",
                             "qwindowgeometry", "qwindowicon", "qwindowtitle", "session", "display",
                             "geometry", "style", "stylesheet", "qmljsdebugger"})
        add(name, true);
    for (const char *name : {"reverse", "widgetcount", "nograb", "dograb", "sync"})
        add(name, false);
}

} // namespace

CommandLine ReadCommandLine(const QStringList &arguments)
{
    // An empty list still yields a name for messages. Otherwise only the file name of the first
    // argument is used, so "/usr/bin/x" shows as "x".
    const QString program =
        arguments.isEmpty() ? QStringLiteral("pixtrel") : QFileInfo(arguments.first()).fileName();

    QCommandLineParser parser;
    // Qt's own options are written with one dash ("-platform offscreen").
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Pixtrel edits the sprite descriptions (NFO files) of TTD graphics "
                       "extensions."));
    // Qt's own help option would also offer --help-all, whose Qt options need an application
    // object to be listed.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Displays this help."));
    parser.addOption(help);
    const QCommandLineOption version = parser.addVersionOption();
    // Answered by the program before this parser runs (see cli::run); listed here for --help.
    parser.addOption(QCommandLineOption(
        QStringLiteral("check"),
        QStringLiteral("Checks each FILE without a window and prints one problem a line, as "
                       "PATH:LINE: error|warning: sprite N: text. Exit status 1 when there is "
                       "an error, 2 when a FILE cannot be read or the output cannot be written, "
                       "else 0.")));
    parser.addOption(QCommandLineOption(
        QStringLiteral("notes"),
        QStringLiteral("With --check: prints the notes too (crop to content, deliberate "
                       "patterns).")));
    parser.addOption(QCommandLineOption(
        QStringLiteral("format"),
        QStringLiteral("With --check: text (the default) or json, one object a line with file, "
                       "line, severity, sprite, code and text."),
        QStringLiteral("FORMAT")));
    parser.addOption(QCommandLineOption(
        QStringLiteral("list"),
        QStringLiteral("Prints one tab-separated row per picture of FILE without a window: sprite, "
                       "picture, line, kind, sheet, depth, zoom, x, y, width, height, xrel, "
                       "yrel.")));
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The NFO file to open."),
                                 QStringLiteral("[FILE]"));
    // Added last, after every option of the program's own, so that the help text lists those
    // first.
    addQtOptions(parser);

    CommandLine result;
    // Every failure ends the program with status 1 and names the program twice: program "p" with
    // reason R gives "p: R Try 'p --help'.".
    const auto fail = [&](const QString &reason) {
        result.finished = true;
        result.status = 1;
        result.error = QStringLiteral("%1: %2 Try '%1 --help'.").arg(program, reason);
        return result;
    };
    if (!parser.parse(arguments))
        return fail(parser.errorText());
    if (parser.isSet(help)) {
        result.finished = true;
        // Qt names the program in the usage line only once an application object exists,
        // which it does not yet.
        const QString text = parser.helpText();
        // helpText() begins with a usage line. Everything before its first newline is replaced by
        // a usage line that names the program; the newline and the rest of the text are kept.
        result.output = QStringLiteral("Usage: %1 [options] [FILE]").arg(program) +
                        text.mid(text.indexOf(u'\n'));
        return result;
    }
    // Help is checked first, so when both options are given only the help is printed.
    if (parser.isSet(version)) {
        result.finished = true;
        result.output = QStringLiteral("Pixtrel ") + VersionText() + u'\n';
        return result;
    }
    const QStringList files = parser.positionalArguments();
    // Two or more files fail. No file leaves file empty, which means nothing is opened.
    if (files.size() > 1)
        return fail(QStringLiteral("Only one file can be opened at a time."));
    if (!files.isEmpty())
        result.file = files.first();
    return result;
}

CommandLine ReadCommandLine(int argc, char **argv)
{
    const QStringList arguments = localpath::arguments(argc, argv);
    const CommandLine command = ReadCommandLine(arguments);
    // Printing happens only in this overload, so the list overload can be called without writing
    // anything to the streams.
    if (!command.output.isEmpty())
        std::fputs(command.output.toLocal8Bit().constData(), stdout);
    if (!command.error.isEmpty())
        std::fprintf(stderr, "%s\n", command.error.toLocal8Bit().constData());
    return command;
}
