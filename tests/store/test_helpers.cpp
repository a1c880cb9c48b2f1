// Scrambling, money parsing and number texts, INI reading.
#include "clock.h"
#include "ini.h"
#include "money.h"
#include "scramble.h"
#include "textfile.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <limits>

// Each slot tests one helper. The _data functions feed rows, and Qt Test runs the matching slot
// once per row.
class TestHelpers : public QObject {
    Q_OBJECT
private slots:
    void scrambleIsItsOwnInverse_data();
    void scrambleIsItsOwnInverse();
    void scrambledFormIsPrintable();
    void storeKeyIsFiveCharacters();
    void strToFloatEx_data();
    void strToFloatEx();
    void moneyFromDouble_data();
    void moneyFromDouble();
    void moneyChecked_data();
    void moneyChecked();
    void typedBounds_data();
    void typedBounds();
    void fixedText_data();
    void fixedText();
    void qtyText_data();
    void qtyText();
    void displayFormats();
    void ansiFileRoundTrip();
    void iniKeysIgnoreCase();
    void iniSaveKeepsComments();
    void zazuviIniPorts();
    void orderNumber();
};

void TestHelpers::scrambleIsItsOwnInverse_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("initial") << QStringLiteral("806");
    QTest::newRow("empty") << QString();
    QTest::newRow("blank and signs") << QStringLiteral("a b!~{}");
    QTest::newRow("latin1") << QStringLiteral("ÿé¥");
}

// ShowStr keeps the length and undoes itself when applied twice. It also changes every non-empty
// text in these rows.
void TestHelpers::scrambleIsItsOwnInverse()
{
    QFETCH(QString, text);
    const QString s = ShowStr(text);
    QCOMPARE(s.size(), text.size());
    QCOMPARE(ShowStr(s), text);
    if (!text.isEmpty())
        QVERIFY(s != text);
}

void TestHelpers::scrambledFormIsPrintable()
{
    // Every printable ASCII password character maps outside the control ranges (0xA0..0xFF).
    for (char16_t c = 0x20; c < 0x7F; ++c) {
        // Checks one character at a time, so a failure message names the character. That covers
        // the 95 characters from 0x20 to 0x7E.
        const QChar s = ShowStr(QString(QChar(c))).at(0);
        QVERIFY2(s.unicode() >= 0xA0 && s.unicode() <= 0xFF, qPrintable(QString(QChar(c))));
    }
}

void TestHelpers::storeKeyIsFiveCharacters()
{
    // storeKey must be exactly the UTF-8 bytes of storeKeyText.
    QCOMPARE(storeKeyText().size(), 5);
    QCOMPARE(storeKey(), storeKeyText().toUtf8());
}

void TestHelpers::strToFloatEx_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    // The ￥ sign and thousands separators are dropped before parsing.
    QTest::newRow("yuan and thousands") << QStringLiteral("￥2,468.50") << 2468.5;
    QTest::newRow("thousands") << QStringLiteral("5,000") << 5000.0;
    QTest::newRow("empty") << QString() << 0.0;
    QTest::newRow("letters") << QStringLiteral("abc") << 0.0;
    QTest::newRow("trailing letter") << QStringLiteral("12a") << 0.0;
    // Anything up to and including the ￥ is discarded, so a label in front does not spoil the
    // amount.
    QTest::newRow("text before yuan dropped") << QStringLiteral("共:￥12.30") << 12.3;
    QTest::newRow("negative") << QStringLiteral("-3.25") << -3.25;
    QTest::newRow("blanks") << QStringLiteral(" 7 ") << 7.0;
    QTest::newRow("inf is no number") << QStringLiteral("inf") << 0.0;
    // Empty text, stray letters, inf and a bare ￥ all give 0. The 0 cannot be told apart from a
    // real zero.
    QTest::newRow("only yuan") << QStringLiteral("￥") << 0.0;
}

void TestHelpers::strToFloatEx()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QCOMPARE(StrToFloatEx(text), value);
}

void TestHelpers::moneyFromDouble_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("units");
    // Money counts in ten-thousandths, so 12.5 is 125000 units.
    QTest::newRow("plain") << 12.5 << qint64(125000);
    QTest::newRow("half unit to even 0") << 0.00005 << qint64(0);
    // Halves round to the even unit. 0.5 units gives 0, 2.5 units gives 2 and 3.5 units gives 4.
    QTest::newRow("2.5 units to even 2") << 0.00025 << qint64(2);
    QTest::newRow("3.5 units to even 4") << 0.00035 << qint64(4);
    QTest::newRow("negative") << -3.25 << qint64(-32500);
    QTest::newRow("2.675") << 2.675 << qint64(26750);
}

