/*
 * Keeps the label queue as rows of table barcode and turns it into a printable sheet. load reads
 * the rows in order and append and clear change them; refusal and series check and build texts.
 * sheet, labelCell and barcodeRect share one set of millimetre constants for the A4 layout.
 */
#include "labelqueue.h"

#include "barcode.h"
#include "store.h"

namespace LabelQueue {

namespace {
// All sizes are in millimetres; kFrame and kBars are relative to a label's top-left corner.
constexpr qreal kMarginLR = 9, kMarginTB = 10;
constexpr int kColumns = 5;
constexpr qreal kLabelW = 38.1, kLabelH = 18.4, kGap = 0.4;
const QRectF kFrame(0, 0, 38.0, 18.0);
const QRectF kBars(1.7, 3.0, 32.5, 12.4);
}  // namespace

bool load(Store &store, QStringList *texts, QString *error)
{
    texts->clear();
    Query q(store, QStringLiteral("select goods_no from barcode order by rowid"));
    if (!q.exec()) {
        *error = q.lastError();
        return false;
    }
    while (q.next())
        texts->append(q.value(0).toString());
    // Checked again after reading, as an error part way through ends next() without exec failing.
    if (!q.lastError().isEmpty()) {
        *error = q.lastError();
        return false;
    }
    return true;
}

QString emptyText()
{
    return QStringLiteral("请输入货号或编码。");
}

QString badCountText()
{
    return QStringLiteral("填写不正确，请重新填写。");
}

int maxSeries()
{
    return 10000;
}

QString tooManyText()
{
    return QStringLiteral("一次最多增加10000个条码，请缩小编号范围。");
}

QString refusal(const QString &text)
{
    if (text.trimmed().isEmpty())
        return emptyText();
    if (!fitsCode128B(text))
        return QStringLiteral("条码只能包含字母、数字和英文符号，请重新填写。");
    return {};
}

bool series(const QString &prefix, const QString &startText, const QString &endText, const QString &digitsText,
            QStringList *texts, QString *error)
{
    texts->clear();
    bool okStart = false, okEnd = false;
    const int start = startText.trimmed().toInt(&okStart);
    const int end = endText.trimmed().toInt(&okEnd);
    if (!okStart || !okEnd) {
        *error = badCountText();
        return false;
    }
    // Prefix "AB", numbers 8 to 10 and length 5 give width 3: AB008, AB009, AB010. A number wider
    // than the width is not cut, and an unreadable length gives width 1.
    const int digits = digitsText.isEmpty() ? 5 : digitsText.toInt();
    const int width = std::max(1, digits - int(prefix.size()));
    // A start equal to the end also gives no texts.
    if (start >= end)
        return true;
    // Both the count and the loop use qint64, so an end near the int limit cannot overflow.
    if (qint64(end) - start + 1 > maxSeries()) {
        *error = tooManyText();
        return false;
    }
    for (qint64 n = start; n <= end; ++n)
        texts->append(prefix + QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0')));
    return true;
}

bool append(Store &store, const QStringList &texts, QString *error)
{
    Transaction t(store);
    if (!t.isActive()) {
        *error = store.lastError();
        return false;
    }
    // One prepared insert is rebound for each text; returning before commit leaves the transaction
    // uncommitted.
    Query q(store, QStringLiteral("insert into barcode(goods_No)values(:goods_No)"));
    for (const QString &text : texts) {
        q.bind(QStringLiteral("goods_No"), text);
        if (!q.exec()) {
            *error = q.lastError();
            return false;
        }
    }
    if (!t.commit()) {
        *error = store.lastError();
        return false;
    }
    return true;
}

bool clear(Store &store, QString *error)
{
    if (store.exec(QStringLiteral("delete from barcode")))
        return true;
    *error = store.lastError();
    return false;
}

Report sheet(const QStringList &texts)
{
    Report r;
    r.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                QMarginsF(kMarginLR, kMarginTB, kMarginLR, kMarginTB), QPageLayout::Millimeter));
    r.setColumns(kColumns, kLabelW, kGap);
    ReportTable data;
    data.columns = {QStringLiteral("goods_no")};
    for (const QString &t : texts)
        data.rows.append({t});
    r.setMasterData(data);
    r.master.height = kLabelH;
    r.master.frame(kFrame, QColor(0xC0, 0xC0, 0xC0), Qt::DotLine, 0.2);
    r.master.barcode(ReportBarcode{kBars, QStringLiteral("[goods_no]")});
    return r;
}

int labelsPerPage()
{
    // 277 mm of height over 18.4 mm labels gives 15 rows, so 75 labels per page.
    const qreal printable = 297 - 2 * kMarginTB;
    return kColumns * int(printable / kLabelH);
}

QRectF labelCell(int k)
{
    const int row = k / kColumns, col = k % kColumns;
    // For k = 7: row 1, column 2, at x = 9 + 2 × 38.5 = 86 and y = 10 + 18.4 = 28.4.
    return QRectF(kMarginLR + col * (kLabelW + kGap), kMarginTB + row * kLabelH, kLabelW, kLabelH);
}

QRectF barcodeRect(int k)
{
    return kBars.translated(labelCell(k).topLeft());
}

}  // namespace LabelQueue
