/*
 * Stacks a QTableView over a one-row footer table and keeps the footer's columns matched to the
 * grid's: width, visual order, hidden state, row-number header width and horizontal scroll
 * position. Header and model signals feed syncColumns. An event filter on the grid's vertical
 * scroll bar reserves the same width beside the footer. The page listens for footerNeedsUpdate and
 * writes cells with setFooterText, which takes the footer color and the alignment of the column's
 * first cell or header.
 */
#include "common/ui/footergrid.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QVBoxLayout>

FooterGrid::FooterGrid(QWidget *parent)
    : QWidget(parent), m_view(new QTableView(this)), m_footer(new QTableView(this)),
      m_footerModel(new QStandardItemModel(1, 0, this)), m_footerColor(Qt::yellow)
{
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(m_view);
    // The footer's room stops where the grid's vertical scroll bar begins, so
    // that both scroll their columns alike to the last one.
    auto *footerRow = new QHBoxLayout;
    footerRow->setContentsMargins(0, 0, 0, 0);
    footerRow->setSpacing(0);
    footerRow->addWidget(m_footer);
    // m_scrollBarRoom stays hidden until the grid's vertical scroll bar appears; the event filter
    // then gives it the bar's width.
    m_scrollBarRoom = new QWidget(this);
    m_scrollBarRoom->hide();
    footerRow->addWidget(m_scrollBarRoom);
    lay->addLayout(footerRow);

    m_view->setObjectName(QStringLiteral("gridView"));
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setAlternatingRowColors(false);
    m_view->verticalHeader()->setDefaultSectionSize(22);
    m_view->horizontalHeader()->setSectionsClickable(true);
    m_view->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    m_footer->setObjectName(QStringLiteral("gridFooter"));
    m_footer->setModel(m_footerModel);
    m_footer->horizontalHeader()->hide();
    m_footer->verticalHeader()->setDefaultSectionSize(22);
    // The footer scrolls only through the grid: its own bars are off, and the connection below
    // copies the grid's horizontal scroll value into it.
    m_footer->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_footer->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_footer->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_footer->setSelectionMode(QAbstractItemView::NoSelection);
    m_footer->setFocusPolicy(Qt::NoFocus);
    m_footer->setFixedHeight(24);
    // The footer keeps the row-number room of the grid but is no numbered row.
    m_footerModel->setVerticalHeaderItem(0, new QStandardItem(QString()));

    connect(m_view->horizontalHeader(), &QHeaderView::sectionClicked, this, &FooterGrid::titleClicked);
    connect(m_view->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int logical, int, int size) { m_footer->setColumnWidth(logical, size); });
    connect(m_view->horizontalHeader(), &QHeaderView::sectionMoved, this, [this] { syncColumns(); });
    // The row-number column gets its width only once rows are laid out.
    connect(m_view->verticalHeader(), &QHeaderView::geometriesChanged, this, [this] { syncColumns(); });
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, m_footer->horizontalScrollBar(),
            &QScrollBar::setValue);
    m_view->verticalScrollBar()->installEventFilter(this);
}

FooterGrid::~FooterGrid()
{
    // ~QWidget destroys the views after this part of the grid is gone; their
    // last resize and model signals must not reach it.
    disconnect(m_view->horizontalHeader(), nullptr, this, nullptr);
    disconnect(m_view->verticalHeader(), nullptr, this, nullptr);
    if (QAbstractItemModel *model = m_view->model())
        disconnect(model, nullptr, this, nullptr);
}

void FooterGrid::setModel(QAbstractItemModel *model)
{
    // The previous model's signals are cut first, so a replaced model no longer triggers footer
    // updates or column syncs.
    if (QAbstractItemModel *old = m_view->model())
        disconnect(old, nullptr, this, nullptr);
    m_view->setModel(model);
    if (model) {
        connect(model, &QAbstractItemModel::modelReset, this, [this] {
            syncColumns();
            emit footerNeedsUpdate();
        });
        connect(model, &QAbstractItemModel::rowsInserted, this, &FooterGrid::footerNeedsUpdate);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &FooterGrid::footerNeedsUpdate);
        connect(model, &QAbstractItemModel::dataChanged, this, &FooterGrid::footerNeedsUpdate);
        connect(model, &QAbstractItemModel::columnsInserted, this, [this] { syncColumns(); });
        connect(model, &QAbstractItemModel::columnsRemoved, this, [this] { syncColumns(); });
    }
    syncColumns();
    emit footerNeedsUpdate();
}

