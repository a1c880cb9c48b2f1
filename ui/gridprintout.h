#pragma once
// A grid's rows as printed pages: the title on the first page, the column captions on
// every page, the footer after the last row and page numbers at the foot. Each column is
// as wide as its longest text and together they fill the page width; a row is as tall as
// its most wrapped cell. Only where the pages break is kept: the rows are read from the
// model and painted when a page is shown or printed, so a list of 100 000 goods costs
// little more memory than the list itself.

#include "report.h"

#include <QAbstractItemModel>
#include <QPointer>

class GridPrintout : public PageSource {
public:
    struct Column {
        Column(int column = 0, const QString &caption = {}, const QString &footer = {},
               Qt::Alignment footerAlign = Qt::AlignLeft)
            : column(column), caption(caption), footer(footer), footerAlign(footerAlign)
        {
        }
        int column;  // of the model
        QString caption;
        QString footer;
        Qt::Alignment footerAlign;
    };

    GridPrintout(const QAbstractItemModel &model, const QList<Column> &columns, const QPageLayout &layout,
                 const QString &title = {}, const QString &subtitle = {});

    int pageCount() const override { return int(m_pageStart.size()); }
    QPageLayout pageLayout() const override { return m_layout; }
    void paintPage(QPainter &painter, int index, const QRectF &target) const override;

    // Millimetres, in the order of the columns.
    QList<qreal> columnWidths() const { return m_widths; }
    qreal rowHeight(int row) const;
    int firstRowOf(int page) const { return m_pageStart.value(page, -1); }
    // A cell as printed: its display text, or a tick for a ticked check box.
    static QString cellText(const QModelIndex &index);

private:
    QFont font(bool bold, qreal pointSize = 9) const;
    qreal wrappedHeight(const QString &text, qreal width, bool bold) const;

    QPointer<const QAbstractItemModel> m_model;
    QList<Column> m_columns;
    QPageLayout m_layout;
    QString m_title;
    QString m_subtitle;
    QString m_family;
    QList<qreal> m_widths;
    QList<int> m_pageStart;  // first row of each page
    bool m_hasFooter = false;
    qreal m_lineH = 0;       // one line of text with its padding
    qreal m_titleH = 0;
    qreal m_footH = 0;       // the page number line
};
