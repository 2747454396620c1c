#include "shell/frmstart.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return frmStart::run(app);
}