void TestHelpers::moneyFromDouble()
{
    QFETCH(double, value);
    QFETCH(qint64, units);
    QCOMPARE(qint64(Money::fromDouble(value).units()), units);
}

void TestHelpers::moneyChecked_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("fits");
    // With fits false, checked gives no value. The plain conversions then clamp to the qint64 end
    // of the same sign, and NaN gives 0.
    QTest::addColumn<qint64>("saturated");  // what the unchecked conversion gives
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("plain") << 12.5 << true << qint64(125000);
    QTest::newRow("largest shop amount") << 99999999.99 << true << qint64(999999999900);
    // 922337203685478 times 10000 is about 9.2233720368548e18, just above the qint64 maximum of
    // 9223372036854775807.
    QTest::newRow("just beyond the count") << 922337203685478.0 << false << std::numeric_limits<qint64>::max();
    QTest::newRow("20 digits") << 99999999999999999999.0 << false << std::numeric_limits<qint64>::max();
    QTest::newRow("negative 20 digits") << -1e20 << false << std::numeric_limits<qint64>::min();
    QTest::newRow("1e308") << 1e308 << false << std::numeric_limits<qint64>::max();
    QTest::newRow("infinity") << inf << false << std::numeric_limits<qint64>::max();
    QTest::newRow("nan") << std::nan("") << false << qint64(0);
}

void TestHelpers::moneyChecked()
{
    QFETCH(double, value);
    QFETCH(bool, fits);
    QFETCH(qint64, saturated);
    const std::optional<Money> m = Money::checked(value);
    QCOMPARE(m.has_value(), fits);
    if (m)
        QCOMPARE(qint64(m->units()), saturated);
    // Never a wrapped count of the other sign.
    QCOMPARE(qint64(Money::fromDouble(value).units()), saturated);
    // fromLongDouble must clamp the same way as fromDouble.
    QCOMPARE(qint64(Money::fromLongDouble(value).units()), saturated);
    // Sums stop at the ends.
    const Money top = Money::fromUnits(std::numeric_limits<qint64>::max());
    // Adding to the largest count stays at the largest count.
    QCOMPARE((top + Money::fromDouble(1)).units(), top.units());
    // Negating the maximum gives the minimum plus one. Taking away 5 more would go past the
    // minimum, so the sum stops at the minimum.
    QCOMPARE((-top - Money::fromDouble(5)).units(), std::numeric_limits<qint64>::min());
}

void TestHelpers::typedBounds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("asMoney");
    // Money allows amounts below 100000000. Quantity allows up to the default limit of 99999.
    // Negative values are out of range for both.
    QTest::addColumn<int>("asQuantity");
    using R = Bounds::Read;
    QTest::newRow("plain") << "12.5" << int(R::Ok) << int(R::Ok);
    QTest::newRow("zero") << "0" << int(R::Ok) << int(R::Ok);
    QTest::newRow("8 digits") << "99999999.99" << int(R::Ok) << int(R::OutOfRange);
    QTest::newRow("9 digits") << "100000000" << int(R::OutOfRange) << int(R::OutOfRange);
    QTest::newRow("quantity limit") << "99999" << int(R::Ok) << int(R::Ok);
    QTest::newRow("above quantity limit") << "99999.5" << int(R::Ok) << int(R::OutOfRange);
    QTest::newRow("20 digits") << "99999999999999999999" << int(R::OutOfRange) << int(R::OutOfRange);
    QTest::newRow("1e308") << "1e308" << int(R::OutOfRange) << int(R::OutOfRange);
    // 1e308 is a number that is out of range, while 1e999 is not read as a number at all.
    QTest::newRow("1e999") << "1e999" << int(R::NotANumber) << int(R::NotANumber);
    QTest::newRow("negative") << "-5" << int(R::OutOfRange) << int(R::OutOfRange);
    QTest::newRow("nan") << "nan" << int(R::NotANumber) << int(R::NotANumber);
    QTest::newRow("inf") << "inf" << int(R::NotANumber) << int(R::NotANumber);
    QTest::newRow("hex") << "0x10" << int(R::NotANumber) << int(R::NotANumber);
    QTest::newRow("two dots") << "1..5" << int(R::NotANumber) << int(R::NotANumber);
    // Blank text is Empty, not NotANumber.
    QTest::newRow("empty") << " " << int(R::Empty) << int(R::Empty);
}

