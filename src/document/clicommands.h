#pragma once

#include <QStringList>

#include <cstdio>

// The commands that answer scripts and editors rather than a person: --check and --list. They
// read with the window's reader, need no display and write no file (no preview, no setting,
// no cache).
namespace cli {

// Exit statuses of --check (and --list, which knows no problems): 2 when a named file cannot be
// read or the command is misused, else 1 when a problem is an error, else 0.
enum Status : int { Clean = 0, HasErrors = 1, Unreadable = 2 };

// Whether the arguments (the program's name first) ask for --check or --list.
bool isCommand(const QStringList &arguments);
bool isCommand(int argc, char **argv);

// 2 as well when the output cannot be written (a full disk, a closed pipe).

struct CheckOptions {
    bool notes = false; // notes (crop to content, deliberate patterns) are left out unless asked
    bool json = false;  // one JSON object a line in place of the text
};

// Prints each file's problems, one a line: "PATH:LINE: error: sprite N: text", or with json
// {"file", "line", "severity", "sprite", "code", "text"} (see checks::kindCode()).
int check(const QStringList &files, FILE *out, FILE *err, const CheckOptions &options = {});
// Prints one tab-separated row per picture of the file: sprite, picture, line, kind, sheet,
// depth, zoom, x, y, width, height, xrel, yrel.
int list(const QString &file, FILE *out, FILE *err);

// Runs the command the arguments ask for under a core application object of its own; argc
// and argv are the process's.
int run(int argc, char **argv);

} // namespace cli
