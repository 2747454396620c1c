// What the main window's controls keep between runs: the menus' marks, the axis and the
// magnification, in the settings section "PIXTREL".

#include "mainwindowcontrols.h"

#include "appsettings.h"

#include "document/numbers.h"
#include "viewer/spriteviewer.h"

#include <QAction>

#include <limits>

using appsettings::section;

QString MainControls::loadSettings()
{
    QString failure;
    const bool onDemand = appsettings::readFlag(section(), QStringLiteral("ConvertOnDemand"), true);
    mnuConvertOnDemand->setChecked(onDemand);
    mnuConvertOnLoad->setChecked(!onDemand);
    mnuShowAxis->setChecked(appsettings::readFlag(section(), QStringLiteral("ShowAxis"), false));
    mnuShowFrame->setChecked(appsettings::readFlag(section(), QStringLiteral("ShowFrame"), true));

    const double row = numbers::roundHalfEven(
        appsettings::readNumber(section(), QStringLiteral("AxisX"), 160.0));
    const double column = numbers::roundHalfEven(
        appsettings::readNumber(section(), QStringLiteral("AxisY"), 95.0));
    constexpr double low = std::numeric_limits<qint16>::min();
    constexpr double high = std::numeric_limits<qint16>::max();
    if (row < low || row > high || column < low || column > high)
        failure = QStringLiteral("The stored axis position is out of range.");
    else
        picTiledBack->placeRestingAxis(row, column);
    picTiledBack->setMagnification(
        int(appsettings::readNumber(section(), QStringLiteral("Magnify"), 1)));
    return failure;
}

void MainControls::saveSettings() const
{
    const auto flag = [](const QAction *entry) {
        return entry->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    };
    appsettings::write(section(), QStringLiteral("ConvertOnDemand"), flag(mnuConvertOnDemand));
    appsettings::write(section(), QStringLiteral("ShowGrid"), flag(mnuShowGrid));
    appsettings::write(section(), QStringLiteral("ShowAxis"), flag(mnuShowAxis));
    appsettings::write(section(), QStringLiteral("ShowFrame"), flag(mnuShowFrame));
    // Single precision, shortest form: 160 is written "160", 118.75 stays "118.75". The axis
    // is kept as it lies on the smallest surface, so a larger window puts it back in place.
    const QPointF axis = picTiledBack->restingAxis();
    appsettings::write(section(), QStringLiteral("AxisX"), QString::number(float(axis.y()), 'g', 7));
    appsettings::write(section(), QStringLiteral("AxisY"), QString::number(float(axis.x()), 'g', 7));
    appsettings::write(section(), QStringLiteral("Magnify"),
                       QString::number(picTiledBack->magnification()));
}
