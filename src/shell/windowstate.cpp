#include "windowstate.h"

#include "appsettings.h"

#include <QAction>
#include <QByteArray>
#include <QDockWidget>
#include <QEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace {

const QString geometryKey = QStringLiteral("WindowGeometry");
const QString stateKey = QStringLiteral("WindowState");
// The layout the window had before the kept one was restored, and a later dock's own area.
constexpr char defaultLayoutProperty[] = "pixtrelDefaultLayout";
constexpr char defaultAreaProperty[] = "pixtrelDefaultArea";
// Set when the kept layout was dropped: docks made later take their default places too.
constexpr char layoutDroppedProperty[] = "pixtrelLayoutDropped";
// Layouts kept by earlier versions could hold docks that no longer dock; they are not used.
constexpr int LayoutVersion = 1;
// The part of a floating dock's title bar that must lie on a screen to be taken and moved.
constexpr int TitleHeight = 24;
constexpr int GraspWidth = 48;

QByteArray readBytes(const QString &key)
{
    return QByteArray::fromBase64(appsettings::read(appsettings::section(), key).toLatin1());
}

void writeBytes(const QString &key, const QByteArray &bytes)
{
    // The store keeps text; the window's own binary records go in as Base64.
    appsettings::write(appsettings::section(), key, QString::fromLatin1(bytes.toBase64()));
}

QList<QDockWidget *> docksOf(const QMainWindow *window)
{
    return window->findChildren<QDockWidget *>();
}

bool onScreen(const QRect &frame)
{
    const QRect title(frame.topLeft(), QSize(frame.width(), TitleHeight));
    const QList<QScreen *> screens = QGuiApplication::screens();
    return std::any_of(screens.cbegin(), screens.cend(), [&title](const QScreen *screen) {
        return screen->availableGeometry().intersected(title).width() >= GraspWidth;
    });
}

// Whether the dock is in a state the user can work with: docked in one of the window's
// areas, or a floating window of its own with a frame, on a screen.
bool fits(const QMainWindow *window, const QDockWidget *dock)
{
    if (dock->isFloating() != dock->isWindow())
        return false;
    if (!dock->isFloating())
        return dock->parentWidget() == window &&
               window->dockWidgetArea(const_cast<QDockWidget *>(dock)) != Qt::NoDockWidgetArea;
    const Qt::WindowFlags flags = dock->windowFlags();
    if (dock->windowType() != Qt::Tool || (flags & Qt::X11BypassWindowManagerHint))
        return false;
    return dock->width() >= GraspWidth && dock->height() >= TitleHeight &&
           onScreen(dock->geometry());
}

// A shown floating dock comes above the main window; one the window's screen lost comes back.
void followShowing(QDockWidget *dock)
{
    QObject::connect(dock->toggleViewAction(), &QAction::triggered, dock, [dock](bool shown) {
        if (shown)
            windowstate::showDock(dock);
    });
}

// A dock that is neither floating nor in a dock area is drawn over the window and no
// longer docks. Qt makes one when a state restored into a hidden maximised window is applied
// again at its final size, dropping docks added meanwhile; each resize looks for such docks
// and puts them back where the state keeps them, else in their default area.
class DockKeeper : public QObject
{
public:
    explicit DockKeeper(QMainWindow *window)
        : QObject(window)
        , m_window(window)
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && !m_pending &&
            (event->type() == QEvent::Resize || event->type() == QEvent::Show ||
             event->type() == QEvent::WindowActivate)) {
            // The layout takes its new size after the filters saw the event.
            m_pending = true;
            QMetaObject::invokeMethod(this, &DockKeeper::repair, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

    void repair()
    {
        m_pending = false;
        for (QDockWidget *dock : docksOf(m_window)) {
            // A floating dock shown before the window was comes up over it, not behind.
            if (dock->isFloating() && dock->isVisible())
                windowstate::showDock(dock);
            if (dock->isFloating() || m_window->dockWidgetArea(dock) != Qt::NoDockWidgetArea)
                continue;
            const bool shown = dock->isVisible();
            if (!m_window->restoreDockWidget(dock))
                m_window->addDockWidget(defaultArea(dock), dock);
            dock->setVisible(shown);
        }
    }

private:
    static Qt::DockWidgetArea defaultArea(const QDockWidget *dock)
    {
        const QVariant area = dock->property(defaultAreaProperty);
        return area.isValid() ? Qt::DockWidgetArea(area.toInt()) : Qt::BottomDockWidgetArea;
    }

    QMainWindow *m_window;
    bool m_pending = false;
};

} // namespace

