#pragma once
// A small banded report layer. A Report describes bands (title, page header and
// footer, master rows with optional groups and detail rows, summary) whose texts name
// fields, variables and sums in brackets; prepare() lays them out on pages and
// PreparedReport paints them onto any QPaintDevice (preview, printer, PDF, image).
// It knows nothing of where the rows come from.
//
// Text placeholders, resolved when a band is laid out:
//   [field]            a column of the current detail, master or chart row (in that order)
//   [name]             a variable (Report::setVariable, or the variable provider)
//   [Line#] [Line]     the position of the current row (master or detail) or group
//   [Page#] [TotalPages#] [Date]
//   [SUM(field)]       the sum over the band's scope: a detail footer the master's lines,
//                      a group footer the group's rows, the summary every row
//   [x|f]              the value of x through the formatter f (Report::setFormatter)

#include <QColor>
#include <QDate>
#include <QHash>
#include <QLineF>
#include <QList>
#include <QPageLayout>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class QPaintDevice;
class QPagedPaintDevice;
class QPainter;

// Rows handed to a report: column names and values.
struct ReportTable {
    QStringList columns;
    QList<QVariantList> rows;

    int size() const { return int(rows.size()); }
    bool isEmpty() const { return rows.isEmpty(); }
    int column(const QString &name) const;  // without regard to case, -1 when absent
    QVariant value(int row, const QString &name) const;
    QVariant value(int row, int column) const;
};

struct ReportText {
    QRectF rect;  // millimetres, relative to the band
    QString text;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    qreal pointSize = 10;
    bool bold = false;
};

struct ReportRule {
    QLineF line;        // millimetres, relative to the band
    qreal width = 0.2;  // millimetres
};

struct ReportFill {
    QRectF rect;
    QColor color;
    bool gradient = false;  // from white at the top to the colour at the bottom
};

// An outline; a dotted or dashed pen for cut marks and label edges.
struct ReportFrame {
    QRectF rect;
    QColor color = Qt::black;
    Qt::PenStyle style = Qt::SolidLine;
    qreal width = 0.2;  // millimetres
};

// A Code 128 (code set B) symbol of a text, the bars stretched over the rect's width and
// the text printed under them; the text may hold placeholders like any band text.
struct ReportBarcode {
    QRectF rect;
    QString text;
    qreal textHeight = 3.175;  // millimetres (12 pixels at 96 per inch)
    QString textFamily = QStringLiteral("Arial");
};

// Bars of one value column against a label column of the master rows.
struct ReportBarChart {
    QRectF rect;
    QString caption;
    QString labelField;
    QString valueField;
    QColor color = QColor(135, 206, 235);
    qreal barWidth = 0.8;  // part of each slot the bar takes
};

struct ReportBand {
    qreal height = 0;  // millimetres; 0 = band not used
    QList<ReportFill> fills;
    QList<ReportRule> rules;
    QList<ReportText> texts;
    QList<ReportBarChart> charts;
    QList<ReportFrame> frames;
    QList<ReportBarcode> barcodes;

    bool isUsed() const { return height > 0; }
    ReportBand &text(const QRectF &rect, const QString &text,
                     Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter, qreal pointSize = 10,
                     bool bold = false);
    ReportBand &rule(const QLineF &line, qreal width = 0.2);
    ReportBand &fill(const QRectF &rect, const QColor &color, bool gradient = false);
    ReportBand &chart(const ReportBarChart &chart);
    ReportBand &frame(const QRectF &rect, const QColor &color = Qt::black, Qt::PenStyle style = Qt::SolidLine,
                      qreal width = 0.2);
    ReportBand &barcode(const ReportBarcode &barcode);
};

// One band after its placeholders were resolved (page numbers are filled in at paint time).
struct PreparedBand {
    qreal height = 0;
    QList<ReportFill> fills;
    QList<ReportRule> rules;
    QList<ReportText> texts;
    struct Chart {
        ReportBarChart def;
        QStringList labels;
        QList<double> values;
    };
    QList<Chart> charts;
    QList<ReportFrame> frames;
    QList<ReportBarcode> barcodes;  // texts resolved
};

// Pages that a preview shows, prints and saves: a prepared report, or pages painted from
// their rows only when asked for (a printout of a hundred thousand goods).
class PageSource {
public:
    virtual ~PageSource() = default;
    virtual int pageCount() const = 0;
    virtual QPageLayout pageLayout() const = 0;
    // Paints one page into target (device pixels of the painter's device, covering the
    // printable area inside the margins).
    virtual void paintPage(QPainter &painter, int index, const QRectF &target) const = 0;

