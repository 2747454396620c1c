#pragma once

class QApplication;

// The program's start: clears what older versions stored, records the program's folder and
// opens the main window (with the file named on the command line, if any).
namespace frmStart {

int run(QApplication &app);

} // namespace frmStart
