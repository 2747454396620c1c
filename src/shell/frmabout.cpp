/*
 * The About dialog: a fixed-size window laid out at absolute positions passed through px, with a
 * banner, title and version, two underlined labels that act as links, the system name and a
 * free-memory line. The memory line comes from m_memory, the caller's callable or AvailableMemory
 * when none is given, read once at construction and then every second by a timer. Clicks on the
 * links reach the dialog's event filter, which opens the maker's mail or the home page. paintEvent
 * draws the application icon and an etched separator over the dialog's background.
 */
#include "frmabout.h"

#include "modmain.h"
#include "osversion.h"

#include "viewer/elidedlabel.h"
#include "viewer/widgetutil.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

namespace {

// The label is sized to its text here, so a later font change needs another adjustSize.
QLabel *makeLabel(QWidget *parent, const char *name, const QString &text, int left, int top)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->move(px(left), px(top));
    label->adjustSize();
    return label;
}

void setColour(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}


// Looks like a link but does nothing by itself; clicks are handled in frmAbout::eventFilter once
// the dialog installs itself on the label.
QLabel *makeLink(QWidget *parent, const char *name, const QString &text, int left, int top)
{
    QLabel *link = makeLabel(parent, name, text, left, top);
    QFont font = link->font();
    font.setUnderline(true);
    link->setFont(font);
    // Sized again because the underlined font is wider than the one makeLabel sized it with.
    link->adjustSize();
    setColour(link, QColor(0, 0, 0xC0));
    link->setCursor(Qt::PointingHandCursor);
    return link;
}

} // namespace

// An empty MemorySource falls back to AvailableMemory; the system name is read once here rather
// than at each tick.
frmAbout::frmAbout(QWidget *parent, MemorySource memory)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_memory(memory ? std::move(memory) : MemorySource(&AvailableMemory))
    , m_systemName(SystemName())
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About the Pixtrel"));
    const QFont font = programFont();
    setFont(font);
    // A fixed size, so every absolute position below stays inside the window.
    setFixedSize(px(6180), px(4935));

    picTop = new QLabel(this);
    picTop->setObjectName(QStringLiteral("picTop"));
    picTop->setGeometry(0, 0, px(6180), px(1140));
    picTop->setPixmap(QPixmap(QStringLiteral(":/about_banner.png")));

    QFont bold = font;
    bold.setBold(true);
    lblTitle = makeLabel(this, "lblTitle", QStringLiteral("Pixtrel"), 1200, 1440);
    lblTitle->setFont(bold);
    setColour(lblTitle, Qt::black);
    // Sized again after the bold font was set, since makeLabel sized it with the plain one.
    lblTitle->adjustSize();
    lblVersion = makeLabel(this, "lblVersion", QStringLiteral("Version ") + VersionText(), 1200, 1680);
    lblVersion->setFont(bold);
    lblVersion->adjustSize();

    lblVeltrane = makeLink(this, "lblVeltrane", links::makerName(), 3000, 2040);
    lblFree = makeLabel(this, "lblFree",
                        QStringLiteral("Free software under the GNU GPL, version 2 or later"),
                        1200, 2280);
    lblQuenbysite = makeLink(this, "lblQuenbysite", QStringLiteral("Pixtrel website"), 1200, 2520);
    // Installed so eventFilter sees the mouse presses on both link labels.
    lblVeltrane->installEventFilter(this);
    lblQuenbysite->installEventFilter(this);

    // A distribution's name can make the line longer than the window is wide.
    lblOsName = new ElidedLabel(GetOSVersionText(), Qt::ElideRight, this);
    lblOsName->setObjectName(QStringLiteral("lblOsName"));
    lblOsName->setGeometry(px(1200), px(3840), px(4815), px(255));
    lblMemo = makeLabel(this, "lblMemo", QStringLiteral("..."), 1200, 4080);
    // Given the full width rather than fitted to "...", so the longer memory text from setText
    // fits without resizing.
    lblMemo->resize(px(4815), px(255));

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(px(4800), px(4440), px(1215), px(375));
    cmdOK->setDefault(true);
    // Escape reaches reject() and closes the window like OK.
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);

    tmrMemo = new QTimer(this);
    tmrMemo->setObjectName(QStringLiteral("tmrMemo"));
    // A child of the dialog, so it stops and is freed with the dialog.
    tmrMemo->setInterval(1000);
    connect(tmrMemo, &QTimer::timeout, this, &frmAbout::ShowMemoStats);
    tmrMemo->start();

    // Called once now so the line does not show "..." for the first second.
    ShowMemoStats();
}

frmAbout::~frmAbout() = default;

void frmAbout::ShowMemoStats()
{
    const std::optional<quint64> available = m_memory();
    // When no reading is available the previous text stays, "..." until a first reading arrives.
    if (available)
        lblMemo->setText(MemoText(m_systemName, *available));
}

void frmAbout::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    // Painted after the base class, so the icon and lines lie over the background; child widgets
    // are drawn on top.
    DrawAppIcon(painter, 26, 97);
    // An etched separator above the system lines.
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(px(1200), px(3720), px(6000), px(3720));
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(px(1200), px(3735), px(6000), px(3735));
}

bool frmAbout::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        // Only a left press on one of the two links is consumed; every other event goes on to
        // QDialog.
        if (watched == lblVeltrane) {
            ShellOpen(links::makerMail());
            return true;
        }
        if (watched == lblQuenbysite) {
            OpenHomePage();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
