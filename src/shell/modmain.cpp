/*
 * Shell helpers the windows share: path and folder text, the window caption, the program icon and
 * version, and the Help menu's addresses. The program folder is kept in a function-local static.
 * AppFolder fills it from the executable's folder on first use, unless SetAppFolder ran earlier.
 * Each address is read from the settings on every call, so a changed setting takes effect without
 * a restart.
 */
#include "modmain.h"

#include "appsettings.h"

#include "files/localpath.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QPixmap>
#include <QPainter>
#include <QUrl>

QString GetFolder(const QString &path)
{
    // Whichever separator comes last wins, so "C:\mods/x.nfo" gives "C:\mods/".
    const qsizetype cut = qMax(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return cut < 0 ? QString() : path.left(cut + 1);
}

void ShellOpen(const QString &target)
{
    QDesktopServices::openUrl(QUrl(target));
}

void OpenHomePage()
{
    ShellOpen(links::homePage());
}

void DrawAppIcon(QPainter &painter, int x, int y)
{
    // Loaded from the resources once, on the first call.
    static const QPixmap icon(QStringLiteral(":/pixtrel_32.png"));
    painter.drawPixmap(x, y, icon);
}

QString VersionText()
{
    return QStringLiteral("%1.%2.%3")
        .arg(PIXTREL_VERSION_MAJOR)
        .arg(PIXTREL_VERSION_MINOR)
        .arg(PIXTREL_VERSION_PATCH);
}

QString MainCaption(const QString &nfoPath)
{
    const QString program = QStringLiteral("Pixtrel ") + VersionText();
    if (nfoPath.isEmpty())
        return program;
    // A "[*]" of the file's own name is doubled so that Qt shows it as written.
    QString name = localpath::shown(QFileInfo(nfoPath).fileName());
    name.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    return name + QStringLiteral("[*] - ") + program;
}

namespace {
QString &appFolder()
{
    static QString folder;
    return folder;
}
} // namespace

QString AppFolder()
{
    // Never set yet, so it falls back to the executable's folder, to which SetAppFolder adds the
    // trailing '/'.
    if (appFolder().isEmpty())
        SetAppFolder(ProgramFolder());
    return appFolder();
}

void SetAppFolder(const QString &folder)
{
    appFolder() = folder.endsWith(u'/') ? folder : folder + u'/';
}

QString ProgramFolder()
{
    QString folder = QCoreApplication::applicationDirPath();
    // Strips every trailing '/' but keeps a lone "/", so the root folder stays non-empty.
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    return folder;
}

namespace links {

namespace {
QString setting(const char16_t *key, const char16_t *fallback)
{
    return appsettings::read(appsettings::section(), QString::fromUtf16(key),
                             QString::fromUtf16(fallback));
}
} // namespace

QString forums()
{
    return setting(u"ForumsAddress", u"https://www.tt-forums.net/");
}

QString spritesWiki()
{
    return setting(u"SpritesWikiAddress", u"https://www.ttdpatch.net/wiki/RealSprites");
}

QString grfCodec()
{
    return setting(u"GrfCodecAddress", u"https://www.ttdpatch.net/grfcodec/");
}

QString homePage()
{
    return setting(u"HomePageAddress", u"https://veltrane.example.org/pixtrel/");
}

QString makerMail()
{
    // The setting holds only the address; the scheme and subject are added around it.
    return QStringLiteral("mailto:") +
           setting(u"MakerMailAddress", u"pixtrel@veltrane.example.org") +
           QStringLiteral("?subject=Pixtrel:");
}

QString makerName()
{
    return setting(u"MakerName", u"Veltrane Solutions");
}

} // namespace links
