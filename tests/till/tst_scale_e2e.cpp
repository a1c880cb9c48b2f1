// The real checkout program on a private X display, a scanner typing the labels of the
// shop's scales: a price label twice and a weight label, each a line of its own, settled
// with the labels' amounts and the weighed quantities.
#include "scalecodes.h"
#include "testshop.h"
#include "textfile.h"
#include "xsession.h"

#include <QFile>
#include <QProcess>
#include <QtTest>

namespace {

// Returns true only when the file opened and every byte was written; an empty byte array leaves an
// empty file.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Appends the check digit that ScaleCodes computes over the given digits, so each scan is a
// complete label with a valid last digit.
QString label(const QString &digits)
{
    return digits + QString::number(ScaleCodes::checkDigitFor(digits));
}

} // namespace

class TestScaleE2e : public QObject {
    Q_OBJECT
private slots:
    void scanScaleLabels()
    {
        XSession x;
        if (!x.isValid())
            QFAIL("no Xvfb display");
        TestShop shop;
        shop.addGoods(QStringLiteral("6900001"), QStringLiteral("牛肉"), 45.67, 30, 10, 0, QStringLiteral("00043"));
        shop.addGoods(QStringLiteral("6900002"), QStringLiteral("苹果"), 8, 5, 10, 0, QStringLiteral("42"));
        shop.exec(QStringLiteral("update goods set unit='kg'"));
        // Copies the second preset rule, gives it prefix 22 and priority 0, and stores it in the
        // shop so the till reads the "22" apple label with it.
        ScaleCodes::Rule weight = ScaleCodes::presets().at(1);
        weight.prefix = QStringLiteral("22");
        weight.priority = 0;
        QString error;
        QVERIFY2(ScaleCodes::save(shop.store(), &weight, &error), qPrintable(error));
        // Maps LPT1 to a plain file, which the next line empties, so the till's printer output
        // lands in a file.
        writeFile(shop.file(QStringLiteral("zazuvi.ini")),
                  "[ports]\nLPT1=" + QFile::encodeName(shop.file(QStringLiteral("lpt1.prn"))) + "\n");
        writeFile(shop.file(QStringLiteral("lpt1.prn")), {});
        writeFile(shop.file(QStringLiteral("checkout.ini")), "[cash]\r\ndayin=0\r\nwidth=1000\r\nHeight=700\r\n");
        writeFile(shop.file(QStringLiteral("output.txt")), "old\r\n");  // no first-run help

        QProcess till;
        till.setProcessEnvironment(x.environment(shop.path()));
        // Forwarded channels put the till's own output in the test log.
        till.setProcessChannelMode(QProcess::ForwardedChannels);
        till.start(qEnvironmentVariable("ZAZUVI_BIN") + QStringLiteral("/checkout"),
                   {QStringLiteral("收银员"), QStringLiteral("806")});
        QVERIFY(till.waitForStarted(10000));
        const QString window = x.waitForWindow(QStringLiteral("收银台"));
        QVERIFY2(!window.isEmpty(), "the till window did not appear");
        x.focus(window);
        QTest::qWait(500);

        const QString beef = label(QStringLiteral("210004300700"));  // 7.00 of beef
        x.scan(beef);
        // The same label scanned twice must give two lines of 0.153, not one line of two pieces;
        // 7.00 / 45.67 = 0.1533 is kept as 0.153.
        x.scan(beef);
        x.scan(label(QStringLiteral("220004201500")));  // 1.5 kg of apples
        // The sale is 7 + 7 + 12 (1.5 x 8) = 26, so paying 30 must leave 4.00 change.
        x.type({}, {QStringLiteral("Return")});
        x.type(QStringLiteral("30"), {QStringLiteral("KP_Enter")});
        x.type({}, {QStringLiteral("space")});

        // The order is written by the separate till process, so the count is polled for up to 15
        // seconds.
        QTRY_COMPARE_WITH_TIMEOUT(shop.scalar(QStringLiteral("select count(*) from orderlist")).toInt(), 1, 15000);
        QCOMPARE(shop.scalar(QStringLiteral("select total_money from orderlist")).toDouble(), 26.0);
        const Rows d = shop.store().select(QStringLiteral("select amount, subtotal from order_detail order by detail_id"));
        QCOMPARE(d.size(), 3);
        const double qty[] = {0.153, 0.153, 1.5};
        const double money[] = {7, 7, 12};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(d.value(i, QStringLiteral("amount")).toDouble(), qty[i]);
            QCOMPARE(d.value(i, QStringLiteral("subtotal")).toDouble(), money[i]);
        }
        // Apple stock falls from 10 by the weighed 1.5 to 8.5.
        QCOMPARE(shop.scalar(QStringLiteral("select amount from goods where goods_no='42'")).toDouble(), 8.5);
        // The file is decoded from the ANSI code page and polled, since the receipt text can
        // arrive after the order row.
        QTRY_VERIFY_WITH_TIMEOUT(fromAnsi([&] {
            QFile f(shop.file(QStringLiteral("output.txt")));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }()).contains(QStringLiteral("找零:4.00")), 5000);

        till.terminate();
        // A till that ignores the terminate request within 5 seconds is killed.
        if (!till.waitForFinished(5000)) {
            till.kill();
            till.waitForFinished(3000);
        }
    }
};

// The test itself needs no GUI; the till draws on the X display.
QTEST_GUILESS_MAIN(TestScaleE2e)
#include "tst_scale_e2e.moc"
