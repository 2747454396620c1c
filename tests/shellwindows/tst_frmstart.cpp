/*
 * Checks start-up in three steps: CheckComponents reports which of the JPEG and GIF image plugins
 * are absent from a plugin folder, given the image formats Qt lists; frmStart shows those paths
 * and returns Accepted for Ignore, or Rejected for Exit and for Escape; frmStart::Start ties both
 * to creating the main window. A polling timer answers the dialog, and it is started before the
 * modal call because that call blocks the test until the dialog closes. Every test begins from
 * cleared application settings. The settings-file test puts an odd object at the store path, then
 * removes it, its moved-aside copy and any link target afterwards.
 */
#include "scriptedprompts.h"
#include "testmain.h"

#include "shell/appsettings.h"
#include "shell/frmmain.h"
#include "shell/frmstart.h"
#include "shell/modmain.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>

#include <sys/stat.h>

#include <functional>
#include <memory>

namespace {

// The plugin folder given to the code under test; the expected missing paths are built from it, so
// a row fails if the code joins folder and file name differently.
const QString folder = QStringLiteral("/opt/qt/plugins/imageformats");
const QString jpeg = folder + QStringLiteral("/libqjpeg.so");
const QString gif = folder + QStringLiteral("/libqgif.so");

// Answers the start-up dialog once it is up: presses the named button, or Escape.
void answerStartDialog(const QString &answer, bool *seen)
{
    // The timer has no parent and lives on the heap because it must outlive this call: it fires
    // inside the nested event loop of exec() or Start(), which begins only after this function
    // returns.
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer, seen] {
        // Ticks before the dialog is up find no modal widget, or one that is not a frmStart, and
        // simply wait for the next tick.
        auto *dialog = qobject_cast<frmStart *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        *seen = true;
        if (answer == u"Escape")
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            QTest::mouseClick(dialog->findChild<QPushButton *>(answer), Qt::LeftButton);
        // The timer deletes itself with deleteLater, since this lambda runs inside the timer's own
        // timeout signal; only one answer is ever given.
        timer->deleteLater();
    });
    timer->start();
}

// The settings file, as Qt names it for the program's store.
QString storeFile()
{
    // This is the path the oddSettingsFile test replaces with a pipe, folder or link; it is
    // resolved on the first call and kept for the rest of the run.
    static const QString path =
        QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Veltrane Solutions"))
            .fileName();
    return path;
}

// The settings file under the older organisation name; start() may create one and then expects
// Start to leave nothing there.
QString oldStoreFile()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Pixtrel"))
        .fileName();
}

} // namespace