void TestHelpers::typedBounds()
{
    QFETCH(QString, text);
    // v starts at -1 and must be finite after both reads, whatever each read stored in it.
    double v = -1;
    QTEST(int(Bounds::money(text, &v)), "asMoney");
    QTEST(int(Bounds::quantity(text, &v)), "asQuantity");
    QVERIFY(std::isfinite(v));
    // The shop may set its own quantity limit.
    Bounds::setMaxQuantity(200000);
    // The limit is a shared setting that applies to every later read. The test sets it back at the
    // end so the next row starts from the default.
    QCOMPARE(Bounds::quantity(QStringLiteral("150000"), nullptr), Bounds::Read::Ok);
    QVERIFY(Bounds::quantityOutOfRangeText().contains(QStringLiteral("200000")));
    // Zero is not accepted as a limit, and the default comes back instead.
    Bounds::setMaxQuantity(0);  // nonsense gives the default back
    QCOMPARE(Bounds::maxQuantity(), Bounds::DefaultMaxQuantity);
}

void TestHelpers::fixedText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("0.125 up") << 0.125 << QStringLiteral("0.13");
    // formatMoney rounds half away from zero on the decimal text of the value. So 2.675 gives
    // 2.68, even though the stored double is slightly below it.
    QTest::newRow("2.675 up on the decimal value") << 2.675 << QStringLiteral("2.68");
    QTest::newRow("1.005") << 1.005 << QStringLiteral("1.01");
    QTest::newRow("negative away from zero") << -2.675 << QStringLiteral("-2.68");
    // A negative amount that rounds to zero shows no minus sign.
    QTest::newRow("negative tiny is zero") << -0.001 << QStringLiteral("0.00");
    QTest::newRow("carry") << 9.995 << QStringLiteral("10.00");
    QTest::newRow("zero") << 0.0 << QStringLiteral("0.00");
    QTest::newRow("large") << 1234567.891 << QStringLiteral("1234567.89");
    QTest::newRow("sum of tenths") << 0.1 + 0.2 << QStringLiteral("0.30");
    QTest::newRow("small") << 0.004 << QStringLiteral("0.00");
}

void TestHelpers::fixedText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    // The Money check runs only below 1e6, so the large row is checked by formatMoney alone.
    QCOMPARE(formatMoney(value), text);
    // The fixed-point type agrees wherever the value is exact in 1/10000.
    if (std::abs(value) < 1e6)
        QCOMPARE(Money::fromDouble(value).toText(), text);
}

void TestHelpers::qtyText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 1.0 << QStringLiteral("1");
    QTest::newRow("half") << 2.5 << QStringLiteral("2.5");
    // formatQty shows the shortest decimal with no trailing zeros, so 0.1 + 0.2 reads as 0.3.
    QTest::newRow("binary noise hidden") << 0.1 + 0.2 << QStringLiteral("0.3");
    QTest::newRow("negative") << -2.0 << QStringLiteral("-2");
    QTest::newRow("large") << 1000000.0 << QStringLiteral("1000000");
}

void TestHelpers::qtyText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(formatQty(value), text);
}

void TestHelpers::displayFormats()
{
    QCOMPARE(formatYuan(QVariant(12.5)), QStringLiteral("￥12.50"));
    // An empty QVariant gives an empty price text. An empty margin gives 0.0%.
    QCOMPARE(formatYuan(QVariant()), QString());
    // The margin keeps one decimal, so 23.46 becomes 23.5.
    QCOMPARE(formatMargin(QVariant(23.46)), QStringLiteral("23.5%"));
    QCOMPARE(formatMargin(QVariant()), QStringLiteral("0.0%"));
}

void TestHelpers::ansiFileRoundTrip()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.txt"));
    QVERIFY(writeAnsiLines(path, {QStringLiteral("商品名称"), QStringLiteral("abc")}));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Each line is encoded to ANSI bytes and ended with CRLF, including the last one.
    QCOMPARE(f.readAll(), QByteArray("\xc9\xcc\xc6\xb7\xc3\xfb\xb3\xc6\r\nabc\r\n"));
    QCOMPARE(readAnsiLines(path), QStringList({QStringLiteral("商品名称"), QStringLiteral("abc")}));
    bool ok = true;
    QVERIFY(readAnsiLines(dir.filePath(QStringLiteral("missing")), &ok).isEmpty());
    // A missing file gives an empty list and sets ok to false.
    QVERIFY(!ok);
}

