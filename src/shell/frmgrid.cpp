#include "frmgrid.h"

#include "document/nfodocument.h"
#include "document/spritetablemodel.h"

#include "viewer/elidedlabel.h"
#include "viewer/widgetutil.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QKeyEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <functional>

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
        // A sheet is named as written, but with this system's separator between its folders.
        if (role == Qt::DisplayRole && index.column() == displayColumn(nfo::ColPcxFile))
            return QDir::toNativeSeparators(
                nfo::SpriteTableModel::data(index, role).toString().replace(u'\\', u'/'));
        return nfo::SpriteTableModel::data(index, role);
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (index.isValid() && index.column() == nfo::ColSprite)
            return Qt::ItemIsEnabled;
        return nfo::SpriteTableModel::flags(index);
    }
};

// The table's keys: it takes the focus only from a click, and while it has it Up and Down
// (Shift to select) move its selection, the viewer following, Enter shows the current row's
// sprite and Escape gives the keys back to the viewer. Everything else, the side arrows and
// the sprite steps among them, stays the window's.
class GridTable : public QTableView
{
public:
    using QTableView::QTableView;

    std::function<void(int)> rowChosen;
    std::function<void()> escapePressed;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::ShortcutOverride && isTableKey(static_cast<QKeyEvent *>(event))) {
            event->accept();
            return true;
        }
        return QTableView::event(event);
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        const int before = currentIndex().row();
        switch (event->key()) {
        case Qt::Key_Escape:
            if (escapePressed)
                escapePressed();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (rowChosen && currentIndex().isValid())
                rowChosen(currentIndex().row());
            return;
        default:
            break;
        }
        QTableView::keyPressEvent(event);
        const int after = currentIndex().row();
        if (after != before && after >= 0) {
            // Following by keys scrolls just enough to keep the row in sight.
            scrollTo(currentIndex());
            if (rowChosen)
                rowChosen(after);
        }
    }

private:
    static bool isTableKey(const QKeyEvent *key)
    {
        if (key->matches(QKeySequence::SelectAll))
            return true;
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
            return (mods & ~Qt::ShiftModifier) == Qt::NoModifier;
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            return mods == Qt::NoModifier;
        default:
            return false;
        }
    }
};

} // namespace

frmGrid::frmGrid(const nfo::NfoDocument *document, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("frmGrid"));
    setWindowTitle(QStringLiteral("Grid"));
    const QFont font = programFont();
    setFont(font);

    const auto label = [this](const char *name, const QString &text) {
        auto *made = new ElidedLabel(text, Qt::ElideRight, this);
        made->setObjectName(QLatin1String(name));
        return made;
    };
    Label1 = label("Label1", QStringLiteral("The grid is for reference only. To modify values, use "
                                            "the buttons in the Sprite Viewer in the main window."));
    Label2 = label("Label2", QStringLiteral("Double click on the grid to view sprite."));

    m_model = new GridModel(document, this);
    Grid1 = new GridTable(this);
    Grid1->setObjectName(QStringLiteral("Grid1"));
    Grid1->setProperty("keepsOwnKeys", true); // its own rule: see GridTable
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
    // The keys stay with the viewer until the table is clicked.
    Grid1->setFocusPolicy(Qt::ClickFocus);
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
    auto *keys = static_cast<GridTable *>(Grid1);
    keys->rowChosen = [this](int row) { emit spritePicked(row); };
    keys->escapePressed = [this] { emit keysReturned(); };

    cmdHide = new QPushButton(QStringLiteral("Hide"), this);
    cmdHide->setObjectName(QStringLiteral("cmdHide"));
    connect(cmdHide, &QPushButton::clicked, this, &frmGrid::cmdHide_Click);

    chkAutoPosition = new QCheckBox(QStringLiteral("Attach to main window"), this);
    chkAutoPosition->setObjectName(QStringLiteral("chkAutoPosition"));
    chkAutoPosition->setChecked(true);
    connect(chkAutoPosition, &QCheckBox::toggled, this, &frmGrid::attachToggled);

    // A narrow side dock still shows the buttons and a few rows.
    setMinimumSize(px(4320), px(3000));
    resize(ClientWidth, ClientHeight);
}

QSize frmGrid::sizeHint() const
{
    return {ClientWidth, ClientHeight};
}

frmGrid::~frmGrid() = default;

void frmGrid::applyColumnWidths()
{
    // Each column as wide as its title and what it holds (up to a thousand rows are measured);
    // the sprite number column as wide as the last number with a problem's mark beside it,
    // since the marks come later, from the checks.
    Grid1->resizeColumnsToContents();
    const int last = m_model->rowCount() - 1;
    if (last < 0)
        return;
    const int sprite = m_model->displayColumn(nfo::ColSprite);
    const QStyle *style = Grid1->style();
    const int swatch = style->pixelMetric(QStyle::PM_SmallIconSize, nullptr, Grid1);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, Grid1) + 1;
    const int marked = Grid1->fontMetrics().horizontalAdvance(QString::number(last)) + swatch +
                       6 * margin;
    Grid1->setColumnWidth(sprite, qMax(Grid1->columnWidth(sprite), marked));
}

void frmGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int h = height();
    const int w = qMax(0, width() - 2 * px(120));
    Label1->setGeometry(px(120), px(120), w, px(255));
    Label2->setGeometry(px(120), px(360), w, px(255));
    Grid1->setGeometry(px(120), GridTop, w, qMax(0, h - GridTop - GridBottomMargin));
    cmdHide->setGeometry(px(120), h - ButtonsFromBottom, px(1335), px(375));
    chkAutoPosition->setGeometry(px(1560), h - ButtonsFromBottom, px(2655), px(375));
}

bool frmGrid::isAttached() const
{
    return chkAutoPosition->isChecked();
}

void frmGrid::setAttached(bool attached)
{
    const QSignalBlocker quiet(chkAutoPosition);
    chkAutoPosition->setChecked(attached);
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
    // The dock that holds the table hides; a table on its own hides itself.
    if (!parentWidget())
        hide();
    emit hiddenByUser();
}

void frmGrid::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_scrollPending)
        scrollToFollowed();
}
