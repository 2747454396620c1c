#pragma once

// What the tests of NML sources share: the fixture folder (tests/document/fixtures/nml), a
// writable copy of it, and nmlc run on a copy, its NFO output read back with the NFO reader.

#include "document/nfodocument.h"
#include "testfiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace nmlfixtures {

inline QString fixtureFolder() { return QStringLiteral(PIXTREL_FIXTURES "/nml"); }

// nmlc on the PATH, or empty when it is not installed.
inline QString nmlc() { return QStandardPaths::findExecutable(QStringLiteral("nmlc")); }

// Copies the fixture folder (sources, sheets, language file) into folder, every copy
// writable by its owner so that the tests can edit and save it.
inline bool copyFixtures(const QString &folder)
{
    QDirIterator it(fixtureFolder(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString from = it.next();
        const QString to = folder + QDir(fixtureFolder()).relativeFilePath(from).prepend(u'/');
        QDir().mkpath(QFileInfo(to).absolutePath());
        if (!QFile::copy(from, to))
            return false;
        QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
    }
    return true;
}

// The real sprites of a document, one text per sprite: every picture (masks too) with its
// sheet, depth, rectangle, offsets and zoom, as the table's cells show them. Sprites nmlc
// leaves out (an NML spriteset nothing refers to) are not among them.
inline QStringList realSprites(const nfo::NfoDocument &doc)
{
    QStringList out;
    for (int sprite = 0; sprite < doc.rowCount(); ++sprite) {
        const nfo::SpriteRow &row = doc.rows()[sprite];
        if (row.kind != nfo::SpriteRow::Kind::Real || doc.cell(sprite, 0, nfo::ColSprite) == "unused")
            continue;
        QStringList pictures;
        for (int entry = 0; entry < row.entries.size(); ++entry) {
            QStringList cells;
            for (int column : {nfo::ColPcxFile, nfo::ColDepth, nfo::ColXPos, nfo::ColYPos,
                               nfo::ColXSize, nfo::ColYSize, nfo::ColXRel, nfo::ColYRel,
                               nfo::ColZoom, nfo::ColFlags})
                cells.append(QString::fromLocal8Bit(doc.cell(sprite, entry, column)));
            pictures.append(cells.join(u' ').simplified());
        }
        out.append(pictures.join(QStringLiteral(" | ")));
    }
    return out;
}

// Compiles folder/file with nmlc in folder (as the program runs it: no shell, the sheets
// resolving from there) into folder/out.nfo, reads that NFO and describes its sprites, one
// text a sprite. False when nmlc fails or writes nothing; output holds what nmlc said.
inline bool compile(const QString &folder, const QString &file,
                    QStringList (*describe)(const nfo::NfoDocument &), QStringList *sprites,
                    QString *output)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    const QString nfoPath = folder + QStringLiteral("/out.nfo");
    QFile::remove(nfoPath);
    process.start(nmlc(), {QStringLiteral("--quiet"), QStringLiteral("-n"),
                           QStringLiteral("--nfo=") + nfoPath, file});
    if (!process.waitForFinished(120000))
        return false;
    *output = QString::fromUtf8(process.readAll());
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return false;
    const QByteArray bytes = testfiles::readFile(nfoPath);
    nfo::NfoDocument doc;
    doc.load(nfoPath, bytes, folder + QStringLiteral("/cache/"));
    *sprites = describe(doc);
    return !bytes.isEmpty();
}

} // namespace nmlfixtures
