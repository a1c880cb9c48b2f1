/*
 * Turns a Report's bands and tables into laid-out pages and paints them. prepare() walks the
 * master rows, with their groups and detail rows, into a flat list of bands whose bracketed
 * placeholders are filled by resolveText and valueOf from a Scope naming the current rows. It then
 * cuts that list into pages, keeps headings with what follows, repeats the page header and master
 * header, and adds the page footer to every page. Page-number placeholders survive preparation and
 * are filled when a page is painted or listed. paintPage scales millimetres to device pixels, and
 * PageSource::render and writePdf call it for each page of a paged device.
 */
#include "report.h"

#include "barcode.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QLocale>
#include <QMultiHash>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

// ---- tables and bands ----

int ReportTable::column(const QString &name) const
{
    // Linear search; when two columns match the name, the first one wins.
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant ReportTable::value(int row, const QString &name) const
{
    return value(row, column(name));
}

QVariant ReportTable::value(int row, int col) const
{
    // An unknown column (-1), an out-of-range row, or a row shorter than the column index all give
    // an invalid QVariant.
    if (row < 0 || row >= rows.size() || col < 0 || col >= rows.at(row).size())
        return {};
    return rows.at(row).at(col);
}

ReportBand &ReportBand::text(const QRectF &rect, const QString &t, Qt::Alignment align, qreal pointSize, bool bold)
{
    texts.append(ReportText{rect, t, align, pointSize, bold});
    return *this;
}

ReportBand &ReportBand::rule(const QLineF &line, qreal width)
{
    rules.append(ReportRule{line, width});
    return *this;
}

ReportBand &ReportBand::fill(const QRectF &rect, const QColor &color, bool gradient)
{
    fills.append(ReportFill{rect, color, gradient});
    return *this;
}

ReportBand &ReportBand::chart(const ReportBarChart &c)
{
    charts.append(c);
    return *this;
}

ReportBand &ReportBand::frame(const QRectF &rect, const QColor &color, Qt::PenStyle style, qreal width)
{
    frames.append(ReportFrame{rect, color, style, width});
    return *this;
}

ReportBand &ReportBand::barcode(const ReportBarcode &b)
{
    barcodes.append(b);
    return *this;
}

QString reportFontFamily(const QString &asked)
{
    const QStringList installed = QFontDatabase::families();
    auto has = [&](const QString &f) { return installed.contains(f, Qt::CaseInsensitive); };
    // Returns the name as asked, whose case may differ from the installed family's.
    if (has(asked))
        return asked;
    // The Song faces Debian installs, most Chinese-looking first.
    static const char *const song[] = {"SimSun", "NSimSun", "AR PL UMing CN", "AR PL SungtiL GB",
                                       "Noto Serif CJK SC", "Source Han Serif SC", "AR PL UMing TW"};
    for (const char *f : song)
        if (has(QString::fromUtf8(f)))
            return QString::fromUtf8(f);
    // Any installed family with Ming or Song in its name, taken in the font database's order.
    for (const QString &f : installed)
        if (f.contains(QStringLiteral("Ming"), Qt::CaseInsensitive) || f.contains(QStringLiteral("Song"), Qt::CaseInsensitive))
            return f;
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

// ---- preparing ----

struct Report::Scope {
    // -1 means the band is not inside a master or detail row; line is what [Line#] shows.
    int masterRow = -1;
    int detailRow = -1;
    int line = 0;
    // Rows a [SUM(...)] adds up, in the master or the detail table.
    QList<int> masterRows;
    QList<int> detailRows;
};

Report::Report()
    : m_layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter),
      m_fontRequested(QStringLiteral("宋体"))
{
}

qreal Report::pageWidth() const
{
    return m_layout.paintRect(QPageLayout::Millimeter).width();
}

QString Report::fontFamily() const
{
    return reportFontFamily(m_fontRequested);
}

void Report::setColumns(int count, qreal width, qreal gap)
{
    // The count is at least 1, and width and gap are never negative, so column offsets never go
    // left of the margin.
    m_columns = std::max(1, count);
    m_columnWidth = std::max<qreal>(0, width);
    m_columnGap = std::max<qreal>(0, gap);
}

void Report::setDetailData(const ReportTable &table, const QString &masterField, const QString &detailField)
{
    m_detail = table;
    m_masterField = masterField;
    m_detailField = detailField;
}

static double sumOf(const ReportTable &t, int col, const QList<int> &rows)
{
    // Values that do not convert to a number add 0; an absent column sums to 0.
    double s = 0;
    if (col < 0)
        return s;
    for (int r : rows)
        s += t.value(r, col).toDouble();
    return s;
}

QVariant Report::valueOf(const QString &exprIn, const Scope &scope, bool *found) const
{
    *found = true;
    const QString expr = exprIn.trimmed();
    if (expr == QLatin1String("Line#") || expr == QLatin1String("Line"))
        return scope.line;
    if (expr == QLatin1String("Date"))
        return QLocale().toString(m_printDate.isValid() ? m_printDate : QDate::currentDate(), QLocale::ShortFormat);
    // "SUM(qty)" has 8 characters, so mid(4, 3) leaves "qty".
    if (expr.startsWith(QLatin1String("SUM("), Qt::CaseInsensitive) && expr.endsWith(QLatin1Char(')'))) {
        const QString field = expr.mid(4, expr.size() - 5).trimmed();
        const int mc = m_master.column(field);
        // The master table is summed when the scope has master rows or no detail rows at all. A
        // detail footer clears masterRows, so it sums the detail column even when the master has a
        // column of the same name.
        if (mc >= 0 && (!scope.masterRows.isEmpty() || scope.detailRows.isEmpty()))
            return sumOf(m_master, mc, scope.masterRows);
        return sumOf(m_detail, m_detail.column(field), scope.detailRows);
    }
    // A detail column shadows a master column of the same name.
    if (scope.detailRow >= 0) {
        const int c = m_detail.column(expr);
        if (c >= 0)
            return m_detail.value(scope.detailRow, c);
    }
    if (scope.masterRow >= 0) {
        const int c = m_master.column(expr);
        if (c >= 0)
            return m_master.value(scope.masterRow, c);
    }
    // Variables are stored in lower case, so the lookup ignores case.
    const auto v = m_vars.constFind(expr.toLower());
    if (v != m_vars.constEnd())
        return *v;
    // The provider is asked last; an invalid result counts as not found.
    if (m_provider) {
        QVariant p = m_provider(expr, scope.masterRow, scope.detailRow);
        if (p.isValid())
            return p;
    }
    *found = false;
    return {};
}

QString Report::resolveText(const QString &text, const Scope &scope) const
{
    QString out;
    int i = 0;
    // Scans for "[...]" pairs and copies the text between them unchanged. An unmatched '[' keeps
    // the rest of the text verbatim. A '[' inside brackets is part of the name: "[a[b]" looks up
    // "a[b".
    while (i < text.size()) {
        const int open = text.indexOf(QLatin1Char('['), i);
        if (open < 0) {
            out += QStringView(text).mid(i);
            break;
        }
        const int close = text.indexOf(QLatin1Char(']'), open + 1);
        if (close < 0) {
            out += QStringView(text).mid(i);
            break;
        }
        out += QStringView(text).mid(i, open - i);
        const QString inner = text.mid(open + 1, close - open - 1);
        i = close + 1;
        // Kept in brackets because the page number and page count are known only after pagination.
        if (inner == QLatin1String("Page#") || inner == QLatin1String("TotalPages#")) {
            out += QLatin1Char('[') + inner + QLatin1Char(']');  // filled in when painted
            continue;
        }
        QString expr = inner, fmt;
        // The last '|' splits off the format, so "[x|y|f]" asks for "x|y" through formatter "f".
        const int bar = inner.lastIndexOf(QLatin1Char('|'));
        if (bar >= 0) {
            expr = inner.left(bar);
            fmt = inner.mid(bar + 1).trimmed();
        }
        bool found = false;
        const QVariant v = valueOf(expr, scope, &found);
        // A known formatter also receives invalid values, so it decides what an unresolved name
        // prints. Otherwise an unknown or null value prints nothing, and an unknown formatter name
        // falls back to plain text.
        if (!fmt.isEmpty() && m_formatters.contains(fmt))
            out += m_formatters.value(fmt)(v);
        else if (v.isValid() && !v.isNull())
            out += v.toString();
    }
    return out;
}

PreparedBand Report::resolve(const ReportBand &band, const Scope &scope) const
{
    PreparedBand p;
    p.height = band.height;
    p.fills = band.fills;
    p.rules = band.rules;
    p.frames = band.frames;
    // Barcode texts are resolved in the same scope as the band's texts.
    for (ReportBarcode b : band.barcodes) {
        b.text = resolveText(b.text, scope);
        p.barcodes.append(b);
    }
    for (ReportText t : band.texts) {
        t.text = resolveText(t.text, scope);
        p.texts.append(t);
    }
    // Charts always read every master row, whatever the band's scope; an absent label or value
    // column gives empty labels or zero values.
    for (const ReportBarChart &c : band.charts) {
        PreparedBand::Chart pc;
        pc.def = c;
        const int lc = m_master.column(c.labelField);
        const int vc = m_master.column(c.valueField);
        for (int r = 0; r < m_master.size(); ++r) {
            pc.labels << m_master.value(r, lc).toString();
            pc.values << m_master.value(r, vc).toDouble();
        }
        p.charts.append(pc);
    }
    return p;
}

// Works in two passes: first it builds the list of resolved bands in print order, then it places
// them on pages.
PreparedReport Report::prepare() const
{
    struct Item {
        PreparedBand band;
        bool keepWithNext = false;
        bool inMaster = false;  // the master header repeats on pages that start inside the rows
        bool columned = false;  // a master row that shares its line with its neighbours
    };
    QList<Item> items;
    // Unused bands (height 0) add no item at all, so they take no space and never hold a heading
    // to the page.
    auto add = [&](const ReportBand &b, const Scope &s, bool keep = false, bool inMaster = false) {
        if (b.isUsed())
            items.append(Item{resolve(b, s), keep, inMaster});
    };

    // Detail rows by their key, in table order.
    QHash<QString, QList<int>> detailsOf;
    // Detail rows are matched by the string form of their key; rows whose key matches no master
    // never print.
    const int dk = m_detail.column(m_detailField);
    if (dk >= 0)
        for (int r = 0; r < m_detail.size(); ++r)
            detailsOf[m_detail.value(r, dk).toString()].append(r);
    const int mk = m_master.column(m_masterField);
    const int gk = m_groupField.isEmpty() ? -1 : m_master.column(m_groupField);

    Scope all;
    for (int r = 0; r < m_master.size(); ++r)
        all.masterRows << r;

    // The title and master header see all master rows, so a [SUM] there totals the whole master
    // table.
    add(title, all);
    add(masterHeader, all, true);
    QList<int> printedDetails;
    int group = 0;
    QList<int> groupRows;
    for (int r = 0; r < m_master.size(); ++r) {
        // A group starts wherever the value differs from the previous row, so unsorted data such
        // as A, A, B, A gives three groups.
        const bool newGroup = gk >= 0 && (r == 0 || m_master.value(r, gk).toString() != m_master.value(r - 1, gk).toString());
        if (newGroup) {
            ++group;
            groupRows.clear();
            // groupRows is the consecutive run sharing this value; the group footer reuses it.
            for (int g = r; g < m_master.size() && m_master.value(g, gk).toString() == m_master.value(r, gk).toString(); ++g)
                groupRows << g;
            Scope gs;
            gs.masterRow = r;
            gs.line = group;
            gs.masterRows = groupRows;
            add(groupHeader, gs, true, true);
        }
        Scope ms;
        ms.masterRow = r;
        ms.line = r + 1;
        if (mk >= 0)
            ms.detailRows = detailsOf.value(m_master.value(r, mk).toString());
        const bool hasLines = !ms.detailRows.isEmpty();
        // The master row is held with what follows when lines or a detail footer come after it.
        add(master, ms, hasLines || detailFooter.isUsed(), true);
        // The master band was just added because it is used, so items.last() is that band.
        if (m_columns > 1 && master.isUsed())
            items.last().columned = true;
        if (hasLines)
            add(detailHeader, ms, true, true);
        for (int i = 0; i < ms.detailRows.size(); ++i) {
            Scope ds = ms;
            ds.detailRow = ms.detailRows.at(i);
            // Detail line numbers restart at 1 for each master row.
            ds.line = i + 1;
            add(detail, ds, false, true);
        }
        printedDetails += ms.detailRows;
        Scope fs = ms;
        // With masterRows empty, [SUM(...)] in the detail footer adds up this master's detail rows
        // (see valueOf).
        fs.masterRows.clear();
        // The detail footer prints only when a master key column exists, even for master rows
        // without lines.
        if (mk >= 0)
            add(detailFooter, fs, false, true);
        // A group ends at the last row or when the next row's value differs.
        if (gk >= 0 && (r + 1 == m_master.size() || m_master.value(r + 1, gk).toString() != m_master.value(r, gk).toString())) {
            Scope gs;
            gs.masterRow = r;
            gs.line = group;
            gs.masterRows = groupRows;
            add(groupFooter, gs, false, true);
        }
    }
    Scope sums;
    sums.masterRows = all.masterRows;
    // Only details matched to a master row are summed; a master key repeated on two rows counts
    // its details twice.
    sums.detailRows = printedDetails;
    add(summary, sums);

    // Pages.
    PreparedReport out;
    out.m_layout = m_layout;
    out.m_font = fontFamily();
    const qreal pageH = m_layout.paintRect(QPageLayout::Millimeter).height();
    const qreal footH = pageFooter.isUsed() ? pageFooter.height : 0;
    // Body bands must end above this y, which leaves room for the page footer.
    const qreal bottom = pageH - footH;
    // The first page starts empty, so the page header appears only on pages opened by newPage.
    const PreparedBand header = pageHeader.isUsed() ? resolve(pageHeader, all) : PreparedBand{};
    const PreparedBand colHeads = masterHeader.isUsed() ? resolve(masterHeader, all) : PreparedBand{};
    QList<PreparedReport::Placed> page;
    qreal y = 0;
    bool pageHasBody = false;
    // Closes the current page and starts the next, adding the page header and, inside the master
    // part, the master header again.
    auto newPage = [&](bool inMaster) {
        out.m_pages.append(page);
        page.clear();
        y = 0;
        pageHasBody = false;
        if (header.height > 0) {
            page.append({header, y, 0});
            y += header.height;
        }
        if (inMaster && colHeads.height > 0) {
            page.append({colHeads, y, 0});
            y += colHeads.height;
        }
    };
    int column = 0;  // next column of a line of master rows
    for (int i = 0; i < items.size(); ++i) {
        const Item &it = items.at(i);
        if (it.columned) {
            // A break comes only before the first column of a line, and never on a page without
            // body bands, so a band taller than the page cannot produce empty pages.
            if (column == 0 && pageHasBody && y + it.band.height > bottom + 1e-6)
                newPage(it.inMaster);
            // For example, 3 columns of 60 mm with a 5 mm gap give x offsets 0, 65 and 130 mm.
            page.append({it.band, y, column * (m_columnWidth + m_columnGap)});
            pageHasBody = true;
            // A line also ends early when the next item is not a columned master band, such as a
            // detail or group header; y then advances once per line.
            const bool lineEnds = ++column == m_columns || i + 1 == items.size() || !items.at(i + 1).columned;
            if (lineEnds) {
                y += it.band.height;
                column = 0;
            }
            continue;
        }
        qreal need = it.band.height;
        // A heading stays with the band that follows it.
        for (int j = i; j + 1 < items.size() && items.at(j).keepWithNext; ++j)
            need += items.at(j + 1).band.height;
        // need is capped at the page body, so a chain taller than a page breaks once rather than
        // forever. Example: bottom 250, y 200 and need 80 give 280, so a new page starts.
        if (pageHasBody && y + std::min(need, bottom) > bottom + 1e-6)
            newPage(it.inMaster);
        page.append({it.band, y, 0});
        y += it.band.height;
        pageHasBody = true;
    }
    // The last page is always appended, so even a report with no bands has one page.
    out.m_pages.append(page);
    if (footH > 0) {
        for (int p = 0; p < out.m_pages.size(); ++p)
            out.m_pages[p].append({resolve(pageFooter, all), bottom, 0});
    }
    return out;
}

// ---- painting ----

QString PreparedReport::resolvePage(const QString &text, int page) const
{
    QString t = text;
    // Pages are stored 0-based and shown 1-based.
    t.replace(QLatin1String("[Page#]"), QString::number(page + 1));
    t.replace(QLatin1String("[TotalPages#]"), QString::number(pageCount()));
    return t;
}

QStringList PreparedReport::texts() const
{
    QStringList out;
    for (int p = 0; p < m_pages.size(); ++p)
        for (const Placed &pl : m_pages.at(p)) {
            // Per placed band, texts come first and barcode texts second, in page order.
            for (const ReportText &t : pl.band.texts)
                out << resolvePage(t.text, p);
            for (const ReportBarcode &b : pl.band.barcodes)
                out << b.text;
        }
    return out;
}

namespace {

// A step of 1, 2 or 5 times a power of ten giving about `ticks` intervals.
double niceStep(double range, int ticks)
{
    if (range <= 0)
        return 1;
    // Range 37 with 5 ticks gives raw 7.4, mag 1, f 7.4, so the step is 10. Range 0.23 gives raw
    // 0.046, mag 0.01, f 4.6, so the step is 0.05.
    const double raw = range / ticks;
    const double mag = std::pow(10.0, std::floor(std::log10(raw)));
    const double f = raw / mag;
    return (f <= 1 ? 1 : f <= 2 ? 2 : f <= 5 ? 5 : 10) * mag;
}

void paintChart(QPainter &p, const PreparedBand::Chart &c, const QRectF &r, qreal mm, const QString &family)
{
    p.save();
    p.fillRect(r, Qt::white);
    QFont capFont(family);
    capFont.setPointSizeF(10);
    capFont.setBold(true);
    QFont axisFont(family);
    axisFont.setPointSizeF(7);
    p.setFont(capFont);
    p.setPen(Qt::black);
    const QRectF capRect(r.left(), r.top(), r.width(), 7 * mm);
    p.drawText(capRect, Qt::AlignCenter, c.def.caption);

    // Both ends start at 0, so the axis always includes zero.
    double lo = 0, hi = 0;
    for (double v : c.values) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    // No values, or only zeros, give an axis from 0 to 1.
    if (hi - lo <= 0)
        hi = lo + 1;
    const double step = niceStep(hi - lo, 5);
    // Rounded outward to whole steps: values from 0 to 37 with step 10 give an axis from 0 to 40.
    lo = std::floor(lo / step) * step;
    hi = std::ceil(hi / step) * step;

    // 18 mm are left for the tick labels and 2 mm on the right; below the plot sit the label row
    // and a small margin.
    const QRectF plot(r.left() + 18 * mm, capRect.bottom() + 2 * mm, r.width() - 20 * mm,
                      r.height() - capRect.height() - 9 * mm);
    auto yOf = [&](double v) { return plot.bottom() - (v - lo) / (hi - lo) * plot.height(); };
    p.setFont(axisFont);
    QPen grid(QColor(200, 200, 200));
    grid.setWidthF(0.1 * mm);
    // The half-step slack lets floating-point drift still draw the top tick.
    for (double v = lo; v <= hi + step / 2; v += step) {
        const qreal yy = yOf(v);
        p.setPen(grid);
        p.drawLine(QPointF(plot.left(), yy), QPointF(plot.right(), yy));
        p.setPen(Qt::black);
        p.drawText(QRectF(r.left(), yy - 3 * mm, 16 * mm, 6 * mm), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(v, 'g', 12));
    }
    QPen axis(Qt::black);
    axis.setWidthF(0.2 * mm);
    p.setPen(axis);
    p.drawLine(plot.bottomLeft(), plot.topLeft());
    // Bars grow from the zero line, so negative values hang below it.
    p.drawLine(QPointF(plot.left(), yOf(0)), QPointF(plot.right(), yOf(0)));
    const int n = int(c.values.size());
    if (n > 0) {
        const qreal slot = plot.width() / n;
        // Each value gets an equal slot; the bar fills 5% to 100% of it.
        const qreal bw = slot * std::clamp(c.def.barWidth, 0.05, 1.0);
        for (int i = 0; i < n; ++i) {
            const qreal x = plot.left() + slot * i + (slot - bw) / 2;
            const qreal y0 = yOf(0), y1 = yOf(c.values.at(i));
            p.fillRect(QRectF(QPointF(x, std::min(y0, y1)), QPointF(x + bw, std::max(y0, y1))), c.def.color);
            p.setPen(Qt::black);
            p.drawText(QRectF(plot.left() + slot * i, plot.bottom() + 0.5 * mm, slot, 5 * mm), Qt::AlignHCenter | Qt::AlignTop,
                       c.labels.value(i));
        }
    }
    p.restore();
}

void paintBarcode(QPainter &p, const ReportBarcode &b, const QRectF &r, qreal mm)
{
    QFont f(b.textFamily);
    f.setStyleHint(QFont::SansSerif);
    // The text height is converted from millimetres to pixels and is at least 1 pixel.
    f.setPixelSize(std::max(1, int(std::lround(b.textHeight * mm))));
    const qreal textH = QFontMetricsF(f, p.device()).height();
    // The bars take what the text leaves, but never less than half the rect.
    const QRectF barsRect(r.left(), r.top(), r.width(), std::max<qreal>(r.height() - textH, r.height() / 2));
    const BarcodeBars bars = code128B(b.text);
    p.save();
    // Text that cannot be encoded draws no bars, but its text is still printed.
    if (bars.isValid()) {
        // Device pixels per module: a 400-pixel rect over 80 modules gives 5 pixels a module.
        const qreal unit = barsRect.width() / bars.modules;
        for (const BarcodeBars::Bar &bar : bars.bars)
            p.fillRect(QRectF(barsRect.left() + bar.x * unit, barsRect.top(), bar.width * unit, barsRect.height()), Qt::black);
    }
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(QRectF(r.left(), barsRect.bottom(), r.width(), r.bottom() - barsRect.bottom()),
               Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, b.text);
    p.restore();
}

}  // namespace

void PreparedReport::paintPage(QPainter &p, int index, const QRectF &target) const
{
    // Out-of-range pages paint nothing.
    if (index < 0 || index >= m_pages.size())
        return;
    const qreal pageW = m_layout.paintRect(QPageLayout::Millimeter).width();
    // An A4 page with 10 mm margins is 190 mm wide; at 300 dpi the target is about 2244 pixels,
    // giving about 11.8 pixels per mm.
    const qreal mm = target.width() / pageW;  // device pixels per millimetre
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Within a band, fills are painted first and barcodes last, so later kinds of content cover
    // earlier ones.
    for (const Placed &pl : m_pages.at(index)) {
        const QPointF origin(target.left() + pl.x * mm, target.top() + pl.y * mm);
        auto toDev = [&](const QRectF &r) {
            return QRectF(origin.x() + r.left() * mm, origin.y() + r.top() * mm, r.width() * mm, r.height() * mm);
        };
        for (const ReportFill &f : pl.band.fills) {
            const QRectF r = toDev(f.rect);
            if (f.gradient) {
                QLinearGradient g(r.topLeft(), r.bottomLeft());
                g.setColorAt(0, Qt::white);
                g.setColorAt(1, f.color);
                p.fillRect(r, g);
            } else {
                p.fillRect(r, f.color);
            }
        }
        for (const ReportRule &ru : pl.band.rules) {
            QPen pen(Qt::black);
            pen.setWidthF(ru.width * mm);
            p.setPen(pen);
            p.drawLine(QPointF(origin.x() + ru.line.x1() * mm, origin.y() + ru.line.y1() * mm),
                       QPointF(origin.x() + ru.line.x2() * mm, origin.y() + ru.line.y2() * mm));
        }
        for (const ReportText &t : pl.band.texts) {
            QFont f(m_font);
            f.setPointSizeF(t.pointSize);
            f.setBold(t.bold);
            // Point sizes follow the device; a scaled target (a thumbnail) scales them too.
            const qreal devMm = p.device() ? p.device()->logicalDpiX() / 25.4 : mm;
            if (devMm > 0 && std::abs(devMm - mm) / devMm > 0.01)
                f.setPointSizeF(std::max<qreal>(1, t.pointSize * mm / devMm));
            p.setFont(f);
            p.setPen(Qt::black);
            // Text is kept to a single line; page numbers are filled in here.
            p.drawText(toDev(t.rect), int(t.align) | Qt::TextSingleLine, resolvePage(t.text, index));
        }
        for (const PreparedBand::Chart &c : pl.band.charts)
            paintChart(p, c, toDev(c.def.rect), mm, m_font);
        for (const ReportFrame &fr : pl.band.frames) {
            QPen pen(fr.color);
            pen.setWidthF(fr.width * mm);
            pen.setStyle(fr.style);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            p.drawRect(toDev(fr.rect));
        }
        for (const ReportBarcode &b : pl.band.barcodes)
            paintBarcode(p, b, toDev(b.rect), mm);
    }
    p.restore();
}

bool PageSource::render(QPagedPaintDevice *device, int first, int last) const
{
    // The range is clamped to existing pages; an empty range or a null device returns false.
    first = std::max(first, 0);
    last = std::min(last, pageCount() - 1);
    if (!device || first > last)
        return false;
    // The layout is set before the painter begins, so the first page uses it too.
    device->setPageLayout(pageLayout());
    QPainter p;
    if (!p.begin(device))
        return false;
    const QRectF target(0, 0, device->width(), device->height());
    for (int i = first; i <= last; ++i) {
        // New pages are started between pages, never before the first.
        if (i > first && !device->newPage())
            return false;
        paintPage(p, i, target);
    }
    return p.end();
}

bool PageSource::writePdf(const QString &fileName, QString *error) const
{
    {
        // Opening the file for writing creates or truncates it, and a failure here gives a
        // readable error message.
        QFile probe(fileName);
        if (!probe.open(QIODevice::WriteOnly)) {
            if (error)
                *error = probe.errorString();
            return false;
        }
    }
    QPdfWriter writer(fileName);
    // At 300 dpi a millimetre is about 11.8 device pixels.
    writer.setResolution(300);
    writer.setCreator(QStringLiteral("Zazuvi"));
    if (!render(&writer)) {
        if (error)
            *error = QStringLiteral("cannot paint the PDF");
        return false;
    }
    return true;
}