class tst_frmStart : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function, so settings written by one row cannot leak into the next.
    void init() { appsettings::clear(); }

    void check_data()
    {
        QTest::addColumn<QList<QByteArray>>("formats");
        QTest::addColumn<QString>("pluginFolder");
        QTest::addColumn<QString>("file1");
        QTest::addColumn<QString>("file2");
        // A plugin counts as present when its format is listed, so both expected paths stay empty.
        QTest::newRow("both present") << QList<QByteArray>{"bmp", "gif", "jpeg", "jpg", "png"}
                                      << folder << QString() << QString();
        // JPEG counts as present under the jpg name alone, so nothing is reported.
        QTest::newRow("JPEG known only as jpg")
            << QList<QByteArray>{"gif", "jpg"} << folder << QString() << QString();
        QTest::newRow("GIF missing")
            << QList<QByteArray>{"jpeg", "jpg"} << folder << QString() << gif;
        QTest::newRow("JPEG missing")
            << QList<QByteArray>{"gif", "png"} << folder << jpeg << QString();
        // The slash must not be doubled: the reported paths must equal jpeg and gif, which are
        // built from the folder without it.
        QTest::newRow("both missing, folder with a trailing slash")
            << QList<QByteArray>{"bmp", "png"} << folder + u'/' << jpeg << gif;
    }
    void check()
    {
        QFETCH(QList<QByteArray>, formats);
        QFETCH(QString, pluginFolder);
        QFETCH(QString, file1);
        QFETCH(QString, file2);
        const MissingComponents missing = CheckComponents(formats, pluginFolder);
        QCOMPARE(missing.jpegPlugin, file1);
        QCOMPARE(missing.gifPlugin, file2);
        // any() must be true exactly when at least one of the two paths is non-empty.
        QCOMPARE(missing.any(), !file1.isEmpty() || !file2.isEmpty());
    }

    void dialog_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("result");
        // The result is held as an int so that it compares directly with the int that exec()
        // returns.
        QTest::newRow("Ignore") << QStringLiteral("cmdIgnore") << int(QDialog::Accepted);
        QTest::newRow("Exit") << QStringLiteral("cmdExit") << int(QDialog::Rejected);
        QTest::newRow("Escape presses Exit") << QStringLiteral("Escape") << int(QDialog::Rejected);
    }
    void dialog()
    {
        QFETCH(QString, answer);
        QFETCH(int, result);
        // Only png is known, so both plugins are missing and both file labels are filled.
        frmStart form(CheckComponents({"png"}, folder));
        const auto text = [&form](const char *name) {
            return form.findChild<QLabel *>(QLatin1String(name))->text();
        };
        QCOMPARE(form.windowTitle(), QStringLiteral("Missing File Detected"));
        QCOMPARE(text("lblTitle"), QStringLiteral("The following required file(s) are missing:"));
        QCOMPARE(text("lblFile1"), jpeg);
        QCOMPARE(text("lblFile2"), gif);
        // Too long for the label; the whole path is its tool tip.
        QCOMPARE(form.findChild<QLabel *>(QStringLiteral("lblFile2"))->toolTip(), gif);
        QCOMPARE(text("lblInfo"),
                 QStringLiteral("The above component is included inside the program's ZIP "
                                "package. Please copy it manually to the Windows system folder."));
        QCOMPARE(text("lblSite"), QStringLiteral("Website"));
        QCOMPARE(form.size(), QSize(291, 161));
        auto *exit = form.findChild<QPushButton *>(QStringLiteral("cmdExit"));
        QCOMPARE(exit->text(), QStringLiteral("Exit"));
        // Exit is the default button, so Enter quits rather than ignoring the missing files.
        QVERIFY(exit->isDefault());
        QCOMPARE(form.findChild<QPushButton *>(QStringLiteral("cmdIgnore"))->text(),
                 QStringLiteral("Ignore"));
        // No close box: the two buttons are the only ways out.
        QVERIFY(!(form.windowFlags() & Qt::WindowCloseButtonHint));

        bool seen = false;
        // The timer must be running before exec(), which blocks until one of its ticks answers the
        // dialog.
        answerStartDialog(answer, &seen);
        QCOMPARE(form.exec(), result);
        QVERIFY(seen);
    }

    void start_data()
    {
        QTest::addColumn<QList<QByteArray>>("formats");
        QTest::addColumn<bool>("oldStore");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("dialogShown");
        QTest::addColumn<bool>("mainShown");
        // When both plugins are present no dialog appears and a window is made whatever the old
        // store holds; in the Exit row Start returns null.
        QTest::newRow("both present, no old store")
            << QList<QByteArray>{"gif", "jpeg"} << false << QString() << false << true;
        QTest::newRow("both present, old store")
            << QList<QByteArray>{"gif", "jpeg"} << true << QString() << false << true;
        QTest::newRow("missing, Ignore")
            << QList<QByteArray>{} << true << QStringLiteral("cmdIgnore") << true << true;
        QTest::newRow("missing, Exit")
            << QList<QByteArray>{} << true << QStringLiteral("cmdExit") << true << false;
    }
    void start()
    {
        QFETCH(QList<QByteArray>, formats);
        QFETCH(bool, oldStore);
        QFETCH(QString, answer);
        QFETCH(bool, dialogShown);
        QFETCH(bool, mainShown);
        // The start must raise no prompt at all; shown is checked empty at the end.
        ScriptedPrompts prompts;
        // Writes a key under the old organisation name and flushes it, so a file exists there;
        // after Start it must be gone in every row, even after Exit.
        if (oldStore) {
            QSettings old(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Pixtrel"));
            old.setValue(QStringLiteral("PIXTREL/LastFolder"), QStringLiteral("/old/"));
            old.sync();
            QVERIFY(QFile::exists(oldStoreFile()));
        }
        // A folder unlike ProgramFolder(), so the check after Start shows that Start resets it to
        // the program folder with a trailing slash.
        SetAppFolder(QStringLiteral("/somewhere/else/"));

        bool seen = false;
        if (!answer.isEmpty())
            answerStartDialog(answer, &seen);
        // Start returns null when the user chose Exit; otherwise it hands back a visible main
        // window.
        const std::unique_ptr<frmMain> window = frmStart::Start(formats, folder);

        QCOMPARE(seen, dialogShown);
        QCOMPARE(window != nullptr, mainShown);
        if (window)
            QVERIFY(window->isVisible());
        QVERIFY(!QFile::exists(oldStoreFile()));
        QCOMPARE(AppFolder(), ProgramFolder() + u'/');
        QVERIFY(prompts.shown.isEmpty());
    }

    // A settings file that is a named pipe blocked the start for good, and a folder could
    // never be written: anything but a file is moved aside and the window says so once it is
    // up. A link to a file is read as the file.
    void oddSettingsFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("note"); // in the status bar; empty for none
        QTest::newRow("a named pipe") << QStringLiteral("pipe") << QStringLiteral("a named pipe");
        QTest::newRow("a folder") << QStringLiteral("folder") << QStringLiteral("a folder");
        QTest::newRow("a link to a named pipe")
            << QStringLiteral("link to pipe") << QStringLiteral("a named pipe");
        QTest::newRow("a link to a file") << QStringLiteral("link to file") << QString();
    }
    void oddSettingsFile()
    {
        QFETCH(QString, kind);
        QFETCH(QString, note);
        ScriptedPrompts prompts;
        // Pipe and folder kinds are made right at the store path, while the link kinds put a pipe
        // or a file at target and link the store path to it.
        const QString path = storeFile();
        const QByteArray native = QFile::encodeName(path);
        // The name Start is expected to move a non-file store to; tidy removes it first, so each
        // row expects this same first name.
        const QString aside = path + QStringLiteral(".not-a-file-1");
        const QString target = path + QStringLiteral(".target");
        // Closes the settings store, then deletes the store path, the moved-aside name and the
        // link target; a real folder is removed recursively, while a link is only unlinked, so its
        // target's contents stay untouched.
        const auto tidy = [&] {
            appsettings::close();
            for (const QString &name : {path, aside, target}) {
                if (QFileInfo(name).isDir() && !QFileInfo(name).isSymLink())
                    QDir(name).removeRecursively();
                QFile::remove(name);
            }
        };
        // Tidies before as well as after, so leftovers from an earlier failed run cannot change
        // what Start finds.
        tidy();
        const auto tidyAfter = qScopeGuard(tidy);
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        if (kind == u"pipe") {
            // A FIFO readable and writable by the owner; opening it for reading blocks until a
            // writer opens it.
            QCOMPARE(::mkfifo(native.constData(), 0600), 0);
        } else if (kind == u"folder") {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == u"link to pipe") {
            QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
            QVERIFY(QFile::link(target, path));
        } else {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // A key read back later through appsettings, which shows that the linked file served
            // as the store.
            file.write("[PIXTREL]\nProbe=kept\n");
            file.close();
            QVERIFY(QFile::link(target, path));
        }

        // Both plugins are listed, so no dialog appears; the window must come up whatever sits at
        // the store path.
        const std::unique_ptr<frmMain> window = frmStart::Start({"gif", "jpeg"}, folder);
        QVERIFY(window && window->isVisible());
        QVERIFY(prompts.shown.isEmpty());
        const QString shown = window->statusBar()->currentMessage();
        // The link-to-file row: no note appears, the value from the target is read, and the link
        // itself stays in place.
        if (note.isEmpty()) {
            QCOMPARE(shown, QString());
            QCOMPARE(appsettings::read(appsettings::section(), QStringLiteral("Probe")),
                     QStringLiteral("kept"));
            QVERIFY(QFileInfo(path).isSymLink());
            return;
        }
        QVERIFY2(shown.contains(note) && shown.contains(QStringLiteral("default settings")),
                 qPrintable(shown));
        // Moved aside as it was; the settings are written in its place.
        QVERIFY(QFileInfo(aside).exists() || QFileInfo(aside).isSymLink());
        // Only the folder kind leaves a directory aside; a pipe, or a link to one, does not.
        QCOMPARE(QFileInfo(aside).isDir(), kind == u"folder");
        // Writing and syncing must now create a regular file at the store path, rather than write
        // through a link.
        appsettings::write(appsettings::section(), QStringLiteral("Probe"), QStringLiteral("new"));
        QVERIFY(appsettings::sync());
        QVERIFY(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink());
        // Said once: the next window starts quietly.
        frmMain second;
        QCOMPARE(second.statusBar()->currentMessage(), QString());
    }
};

PIXTREL_TEST_MAIN(tst_frmStart)
#include "tst_frmstart.moc"
