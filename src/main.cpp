#include "document/clicommands.h"
#include "files/safefile.h"
#include "shell/commandline.h"
#include "shell/frmstart.h"

#include <QApplication>

int main(int argc, char **argv)
{
    // A size limit then fails a write instead of ending the program with the edits.
    nfo::ignoreFileSizeSignal();
    // --check and --list, like --help and --version, answer before a display is needed.
    if (cli::isCommand(argc, argv))
        return cli::run(argc, argv);
    const CommandLine command = ReadCommandLine(argc, argv);
    if (command.finished)
        return command.status;
    QApplication app(argc, argv);
    return frmStart::run(app, command.file);
}
