#pragma once
// "小票打印测试": a fixed receipt written to output.txt and sent to LPT1 (whatever port
// the till uses), with the drawer pulse at its foot, so the shop sees printer and drawer work.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>

namespace TestReceipt {

// The bytes of output.txt: GB18030 lines ended by CR LF, the drawer pulse the last line.
QByteArray bytes(const QString &cashier, const QDateTime &now);

// Writes output.txt in the program folder and copies it to LPT1's device file. Problems
// go to inform ("错误：打印机未连接好！" for the port); false when not printed.
bool print(const QString &programDir, const QString &cashier, const QDateTime &now,
           const std::function<void(const QString &)> &inform);

}
