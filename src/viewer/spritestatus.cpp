#include "spritestatus.h"

#include "viewer/elidedlabel.h"

#include <QGridLayout>

namespace {

struct Shown {
    int column;
    const char *name;
};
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
    // The offsets share a row with the pixel under the mouse, so that every value fits the
    // window at its smallest.
    m_offsets->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    layout->addWidget(m_line, 0, 0, 1, 2);
    layout->addWidget(m_sheet, 1, 0, 1, 2);
    layout->addWidget(m_values, 2, 0, 1, 2);
    layout->addWidget(m_offsets, 3, 0);
    layout->addWidget(m_pixel, 3, 1);
    layout->setColumnStretch(1, 1);
    layout->setHorizontalSpacing(16);
}

void SpriteStatus::showSprite(const nfo::NfoDocument &document, int sprite, int entry)
{
    const nfo::SpriteRow *row = document.row(sprite);
    const nfo::SpriteEntry *picture = document.entry(sprite, entry);
    const int line = picture ? picture->line : row ? row->line : -1;
    // A line may run to megabytes: the label keeps a shortened text and tool tip, so nothing
    // measures the whole of it.
    const auto set = [](ElidedLabel *label, const QString &text) { label->setText(text); };
    if (line < 0 || line >= document.lineCount()) {
        clear();
        return;
    }
    set(m_line, document.lineText(sprite, entry));
    if (!picture) {
        for (ElidedLabel *label : {m_sheet, m_values, m_offsets})
            set(label, QString());
        return;
    }
    const int sheet = document.entryValue(sprite, entry, nfo::ColPcxNumber);
    set(m_sheet, QStringLiteral("Sheet: ") + document.pcxPaths().value(sheet));
    QStringList values;
    QStringList offsets;
    for (const Shown &shown : shownValues) {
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
    set(m_values, values.join(QStringLiteral("  ")));
    set(m_offsets, offsets.join(QStringLiteral("  ")));
}

void SpriteStatus::showPixel(const QString &text)
{
    m_pixel->setText(text);
}

void SpriteStatus::clear()
{
    for (ElidedLabel *label : {m_line, m_sheet, m_values, m_offsets, m_pixel}) {
        label->clear();
        label->setToolTip(QString());
    }
}
