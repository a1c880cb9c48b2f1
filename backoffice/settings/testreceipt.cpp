/*
 * Builds a fixed sample receipt and prints it through the till's printer code. bytes lays out
 * lines for a 32-column paper width, using the given cashier and time. It converts each line with
 * toAnsi, ends each with CR LF, and appends the drawer pulse. print writes those bytes to
 * output.txt in the program folder and hands the file to a TillPrinter set to LPT1. If the file
 * cannot be written, inform gets the reason and nothing is sent.
 */
#include "testreceipt.h"

#include "devices.h"
#include "escpos.h"
#include "printcolumns.h"
#include "textfile.h"

namespace TestReceipt {

QByteArray bytes(const QString &cashier, const QDateTime &now)
{
    // 32 is the width every line is laid out for: the rule, the centred title and the padded
    // amount columns.
    const QString rule(32, QLatin1Char('-'));
    const QString title = QStringLiteral("购物清单");
    const QStringList lines{
        PrintColumns::centred(title, 32),
        rule,
        QStringLiteral("收银员:") + PrintColumns::padRight(cashier, 6) + QStringLiteral("单号:10000000000000"),
        QStringLiteral("日期:") + now.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("   时间:")
            + now.toString(QStringLiteral("HH:mm:ss")),
        rule,
        QStringLiteral("商品名称        数量  单价  金额"),
        QStringLiteral("测试打印           1  1.00  1.00"),
        QStringLiteral("测试打印2          2 10.00 20.00"),
        rule,
        QStringLiteral("合计:") + PrintColumns::padLeft(QStringLiteral("￥21.00"), 9),
        QStringLiteral("实收:") + PrintColumns::padLeft(QStringLiteral("0"), 9) + QStringLiteral("   会员卡:") + QString(8, QLatin1Char(' ')),
        QStringLiteral("现金:") + PrintColumns::padLeft(QStringLiteral("￥0.00"), 9) + QStringLiteral("   找补:")
            + PrintColumns::padLeft(QStringLiteral("0.00"), 9),
        QStringLiteral(" "),
    };
    QByteArray out;
    for (const QString &l : lines)
        out += toAnsi(l) + "\r\n";
    out += Escpos::DrawerPulse + "\r\n";
    return out;
}

bool print(const QString &programDir, const QString &cashier, const QDateTime &now,
           const std::function<void(const QString &)> &inform)
{
    const QString file = programDir + QStringLiteral("output.txt");
    QString error;
    // The printer only ever sees a complete file, because the bytes go through writeBytesAtomic
    // first.
    if (!writeBytesAtomic(file, bytes(cashier, now), &error)) {
        if (inform)
            inform(error);
        return false;
    }
    // The printer gets the same inform callback, so its port messages reach the caller as well.
    TillPrinter printer(programDir, inform);
    PrinterSettings port;
    port.dayin = false;  // the test always prints
    port.printC = false;
    port.printtype = QStringLiteral("LPT1");
    printer.setSettings(port);
    return printer.PrintFile(file);
}

}
