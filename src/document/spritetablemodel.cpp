/*
 * Presents an NfoDocument's sprites as a flat, read-only Qt table, with one row per sprite and one
 * column per entry in the document's column list. Each cell shows the entry that chooseEntry picks
 * under the current EntryChoice. The constructor wires the document's reset, single-value and
 * refresh signals to model resets and dataChanged ranges. setProblemMarks keeps a per-sprite
 * severity map that data() turns into a light row tint, a strong swatch on the sprite-number cell,
 * and the raw severity under ProblemRole.
 */
#include "spritetablemodel.h"

#include "nfodocument.h"

#include <QColor>

#include <utility>

namespace nfo {

SpriteTableModel::SpriteTableModel(const NfoDocument *document, QObject *parent)
    : QAbstractTableModel(parent)
    , m_document(document)
{
    // Marks belong to the old rows, so they are cleared inside the reset, and a view never pairs
    // them with the new rows.
    connect(document, &NfoDocument::documentReset, this, [this] {
        beginResetModel();
        m_marks.clear();
        endResetModel();
    });
    connect(document, &NfoDocument::valueChanged, this, [this](int sprite, int column) {
        // The signal carries a document column, which is mapped to its position among the shown
        // columns before the cell is built.
        const QModelIndex cell = index(sprite, displayColumn(Column(column)));
        emit dataChanged(cell, cell, {Qt::DisplayRole});
    });
    connect(document, &NfoDocument::spritesRefreshed, this, [this] {
        // The guard skips the repaint for an empty or closed document, where index(0, 0) would not
        // exist.
        if (rowCount() > 0 && columnCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::DisplayRole});
    });
}

int SpriteTableModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: any valid parent has no children.
    return parent.isValid() ? 0 : m_document->rowCount();
}

int SpriteTableModel::columnCount(const QModelIndex &parent) const
{
    // A closed document shows no columns at all, not even headers.
    if (parent.isValid() || !m_document->isOpen())
        return 0;
    return int(m_document->columns().size());
}

int SpriteTableModel::displayColumn(Column column) const
{
    // indexOf gives -1 for a document column that is not in the current layout.
    return int(m_document->columns().indexOf(column));
}

Column SpriteTableModel::columnAt(int section) const
{
    // A section past the layout yields ColumnCount, which data() and headerData() treat as "no
    // such column".
    return m_document->columns().value(section, ColumnCount);
}

void SpriteTableModel::setEntryChoice(const EntryChoice &choice)
{
    if (m_choice == choice)
        return;
    m_choice = choice;
    // Every visible cell may show another entry now, so the whole table's text is repainted.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::DisplayRole});
}

namespace {

// Light enough to read the values through.
QColor markColour(checks::Severity severity, bool strong)
{
    // Strong colours are the sprite-number swatch and pale ones the row tint; Note and any other
    // value fall through to the blue pair after the switch.
    switch (severity) {
    case checks::Severity::Error:
        return strong ? QColor(210, 30, 30) : QColor(255, 205, 205);
    case checks::Severity::Warning:
        return strong ? QColor(230, 160, 0) : QColor(255, 238, 185);
    case checks::Severity::Note:
        break;
    }
    return strong ? QColor(60, 120, 220) : QColor(225, 235, 255);
}

} // namespace

void SpriteTableModel::setProblemMarks(const QHash<int, checks::Severity> &worst)
{
    // The old map is kept so that only rows whose mark differs get a dataChanged.
    const QHash<int, checks::Severity> before = std::exchange(m_marks, worst);
    if (columnCount() == 0)
        return;
    const auto redraw = [this](int sprite) {
        if (sprite >= 0 && sprite < rowCount())
            emit dataChanged(index(sprite, 0), index(sprite, columnCount() - 1),
                             {Qt::BackgroundRole, Qt::DecorationRole, ProblemRole});
    };
    // The first loop covers sprites marked before whose mark is now different or gone; the second
    // covers sprites newly marked.
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (m_marks.value(it.key(), checks::Severity(0xff)) != it.value())
            redraw(it.key());
    for (auto it = m_marks.cbegin(); it != m_marks.cend(); ++it)
        if (!before.contains(it.key()))
            redraw(it.key());
}

QVariant SpriteTableModel::data(const QModelIndex &index, int role) const
{
    const Column column = columnAt(index.column());
    // Rows the document cannot supply and columns outside the layout give an empty variant for
    // every role.
    if (!m_document->row(index.row()) || column == ColumnCount)
        return {};
    switch (role) {
    case Qt::DisplayRole: {
        // A cell is drawn shortened to its width, which takes time in proportion to its
        // length: a path of megabytes is cut in its middle first.
        constexpr qsizetype keep = 300;
        const int entry = m_document->chooseEntry(index.row(), m_choice);
        // A negative choice falls back to entry 0.
        const QByteArray cell = m_document->cell(index.row(), qMax(0, entry), column);
        // Cells up to 601 bytes are shown whole; a 1000-byte cell shows its first 300 bytes, an
        // ellipsis and its last 300, so 601 characters in all.
        if (cell.size() <= 2 * keep + 1)
            return QString::fromLocal8Bit(cell);
        return QString::fromLocal8Bit(cell.first(keep)) + u'\u2026' +
               QString::fromLocal8Bit(cell.last(keep));
    }
    case Qt::TextAlignmentRole:
        return column == ColPcxFile || column == ColEntries
                   ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                   : QVariant(Qt::AlignCenter);
    case ProblemRole:
    case Qt::BackgroundRole:
    case Qt::DecorationRole: {
        const auto mark = m_marks.constFind(index.row());
        if (mark == m_marks.constEnd())
            return {};
        if (role == ProblemRole)
            return int(*mark);
        // The sprite number carries a swatch; the other cells a tint.
        if ((role == Qt::DecorationRole) != (column == ColSprite))
            return {};
        return markColour(*mark, role == Qt::DecorationRole);
    }
    default:
        return {};
    }
}

QVariant SpriteTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    const Column column = columnAt(section);
    if (orientation != Qt::Horizontal || column == ColumnCount)
        return {};
    // Vertical headers and sections outside the layout get no title.
    if (role == Qt::DisplayRole) {
        // Version 32 files name any sheet, PCX or PNG.
        if (m_document->isVersion32() && column == ColPcxFile)
            return QStringLiteral("FILE");
        if (m_document->isVersion32() && column == ColPcxNumber)
            return QStringLiteral("SHEET#");
        return columnTitles().at(column);
    }
    if (role == Qt::TextAlignmentRole)
        return column == ColPcxFile || column == ColEntries
                   ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                   : QVariant(Qt::AlignCenter);
    return {};
}

Qt::ItemFlags SpriteTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Never editable: changes reach the document through commands, and the model only follows its
    // signals.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

} // namespace nfo
