#pragma once

#include <QTableView>
#include <QWidget>

class QStandardItemModel;

// A read-only or editable grid with a footer row kept in step with its
// columns (widths, order, horizontal scrolling). The page fills the footer
// cells itself, as the back office's statistics grids do. Footer cells are
// yellow by default and aligned as their column's cells.
class FooterGrid : public QWidget {
    Q_OBJECT
public:
    explicit FooterGrid(QWidget *parent = nullptr);
    ~FooterGrid() override;

    QTableView *view() const { return m_view; }
    void setModel(QAbstractItemModel *model);
    QAbstractItemModel *model() const { return m_view->model(); }

    void setFooterVisible(bool on);
    bool isFooterVisible() const;
    // Cell by column index or by the header caption of the model.
    void setFooterText(int column, const QString &text);
    void setFooterText(const QString &caption, const QString &text);
    QString footerText(int column) const;
    QString footerText(const QString &caption) const;
    void clearFooter();
    void setFooterColor(const QColor &c);
    // Column index whose header caption is `caption`, or -1.
    int columnOf(const QString &caption) const;
    // Sizes a column to `chars` characters: digits of the grid's font with
    // the cell's margins, and never narrower than the column's title.
    void setColumnWidthChars(int column, int chars);

signals:
    // A click on a column title (the grids sort or toggle on it).
    void titleClicked(int column);
    // The model was reset or changed rows: the page recomputes its footer.
    void footerNeedsUpdate();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void syncColumns();
    Qt::Alignment columnAlignment(int column) const;
    QTableView *m_view;
    QTableView *m_footer;
    QWidget *m_scrollBarRoom;
    QStandardItemModel *m_footerModel;
    QColor m_footerColor;
};
