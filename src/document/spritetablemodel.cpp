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
        const QModelIndex cell = index(sprite, column);
        emit dataChanged(cell, cell, {Qt::DisplayRole});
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
    return ColumnCount;
}

QVariant SpriteTableModel::data(const QModelIndex &index, int role) const
{
    const SpriteRow *row = m_document->row(index.row());
    if (!row || index.column() < 0 || index.column() >= ColumnCount)
        return {};
    switch (role) {
    case Qt::DisplayRole: {
        // A cell is drawn shortened to its width, which takes time in proportion to its
        // length: a path of megabytes is cut in its middle first.
        constexpr qsizetype keep = 300;
        const QByteArray &cell = row->cells[index.column()];
        if (cell.size() <= 2 * keep + 1)
            return QString::fromLocal8Bit(cell);
        return QString::fromLocal8Bit(cell.first(keep)) + u'\u2026' +
               QString::fromLocal8Bit(cell.last(keep));
    }
    case Qt::TextAlignmentRole:
        return index.column() == ColPcxFile ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                            : QVariant(Qt::AlignCenter);
    default:
        return {};
    }
}

QVariant SpriteTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return columnTitles().at(section);
    if (role == Qt::TextAlignmentRole)
        return section == ColPcxFile ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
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
