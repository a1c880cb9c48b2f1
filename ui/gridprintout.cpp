/*
 * Lays out a model's rows as printed pages and paints them on request. The constructor does the
 * measuring once: it measures every cell against a fixed 600 dpi image, derives column widths that
 * fill the page width, and walks the rows to record the first row of each page. paintPage later
 * reads the model again, gets each row's height from rowHeight by the same rule, and draws the
 * captions, rows, footer and page number scaled to the target rectangle. The page breaks are not
 * recomputed, so they reflect the model's rows as they were at construction.
 */
#include "gridprintout.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr qreal kPadX = 1.0;   // millimetres inside a cell, left and right
constexpr qreal kPadY = 0.8;   // top and bottom
constexpr qreal kDpi = 600;    // texts are measured as on a 600 dpi printer
constexpr int kWrap = Qt::TextWrapAnywhere;

// A 1×1 image set to 600 dpi (about 23622 dots per metre) gives font metrics that do not depend on
// the screen. Being static, it is built once, on the first call.
const QPaintDevice *measureDevice()
{
    static QImage image = [] {
        QImage i(1, 1, QImage::Format_RGB32);
        i.setDotsPerMeterX(int(std::lround(kDpi / 0.0254)));
        i.setDotsPerMeterY(int(std::lround(kDpi / 0.0254)));
        return i;
    }();
    return &image;
}

// 600 / 25.4 ≈ 23.62 pixels per millimetre; measured pixels are divided by this to get
// millimetres.
constexpr qreal pxPerMm() { return kDpi / 25.4; }

}  // namespace

// Display text always wins. A check state with empty text becomes a tick when checked and an empty
// string otherwise.
QString GridPrintout::cellText(const QModelIndex &index)
{
    const QString text = index.data(Qt::DisplayRole).toString();
    const QVariant check = index.data(Qt::CheckStateRole);
    if (check.isValid() && text.isEmpty())
        return check.toInt() == Qt::Checked ? QStringLiteral("√") : QString();
    return text;
}

QFont GridPrintout::font(bool bold, qreal pointSize) const
{
    QFont f(m_family);
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    return f;
}

qreal GridPrintout::wrappedHeight(const QString &text, qreal width, bool bold) const
{
    const QFontMetricsF fm(font(bold), measureDevice());
    // Measured a little narrower than drawn, so that a printer's own measure never needs
    // one more line than was made room for.
    const qreal w = std::max<qreal>(1, (width - 2 * kPadX) * 0.97) * pxPerMm();
    const QRectF r = fm.boundingRect(QRectF(0, 0, w, 1e7), kWrap, text);
    return std::max(m_lineH, r.height() / pxPerMm() + 2 * kPadY);
}

