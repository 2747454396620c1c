#include "windowstate.h"

#include "appsettings.h"

#include <QByteArray>
#include <QMainWindow>

namespace {

const QString geometryKey = QStringLiteral("WindowGeometry");
const QString stateKey = QStringLiteral("WindowState");

QByteArray readBytes(const QString &key)
{
    return QByteArray::fromBase64(appsettings::read(appsettings::section(), key).toLatin1());
}

void writeBytes(const QString &key, const QByteArray &bytes)
{
    // The store keeps text; the window's own binary records go in as Base64.
    appsettings::write(appsettings::section(), key, QString::fromLatin1(bytes.toBase64()));
}

} // namespace

namespace windowstate {

void restore(QMainWindow *window)
{
    if (const QByteArray geometry = readBytes(geometryKey); !geometry.isEmpty())
        window->restoreGeometry(geometry);
    if (const QByteArray state = readBytes(stateKey); !state.isEmpty())
        window->restoreState(state);
}

void save(const QMainWindow *window)
{
    writeBytes(geometryKey, window->saveGeometry());
    writeBytes(stateKey, window->saveState());
}

bool hasSaved()
{
    return appsettings::contains(appsettings::section(), geometryKey);
}

QSize firstStartSize(QSize minimum, QSize available)
{
    const QSize roomy = minimum * 3 / 2;
    const QSize most = available * 9 / 10;
    return roomy.boundedTo(most).expandedTo(minimum);
}

} // namespace windowstate
