#include "frmgrid.h"

#include "document/nfodocument.h"
#include "document/spritetablemodel.h"

#include "viewer/widgetutil.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int ClientWidth = px(8430);
constexpr int ClientHeight = px(6930);
// The table takes what the window gains or loses in height; the buttons keep to the bottom.
constexpr int GridTop = px(720);
constexpr int GridBottomMargin = ClientHeight - px(720) - px(5535);
constexpr int ButtonsFromBottom = ClientHeight - px(6360);
// The sprite's row sits this many rows below the first visible one.
constexpr int RowsAboveFollowed = 12;

// The sprite number column plays the table's fixed first column: drawn like a header and
// never part of the selection.
class GridModel : public nfo::SpriteTableModel
{
public:
    using nfo::SpriteTableModel::SpriteTableModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (index.column() == nfo::ColSprite && role == Qt::BackgroundRole)
            return QApplication::palette().brush(QPalette::Button);
        return nfo::SpriteTableModel::data(index, role);
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (index.isValid() && index.column() == nfo::ColSprite)
            return Qt::ItemIsEnabled;
        return nfo::SpriteTableModel::flags(index);
    }
};

} // namespace

frmGrid::frmGrid(const nfo::NfoDocument *document, QWidget *mainWindow)
    : QDialog(mainWindow, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmGrid"));
    setWindowTitle(QStringLiteral("Grid"));
    setModal(false);
    // A window of its own does not take its parent's font; use the program's.
    const QFont font = programFont();
    setFont(font);

    Label1 = makeLabel(this, "Label1",
                       QStringLiteral("The grid is for reference only. To modify values, use the "
                                      "buttons in the Sprite Viewer in the main window."),
                       QRect(px(120), px(120), px(8175), px(255)));
    Label2 = makeLabel(this, "Label2", QStringLiteral("Double click on the grid to view sprite."),
                       QRect(px(120), px(360), px(8175), px(255)));

    m_model = new GridModel(document, this);
    Grid1 = new QTableView(this);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    Grid1->setModel(m_model);
    Grid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several rows may be selected for edits of many sprites at once.
    Grid1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Following the viewer scrolls by its own rule, not to every selected row.
    Grid1->setAutoScroll(false);
    Grid1->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    Grid1->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    Grid1->setWordWrap(false);
    Grid1->setCornerButtonEnabled(false);
    // Twenty thousand rows stay cheap: one fixed height, no per-row sizing.
    QHeaderView *rows = Grid1->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(px(240));
    QHeaderView *columns = Grid1->horizontalHeader();
    columns->setHighlightSections(false);
    columns->setSectionsClickable(false);
    columns->setMinimumSectionSize(8);
    columns->setDefaultSectionSize(px(640));
    // A new document brings new header sections; give them their widths again.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        m_followed = -1;
        m_scrollPending = false;
        applyColumnWidths();
    });
    applyColumnWidths();
    connect(Grid1, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            emit spritePicked(index.row());
    });

    cmdHide = new QPushButton(QStringLiteral("Hide"), this);
    cmdHide->setObjectName(QStringLiteral("cmdHide"));
    cmdHide->setDefault(true);
    connect(cmdHide, &QPushButton::clicked, this, &frmGrid::cmdHide_Click);

    chkAutoPosition = new QCheckBox(QStringLiteral("Attach to main window"), this);
    chkAutoPosition->setObjectName(QStringLiteral("chkAutoPosition"));
    chkAutoPosition->setChecked(true);
    connect(chkAutoPosition, &QCheckBox::toggled, this, &frmGrid::attachToggled);

    setFixedSize(ClientWidth, ClientHeight);
    placeBeside();
}

frmGrid::~frmGrid() = default;

void frmGrid::applyColumnWidths()
{
    QHeaderView *columns = Grid1->horizontalHeader();
    for (int c = 0; c < columns->count(); ++c)
        columns->resizeSection(c, c == nfo::ColPcxFile || c == columns->count() - 1 ? px(2000)
                                                                                    : px(640));
}

void frmGrid::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    const int h = height();
    Grid1->setGeometry(px(120), GridTop, px(8175), qMax(0, h - GridTop - GridBottomMargin));
    cmdHide->setGeometry(px(120), h - ButtonsFromBottom, px(1335), px(375));
    chkAutoPosition->setGeometry(px(1560), h - ButtonsFromBottom, px(2655), px(375));
}

void frmGrid::placeBeside()
{
    const QWidget *main = parentWidget();
    if (!main)
        return;
    const QRect outer = main->frameGeometry();
    move(outer.x() + outer.width(), outer.y());
}

bool frmGrid::isAttached() const
{
    return chkAutoPosition->isChecked();
}

QList<int> frmGrid::selectedSprites() const
{
    QList<int> rows;
    for (const QModelIndex &cell : Grid1->selectionModel()->selectedIndexes())
        rows.append(cell.row());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void frmGrid::followSprite(int sprite)
{
    const QModelIndex cell = m_model->index(sprite, nfo::ColPcxFile);
    if (!cell.isValid())
        return;
    Grid1->selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect |
                                                       QItemSelectionModel::Rows);
    m_followed = sprite;
    scrollToFollowed();
}

void frmGrid::scrollToFollowed()
{
    // A hidden table has no settled scroll range yet; scroll once it is shown.
    if (!isVisible()) {
        m_scrollPending = true;
        return;
    }
    m_scrollPending = false;
    if (m_followed < 0 || m_followed >= m_model->rowCount())
        return;
    // The first twelve sprites leave the table where it is; later ones put the sprite's row
    // twelve rows below the first visible one.
    if (m_followed < RowsAboveFollowed)
        return;
    Grid1->doItemsLayout();
    Grid1->verticalScrollBar()->setValue(m_followed - RowsAboveFollowed);
}

void frmGrid::cmdHide_Click()
{
    hide();
    emit hiddenByUser();
}

void frmGrid::reject()
{
    cmdHide_Click();
}

void frmGrid::closeEvent(QCloseEvent *event)
{
    // The window and its table outlive every close; closing only hides it.
    event->ignore();
    cmdHide_Click();
}

void frmGrid::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    Form_Activate();
    if (m_scrollPending)
        scrollToFollowed();
}

void frmGrid::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        Form_Activate();
    QDialog::changeEvent(event);
}

void frmGrid::Form_Activate()
{
    const QWidget *main = parentWidget();
    if (!main)
        return;
    // Shown at start-up before the main window itself: match it once that one is up.
    if (!main->isVisible()) {
        QTimer::singleShot(0, this, [this] {
            if (isVisible() && parentWidget()->isVisible())
                Form_Activate();
        });
        return;
    }
    if (main->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    setOuterHeight(main->frameGeometry().height());
}

void frmGrid::setOuterHeight(int outerHeight)
{
    const int frame = frameGeometry().height() - height();
    const int client = outerHeight - frame;
    if (client > 0 && client != height())
        setFixedSize(ClientWidth, client);
}
