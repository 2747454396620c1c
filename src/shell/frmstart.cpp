/*
 * Starts the program: it checks that the JPEG and GIF image plugins can be read, shows a
 * fixed-size dialog naming any plugin file that is missing, then builds and shows the main window
 * and runs the event loop. run sets the application's names and calls Start with the formats Qt's
 * image reader supports and the plugin folder. It opens a file named on the command line only once
 * a window exists. Start removes the old settings store and records the program folder before the
 * check, so both happen even when the user leaves through the dialog. Ignore accepts the dialog
 * and Exit rejects it, and only acceptance leads on to the main window.
 */
#include "frmstart.h"

#include "appsettings.h"
#include "frmmain.h"
#include "modmain.h"
#include "prompts.h"
#include "windowstate.h"

#include "files/localpath.h"
#include "viewer/elidedlabel.h"
#include "viewer/shorttext.h"
#include "viewer/widgetutil.h"

#include <QApplication>
#include <QFileInfo>
#include <QDir>
#include <QImageReader>
#include <QLabel>
#include <QLibraryInfo>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

namespace {

// The plugin paths are long; the file's name at the end is what must stay readable.
QLabel *makeFileLabel(QWidget *parent, const char *name, const QString &text, const QRect &place)
{
    auto *label = new ElidedLabel(text, Qt::ElideMiddle, parent);
    label->setObjectName(QLatin1String(name));
    // The label elides against the width of this fixed rectangle. An empty path leaves the label
    // blank, which is what happens when only one of the two plugins is missing.
    label->setGeometry(place);
    return label;
}

QPushButton *makeButton(QWidget *parent, const char *name, const QString &text, const QRect &place)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(place);
    return button;
}

} // namespace

// JPEG counts as present when either "jpeg" or "jpg" is among the readable formats. The match is
// exact, so format names must be lower-case, as Qt's reader reports them. Example: formats
// {"png","jpg"} with folder "/usr/plugins" give an empty jpegPlugin and a gifPlugin of
// "/usr/plugins/libqgif.so".
MissingComponents CheckComponents(const QList<QByteArray> &readableFormats,
                                  const QString &pluginFolder)
{
    const auto readable = [&readableFormats](const char *format) {
        return readableFormats.contains(QByteArray(format));
    };
    // The separator is added only when it is missing, so "/a/" and "/a" both give "/a/libqgif.so".
    const QString folder = pluginFolder.endsWith(u'/') ? pluginFolder : pluginFolder + u'/';
    MissingComponents missing;
    if (!readable("jpeg") && !readable("jpg"))
        missing.jpegPlugin = folder + QStringLiteral("libqjpeg.so");
    if (!readable("gif"))
        missing.gifPlugin = folder + QStringLiteral("libqgif.so");
    return missing;
}

QString ImagePluginFolder()
{
    // The first plugin folder that exists is where Qt looks first.
    const QStringList libraryPaths = QCoreApplication::libraryPaths();
    for (const QString &path : libraryPaths) {
        const QString folder = path + QStringLiteral("/imageformats");
        if (QDir(folder).exists())
            return folder;
    }
    // This is the fallback when no library path holds an imageformats folder. It is returned even
    // if it does not exist, so the dialog still has a path to show.
    return QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/imageformats");
}

