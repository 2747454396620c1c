/*
 * Builds a status-bar widget of elided labels in a three-column grid and fills them from an
 * NfoDocument for one picture of one sprite. showSprite remembers the document, sprite and entry,
 * and connects once per document to modifiedChanged, so that when the document turns unmodified
 * refresh calls showSprite again and every change is counted from the newly saved values. The
 * view-state and notice labels are set on their own, and a single-shot timer empties the notice.
 * clear forgets the sprite, so refresh does nothing until showSprite is called again.
 */
#include "spritestatus.h"

#include "document/spriteformat.h"
#include "viewer/elidedlabel.h"

#include <QGridLayout>
#include <QTimer>

namespace {

// Pairs a document column with the name printed before its value.
struct Shown {
    int column;
    const char *name;
};
// The labels follow this order; XREL and YREL go to the offsets row and the other four go to the
// values row.
constexpr Shown shownValues[] = {{nfo::ColXPos, "XPOS"},   {nfo::ColYPos, "YPOS"},
                                 {nfo::ColXSize, "XSIZE"}, {nfo::ColYSize, "YSIZE"},
                                 {nfo::ColXRel, "XREL"},   {nfo::ColYRel, "YREL"}};

} // namespace

SpriteStatus::SpriteStatus(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("sprStatus"));
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setVerticalSpacing(0);
    // Each status label gets an Ignored horizontal policy, so the layout disregards its size hint
    // and a long text cannot widen the window; 40 pixels is the least it is given.
    const auto label = [this](const char *name, Qt::TextElideMode elide) {
        auto *made = new ElidedLabel(QString(), elide, this);
        made->setObjectName(QLatin1String(name));
        made->setMinimumWidth(40);
        made->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        return made;
    };
    m_line = label("lblStatusLine", Qt::ElideRight);
    m_sheet = label("lblStatusSheet", Qt::ElideMiddle);
    m_values = label("lblStatusValues", Qt::ElideRight);
    m_offsets = label("lblStatusOffsets", Qt::ElideRight);
    m_pixel = label("lblStatusPixel", Qt::ElideRight);
    m_view = label("lblStatusView", Qt::ElideRight);
    m_notice = label("lblStatusNotice", Qt::ElideMiddle);
    m_view->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_notice->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_noticeTimer = new QTimer(this);
    m_noticeTimer->setSingleShot(true);
    // Every showNotice restarts this single-shot timer, so only the latest notice's time counts;
    // when it runs out the notice label is emptied.
    connect(m_noticeTimer, &QTimer::timeout, m_notice, &QLabel::clear);
    // The offsets share a row with the pixel under the mouse, so that every value fits the
    // window at its smallest.
    m_offsets->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Rows 0 to 2 span columns 0 and 1; row 3 splits them between the offsets and the pixel, and
    // column 2 holds the view state and the notice.
    layout->addWidget(m_line, 0, 0, 1, 2);
    layout->addWidget(m_sheet, 1, 0, 1, 2);
    layout->addWidget(m_values, 2, 0, 1, 2);
    layout->addWidget(m_offsets, 3, 0);
    layout->addWidget(m_pixel, 3, 1);
    // The view's state and the notices keep to the right, beside the line and the sheet.
    layout->addWidget(m_view, 0, 2);
    layout->addWidget(m_notice, 1, 2);
    // Spare width is shared 3:1 between column 1 and column 2; column 0 has no stretch, so it
    // keeps what its widgets ask for.
    layout->setColumnStretch(1, 3);
    layout->setColumnStretch(2, 1);
    layout->setHorizontalSpacing(16);
}

