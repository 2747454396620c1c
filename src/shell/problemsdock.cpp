/*
 * Lists the session's problems in a bottom dock, refilling the list whenever the checks report a
 * change or a severity box is toggled. Clicking or activating a row emits pictureRequested with
 * that row's sprite and entry; install connects this signal to the entry menu and the sprite
 * scroll bar. The dock also filters the main window's events. Each polished child schedules
 * markTables, which gives every sprite table model under the window the result of
 * checks().worstBySprite(), and the encoder's dock is tabbed with this one once. confirmEncoding
 * asks the user before encoding when the pre-encoding check finds errors.
 */
#include "problemsdock.h"

#include "prompts.h"

#include "document/spritetablemodel.h"
#include "session/editsession.h"
#include "session/sessionchecks.h"
#include "viewer/entrymenu.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Item data roles that hold each row's sprite and entry; itemChosen reads them back.
constexpr int SpriteRole = Qt::UserRole;
constexpr int EntryRole = Qt::UserRole + 1;

} // namespace

ProblemsDock::ProblemsDock(EditSession &session, QWidget *parent)
    : QDockWidget(QStringLiteral("Problems"), parent)
    , m_session(session)
{
    setObjectName(QStringLiteral("dckProblems"));
    setAllowedAreas(Qt::BottomDockWidgetArea | Qt::TopDockWidgetArea);
    auto *body = new QWidget(this);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(4, 4, 4, 4);
    lblCounts = new QLabel(body);
    lblCounts->setObjectName(QStringLiteral("lblProblemCounts"));
    auto *filter = new QHBoxLayout;
    filter->addWidget(lblCounts);
    filter->addStretch(1);
    static constexpr const char *names[] = {"chkShowErrors", "chkShowWarnings", "chkShowNotes"};
    // Box i stands for the severity whose value is i, so the order of names must follow
    // checks::Severity; notes start unchecked.
    for (int i = 0; i < 3; ++i) {
        chkSeverity[i] = new QCheckBox(body);
        chkSeverity[i]->setObjectName(QLatin1String(names[i]));
        chkSeverity[i]->setChecked(i != int(checks::Severity::Note));
        filter->addWidget(chkSeverity[i]);
        connect(chkSeverity[i], &QCheckBox::toggled, this, &ProblemsDock::refill);
    }
    lstProblems = new QListWidget(body);
    lstProblems->setObjectName(QStringLiteral("lstProblems"));
    lstProblems->setToolTip(QStringLiteral("Click a problem to show its sprite"));
    lstProblems->setUniformItemSizes(true);
    layout->addLayout(filter);
    layout->addWidget(lstProblems, 1);
    setWidget(body);

    connect(&session.checks(), &SessionChecks::problemsChanged, this, &ProblemsDock::refill);
    connect(lstProblems, &QListWidget::itemClicked, this, &ProblemsDock::itemChosen);
    connect(lstProblems, &QListWidget::itemActivated, this, &ProblemsDock::itemChosen);
    refill();
}

ProblemsDock *ProblemsDock::install(QMainWindow *window, EditSession &session, QMenu *menu,
                                    EntryMenu *entries, QScrollBar *sprites)
{
    auto *dock = new ProblemsDock(session, window);
    window->addDockWidget(Qt::BottomDockWidgetArea, dock);
    // Starts hidden; the dock's toggle action, added to the menu, shows and hides it.
    dock->hide();
    QAction *show = dock->toggleViewAction();
    show->setText(QStringLiteral("&Problems"));
    show->setObjectName(QStringLiteral("mnuShowProblems"));
    menu->addSeparator();
    menu->addAction(show);
    connect(dock, &ProblemsDock::pictureRequested, window,
            [&session, entries, sprites](int sprite, int entry) {
                // A negative sprite, shown as "Header", is ignored here, and so is a sprite past
                // the document's last one.
                if (!session.isOpen() || sprite < 0 || sprite > session.document().lastSprite())
                    return;
                // The choice first: a sprite already on view is shown again by its change.
                entries->choosePicture(session.document(), sprite, entry);
                sprites->setValue(sprite);
            });
    // The marks follow each change of the problems, alongside the constructor's refill connection.
    connect(&session.checks(), &SessionChecks::problemsChanged, dock, &ProblemsDock::markTables);
    // The window's ChildPolished events reach eventFilter below.
    window->installEventFilter(dock);
    return dock;
}

