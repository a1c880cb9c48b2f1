#pragma once
// Number texts of the statistics pages and the printed reports.

#include <QString>
#include <QVariant>

namespace ReportFormat {
// "%2.2m": the shop's currency with thousands separators, "￥1,234.50", "￥-12.00".
QString currency(double value);
// "%g": up to fifteen significant digits, "3", "2.5", "66.6666666666667".
QString general(double value);
// "%.2n": two decimals with thousands separators, "1,234.50".
QString number2(double value);
// "￥#0.00" and "￥0.00" of the grids and footers: "￥2468.50", "-￥3.00".
QString yuan(double value);
// Grouped digits of a non-negative "0.00"-style text: "1234567.50" -> "1,234,567.50".
QString groupThousands(const QString &plain);
}