GridPrintout::GridPrintout(const QAbstractItemModel &model, const QList<Column> &columns, const QPageLayout &layout,
                           const QString &title, const QString &subtitle)
    : m_model(&model), m_columns(columns), m_layout(layout), m_title(title), m_subtitle(subtitle),
      m_family(reportFontFamily())
{
    const QFontMetricsF fm(font(false), measureDevice());
    const QFontMetricsF bold(font(true), measureDevice());
    // One regular 9 pt line plus 0.8 mm of padding above and below; the page number line gets the
    // same height.
    m_lineH = fm.height() / pxPerMm() + 2 * kPadY;
    m_footH = m_lineH;
    if (!m_title.isEmpty())
        m_titleH += QFontMetricsF(font(true, 14), measureDevice()).height() / pxPerMm() * 2;
    if (!m_subtitle.isEmpty())
        m_titleH += m_lineH;
    for (const Column &c : m_columns)
        m_hasFooter = m_hasFooter || !c.footer.isEmpty();

    // Widths: the longest text of each column, then all of them scaled to the page width.
    const int rows = model.rowCount();
    const int cols = int(m_columns.size());
    // Holds each cell's unwrapped width in pixels, row-major, so the page pass below can decide
    // which cells wrap without measuring them again.
    std::vector<float> advance(size_t(rows) * size_t(cols));
    QList<qreal> longest;
    for (const Column &c : m_columns)
        longest << std::max(bold.horizontalAdvance(c.caption), bold.horizontalAdvance(c.footer));
    // Row by row, as a model that reads its rows in pages serves them best; texts that
    // repeat down a column (classes, dates, prices, ticks) are measured once.
    std::vector<QHash<QString, float>> seen(static_cast<size_t>(cols));
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            const QString text = cellText(model.index(r, m_columns.at(c).column));
            auto &known = seen[size_t(c)];
            auto it = known.constFind(text);
            float a;
            if (it != known.cend()) {
                a = *it;
            } else {
                a = float(fm.horizontalAdvance(text));
                // At most 4096 distinct texts are cached per column, which bounds the memory; any
                // text beyond that is measured every time it appears.
                if (known.size() < 4096)
                    known.insert(text, a);
            }
            advance[size_t(r) * size_t(cols) + size_t(c)] = a;
            longest[c] = std::max<qreal>(longest[c], a);
        }
    }
    QList<qreal> natural;
    for (qreal w : longest)
        natural << w * 1.03 / pxPerMm() + 2 * kPadX;  // room for a printer's own measure
    const qreal pageW = m_layout.paintRect(QPageLayout::Millimeter).width();
    qreal sum = 0;
    for (qreal w : natural)
        sum += w;
    // If everything fits, each column grows in proportion: natural widths of 20 and 30 on a 200 mm
    // page become 80 and 120. The sum is zero only when there are no columns.
    if (sum <= pageW) {
        for (qreal w : natural)
            m_widths << (sum > 0 ? w * pageW / sum : pageW / std::max(1, cols));
    } else {
        // Too wide: the narrow columns keep their width and the widest ones share the rest
        // equally (cut at one level), so only their long texts wrap.
        QList<qreal> sorted = natural;
        std::sort(sorted.begin(), sorted.end());
        // Example: on a 100 mm page with sorted widths 10, 20, 50 and 60, the caps are 25, then
        // 30, then 35. 50 exceeds 35, so the level is 35 and the widths become 10, 20, 35 and 35,
        // which sum to 100.
        qreal level = pageW / cols;
        qreal below = 0;
        for (int i = 0; i < cols; ++i) {
            const qreal cap = (pageW - below) / (cols - i);
            if (sorted.at(i) > cap) {
                level = cap;
                break;
            }
            below += sorted.at(i);
        }
        for (qreal w : natural)
            m_widths << std::min(w, level);
    }

    // Pages: rows as tall as their most wrapped cell.
    const qreal pageH = m_layout.paintRect(QPageLayout::Millimeter).height();
    // y is the number of millimetres already used on the current page.
    qreal y = m_titleH + m_lineH;  // the first page's title and captions
    m_pageStart << 0;
    // Only cells whose unwrapped width exceeds their column are laid out again, using the cached
    // advances.
    const auto rowH = [&](int r) {
        qreal h = m_lineH;
        for (int c = 0; c < cols; ++c) {
            const qreal a = advance[size_t(r) * size_t(cols) + size_t(c)] / pxPerMm() + 2 * kPadX;
            if (a > m_widths.at(c) + 1e-6)
                h = std::max(h, wrappedHeight(cellText(model.index(r, m_columns.at(c).column)), m_widths.at(c), false));
        }
        return h;
    };
    for (int r = 0; r < rows; ++r) {
        // A row is clamped to the page height minus the caption row, one more line and the page
        // number line, so that a single row always fits on a fresh page.
        const qreal h = std::min(rowH(r), pageH - 2 * m_lineH - m_footH);
        // A row starts a new page when it would run into the page number line. The r > last test
        // keeps at least one row on every page. Later pages start below their caption row only.
        if (y + h > pageH - m_footH + 1e-6 && r > m_pageStart.last()) {
            m_pageStart << r;
            y = m_lineH;
        }
        y += h;
    }
    // If the footer row does not fit after the last row, an extra page starting at rows is added;
    // it carries only captions and the footer.
    if (m_hasFooter && y + m_lineH > pageH - m_footH + 1e-6 && rows > m_pageStart.last())
        m_pageStart << rows;  // the footer alone on a last page
}

qreal GridPrintout::rowHeight(int row) const
{
    // The QPointer becomes null once the model is destroyed; a plain line height is then returned.
    if (!m_model)
        return m_lineH;
    const QFontMetricsF fm(font(false), measureDevice());
    const qreal pageH = m_layout.paintRect(QPageLayout::Millimeter).height();
    qreal h = m_lineH;
    for (int c = 0; c < m_columns.size(); ++c) {
        const QString text = cellText(m_model->index(row, m_columns.at(c).column));
        if (fm.horizontalAdvance(text) / pxPerMm() + 2 * kPadX > m_widths.at(c) + 1e-6)
            h = std::max(h, wrappedHeight(text, m_widths.at(c), false));
    }
    return std::min(h, pageH - 2 * m_lineH - m_footH);
}

