#pragma once
// Printer commands are raw bytes (0xFF and NUL included), so printer lines are bytes:
// text parts are GB18030-encoded after their widths were counted.

#include <QByteArray>

namespace Escpos {
inline const QByteArray DrawerPulse("\x1b\x70\x00\x3c\xff", 5);
inline const QByteArray ChineseMode("\x1c\x26", 2);
inline const QByteArray LargeChinese("\x1c\x21\x0c", 3);
inline const QByteArray NormalChinese("\x1c\x21\x00", 3);
}