    // Paints every page on a printer or PDF writer with the page layout.
    // False when the device could not be painted on.
    bool render(QPagedPaintDevice *device) const { return render(device, 0, pageCount() - 1); }
    // Pages first..last (0-based, both included).
    bool render(QPagedPaintDevice *device, int first, int last) const;
    // Writes the pages as a PDF file. False with *error when the file cannot be written.
    bool writePdf(const QString &fileName, QString *error = nullptr) const;
};

class PreparedReport : public PageSource {
public:
    struct Placed {
        PreparedBand band;
        qreal y = 0;  // millimetres from the top of the printable area
        qreal x = 0;  // millimetres from its left edge (master rows printed in columns)
    };

    int pageCount() const override { return int(m_pages.size()); }
    const QList<Placed> &page(int index) const { return m_pages.at(index); }
    QPageLayout pageLayout() const override { return m_layout; }
    QString fontFamily() const { return m_font; }

    // Every text of every page as laid out, page numbers filled in: for tests and exports.
    QStringList texts() const;

    void paintPage(QPainter &painter, int index, const QRectF &target) const override;

private:
    friend class Report;
    QString resolvePage(const QString &text, int page) const;
    QList<QList<Placed>> m_pages;
    QPageLayout m_layout;
    QString m_font;
};

class Report {
public:
    using Formatter = std::function<QString(const QVariant &)>;
    // Asked for a variable that is neither a field nor a set variable; masterRow and
    // detailRow are -1 outside those bands.
    using VariableProvider = std::function<QVariant(const QString &name, int masterRow, int detailRow)>;

    Report();

    // A4 portrait with 10 mm margins unless changed.
    void setPageLayout(const QPageLayout &layout) { m_layout = layout; }
    QPageLayout pageLayout() const { return m_layout; }
    qreal pageWidth() const;  // printable width in millimetres
    // The font family asked for (falls back to the nearest installed Song face).
    void setFontFamily(const QString &family) { m_fontRequested = family; }
    QString fontFamily() const;

    ReportBand title;        // once, at the top of the first page
    ReportBand pageHeader;   // at the top of every page but the first
    ReportBand pageFooter;   // at the foot of every page
    ReportBand masterHeader; // before the first master row and again on every new page
    ReportBand groupHeader;  // when groupField changes (and before the first row)
    ReportBand master;       // one per master row
    ReportBand detailHeader; // before the lines of each master row that has lines
    ReportBand detail;       // one per detail row of the current master row
    ReportBand detailFooter; // after the lines of each master row
    ReportBand groupFooter;  // after the last row of a group
    ReportBand summary;      // once, after everything

    // Master rows printed side by side in `count` columns of `width` mm with `gap` mm
    // between them, each row of columns filled before the next starts. All `count`
    // columns are printed even when the last one reaches a little past the right margin.
    void setColumns(int count, qreal width, qreal gap);
    int columnCount() const { return m_columns; }

    void setMasterData(const ReportTable &table) { m_master = table; }
    const ReportTable &masterData() const { return m_master; }
    // Detail rows belong to the master row whose masterField equals their detailField.
    void setDetailData(const ReportTable &table, const QString &masterField, const QString &detailField);
    const ReportTable &detailData() const { return m_detail; }
    void setGroupField(const QString &field) { m_groupField = field; }

    void setVariable(const QString &name, const QVariant &value) { m_vars.insert(name.toLower(), value); }
    QVariant variable(const QString &name) const { return m_vars.value(name.toLower()); }
    void setVariableProvider(VariableProvider provider) { m_provider = std::move(provider); }
    void setFormatter(const QString &name, Formatter f) { m_formatters.insert(name, std::move(f)); }
    // The date [Date] shows (today unless set).
    void setPrintDate(const QDate &d) { m_printDate = d; }

    PreparedReport prepare() const;

private:
    struct Scope;
    PreparedBand resolve(const ReportBand &band, const Scope &scope) const;
    QString resolveText(const QString &text, const Scope &scope) const;
    QVariant valueOf(const QString &expr, const Scope &scope, bool *found) const;

    QPageLayout m_layout;
    QString m_fontRequested;
    ReportTable m_master;
    ReportTable m_detail;
    QString m_masterField, m_detailField, m_groupField;
    QHash<QString, QVariant> m_vars;
    VariableProvider m_provider;
    QHash<QString, Formatter> m_formatters;
    QDate m_printDate;
    int m_columns = 1;
    qreal m_columnWidth = 0;
    qreal m_columnGap = 0;
};

// The installed family nearest to the asked one: the family itself, else a Song
// (serif CJK) face, else the default family.
QString reportFontFamily(const QString &asked = QStringLiteral("宋体"));
