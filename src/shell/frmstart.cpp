#include "frmstart.h"

#include "appsettings.h"
#include "frmmain.h"
#include "modmain.h"

#include <QApplication>
#include <QCommandLineParser>

namespace frmStart {

int run(QApplication &app)
{
    QApplication::setApplicationName(QStringLiteral("Pixtrel"));
    QApplication::setApplicationVersion(QStringLiteral("%1.%2.%3")
                                            .arg(PIXTREL_VERSION_MAJOR)
                                            .arg(PIXTREL_VERSION_MINOR)
                                            .arg(PIXTREL_VERSION_PATCH));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Sprite editor for NFO files"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("The NFO file to open."),
                                 QStringLiteral("[FILE.nfo]"));
    parser.process(app);

    appsettings::removeOldStore();
    SetAppFolder(ProgramFolder());

    frmMain window;
    window.show();
    const QStringList files = parser.positionalArguments();
    if (!files.isEmpty())
        window.openPath(files.first());
    return app.exec();
}

} // namespace frmStart
