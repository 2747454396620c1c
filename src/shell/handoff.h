#pragma once

#include <QString>

// Handing a saved NFO file over to Corvane, the maker's GRF encoder: which GRF it should
// build, the settings Corvane reads at its start, and starting it.
class QWidget;

namespace handoff {

// The GRF file that GRF Codec's layout pairs with an NFO file: every folder named
// "sprites" (any letter case) left out and the final ".nfo" made ".grf"; the rest keeps its
// letter case. Empty for a file that does not end in ".nfo", which would otherwise name
// the NFO file itself.
QString GrfPathFor(const QString &nfoPath);

// Why an encoder cannot be handed the file: a program takes its arguments and settings as
// text, which cannot carry a name that is not UTF-8. Empty when the name is UTF-8.
QString NameRefusal(const QString &program, const QString &nfoPath);

// A folder without its trailing '/'; the root folder stays "/".
QString WithoutTrailingSeparator(const QString &folder);

// Tells Corvane to encode the GRF from the source folder: "AutoEncode", "LastEncoded" and
// "SourceDir" in section "KORV", written through to disk before Corvane can read them.
void WriteEncodeSettings(const QString &grfPath, const QString &sourceDir);

// Whether the path names a program Corvane can be started from: an existing, executable
// regular file with a name of at least three characters.
bool CanStartCorvane(const QString &corvanePath);

// Starts Corvane by its path, without a shell and without arguments, in the working
// folder. False when it cannot be started.
bool StartCorvane(const QString &corvanePath, const QString &workingFolder);

// Starts Corvane from the program's folder, or says over the window that it cannot be found.
void LaunchCorvane(QWidget *window, const QString &corvanePath);

} // namespace handoff