namespace windowstate {

void restore(QMainWindow *window)
{
    const QByteArray fallback = window->saveState(LayoutVersion);
    window->setProperty(defaultLayoutProperty, fallback);
    for (QDockWidget *dock : docksOf(window)) {
        dock->setProperty(defaultAreaProperty, int(window->dockWidgetArea(dock)));
        followShowing(dock);
    }
    new DockKeeper(window);
    if (const QByteArray geometry = readBytes(geometryKey); !geometry.isEmpty())
        window->restoreGeometry(geometry);
    const QByteArray state = readBytes(stateKey);
    if (state.isEmpty())
        return;
    bool usable = window->restoreState(state, LayoutVersion);
    if (usable) {
        const QList<QDockWidget *> docks = docksOf(window);
        usable = std::all_of(docks.cbegin(), docks.cend(),
                             [window](const QDockWidget *dock) { return fits(window, dock); });
    }
    if (!usable) {
        window->restoreState(fallback, LayoutVersion);
        window->setProperty(layoutDroppedProperty, true);
    }
}

void save(const QMainWindow *window)
{
    writeBytes(geometryKey, window->saveGeometry());
    writeBytes(stateKey, window->saveState(LayoutVersion));
}

void placeDock(QMainWindow *window, QDockWidget *dock, Qt::DockWidgetArea area)
{
    dock->setProperty(defaultAreaProperty, int(area));
    followShowing(dock);
    const bool kept =
        !window->property(layoutDroppedProperty).toBool() && window->restoreDockWidget(dock);
    if (kept && fits(window, dock))
        return;
    if (dock->isFloating())
        dock->setFloating(false);
    window->addDockWidget(area, dock);
}

void resetLayout(QMainWindow *window)
{
    const QList<QDockWidget *> docks = docksOf(window);
    QList<QDockWidget *> shown;
    for (QDockWidget *dock : docks)
        if (dock->isVisible())
            shown.append(dock);
    window->restoreState(window->property(defaultLayoutProperty).toByteArray(), LayoutVersion);
    for (QDockWidget *dock : docks) {
        if (dock->isFloating())
            dock->setFloating(false);
        if (const QVariant area = dock->property(defaultAreaProperty); area.isValid())
            window->addDockWidget(Qt::DockWidgetArea(area.toInt()), dock);
    }
    for (QDockWidget *dock : shown)
        dock->show();
}

void showDock(QDockWidget *dock)
{
    dock->show();
    if (dock->isFloating()) {
        // A dock floated before the main window had a window of its own is no transient of
        // it, and a window manager may keep it behind the maximised main window.
        const QWidget *main = dock->parentWidget() ? dock->parentWidget()->window() : nullptr;
        // Mapped again as a transient, it is stacked over the window from the start.
        if (QWindow *handle = dock->windowHandle();
            handle && main && main->windowHandle() &&
            handle->transientParent() != main->windowHandle()) {
            dock->hide();
            handle->setTransientParent(main->windowHandle());
            dock->show();
        }
        if (!onScreen(dock->frameGeometry())) {
            const QScreen *screen = main ? main->screen() : QGuiApplication::primaryScreen();
            QRect place = dock->frameGeometry();
            place.moveCenter(screen->availableGeometry().center());
            dock->move(place.topLeft());
        }
    }
    dock->raise();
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
