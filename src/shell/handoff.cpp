/*
 * Hands a saved NFO file over to an external encoder program. It works out which GRF path to
 * build, refuses names that are not UTF-8, writes the settings the encoder reads at its start, and
 * launches the encoder detached. For the encoder to see those settings, WriteEncodeSettings has to
 * finish before the launch.
 */
#include "handoff.h"

#include "appsettings.h"
#include "modmain.h"
#include "prompts.h"

#include "files/localpath.h"
#include "viewer/shorttext.h"

#include <QFileInfo>
#include <QProcess>
#include <QStringList>

namespace handoff {

QString NameRefusal(const QString &program, const QString &nfoPath)
{
    // An empty result means the name may be passed on; callers test it with isEmpty.
    if (!localpath::keepsRawBytes(nfoPath))
        return {};
    return QStringLiteral("%1 cannot be given %2 by its name, which is not UTF-8. Save it under "
                          "a UTF-8 name (File > Save As) to encode it.")
        .arg(program, shorttext::shownPath(nfoPath));
}

QString GrfPathFor(const QString &nfoPath)
{
    const QString extension = QStringLiteral(".nfo");
    if (!nfoPath.endsWith(extension, Qt::CaseInsensitive))
        return {};
    // Splitting on '/' keeps an empty first part for an absolute path, so the join brings the
    // leading slash back.
    QStringList parts = nfoPath.split(u'/');
    // Only folders are left out; the file's own name stays whatever it is.
    for (qsizetype i = parts.size() - 2; i >= 0; --i) {
        if (parts.at(i).compare(QLatin1String("sprites"), Qt::CaseInsensitive) == 0)
            parts.removeAt(i);
    }
    QString grf = parts.join(u'/');
    grf.chop(extension.size());
    return grf + QStringLiteral(".grf");
}

QString WithoutTrailingSeparator(const QString &folder)
{
    QString result = folder;
    // size > 1 keeps "/" from becoming empty, while "/a/" becomes "/a".
    if (result.size() > 1 && result.endsWith(u'/'))
        result.chop(1);
    return result;
}

void WriteEncodeSettings(const QString &grfPath, const QString &sourceDir)
{
    const QString korv = appsettings::korvSection();
    appsettings::write(korv, QStringLiteral("AutoEncode"), QStringLiteral("1"));
    appsettings::write(korv, QStringLiteral("LastEncoded"), grfPath);
    appsettings::write(korv, QStringLiteral("SourceDir"), sourceDir);
    // Corvane reads the store from disk the moment it starts.
    if (!appsettings::sync())
        qWarning("Pixtrel: the settings for Corvane could not be written.");
}

bool CanStartCorvane(const QString &corvanePath)
{
    return corvanePath.size() >= 3 && FileExists(corvanePath) &&
           QFileInfo(corvanePath).isExecutable();
}

bool StartCorvane(const QString &corvanePath, const QString &workingFolder)
{
    if (!CanStartCorvane(corvanePath))
        return false;
    // A bare name would be looked up along PATH; the file that was checked is the one to run.
    return QProcess::startDetached(QFileInfo(corvanePath).absoluteFilePath(), {}, workingFolder);
}

void LaunchCorvane(QWidget *window, const QString &corvanePath)
{
    // Any failure, whether the file is missing or the start fails, gives the same message.
    if (StartCorvane(corvanePath, WithoutTrailingSeparator(AppFolder())))
        return;
    showMessage(window, Prompts::Icon::Critical,
                QStringLiteral("The Corvane or its registry entry was not found. This feature "
                               "requires the Corvane version 1.7 or above."));
}

} // namespace handoff