void SpriteStatus::showSprite(const nfo::NfoDocument &document, int sprite, int entry)
{
    // The connection is remade only when a different document arrives, and the old document's
    // connections to this widget are dropped first. m_document is a QPointer, so it reads null
    // once its document is destroyed.
    if (m_document != &document) {
        if (m_document)
            disconnect(m_document, nullptr, this, nullptr);
        m_document = &document;
        // A save makes the saved values the ones counted from.
        connect(&document, &nfo::NfoDocument::modifiedChanged, this, [this](bool modified) {
            // Only the switch to unmodified refreshes; refresh calls showSprite again, which reads
            // savedEntryValue afresh.
            if (!modified)
                refresh();
        });
    }
    m_sprite = sprite;
    m_entry = entry;
    const nfo::SpriteRow *row = document.row(sprite);
    const nfo::SpriteEntry *picture = document.entry(sprite, entry);
    // The line is the picture's when the entry exists, otherwise the row's (a pseudo sprite with
    // entry -1), otherwise -1; any line outside the document clears the whole bar.
    const int line = picture ? picture->line : row ? row->line : -1;
    // A line may run to megabytes: the label keeps a shortened text and tool tip, so nothing
    // measures the whole of it.
    const auto set = [](ElidedLabel *label, const QString &text) { label->setText(text); };
    if (line < 0 || line >= document.lineCount()) {
        clear();
        return;
    }
    set(m_line, document.lineText(sprite, entry));
    // A line with no picture shows its text, and the sheet, values and offsets are emptied; the
    // pixel label keeps its text.
    if (!picture) {
        for (ElidedLabel *label : {m_sheet, m_values, m_offsets})
            set(label, QString());
        return;
    }
    // QList::value gives an empty string for a sheet index outside pcxPaths, so the label then
    // reads only "Sheet: ".
    const int sheet = document.entryValue(sprite, entry, nfo::ColPcxNumber);
    set(m_sheet, QStringLiteral("Sheet: ") + document.pcxPaths().value(sheet));
    QStringList values;
    QStringList offsets;
    for (const Shown &shown : shownValues) {
        // Worked example: now 130 and saved 128 gives change 2 and "XPOS 130 (+2)"; now 126 gives
        // "XPOS 126 (-2)", because the minus comes from the number itself; no change gives "(+0)".
        // The difference is taken in qint64.
        const qint64 now = document.entryValue(sprite, entry, shown.column);
        const qint64 change = now - document.savedEntryValue(sprite, entry, shown.column);
        QStringList &list =
            shown.column == nfo::ColXRel || shown.column == nfo::ColYRel ? offsets : values;
        list.append(QStringLiteral("%1 %2 (%3%4)")
                        .arg(QLatin1String(shown.name))
                        .arg(now)
                        .arg(change < 0 ? QString() : QStringLiteral("+"))
                        .arg(change));
    }
    // What else a press moves leads the row, where it is never cut off.
    const QString moves = document.format().movesOthers(sprite, entry, -1);
    set(m_values, (moves.isEmpty() ? QString() : moves.left(1).toUpper() + moves.mid(1) + QStringLiteral(":  ")) +
                      values.join(QStringLiteral("  ")));
    set(m_offsets, offsets.join(QStringLiteral("  ")));
}

void SpriteStatus::showPixel(const QString &text)
{
    m_pixel->setText(text);
}

void SpriteStatus::refresh()
{
    // Does nothing after clear (m_sprite is -1) or once the document is gone.
    if (m_document && m_sprite >= 0)
        showSprite(*m_document, m_sprite, m_entry);
}

// Static, so the text can be built without a widget; for example (2, -1, true, false) gives "2x
// Onion skin".
QString SpriteStatus::viewStateText(int magnification, int pinned, bool onionSkin, bool grid)
{
    QStringList parts{QStringLiteral("%1x").arg(magnification)};
    if (pinned >= 0)
        parts.append(QStringLiteral("Pinned #%1").arg(pinned));
    if (onionSkin)
        parts.append(QStringLiteral("Onion skin"));
    if (grid)
        parts.append(QStringLiteral("Grid"));
    return parts.join(QStringLiteral("  "));
}

void SpriteStatus::showViewState(int magnification, int pinned, bool onionSkin, bool grid)
{
    const QString text = viewStateText(magnification, pinned, onionSkin, grid);
    // The tool tip repeats the text, so the whole of it can be read when the label is cut short.
    m_view->setText(text);
    m_view->setToolTip(text);
}

void SpriteStatus::showNotice(const QString &text, int milliseconds)
{
    m_notice->setText(text);
    m_notice->setToolTip(text);
    m_noticeTimer->start(milliseconds);
}

void SpriteStatus::clear()
{
    // Resets the sprite and entry so that refresh stops; the view-state and notice labels are left
    // as they are.
    m_sprite = -1;
    m_entry = -1;
    for (ElidedLabel *label : {m_line, m_sheet, m_values, m_offsets, m_pixel}) {
        label->clear();
        label->setToolTip(QString());
    }
}
