#include "document/safefile.h"
#include "shell/commandline.h"
#include "shell/frmstart.h"

#include <QApplication>

int main(int argc, char **argv)
{
    nfo::ignoreFileSizeSignal();
    // --help and --version answer before a display is needed.
    const CommandLine command = ReadCommandLine(argc, argv);
    if (command.finished)
        return command.status;
    QApplication app(argc, argv);
    return frmStart::run(app, command.file);
}
