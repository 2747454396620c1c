/*
 * Tests the about window and the helpers that build its text. The helpers are the OS description
 * builders for Windows version records and for Linux kernel and os-release data, the kilobyte
 * formatter and the meminfo reader. Each is fed table rows and compared with exact strings. The
 * window tests build frmAbout with a counting memory callback, so the timed refresh of the memory
 * line can be seen. QDesktopServices sends mailto, http and https to a UrlRecorder, so link clicks
 * are recorded instead of opened. init clears the settings and the recorded URLs before every test
 * function, and the last test opens the window from the main window's menu and closes it from
 * inside the modal loop.
 */
#include "scriptedprompts.h"
#include "testmain.h"

#include "shell/appsettings.h"
#include "shell/frmabout.h"
#include "shell/frmmain.h"
#include "shell/modmain.h"
#include "shell/osversion.h"

#include <QAction>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <memory>

// Stands in for the desktop's handler of web and mail addresses.
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    // Every URL handed to the handler, in the order received; init empties it so each test
    // function sees only its own clicks.
    QList<QUrl> opened;

public slots:
    // Named by string in QDesktopServices::setUrlHandler, so it must stay a slot with exactly this
    // signature.
    void open(const QUrl &url) { opened.append(url); }
};

namespace {

// Builds an OsVersionRecord in field order; leaving out the service pack gives an empty string,
// which the expected texts show as nothing after the closing bracket's trailing space.
OsVersionRecord record(quint32 major, quint32 minor, quint32 build, quint32 platform,
                       const QString &servicePack = {})
{
    return OsVersionRecord{major, minor, build, platform, servicePack};
}

// Bytes in one mebibyte, kept 64-bit so that products such as 65536 * MiB do not overflow.
constexpr quint64 MiB = 1024 * 1024;

} // namespace

// Lets OsVersionRecord be stored in a QVariant, which QTest::addColumn and QFETCH need for the
// windowsText table.
Q_DECLARE_METATYPE(OsVersionRecord)

class tst_frmAbout : public QObject
{
    Q_OBJECT

private:
    // Receives the opened URLs for the whole test case; registered once in initTestCase and read
    // by links().
    UrlRecorder urls;

    // Returns the text of the QLabel child whose objectName is name; the label must exist, since
    // the result of findChild is used without a check.
    static QString label(const QWidget &window, const char *name)
    {
        return window.findChild<QLabel *>(QLatin1String(name))->text();
    }

private slots:
    // Routes QDesktopServices::openUrl for the three schemes the about window's links use to
    // urls.open, so no browser or mail program is started.
    void initTestCase()
    {
        for (const char *scheme : {"mailto", "http", "https"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), &urls, "open");
    }

