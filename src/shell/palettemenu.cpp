/*
 * Builds View > Colours and keeps its choices in the settings under the keys Palette,
 * CompanyColours, CompanyFirst and CompanySecond. Every menu action writes its key and then calls
 * apply, which reads all four back and hands one PaletteView to the session. The constructor calls
 * apply once, so the view matches the stored choices before any new choice is made. apply goes by
 * the settings, not by the menu's check marks.
 */
#include "palettemenu.h"

#include "appsettings.h"

#include "imaging/gamepalette.h"
#include "session/editsession.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

namespace {

struct PaletteEntry {
    const char *name; // as stored and in the entry's object name
    const char *text;
    PaletteView::Palette palette;
};
// Listed in menu order. The name is what the Palette setting holds and what apply compares
// against, so a stored text that matches no name means Declared.
const PaletteEntry paletteEntries[] = {
    {"declared", "As the &game will show it", PaletteView::Palette::Declared},
    {"dos", "Game's &DOS palette", PaletteView::Palette::Dos},
    {"windows", "Game's &Windows palette", PaletteView::Palette::Windows},
    {"sheet", "The &sheet's own colours", PaletteView::Palette::Sheet},
};

QString read(const QString &key) { return appsettings::read(appsettings::section(), key); }
void write(const QString &key, const QString &value)
{
    appsettings::write(appsettings::section(), key, value);
}

// A swatch of a company colour: its ramp, darkest at the left.
QIcon swatch(int colour)
{
    QPixmap pixmap(16, 16);
    QPainter painter(&pixmap);
    const imaging::PaletteColours &dos = imaging::paletteColours(imaging::GamePalette::Dos);
    const imaging::CompanyRamp &ramp = imaging::companyRamp(colour);
    for (int i = 0; i < imaging::CompanyRampLength; ++i)
        painter.fillRect(i * 2, 0, 2, 16, QColor::fromRgb(dos[ramp[i]]));
    return QIcon(pixmap);
}

// One of the two colours' swatch menus, kept under key.
void colourMenu(QMenu *parent, const QString &objectName, const QString &title, const QString &key,
                const std::function<void()> &changed)
{
    QMenu *menu = parent->addMenu(title);
    menu->setObjectName(objectName);
    auto *group = new QActionGroup(menu);
    // An unset key checks colour 0, the same value apply reads for it.
    const int stored = read(key).isEmpty() ? 0 : read(key).toInt();
    for (int colour = 0; colour < imaging::CompanyColourCount; ++colour) {
        QAction *entry = menu->addAction(swatch(colour), imaging::companyColourName(colour));
        entry->setObjectName(objectName + u'_' + QString::number(colour));
        entry->setCheckable(true);
        // Only one action of the group stays checked, as a QActionGroup is exclusive by default.
        entry->setChecked(colour == stored);
        group->addAction(entry);
        // The key and the callback are copied into the lambda, so they outlive this call.
        QObject::connect(entry, &QAction::triggered, menu, [key, colour, changed] {
            write(key, QString::number(colour));
            changed();
        });
    }
}

} // namespace

PaletteMenu::PaletteMenu(EditSession *session, QMenu *viewMenu)
    : QObject(viewMenu)
    , m_session(session)
{
    QMenu *menu = viewMenu->addMenu(QStringLiteral("&Colours"));
    menu->setObjectName(QStringLiteral("mnuColours"));
    auto *palettes = new QActionGroup(menu);
    const QString stored = read(QStringLiteral("Palette"));
    for (const PaletteEntry &entry : paletteEntries) {
        QAction *action = menu->addAction(QString::fromLatin1(entry.text));
        action->setObjectName(QStringLiteral("mnuPalette_") + QLatin1String(entry.name));
        action->setCheckable(true);
        // Declared is also checked when the stored text matches no entry, the same fallback apply
        // uses.
        action->setChecked(stored == QLatin1String(entry.name) ||
                           (entry.palette == PaletteView::Palette::Declared &&
                            std::none_of(std::begin(paletteEntries), std::end(paletteEntries),
                                         [&](const PaletteEntry &e) { return stored == QLatin1String(e.name); })));
        palettes->addAction(action);
        const QString name = QLatin1String(entry.name);
        connect(action, &QAction::triggered, this, [this, name] {
            write(QStringLiteral("Palette"), name);
            apply();
        });
    }
    menu->addSeparator();
    QAction *company = menu->addAction(QStringLiteral("Company &colours"));
    company->setObjectName(QStringLiteral("mnuCompanyColours"));
    company->setCheckable(true);
    company->setChecked(appsettings::readFlag(appsettings::section(), QStringLiteral("CompanyColours"), false));
    // Connected after setChecked, so setting the initial state does not write the setting back;
    // toggled, unlike triggered, also fires on changes made in code.
    connect(company, &QAction::toggled, this, [this](bool on) {
        write(QStringLiteral("CompanyColours"), on ? QStringLiteral("1") : QStringLiteral("0"));
        apply();
    });
    colourMenu(menu, QStringLiteral("mnuFirstColour"), QStringLiteral("&First colour"),
               QStringLiteral("CompanyFirst"), [this] { apply(); });
    colourMenu(menu, QStringLiteral("mnuSecondColour"), QStringLiteral("&Second colour"),
               QStringLiteral("CompanySecond"), [this] { apply(); });
    apply();
}

void PaletteMenu::apply()
{
    PaletteView view;
    view.palette = PaletteView::Palette::Declared;
    const QString stored = read(QStringLiteral("Palette"));
    for (const PaletteEntry &entry : paletteEntries)
        if (stored == QLatin1String(entry.name))
            view.palette = entry.palette;
    view.companyColours =
        appsettings::readFlag(appsettings::section(), QStringLiteral("CompanyColours"), false);
    // An unset or non-numeric value reads as 0, and any value is clamped into range, so a stored
    // 99 becomes CompanyColourCount - 1.
    view.colours.first = qBound(0, read(QStringLiteral("CompanyFirst")).toInt(), imaging::CompanyColourCount - 1);
    view.colours.second = qBound(0, read(QStringLiteral("CompanySecond")).toInt(), imaging::CompanyColourCount - 1);
    // The session gets the whole view each time, never a single changed field.
    m_session->setPaletteView(view);
}
