#pragma once

#include "checks.h"
#include "nfodocument.h"

#include <QHash>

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

    // The worst problem of a row's sprite, as an int of checks::Severity; none without one.
    static constexpr int ProblemRole = Qt::UserRole + 20;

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
    // The worst problem of each sprite that has any: its row is tinted by it and its number
    // marked. Only rows whose mark changed are redrawn.
    void setProblemMarks(const QHash<int, checks::Severity> &worst);

private:
    const NfoDocument *m_document;
    EntryChoice m_choice;
    QHash<int, checks::Severity> m_marks;
};

} // namespace nfo
