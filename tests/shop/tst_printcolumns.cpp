// Printer columns: the width of a character is what its GB18030 bytes make it, and
// nothing cuts a character in two.

#include "printcolumns.h"
#include "textfile.h"

#include <QtTest>

using namespace PrintColumns;

class TestPrintColumns : public QObject {
    Q_OBJECT
private slots:
    void columnsFollowTheEncoding();
    void width_data();
    void width();
    void left_data();
    void left();
    void padding_data();
    void padding();
    void centred_data();
    void centred();
};

void TestPrintColumns::columnsFollowTheEncoding()
{
    // Every character outside the surrogate range against the bytes the printer gets:
    // none, one, or more (two columns).
    for (char32_t c = 0; c <= 0x10FFFF; c += (c < 0x10000 ? 1 : 97)) {
        if (QChar::isSurrogate(c))
            continue;
        // The character's own byte count is the total minus the one byte of the leading a.
        const int bytes = int(toAnsi(QLatin1Char('a') + QString::fromUcs4(&c, 1)).size()) - 1;
        // The column count must equal the byte count capped at two. A character with four bytes
        // therefore counts two, and one with no bytes counts zero.
        if (columns(c) != std::min(bytes, 2))
            QFAIL(qPrintable(QStringLiteral("U+%1: %2 bytes, %3 columns").arg(uint(c), 4, 16, QLatin1Char('0')).arg(bytes).arg(columns(c))));
    }
}

void TestPrintColumns::width_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("columns");

    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("ASCII") << QStringLiteral("Apple 1L") << 8;
    QTest::newRow("Chinese") << QStringLiteral("商品名称") << 8;
    QTest::newRow("mixed") << QStringLiteral("可乐2L") << 6;
    QTest::newRow("full-width punctuation") << QStringLiteral("积分：") << 6;
    QTest::newRow("Latin-1 letter") << QStringLiteral("café") << 5;
    // The character outside the BMP counts 2 and the a counts 1, giving 3.
    QTest::newRow("outside the BMP") << QString::fromUcs4(U"𠀀a") << 3;
    QTest::newRow("receipt head") << QStringLiteral("商品名称        数量 单价   金额") << 32;
}

void TestPrintColumns::width()
{
    QFETCH(QString, text);
    QFETCH(int, columns);
    QCOMPARE(PrintColumns::width(text), columns);
}

void TestPrintColumns::left_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QString>("kept");

    QTest::newRow("fits") << QStringLiteral("苹果") << 16 << QStringLiteral("苹果");
    QTest::newRow("ASCII cut") << QStringLiteral("abcdef") << 4 << QStringLiteral("abcd");
    QTest::newRow("Chinese on the edge") << QStringLiteral("一二三四五六七八九") << 16 << QStringLiteral("一二三四五六七八");
    // a takes 1 column and seven Chinese characters take 14, for 15. The eighth would need columns
    // 16 and 17, so it is dropped.
    QTest::newRow("Chinese would straddle") << QStringLiteral("a一二三四五六七八") << 16 << QStringLiteral("a一二三四五六七");
    // Seven Chinese characters take 14 columns. An eighth would end at column 16 and cross the
    // limit of 15.
    QTest::newRow("odd cut") << QStringLiteral("一二三四五六七八九") << 15 << QStringLiteral("一二三四五六七");
    // A surrogate pair is kept or dropped as a whole. At 2 columns, only a fits.
    QTest::newRow("pair kept whole") << QString::fromUcs4(U"a𠀀b") << 2 << QStringLiteral("a");
    QTest::newRow("pair fits") << QString::fromUcs4(U"a𠀀b") << 3 << QString::fromUcs4(U"a𠀀");
    QTest::newRow("nothing") << QStringLiteral("一") << 1 << QString();
    // A negative width keeps nothing.
    QTest::newRow("negative") << QStringLiteral("a") << -1 << QString();
}

void TestPrintColumns::left()
{
    QFETCH(QString, text);
    QFETCH(int, columns);
    QFETCH(QString, kept);
    QCOMPARE(PrintColumns::left(text, columns), kept);
}

void TestPrintColumns::padding_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QString>("right");  // padRight
    QTest::addColumn<QString>("leftPadded");

    QTest::newRow("ASCII like printf") << QStringLiteral("abc") << 6 << QStringLiteral("abc   ") << QStringLiteral("   abc");
    // 张三 takes 4 columns, so 5 spaces pad it to 9.
    QTest::newRow("Chinese counts two") << QStringLiteral("张三") << 9 << QStringLiteral("张三     ")
                                        << QStringLiteral("     张三");
    QTest::newRow("gift mark") << QStringLiteral("*赠") << 7 << QStringLiteral("*赠    ") << QStringLiteral("    *赠");
    QTest::newRow("exactly wide") << QStringLiteral("收银员") << 6 << QStringLiteral("收银员") << QStringLiteral("收银员");
    // Text wider than the given width comes back whole, neither cut nor padded.
    QTest::newRow("wider kept whole") << QStringLiteral("收银员张") << 6 << QStringLiteral("收银员张")
                                      << QStringLiteral("收银员张");
}

void TestPrintColumns::padding()
{
    QFETCH(QString, text);
    QFETCH(int, columns);
    QFETCH(QString, right);
    QFETCH(QString, leftPadded);
    QCOMPARE(padRight(text, columns), right);
    QCOMPARE(padLeft(text, columns), leftPadded);
}

void TestPrintColumns::centred_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("blanks");

    // The blanks are half the free space, rounded down. For example, (32 - 4) / 2 = 14, (32 - 10)
    // / 2 = 11, and for the ASCII row (31 - 4) / 2 = 13.
    QTest::newRow("2 Chinese on 32") << QStringLiteral("小店") << 32 << 14;
    QTest::newRow("5 Chinese on 32") << QStringLiteral("便利小超市") << 32 << 11;
    QTest::newRow("4 Chinese on 32") << QStringLiteral("购物清单") << 32 << 12;
    QTest::newRow("2 Chinese on 16") << QStringLiteral("小店") << 16 << 6;
    QTest::newRow("ASCII odd") << QStringLiteral("Shop") << 31 << 13;
    // Text wider than the paper gets no blanks and is not cut.
    QTest::newRow("wider than the paper") << QStringLiteral("一二三四五六七八九") << 16 << 0;
}

void TestPrintColumns::centred()
{
    QFETCH(QString, text);
    QFETCH(int, columns);
    QFETCH(int, blanks);
    // Only leading blanks are added; nothing pads the right side.
    QCOMPARE(PrintColumns::centred(text, columns), QString(blanks, QLatin1Char(' ')) + text);
}

QTEST_GUILESS_MAIN(TestPrintColumns)
#include "tst_printcolumns.moc"
