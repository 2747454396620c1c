#pragma once

#include "files/fileexists.h"

#include <QString>

class QPainter;
class QWidget;

// Small shell procedures the windows share.


// The path up to and including its last separator ('/' or '\'); empty without one.
QString GetFolder(const QString &path);

// Opens a web or mailto address with the desktop's default handler. Reports nothing.
void ShellOpen(const QString &target);

// Opens the program's home page.
void OpenHomePage();

// Draws the program icon, 32 x 32, with its top-left corner at (x, y).
void DrawAppIcon(QPainter &painter, int x, int y);

// The program's version as major.minor.revision ("1.2.0").
QString VersionText();

// The main window's title: "Pixtrel 1.2.0" without a file, else "NAME.nfo[*] - Pixtrel 1.2.0",
// where Qt shows its modified mark in place of "[*]".
QString MainCaption(const QString &nfoPath);

// The program's folder with exactly one trailing '/'; set at start-up.
QString AppFolder();
void SetAppFolder(const QString &folder);

// The folder of the program's executable, without a trailing separator.
QString ProgramFolder();

// The addresses of the Help menu and the About window. Each is a setting in section
// "PIXTREL" with a default, so a packager or user can point them elsewhere.
namespace links {
QString forums();
QString spritesWiki();
QString grfCodec();
QString homePage();
QString makerMail();   // a mailto: address whose subject is "Pixtrel:"
QString makerName();
} // namespace links
