#pragma once

#include <QString>
#include <QStringList>

// What the command line asks for. It is read before any window or display exists, so that
// --help and --version also work where there is no display.
struct CommandLine {
    bool finished = false; // the program ends at once, with status
    int status = 0;
    QString output; // for standard output: the help or the version
    QString error;  // one line for standard error
    QString file;   // the NFO file to open; empty for none
};

// Reads the arguments, the program's own name first. Qt's window-system options (-platform,
// -style and the like) are let through for the application object to take.
CommandLine ReadCommandLine(const QStringList &arguments);

// Reads the process's arguments and prints what they produced.
CommandLine ReadCommandLine(int argc, char **argv);
