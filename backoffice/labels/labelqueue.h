#pragma once
// The barcode label queue (table barcode, one row per label) and the label sheet printed
// from it. QtCore, the store and the report layer only.

#include "report.h"

#include <QString>
#include <QStringList>

class Store;

namespace LabelQueue {

constexpr int kGridColumns = 6;
constexpr int kGridRows = 15;

// The queued texts in queue order. False with *error when the store cannot be read.
bool load(Store &store, QStringList *texts, QString *error);

// Why a text cannot be queued; empty when it can. An empty text, or one that a Code 128
// symbol in code set B cannot carry (anything but printable ASCII), is refused.
QString refusal(const QString &text);
QString emptyText();    // "请输入货号或编码。"
QString badCountText(); // "填写不正确，请重新填写。"

// The texts of a numbered series: prefix + number padded with zeros so that the whole
// text is `digits` long ("A", 1..3, 5 → A0001 A0002 A0003). Start and end are taken as
// typed; a start not below the end gives no texts. False with *error when either number
// is not a whole number (badCountText()).
bool series(const QString &prefix, const QString &startText, const QString &endText, const QString &digitsText,
            QStringList *texts, QString *error);

// A series longer than this is refused (a slip of the end number would otherwise queue
// millions of labels).
int maxSeries();
QString tooManyText();

// Appends the texts in one transaction; nothing is added when any insert fails.
bool append(Store &store, const QStringList &texts, QString *error);
// "delete from barcode".
bool clear(Store &store, QString *error);

// The label sheet "标签打印" of the given texts: A4 portrait, margins 9 mm left and right and
// 10 mm top and bottom, five columns of 38.1 x 18.4 mm labels with 0.4 mm between columns,
// filled across; each label a dotted silver frame and a Code 128 symbol with its text.
Report sheet(const QStringList &texts);
// Where label k sits on the page, in millimetres from the page's top-left corner (k counted
// from 0 on its page): the label's cell and the symbol's bars and text.
QRectF labelCell(int k);
QRectF barcodeRect(int k);
int labelsPerPage();

}  // namespace LabelQueue
