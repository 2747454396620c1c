#pragma once

#include <QAbstractTableModel>

namespace nfo {
class NfoDocument;

// The document's sprite rows as a read-only table: one row per sprite, the ten columns
// titled from the resources. Follows the document's signals, so a single edit updates a
// single cell.
class SpriteTableModel : public QAbstractTableModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SpriteTableModel)

public:
    explicit SpriteTableModel(const NfoDocument *document, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    const NfoDocument *m_document;
};

} // namespace nfo
