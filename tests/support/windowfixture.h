#pragma once

// What the tests that drive the real main window share: NFO files and sheets made on the
// spot, and a window with fresh settings, scripted prompts and a temporary folder.

#include "scriptedprompts.h"

#include "imaging/pcxwriter.h"
#include "shell/appsettings.h"
#include "shell/frmmain.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <memory>

namespace fixture {

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline const QRgb red = qRgb(255, 0, 0);

// A 200 x 40 sheet of pure blue with a 64 x 18 block at (66, 8) of the given colour.
inline QImage blockSheet(QRgb block = red)
{
    QImage image(200, 40, QImage::Format_Indexed8);
    image.setColorTable({qRgb(0, 0, 255), block, qRgb(0, 0, 254), qRgb(0, 255, 0)});
    image.fill(0);
    for (int y = 8; y < 26; ++y)
        for (int x = 66; x < 130; ++x)
            image.setPixel(x, y, 1);
    return image;
}

inline bool writeSheet(const QString &path, const QImage &image = blockSheet())
{
    QDir().mkpath(QFileInfo(path).path());
    return PcxWriter().write(image, path);
}

// A real-sprite line: the number right-aligned in five characters, the sheet and the values.
inline QByteArray realLine(int number, const QByteArray &sheet, const QByteArray &values)
{
    return QByteArray::number(number).rightJustified(5, ' ') + ' ' + sheet + ' ' + values + "\r\n";
}

} // namespace fixture

struct WindowFixture {
    std::unique_ptr<frmMain> window;
    std::unique_ptr<ScriptedPrompts> prompts;
    std::unique_ptr<QTemporaryDir> dir;

    void setUp()
    {
        appsettings::clear();
        // Most window tests draw sheets of colours of their own and look for them on screen;
        // the game's palette has tests of its own.
        appsettings::write(appsettings::section(), QStringLiteral("Palette"), QStringLiteral("sheet"));
        prompts = std::make_unique<ScriptedPrompts>();
        dir = std::make_unique<QTemporaryDir>();
    }

    void tearDown()
    {
        if (window)
            window->CloseFile();
        window.reset();
        prompts.reset();
        dir.reset();
    }

    frmMain &makeWindow()
    {
        window = std::make_unique<frmMain>();
        window->show();
        return *window;
    }

    QString path(const QString &relative) const { return dir->filePath(relative); }

    template <typename T> T *child(const QString &name) const
    {
        T *found = window->findChild<T *>(name);
        if (!found)
            qFatal("no control %s", qPrintable(name));
        return found;
    }
    template <typename T> T *child(const char *name) const { return child<T>(QLatin1String(name)); }
};