void TestHelpers::iniKeysIgnoreCase()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("c.ini"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[Cash]\r\nWidth=800\r\nflag=1\r\nbad=x\r\n");
    f.close();
    IniFile ini = IniFile::load(path);
    // Section and key names match without regard to case.
    QCOMPARE(ini.intValue(QStringLiteral("cash"), QStringLiteral("width"), 0), 800);
    QVERIFY(ini.boolValue(QStringLiteral("CASH"), QStringLiteral("FLAG"), false));
    // A value that does not parse as an int gives the default.
    QCOMPARE(ini.intValue(QStringLiteral("cash"), QStringLiteral("bad"), 7), 7);  // unreadable = missing
    ini.setInt(QStringLiteral("cash"), QStringLiteral("width"), 1024);
    QVERIFY(ini.save(path));
    const IniFile again = IniFile::load(path);
    // Saving keeps the spelling and order of the keys as they were in the file. setInt overwrote
    // Width in place.
    QCOMPARE(again.keys(QStringLiteral("cash")), QStringList({QStringLiteral("Width"), QStringLiteral("flag"), QStringLiteral("bad")}));
    QCOMPARE(again.value(QStringLiteral("cash"), QStringLiteral("WIDTH")), QStringLiteral("1024"));
    bool exists = true;
    QVERIFY(IniFile::load(dir.filePath(QStringLiteral("none.ini")), &exists).keys(QStringLiteral("cash")).isEmpty());
    // A missing file loads as empty and sets exists to false.
    QVERIFY(!exists);
}

void TestHelpers::iniSaveKeepsComments()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("z.ini"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("; shop\n[ports]\nLPT1=/tmp/x\n");
    f.close();
    IniFile ini = IniFile::load(path);
    ini.setValue(QStringLiteral("services"), QStringLiteral("search"), QStringLiteral("http://a/b"));
    QVERIFY(ini.save(path));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Saving keeps the comment line and existing sections unchanged. It adds the new section at
    // the end with the file's own LF line ends.
    QCOMPARE(f.readAll(), QByteArray("; shop\n[ports]\nLPT1=/tmp/x\n[services]\nsearch=http://a/b\n"));
}

void TestHelpers::zazuviIniPorts()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    ZazuviIni none = ZazuviIni::load(folder);
    QCOMPARE(none.portDevice(QStringLiteral("LPT1")), QStringLiteral("/dev/lp0"));
    // Without an ini, port names map to default devices, case-insensitively. COM3 maps to ttyS2,
    // one below its number, and an unknown port gives an empty string.
    QCOMPARE(none.portDevice(QStringLiteral("com3")), QStringLiteral("/dev/ttyS2"));
    QCOMPARE(none.portDevice(QStringLiteral("LPT9")), QString());
    QFile f(folder + QStringLiteral("zazuvi.ini"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[Ports]\nlpt2=/tmp/printer\n[services]\nSearch=http://127.0.0.1:1/s\n");
    f.close();
    ZazuviIni z = ZazuviIni::load(folder);
    // Entries in the file replace the default only for the port they name. LPT1 keeps its default.
    QCOMPARE(z.portDevice(QStringLiteral("LPT2")), QStringLiteral("/tmp/printer"));
    QCOMPARE(z.portDevice(QStringLiteral("LPT1")), QStringLiteral("/dev/lp0"));
    QCOMPARE(z.service(QStringLiteral("search")), QStringLiteral("http://127.0.0.1:1/s"));
    // A missing service gives the fallback passed in.
    QCOMPARE(z.service(QStringLiteral("add"), QStringLiteral("d")), QStringLiteral("d"));
}

void TestHelpers::orderNumber()
{
    const QDateTime t(QDate(2026, 12, 11), QTime(9, 5, 7));
    // The eleven digits are the year's last digit, then two digits each for month, day, hour,
    // minute and second.
    QCOMPARE(orderNumberAt(t), QStringLiteral("61211090507"));
    Clock::setFixed(t);
    Clock::advance(1000);
    // advance counts in milliseconds, so 1000 moves the frozen clock by one second.
    QCOMPARE(Clock::now(), t.addSecs(1));
    Clock::setSource(nullptr);
    // setSource(nullptr) goes back to the system clock, checked to within five seconds.
    QVERIFY(qAbs(Clock::now().secsTo(QDateTime::currentDateTime())) < 5);
}

// None of these helpers need widgets, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestHelpers)
#include "test_helpers.moc"
