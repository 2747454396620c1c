/*
 * Builds the two black panels laid over the viewer, each a sunken label showing the welcome
 * picture, with bold word-wrapped text labels placed in twips. Both panels get the same place
 * under the same parent, so the shown one covers the viewer; the pseudo panel starts hidden. A
 * LinkColour filter on the pseudo panel gives the "More info..." link its pale blue again on every
 * mouse move over the panel.
 */
#include "viewerpanels.h"

#include "viewer/widgetutil.h"

#include <QEvent>
#include <QLabel>
#include <QPixmap>

namespace {

// The pseudo panel gives its link its own colour back whenever the mouse moves over it.
class LinkColour : public QObject
{
public:
    // The filter is parented to the panel and so goes with it. Mouse tracking is switched on
    // because without it the panel gets move events only while a button is held.
    LinkColour(QLabel *panel, QLabel *link)
        : QObject(panel)
        , m_link(link)
    {
        panel->setMouseTracking(true);
        panel->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // This is the same pale blue the link is given in makeViewerPanels. The event is passed on
        // to the base filter, which returns false, so the panel still receives it.
        if (event->type() == QEvent::MouseMove)
            setTextColour(m_link, QColor(0xC0, 0xC0, 0xFF));
        return QObject::eventFilter(watched, event);
    }

private:
    QLabel *m_link;
};

// Converts a rectangle given in twips with px, which divides by 15 and drops the remainder: 120,
// 1680, 2775 and 255 become 8, 112, 185 and 17 pixels.
QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(px(left), px(top), px(width), px(height));
}

} // namespace

ViewerPanels makeViewerPanels(QWidget *parent, const QRect &place, const QFont &font)
{
    ViewerPanels panels;
    // Loaded once and set on both panels. A resource that fails to load gives a null pixmap, and a
    // panel with no picture.
    const QPixmap panel(QStringLiteral(":/welcome.png"));
    const auto makePanel = [&](const char *name) {
        auto *label = new QLabel(parent);
        label->setObjectName(QLatin1String(name));
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setLineWidth(2);
        label->setGeometry(place);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setPixmap(panel);
        // With auto-fill and a black Window role, the panel is black wherever the pixmap does not
        // reach.
        label->setAutoFillBackground(true);
        QPalette palette = label->palette();
        palette.setColor(QPalette::Window, Qt::black);
        label->setPalette(palette);
        return label;
    };
    QFont bold = font;
    bold.setBold(true);
    const QColor paleYellow(0xFF, 0xFF, 0xC0);
    const QColor paleBlue(0xC0, 0xC0, 0xFF);
    const auto panelText = [&](QLabel *panelLabel, const char *name, const QString &text,
                               const QRect &where, const QColor &colour) {
        QLabel *label = makeLabel(panelLabel, name, text, where);
        label->setFont(bold);
        label->setWordWrap(true);
        setTextColour(label, colour);
        return label;
    };
    panels.welcome = makePanel("picWelcome");
    panelText(panels.welcome, "lblWelcome", QStringLiteral("WELCOME"),
              twipsRect(120, 1680, 2775, 255), Qt::white);
    panelText(panels.welcome, "lblWelcomeText",
              QStringLiteral("Use the File menu to load an NFO file to edit."),
              twipsRect(120, 2040, 2775, 495), paleYellow);
    panels.pseudo = makePanel("picPseudo");
    panelText(panels.pseudo, "lblPseudo", QStringLiteral("PSEUDO SPRITE"),
              twipsRect(120, 1680, 2775, 255), Qt::white);
    panelText(panels.pseudo, "lblPseudoText",
              QStringLiteral("Pseudo-sprites are entries in the .nfo file that do not have an "
                             "actual picture in a PCX file."),
              twipsRect(120, 2040, 2775, 735), paleYellow);
    // The link is a child of the pseudo panel. It is kept in the result so that the caller can
    // react to clicks on it.
    panels.moreInfo = panelText(panels.pseudo, "lblMoreInfo", QStringLiteral("More info..."),
                                twipsRect(120, 2880, 2775, 255), paleBlue);
    QFont underlined = bold;
    underlined.setUnderline(true);
    panels.moreInfo->setFont(underlined);
    // Shrinks the link from its 185-pixel-wide place to the size of its text, so the pointing hand
    // shows only over the words.
    panels.moreInfo->adjustSize();
    panels.moreInfo->setCursor(Qt::PointingHandCursor);
    new LinkColour(panels.pseudo, panels.moreInfo);
    panels.pseudo->hide();
    return panels;
}