// CustomizeWindowHint with only the title hint leaves the title bar without its other buttons, so
// the buttons and Escape are the ways out.
frmStart::frmStart(const MissingComponents &missing, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmStart"));
    setWindowTitle(QStringLiteral("Missing File Detected"));
    const QFont font = programFont();
    setFont(font);
    // Every position and size goes through px() and nothing is laid out by a layout manager;
    // setFixedSize keeps the user from resizing the dialog.
    setFixedSize(px(4365), px(2415));

    lblTitle =
        makeLabel(this, "lblTitle", QStringLiteral("The following required file(s) are missing:"),
                  QRect(px(120), px(120), 0, 0));
    // The title turns red because only the window-text role of the label's own palette is changed.
    QPalette red = lblTitle->palette();
    red.setColor(QPalette::WindowText, QColor(0xFF, 0, 0));
    lblTitle->setPalette(red);
    // adjustSize runs after the text and palette are set, which gives the zero-sized rectangle its
    // real size.
    lblTitle->adjustSize();

    lblFile1 = makeFileLabel(this, "lblFile1", missing.jpegPlugin,
                             QRect(px(120), px(480), px(4095), px(255)));
    lblFile2 = makeFileLabel(this, "lblFile2", missing.gifPlugin,
                             QRect(px(120), px(720), px(4095), px(255)));
    lblInfo = makeLabel(this, "lblInfo",
                        QStringLiteral("The above component is included inside the program's ZIP "
                                       "package. Please copy it manually to the Windows system "
                                       "folder."),
                        QRect(px(120), px(1080), px(4095), px(615)));
    lblInfo->setWordWrap(true);
    lblInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    lblSite = makeLabel(this, "lblSite", QStringLiteral("Website"), QRect(px(120), px(2040), 0, 0));
    QFont link = font;
    link.setBold(true);
    link.setUnderline(true);
    lblSite->setFont(link);
    QPalette title = lblSite->palette();
    // The site label takes the active Highlight colour, and together with the bold underline and
    // pointing cursor it looks like a link.
    title.setColor(QPalette::WindowText, title.color(QPalette::Active, QPalette::Highlight));
    lblSite->setPalette(title);
    lblSite->setCursor(Qt::PointingHandCursor);
    lblSite->adjustSize();

    cmdIgnore = makeButton(this, "cmdIgnore", QStringLiteral("Ignore"),
                           QRect(px(1920), px(1920), px(1095), px(375)));
    // Exit is the default button, so Enter ends the program. autoDefault is switched off on Ignore
    // so that it does not become the default when it gets focus.
    cmdIgnore->setAutoDefault(false);
    cmdExit = makeButton(this, "cmdExit", QStringLiteral("Exit"),
                         QRect(px(3120), px(1920), px(1095), px(375)));
    cmdExit->setDefault(true);
    connect(cmdIgnore, &QPushButton::clicked, this, &QDialog::accept);
    // Exit is also the cancel button: Escape lands in reject() as well.
    connect(cmdExit, &QPushButton::clicked, this, &QDialog::reject);
}

frmStart::~frmStart() = default;

// Draws two rules in the window-text colour after the base paint: one between the title and the
// file labels, one between the info text and the buttons.
void frmStart::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawLine(px(120), px(360), px(4200), px(360));
    painter.drawLine(px(120), px(1800), px(4200), px(1800));
}

std::unique_ptr<frmMain> frmStart::Start(const QList<QByteArray> &readableFormats,
                                         const QString &pluginFolder)
{
    appsettings::removeOldStore();
    SetAppFolder(ProgramFolder());

    const MissingComponents missing = CheckComponents(readableFormats, pluginFolder);
    // The dialog is built only when something is missing. On Exit or Escape no main window is
    // created and the caller gets nullptr.
    if (missing.any()) {
        frmStart dialog(missing);
        if (dialog.exec() != QDialog::Accepted)
            return nullptr;
    }
    // The size is set before show, so the first frame already has it. A window without a screen
    // keeps its own size.
    auto window = std::make_unique<frmMain>();
    // A first start gives the viewer room; later starts come back as the window was left.
    if (!windowstate::hasSaved() && window->screen())
        window->resize(windowstate::firstStartSize(window->minimumSizeHint(),
                                                   window->screen()->availableSize()));
    window->show();
    return window;
}

// Returns 1 when the user left through the missing-file dialog, otherwise the event loop's exit
// code. The unique_ptr keeps the main window alive until app.exec returns and destroys it
// afterwards.
int frmStart::run(QApplication &app, const QString &file)
{
    QApplication::setApplicationName(QStringLiteral("Pixtrel"));
    QApplication::setApplicationVersion(VersionText());
    QGuiApplication::setDesktopFileName(QStringLiteral("pixtrel"));

    const std::unique_ptr<frmMain> window =
        Start(QImageReader::supportedImageFormats(), ImagePluginFolder());
    if (!window)
        return 1;
    // An empty file means nothing was named on the command line.
    if (!file.isEmpty())
        OpenStartFile(*window, file);
    return app.exec();
}

void OpenStartFile(frmMain &window, const QString &path)
{
    // Reported here rather than as a load error: a mistyped name is no fault of the file. A
    // folder, pipe or device goes on to the open, which says what it is.
    if (!localpath::exists(path)) {
        showMessage(&window, Prompts::Icon::Warning,
                    QStringLiteral("The file %1 does not exist.").arg(shorttext::shownPath(path)));
        return;
    }
    window.openPath(path);
}