void FooterGrid::syncColumns()
{
    const int cols = m_view->model() ? m_view->model()->columnCount() : 0;
    if (m_footerModel->columnCount() != cols) {
        // Keep texts of columns that stay.
        m_footerModel->setColumnCount(cols);
    }
    QHeaderView *h = m_view->horizontalHeader();
    // The view's vertical header takes room on the left; the footer mirrors it.
    m_footer->verticalHeader()->setFixedWidth(m_view->verticalHeader()->isVisible() ? m_view->verticalHeader()->width() : 0);
    m_footer->verticalHeader()->setVisible(m_view->verticalHeader()->isVisible());
    // Walks the grid's visual positions and moves the footer section holding the same logical
    // column into each one. Example: after the grid moves logical column 2 to the front, the first
    // step finds the footer's logical 2 at visual 2 and moves it to 0.
    for (int v = 0; v < cols; ++v) {
        const int logical = h->logicalIndex(v);
        const int cur = m_footer->horizontalHeader()->visualIndex(logical);
        if (cur != v)
            m_footer->horizontalHeader()->moveSection(cur, v);
        m_footer->setColumnWidth(logical, h->sectionSize(logical));
        m_footer->setColumnHidden(logical, h->isSectionHidden(logical));
    }
}

bool FooterGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view->verticalScrollBar() && (event->type() == QEvent::Show || event->type() == QEvent::Hide
                                                    || event->type() == QEvent::Resize)) {
        const QScrollBar *bar = m_view->verticalScrollBar();
        m_scrollBarRoom->setFixedWidth(bar->width());
        // The room takes the bar's current width and shows only while the bar is visible within
        // this widget, so the footer ends where the grid's viewport ends.
        m_scrollBarRoom->setVisible(event->type() != QEvent::Hide && bar->isVisibleTo(this));
        m_footer->horizontalScrollBar()->setValue(m_view->horizontalScrollBar()->value());
    }
    return QWidget::eventFilter(watched, event);
}

void FooterGrid::setFooterVisible(bool on)
{
    m_footer->setVisible(on);
}

bool FooterGrid::isFooterVisible() const
{
    return !m_footer->isHidden();
}

void FooterGrid::setFooterText(int column, const QString &text)
{
    // A negative column, such as columnOf gives for an unknown caption, writes nothing.
    if (column < 0)
        return;
    // The footer widens itself when a column beyond its count is written, even before the model
    // reports that column.
    if (column >= m_footerModel->columnCount())
        m_footerModel->setColumnCount(column + 1);
    // Each write makes a new item, so its color and alignment are taken afresh from m_footerColor
    // and columnAlignment.
    auto *item = new QStandardItem(text);
    item->setBackground(m_footerColor);
    item->setTextAlignment(columnAlignment(column));
    m_footerModel->setItem(0, column, item);
}

Qt::Alignment FooterGrid::columnAlignment(int column) const
{
    // As the column's cells are drawn: a total under right-aligned amounts
    // sits right.
    const Qt::Alignment fallback = Qt::AlignLeft | Qt::AlignVCenter;
    const QAbstractItemModel *m = m_view->model();
    if (!m || column >= m->columnCount())
        return fallback;
    // The first row's alignment is tried first and the header's second; an empty model has no row
    // to ask.
    QVariant a = m->rowCount() > 0 ? m->data(m->index(0, column), Qt::TextAlignmentRole) : QVariant();
    if (!a.isValid())
        a = m->headerData(column, Qt::Horizontal, Qt::TextAlignmentRole);
    if (!a.isValid())
        return fallback;
    const Qt::Alignment h = Qt::Alignment(a.toInt()) & Qt::AlignHorizontal_Mask;
    // Only the horizontal bits are kept and vertical centering is forced; a value with no
    // horizontal bits leans left.
    return (h ? h : Qt::AlignLeft) | Qt::AlignVCenter;
}

void FooterGrid::setFooterText(const QString &caption, const QString &text)
{
    setFooterText(columnOf(caption), text);
}

QString FooterGrid::footerText(int column) const
{
    const QStandardItem *item = column >= 0 ? m_footerModel->item(0, column) : nullptr;
    return item ? item->text() : QString();
}

QString FooterGrid::footerText(const QString &caption) const
{
    return footerText(columnOf(caption));
}

void FooterGrid::clearFooter()
{
    // Clearing writes empty items instead of removing them, so cleared cells keep the footer
    // color.
    for (int c = 0; c < m_footerModel->columnCount(); ++c)
        setFooterText(c, QString());
}

void FooterGrid::setFooterColor(const QColor &c)
{
    m_footerColor = c;
    for (int col = 0; col < m_footerModel->columnCount(); ++col)
        if (QStandardItem *item = m_footerModel->item(0, col))
            item->setBackground(c);
}

void FooterGrid::setColumnWidthChars(int column, int chars)
{
    const int digit = m_view->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    // Example: a 7-pixel '0' and chars 10 give 10 × 7 + 10 = 80 pixels, the added 10 being the
    // cell margins; a wider title size wins.
    const int cells = chars * digit + 10;
    m_view->setColumnWidth(column, qMax(cells, m_view->horizontalHeader()->sectionSizeHint(column)));
}

int FooterGrid::columnOf(const QString &caption) const
{
    const QAbstractItemModel *m = m_view->model();
    if (!m)
        return -1;
    // The first column whose display-role header text equals the caption exactly is returned.
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal).toString() == caption)
            return c;
    return -1;
}
