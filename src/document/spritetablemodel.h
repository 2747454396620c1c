#pragma once

#include "nfodocument.h"

#include <QAbstractTableModel>

namespace nfo {

// The document's sprite rows as a read-only table: one row per sprite, the columns of the
// file's layout titled from the resources, each row showing the picture the view chose.
// Follows the document's signals, so a single edit updates a single cell.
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

    // Which picture of each sprite the rows show.
    void setEntryChoice(const EntryChoice &choice);
    // The column of the table that shows a document column; -1 when it is not shown.
    int displayColumn(Column column) const;
    Column columnAt(int section) const;

private:
    const NfoDocument *m_document;
    EntryChoice m_choice;
};

} // namespace nfo