    // Removes the handlers before the test object, and so urls, is destroyed.
    void cleanupTestCase()
    {
        for (const char *scheme : {"mailto", "http", "https"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }

    // Runs before every test function, including each data row, so settings written by one case
    // cannot change the window another case builds.
    void init()
    {
        appsettings::clear();
        urls.opened.clear();
    }

    void windowsText_data()
    {
        QTest::addColumn<OsVersionRecord>("version");
        QTest::addColumn<QString>("text");
        // The service pack string is appended after a space that follows the bracket.
        QTest::newRow("XP, service pack 2")
            << record(5, 1, 2600, 2, QStringLiteral("Service Pack 2"))
            << QStringLiteral("Windows XP (version 5.1 build 2600) Service Pack 2");
        // Even with no service pack the text keeps the space after the bracket, so it ends in ")
        // ".
        QTest::newRow("no service pack")
            << record(5, 0, 2195, 2) << QStringLiteral("Windows 2000 (version 5.0 build 2195) ");
        // The service pack buffer holds text after an embedded NUL; only the part before the NUL,
        // with its surrounding whitespace trimmed, may reach the output.
        QString padded = QStringLiteral("  Service Pack 1 ");
        padded += QChar(0);
        padded += QStringLiteral("rest of the buffer");
        QTest::newRow("service pack cut at NUL and trimmed")
            << record(5, 2, 3790, 2, padded)
            << QStringLiteral("Windows Server 2003 Family (version 5.2 build 3790) Service Pack 1");
        // For platform 1 only the low 16 bits of the build are shown: 0x040003B6 keeps 0x03B6,
        // which is 950; the next two rows keep 0x08AE = 2222 and 0x0BB8 = 3000.
        QTest::newRow("95: low word of the build")
            << record(4, 0, 0x040003B6, 1) << QStringLiteral("Windows 95 (version 4.0 build 950) ");
        QTest::newRow("98: low word of the build")
            << record(4, 10, 0x040A08AE, 1)
            << QStringLiteral("Windows 98 (version 4.10 build 2222) ");
        QTest::newRow("ME: low word of the build")
            << record(4, 90, 0x045A0BB8, 1)
            << QStringLiteral("Windows ME (version 4.90 build 3000) ");
        // A 9x minor version with no name keeps the whole 32-bit build: 0x04140001 is 68419585.
        QTest::newRow("9x of another minor: whole build")
            << record(4, 20, 0x04140001, 1)
            << QStringLiteral("Unknown (version 4.20 build 68419585) ");
        QTest::newRow("Win32s") << record(3, 10, 0, 0)
                                << QStringLiteral("Win 32 (version 3.10 build 0) ");
        QTest::newRow("NT 3.51") << record(3, 51, 1057, 2)
                                 << QStringLiteral("Windows NT 3.51 (version 3.51 build 1057) ");
        QTest::newRow("NT 4.0") << record(4, 0, 1381, 2, QStringLiteral("Service Pack 6"))
                                << QStringLiteral("Windows NT 4.0 (version 4.0 build 1381) "
                                                  "Service Pack 6");
        QTest::newRow("NT 5.3") << record(5, 3, 1, 2)
                                << QStringLiteral("Unknown (version 5.3 build 1) ");
        QTest::newRow("NT 6") << record(6, 0, 6002, 2, QStringLiteral("Service Pack 2"))
                              << QStringLiteral("Unknown (version 6.0 build 6002) Service Pack 2");
        // An unknown platform value gives "Unknown OS" but still prints the version and build.
        QTest::newRow("unknown platform")
            << record(10, 0, 19041, 3) << QStringLiteral("Unknown OS (version 10.0 build 19041) ");
        // The build is printed as unsigned: 0x80000001 must give 2147483649, not a negative
        // number.
        QTest::newRow("build above 2^31 stays positive")
            << record(5, 1, 0x80000001u, 2)
            << QStringLiteral("Windows XP (version 5.1 build 2147483649) ");
    }
    // Each row passes its record straight to GetOSVersionText and compares the whole string.
    void windowsText()
    {
        QFETCH(OsVersionRecord, version);
        QFETCH(QString, text);
        QCOMPARE(GetOSVersionText(version), text);
    }

    // With no record at all the text is only the name, with no version part.
    void unfilledRecord()
    {
        QCOMPARE(GetOSVersionText(std::nullopt), QStringLiteral("Unknown OS"));
    }

    // The version is major.minor from the release string, and the build is its third numeric part,
    // or 0 when there is none.
    void linuxText_data()
    {
        QTest::addColumn<QString>("kernel");
        QTest::addColumn<QString>("release");
        QTest::addColumn<QString>("pretty");
        QTest::addColumn<QString>("text");
        QTest::newRow("Debian") << QStringLiteral("Linux") << QStringLiteral("6.1.0-18-amd64")
                                << QStringLiteral("Debian GNU/Linux 12 (bookworm)")
                                << QStringLiteral("Linux (version 6.1 build 0) Debian GNU/Linux 12 "
                                                  "(bookworm)");
        QTest::newRow("patch with suffix")
            << QStringLiteral("Linux") << QStringLiteral("5.15.90.1-microsoft-standard-WSL2")
            << QStringLiteral("Ubuntu 22.04.3 LTS")
            << QStringLiteral("Linux (version 5.15 build 90) Ubuntu 22.04.3 LTS");
        // An empty distribution name still leaves the trailing space after the bracket.
        QTest::newRow("no patch, no distribution name")
            << QStringLiteral("Linux") << QStringLiteral("4.19") << QString()
            << QStringLiteral("Linux (version 4.19 build 0) ");
        // With no kernel name the release is ignored and the text is "Unknown OS", just as with an
        // unfilled Windows record.
        QTest::newRow("no kernel name")
            << QString() << QStringLiteral("6.1.0") << QString() << QStringLiteral("Unknown OS");
    }
    void linuxText()
    {
        QFETCH(QString, kernel);
        QFETCH(QString, release);
        QFETCH(QString, pretty);
        QFETCH(QString, text);
        QCOMPARE(LinuxVersionText(kernel, release, pretty), text);
    }

    // Rows of os-release content; only PRETTY_NAME is read, whichever line it is on and whichever
    // other keys are present.
    void prettyName_data()
    {
        QTest::addColumn<QByteArray>("osRelease");
        QTest::addColumn<QString>("name");
        QTest::newRow("double quotes")
            << QByteArray("NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 "
                          "(bookworm)\"\nID=debian\n")
            << QStringLiteral("Debian GNU/Linux 12 (bookworm)");
        QTest::newRow("single quotes")
            << QByteArray("PRETTY_NAME='Arch Linux'\n") << QStringLiteral("Arch Linux");
        QTest::newRow("unquoted") << QByteArray("ID=x\nPRETTY_NAME=Gentoo\n")
                                  << QStringLiteral("Gentoo");
        // A backslash inside double quotes escapes the next character, so the \" pairs become
        // plain quotes in the name.
        QTest::newRow("escaped quote")
            << QByteArray("PRETTY_NAME=\"Say \\\"hi\\\"\"\n") << QStringLiteral("Say \"hi\"");
        // With no PRETTY_NAME line, or no content at all, the result must compare equal to an
        // empty QString.
        QTest::newRow("absent") << QByteArray("NAME=Linux\n") << QString();
        QTest::newRow("empty file") << QByteArray() << QString();
    }
    void prettyName()
    {
        QFETCH(QByteArray, osRelease);
        QFETCH(QString, name);
        QCOMPARE(PrettyNameFromOsRelease(osRelease), name);
    }

    // KilobyteText divides by 1024 and prints at most 15 significant digits, without an exponent
    // and without trailing zeros.
    void kilobytes_data()
    {
        QTest::addColumn<quint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << quint64(0) << QStringLiteral("0");
        QTest::newRow("512 MB") << 512 * MiB << QStringLiteral("524288");
        // 536870912 + 1000 bytes is 524288 + 1000/1024 = 524288.9765625 KB, which is exact in
        // binary and so printed in full.
        QTest::newRow("512 MB and 1000 bytes")
            << 512 * MiB + 1000 << QStringLiteral("524288.9765625");
        QTest::newRow("one byte") << quint64(1) << QStringLiteral("0.0009765625");
        QTest::newRow("3 GB, above 2 GB") << 3072 * MiB << QStringLiteral("3145728");
        QTest::newRow("64 GB") << 65536 * MiB << QStringLiteral("67108864");
        // 3221225473 bytes is 3145728.0009765625 KB; at 15 significant digits that becomes
        // 3145728.00097656.
        QTest::newRow("rounded to 15 digits")
            << 3072 * MiB + 1 << QStringLiteral("3145728.00097656");
        // 2^64 - 1 bytes is about 18014398509481984 KB; rounding to 15 digits gives
        // 1.80143985094820e16, which must be written out as 18014398509482000.
        QTest::newRow("largest count, no exponent")
            << std::numeric_limits<quint64>::max() << QStringLiteral("18014398509482000");
    }
    void kilobytes()
    {
        QFETCH(quint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(KilobyteText(bytes), text);
    }

    // Values in meminfo are in kB and must come back multiplied by 1024.
    void meminfo_data()
    {
        QTest::addColumn<QByteArray>("meminfo");
        QTest::addColumn<qint64>("bytes"); // -1: nothing known
        const QByteArray usual("MemTotal:       16318504 kB\nMemFree:         1234567 kB\n"
                               "MemAvailable:   10485760 kB\nBuffers:          204800 kB\n");
        // MemAvailable wins even though MemFree comes before it in the text.
        QTest::newRow("MemAvailable") << usual << qint64(10485760) * 1024;
        // Without MemAvailable the reader falls back to MemFree.
        QTest::newRow("old kernel: MemFree")
            << QByteArray("MemTotal: 2048 kB\nMemFree: 512 kB\n") << qint64(512) * 1024;
        QTest::newRow("neither") << QByteArray("MemTotal: 2048 kB\n") << qint64(-1);
        // A line that is present but has no number gives no value, not zero.
        QTest::newRow("unreadable value") << QByteArray("MemAvailable: lots kB\n") << qint64(-1);
    }
    void meminfo()
    {
        QFETCH(QByteArray, meminfo);
        QFETCH(qint64, bytes);
        // A row with -1 expects std::nullopt; any other row expects exactly that many bytes.
        const std::optional<quint64> available = AvailableMemoryFromMeminfo(meminfo);
        QCOMPARE(available.has_value(), bytes >= 0);
        if (available)
            QCOMPARE(*available, quint64(bytes));
    }

    // Runs against the host itself, so it checks only that memory can be read and how the OS text
    // begins, not its whole wording.
    void theRunningSystem()
    {
        QVERIFY(AvailableMemory().has_value());
        const QString text = GetOSVersionText();
        QVERIFY2(text.startsWith(SystemName() + QStringLiteral(" (version ")), qPrintable(text));
    }

    // Builds the window with its own memory callback and checks its title, size, labels, licence
    // line, banner, and the memory line before and after a refresh.
    void window()
    {
        int calls = 0;
        // The first call returns 512 MiB and every later one 512 MiB + 1000 bytes, so the second
        // text can only come from a timer refresh.
        frmAbout about(nullptr, [&calls]() -> std::optional<quint64> {
            return ++calls == 1 ? 512 * MiB : 512 * MiB + 1000;
        });
        about.show();
        QCOMPARE(about.windowTitle(), QStringLiteral("About the Pixtrel"));
        // The window keeps a fixed size, which the licence and banner checks below depend on.
        QCOMPARE(about.size(), QSize(412, 329));
        QCOMPARE(label(about, "lblTitle"), QStringLiteral("Pixtrel"));
        QCOMPARE(label(about, "lblVersion"), QStringLiteral("Version 1.2.0"));
        QCOMPARE(label(about, "lblOsName"), GetOSVersionText());
        QCOMPARE(about.findChild<QLabel *>(QStringLiteral("lblOsName"))->toolTip(),
                 GetOSVersionText());
        QCOMPARE(label(about, "lblQuenbysite"), QStringLiteral("Pixtrel website"));
        QCOMPARE(label(about, "lblVeltrane"), links::makerName());
        // The licence line, whole within the window.
        const QLabel *licence = about.findChild<QLabel *>(QStringLiteral("lblFree"));
        QCOMPARE(licence->text(),
                 QStringLiteral("Free software under the GNU GPL, version 2 or later"));
        QVERIFY(about.rect().contains(licence->geometry()));
        QCOMPARE(about.findChild<QLabel *>(QStringLiteral("picTop"))->pixmap().size(),
                 QSize(412, 76));
        const QString memo =
            QStringLiteral("Physical memory available to ") + SystemName() + QStringLiteral(": ");
        // The first reading is 536870912 bytes, shown as 524288 KB.
        QCOMPARE(label(about, "lblMemo"), memo + QStringLiteral("524288 KB"));
        // Refreshed every second.
        QCOMPARE(about.findChild<QTimer *>(QStringLiteral("tmrMemo"))->interval(), 1000);
        // QTRY_COMPARE polls while processing events, so the one-second timer has time to fire and
        // the callback's second value, 524288.9765625 KB, appears.
        QTRY_COMPARE(label(about, "lblMemo"), memo + QStringLiteral("524288.9765625 KB"));
        // The icon is drawn left of the title.
        const QImage shot = about.grab().toImage();
        // The sampled point must differ from the palette's window colour, which shows that
        // something has been drawn there.
        QVERIFY(shot.pixelColor(26 + 16, 97 + 16) != about.palette().color(QPalette::Window));
    }

    // Each row names a link label, the mouse button pressed on it, and the URL expected to be
    // opened; an empty URL means nothing is opened.
    void links_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<QString>("opened");
        QTest::newRow("maker, left button")
            << QStringLiteral("lblVeltrane") << Qt::LeftButton << links::makerMail();
        QTest::newRow("site, left button")
            << QStringLiteral("lblQuenbysite") << Qt::LeftButton << links::homePage();
        // Only the left button opens a link; right and middle presses leave urls.opened empty.
        QTest::newRow("maker, right button")
            << QStringLiteral("lblVeltrane") << Qt::RightButton << QString();
        QTest::newRow("site, middle button")
            << QStringLiteral("lblQuenbysite") << Qt::MiddleButton << QString();
    }
    void links()
    {
        QFETCH(QString, link);
        QFETCH(Qt::MouseButton, button);
        QFETCH(QString, opened);
        frmAbout about;
        about.show();
        // A press alone is enough; no release or click is needed for the link to open.
        QTest::mousePress(about.findChild<QLabel *>(link), button);
        QList<QUrl> expected;
        if (!opened.isEmpty())
            expected.append(QUrl(opened));
        // Comparing whole lists also shows that exactly one URL was opened, and only once.
        QCOMPARE(urls.opened, expected);
    }

    // Opened modally over the main window by Help, "About Pixtrel...", and closed by OK,
    // Enter or Escape.
    void fromTheMenu_data()
    {
        QTest::addColumn<int>("key"); // 0: click OK
        QTest::newRow("OK") << 0;
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Escape") << int(Qt::Key_Escape);
    }
    // The zero-delay timer is queued before the menu action runs, so it fires inside the dialog's
    // modal event loop and sees the window as the active modal widget.
    void fromTheMenu()
    {
        QFETCH(int, key);
        // Records any prompt the main window would show; none is expected while the about window
        // opens and closes.
        ScriptedPrompts prompts;
        frmMain window;
        window.show();
        bool seen = false;
        QTimer::singleShot(0, &window, [&] {
            auto *about = qobject_cast<frmAbout *>(QApplication::activeModalWidget());
            // A failed check here returns only from the lambda, leaving seen false so that the
            // check after trigger reports it.
            QVERIFY(about);
            seen = true;
            QCOMPARE(about->parentWidget(), &window);
            QVERIFY(about->isModal());
            if (key == 0)
                QTest::mouseClick(about->findChild<QPushButton *>(QStringLiteral("cmdOK")),
                                  Qt::LeftButton);
            else
                QTest::keyClick(about, Qt::Key(key));
        });
        // trigger returns only after the dialog's modal loop has ended.
        window.findChild<QAction *>(QStringLiteral("mnuAbout"))->trigger();
        QVERIFY(seen);
        // After it closes, no frmAbout is left among the main window's children.
        QVERIFY(!window.findChild<frmAbout *>());
        QVERIFY(prompts.shown.isEmpty());
    }
};

// Supplies main() for this test object.
PIXTREL_TEST_MAIN(tst_frmAbout)
#include "tst_frmabout.moc"