bool ProblemsDock::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::ChildPolished)
        return QDockWidget::eventFilter(watched, event);
    // A table window is made on first use: once it is built, it gets the marks.
    QTimer::singleShot(0, this, &ProblemsDock::markTables);
    // The encoder's panel too: it shares this panel's place as a tab, not half its width.
    auto *window = qobject_cast<QMainWindow *>(watched);
    // ChildPolished is a QChildEvent, so its child is the widget just polished.
    auto *other = qobject_cast<QDockWidget *>(static_cast<QChildEvent *>(event)->child());
    // m_tabbed makes this happen only once, and the deferred check tabs the docks only while both
    // share an area.
    if (window && other && other != this && !m_tabbed &&
        other->objectName() == QLatin1String("dockEncoder")) {
        m_tabbed = true;
        QTimer::singleShot(0, other, [this, window, other] {
            if (window->dockWidgetArea(other) == window->dockWidgetArea(this)) {
                window->tabifyDockWidget(this, other);
                other->raise();
            }
        });
    }
    // The event is passed on to the base filter rather than consumed here.
    return QDockWidget::eventFilter(watched, event);
}

void ProblemsDock::markTables()
{
    // Searched recursively under the main window; a dock without a parent marks nothing.
    const QList<nfo::SpriteTableModel *> tables =
        parentWidget() ? parentWidget()->findChildren<nfo::SpriteTableModel *>()
                       : QList<nfo::SpriteTableModel *>();
    for (nfo::SpriteTableModel *table : tables)
        table->setProblemMarks(m_session.checks().worstBySprite());
}

void ProblemsDock::refill()
{
    const SessionChecks &checks = m_session.checks();
    const nfo::NfoDocument &document = m_session.document();
    QString counts = SessionChecks::countsText(checks.counts());
    if (checks.isCheckingSheets())
        counts += QStringLiteral(" (checking the sheets...)");
    // The label is blanked when no document is open, yet the box texts below still show the
    // counts.
    lblCounts->setText(document.isOpen() ? counts : QString());
    const SessionChecks::Counts each = checks.counts();
    chkSeverity[0]->setText(QStringLiteral("Errors (%1)").arg(each.errors));
    chkSeverity[1]->setText(QStringLiteral("Warnings (%1)").arg(each.warnings));
    chkSeverity[2]->setText(QStringLiteral("Notes (%1)").arg(each.notes));

    const QIcon icons[] = {style()->standardIcon(QStyle::SP_MessageBoxCritical),
                           style()->standardIcon(QStyle::SP_MessageBoxWarning),
                           style()->standardIcon(QStyle::SP_MessageBoxInformation)};
    // Entry names are added only for version 32 documents or when a sprite may hold several
    // entries; numbering problems never get one.
    const bool named = document.isVersion32() || document.maxEntries() > 1;
    // The row number, not the problem, is kept, so after a refill the same row may hold a
    // different problem. NoUpdate moves the current row without selecting it.
    const int keep = lstProblems->currentRow();
    // Updates are off while the list is rebuilt, so it repaints once at the end.
    lstProblems->setUpdatesEnabled(false);
    lstProblems->clear();
    for (const checks::Problem &problem : checks.problems()) {
        if (!chkSeverity[int(problem.severity)]->isChecked())
            continue;
        QString where = problem.sprite < 0 ? QStringLiteral("Header")
                                           : QStringLiteral("Sprite %1").arg(problem.sprite);
        if (named && problem.sprite >= 0 && problem.kind != checks::Kind::Numbering)
            where += QStringLiteral(" (%1)").arg(document.entryName(problem.sprite, problem.entry));
        auto *item = new QListWidgetItem(
            QStringLiteral("%1, line %2: %3").arg(where).arg(problem.line).arg(problem.text),
            lstProblems);
        item->setIcon(icons[int(problem.severity)]);
        item->setData(SpriteRole, problem.sprite);
        item->setData(EntryRole, problem.entry);
    }
    if (keep >= 0 && keep < lstProblems->count())
        lstProblems->setCurrentRow(keep, QItemSelectionModel::NoUpdate);
    lstProblems->setUpdatesEnabled(true);
}

void ProblemsDock::itemChosen(QListWidgetItem *item)
{
    if (item)
        emit pictureRequested(item->data(SpriteRole).toInt(), item->data(EntryRole).toInt());
}

bool ProblemsDock::confirmEncoding()
{
    const QList<checks::Problem> errors = m_session.checks().checkBeforeEncoding();
    if (errors.isEmpty())
        return true;
    // The dock is shown, raised and refilled so the errors are in view while the question waits.
    show();
    raise();
    refill();
    // No is the default button; only an explicit Yes returns true.
    return Prompts::current().message(
               parentWidget(), Prompts::Icon::Warning,
               QStringLiteral("%1 problems would make the encoder fail or write wrong sprites. "
                              "Encode anyway?")
                   .arg(errors.size()),
               Prompts::Yes | Prompts::No, Prompts::No) == Prompts::Yes;
}