void GridPrintout::paintPage(QPainter &p, int index, const QRectF &target) const
{
    if (!m_model || index < 0 || index >= pageCount())
        return;
    const QRectF inner = m_layout.paintRect(QPageLayout::Millimeter);
    // The target must keep the printable area's aspect ratio, because the horizontal scale is used
    // for both axes.
    const qreal mm = target.width() / inner.width();  // device pixels per millimetre
    // Point sizes follow the device; a scaled target (a thumbnail) scales them too.
    const qreal devMm = p.device() ? p.device()->logicalDpiX() / 25.4 : mm;
    // Example: a 100 px-wide thumbnail of a 200 mm area on a 96 dpi device gives mm = 0.5 and
    // devMm ≈ 3.78, so scale ≈ 0.13 and 9 pt becomes about 1.2 pt. Fonts never go below 1 pt.
    const qreal scale = (devMm > 0 && std::abs(devMm - mm) / devMm > 0.01) ? mm / devMm : 1;
    const auto useFont = [&](bool bold, qreal pt = 9) { p.setFont(font(bold, std::max<qreal>(1, pt * scale))); };
    const auto dev = [&](qreal x, qreal y, qreal w, qreal h) {
        return QRectF(target.left() + x * mm, target.top() + y * mm, w * mm, h * mm);
    };

    p.save();
    p.setRenderHint(QPainter::TextAntialiasing);
    QPen grid(QColor(120, 120, 120));
    // The grid lines are at least one device pixel wide.
    grid.setWidthF(std::max<qreal>(1, 0.15 * mm));
    const auto drawRow = [&](qreal y, qreal h, const std::function<QString(int)> &text,
                             const std::function<Qt::Alignment(int)> &align, bool shaded) {
        qreal x = 0;
        for (int i = 0; i < m_columns.size(); ++i) {
            const QRectF cell = dev(x, y, m_widths.at(i), h);
            if (shaded)
                p.fillRect(cell, QColor(230, 230, 230));
            p.setPen(grid);
            p.drawRect(cell);
            p.setPen(Qt::black);
            // The text is inset by the padding, centred vertically, and wrapped anywhere, the same
            // way it was measured.
            p.drawText(dev(x + kPadX, y, m_widths.at(i) - 2 * kPadX, h), int(align(i) | Qt::AlignVCenter) | kWrap, text(i));
            x += m_widths.at(i);
        }
    };

    qreal y = 0;
    if (index == 0 && !m_title.isEmpty()) {
        useFont(true, 14);
        const qreal th = QFontMetricsF(font(true, 14), measureDevice()).height() / pxPerMm() * 2;
        p.drawText(dev(0, 0, inner.width(), th), Qt::AlignCenter, m_title);
        y += th;
    }
    if (index == 0 && !m_subtitle.isEmpty()) {
        useFont(false);
        p.drawText(dev(0, y, inner.width(), m_lineH), Qt::AlignLeft | Qt::AlignVCenter, m_subtitle);
        y += m_lineH;
    }
    useFont(true);
    drawRow(y, m_lineH, [&](int i) { return m_columns.at(i).caption; }, [](int) { return Qt::AlignHCenter; }, true);
    y += m_lineH;
    useFont(false);
    const int rows = m_model->rowCount();
    // The last page runs to the model's current row count; r < rows also guards against a model
    // that has since shrunk.
    const int end = index + 1 < pageCount() ? m_pageStart.at(index + 1) : rows;
    for (int r = m_pageStart.at(index); r < end && r < rows; ++r) {
        const qreal h = rowHeight(r);
        drawRow(y, h, [&](int i) { return cellText(m_model->index(r, m_columns.at(i).column)); },
                [&](int i) -> Qt::Alignment {
                    const QModelIndex mi = m_model->index(r, m_columns.at(i).column);
                    // A tick that comes from a check state is centred; other cells take the
                    // horizontal part of the model's alignment, or left.
                    if (cellText(mi) == QStringLiteral("√") && mi.data(Qt::CheckStateRole).isValid())
                        return Qt::AlignHCenter;
                    const QVariant a = mi.data(Qt::TextAlignmentRole);
                    return a.isValid() ? (Qt::Alignment(a.toInt()) & Qt::AlignHorizontal_Mask) : Qt::AlignLeft;
                },
                false);
        y += h;
    }
    // The footer is drawn only on the last page, directly below its last row.
    if (m_hasFooter && index + 1 == pageCount()) {
        useFont(true);
        drawRow(y, m_lineH, [&](int i) { return m_columns.at(i).footer; },
                [&](int i) { return m_columns.at(i).footerAlign; }, true);
    }
    useFont(false);
    // The page number line sits at the bottom of the printable area, below any rows.
    p.drawText(dev(0, inner.height() - m_footH, inner.width(), m_footH), Qt::AlignCenter,
               QStringLiteral("第 %1 页 / 共 %2 页").arg(index + 1).arg(pageCount()));
    p.restore();
}
