#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QTableView;

namespace nfo {
class NfoDocument;
class SpriteTableModel;
} // namespace nfo

// The sprite table window: every sprite of the open document in a read-only table, a double
// click picks a sprite for the main window. It sits beside the window it is made for (its
// parent) and is hidden rather than closed, so it lives as long as that window.
class frmGrid : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmGrid)

public:
    nfo::SpriteTableModel *model() const { return m_model; }
    explicit frmGrid(const nfo::NfoDocument *document, QWidget *mainWindow);
    ~frmGrid() override;

    // Places the window with its left edge on the main window's right edge, tops equal.
    void placeBeside();
    // Whether "Attach to main window" is checked.
    bool isAttached() const;
    // The sprites whose rows are selected, in ascending order.
    QList<int> selectedSprites() const;
    // Escape presses "Hide", the cancel button.
    void reject() override;

public slots:
    // Selects the sprite's row and scrolls so that it sits twelve rows below the first
    // visible row, as the main window shows another sprite.
    void followSprite(int sprite);
    // Hides the window as "Hide" does.
    void cmdHide_Click();

signals:
    // The user double-clicked the row of this sprite.
    void spritePicked(int sprite);
    // The user hid the window ("Hide", Enter, Escape or its close box).
    void hiddenByUser();
    // "Attach to main window" was checked or cleared.
    void attachToggled(bool attached);

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void Form_Activate();
    void setOuterHeight(int height);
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
