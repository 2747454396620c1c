#pragma once

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QString>

#include <memory>

class QApplication;
class QLabel;
class QPushButton;
class frmMain;

// The image plugins the program cannot do without (the terrain tiles and custom backgrounds
// are JPEG and GIF pictures), as a check of what is present sees them.
struct MissingComponents {
    QString jpegPlugin; // the plugin file expected, when JPEG pictures cannot be read
    QString gifPlugin;  // the same for GIF

    bool any() const { return !jpegPlugin.isEmpty() || !gifPlugin.isEmpty(); }
};

// Which plugins are missing, given the image formats that can be read and the folder the
// plugins are expected in.
MissingComponents CheckComponents(const QList<QByteArray> &readableFormats,
                                  const QString &pluginFolder);

// The folder Qt loads image-format plugins from.
QString ImagePluginFolder();

// The program's start and the "Missing File Detected" dialog it shows when a required
// component is missing: "Ignore" goes on to the main window, "Exit" ends the program.
class frmStart : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmStart)

public:
    explicit frmStart(const MissingComponents &missing, QWidget *parent = nullptr);
    ~frmStart() override;

    // The program's entry once the command line was read: starts up, opens the file named
    // there (if any) and runs until the end.
    static int run(QApplication &app, const QString &file);

    // Clears what older versions stored, records the program's folder and checks the
    // components; asks the user when one is missing. Returns the main window, shown, or
    // nothing when the user chose "Exit".
    static std::unique_ptr<frmMain> Start(const QList<QByteArray> &readableFormats,
                                          const QString &pluginFolder);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *lblTitle = nullptr;
    QLabel *lblFile1 = nullptr;
    QLabel *lblFile2 = nullptr;
    QLabel *lblInfo = nullptr;
    QLabel *lblSite = nullptr;
    QPushButton *cmdIgnore = nullptr;
    QPushButton *cmdExit = nullptr;
};

// Opens the file named on the command line in the window; a file that does not exist is
// reported there, and the window stays without a document.
void OpenStartFile(frmMain &window, const QString &path);
