#include "spritetablemodel.h"

#include "nfodocument.h"

namespace nfo {

SpriteTableModel::SpriteTableModel(const NfoDocument *document, QObject *parent)
    : QAbstractTableModel(parent)
    , m_document(document)
{
    connect(document, &NfoDocument::documentReset, this, [this] {
        beginResetModel();
        endResetModel();
    });
    connect(document, &NfoDocument::valueChanged, this, [this](int sprite, int column) {
        const QModelIndex cell = index(sprite, displayColumn(Column(column)));
        emit dataChanged(cell, cell, {Qt::DisplayRole});
    });
    connect(document, &NfoDocument::spritesRefreshed, this, [this] {
        if (rowCount() > 0 && columnCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::DisplayRole});
    });
}

int SpriteTableModel::rowCount(const QModelIndex &parent) const
{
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
    return int(m_document->columns().indexOf(column));
}

Column SpriteTableModel::columnAt(int section) const
{
    return m_document->columns().value(section, ColumnCount);
}

void SpriteTableModel::setEntryChoice(const EntryChoice &choice)
{
    if (m_choice == choice)
        return;
    m_choice = choice;
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::DisplayRole});
}

QVariant SpriteTableModel::data(const QModelIndex &index, int role) const
{
    const Column column = columnAt(index.column());
    if (!m_document->row(index.row()) || column == ColumnCount)
        return {};
    switch (role) {
    case Qt::DisplayRole: {
        // A cell is drawn shortened to its width, which takes time in proportion to its
        // length: a path of megabytes is cut in its middle first.
        constexpr qsizetype keep = 300;
        const int entry = m_document->chooseEntry(index.row(), m_choice);
        const QByteArray cell = m_document->cell(index.row(), qMax(0, entry), column);
        if (cell.size() <= 2 * keep + 1)
            return QString::fromLocal8Bit(cell);
        return QString::fromLocal8Bit(cell.first(keep)) + u'\u2026' +
               QString::fromLocal8Bit(cell.last(keep));
    }
    case Qt::TextAlignmentRole:
        return column == ColPcxFile || column == ColEntries
                   ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                   : QVariant(Qt::AlignCenter);
    default:
        return {};
    }
}

QVariant SpriteTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    const Column column = columnAt(section);
    if (orientation != Qt::Horizontal || column == ColumnCount)
        return {};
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
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

} // namespace nfo
