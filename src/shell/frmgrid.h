#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;
class QTableView;

namespace nfo {
class NfoDocument;
class SpriteTableModel;
} // namespace nfo

// The sprite table: every sprite of the open document in a read-only table, a double click
// (or Enter) picks a sprite for the main window, and once clicked Up and Down move the
// selection, which the viewer follows; Escape hands the keys back. It lives in the main window's
// "Grid" dock and is hidden rather than closed.
class frmGrid : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmGrid)

public:
    nfo::SpriteTableModel *model() const { return m_model; }
    explicit frmGrid(const nfo::NfoDocument *document, QWidget *parent = nullptr);
    ~frmGrid() override;

    QSize sizeHint() const override;
    // Whether "Attach to main window" is checked: the table is docked rather than floating.
    bool isAttached() const;
    // Marks "Attach to main window" without announcing it.
    void setAttached(bool attached);
    // The sprites whose rows are selected, in ascending order.
    QList<int> selectedSprites() const;

public slots:
    // Selects the sprite's row and scrolls so that it sits twelve rows below the first
    // visible row, as the main window shows another sprite.
    void followSprite(int sprite);
    // Hides the table as "Hide" does.
    void cmdHide_Click();

signals:
    // The user double-clicked the row of this sprite, pressed Enter on it, or moved the
    // table's current row to it with the keys.
    void spritePicked(int sprite);
    // The user hid the table ("Hide").
    void hiddenByUser();
    // Escape in the table: the keys go back to the viewer.
    void keysReturned();
    // "Attach to main window" was checked or cleared.
    void attachToggled(bool attached);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyColumnWidths();
    void scrollToFollowed();

    nfo::SpriteTableModel *m_model = nullptr;
    int m_followed = -1;
    bool m_scrollPending = false;

    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QTableView *Grid1 = nullptr;
    QPushButton *cmdHide = nullptr;
    QCheckBox *chkAutoPosition = nullptr;
};
