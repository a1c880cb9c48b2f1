// The printer port, the system print path, the drawer, the reprint and the pole display,
// with plain files standing for printer devices and a pseudo-terminal for the display.

#include "devices.h"
#include "escpos.h"
#include "textfile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

// A byte literal that may hold NUL.
template <std::size_t N>
QByteArray bytes(const char (&s)[N])
{
    // N includes the literal's terminating NUL, so N - 1 drops only that terminator and keeps any
    // NUL inside the literal. The QByteArray constructor that takes only a pointer would stop at
    // the first NUL.
    return QByteArray(s, N - 1);
}

// A file that cannot be opened reads as an empty array, so a printer file that is missing compares
// the same as one that got nothing.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // Truncate lets an empty byte array create or empty a file. A short write ends the whole run
    // through qFatal, instead of surfacing later as a confusing comparison failure.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// A shop folder whose zazuvi.ini sends LPT1 to a plain file; the test reads what the
// "printer" got and every message the till would have shown.
class Shop {
public:
    Shop()
    {
        dir = tmp.path() + QLatin1Char('/');
        lp = dir + QStringLiteral("lp0");
        // The printer file exists and is empty from the start, so printed() reads back exactly
        // what was sent and nothing else.
        writeFile(lp, {});
        setPorts({{QStringLiteral("LPT1"), lp}});
        // The flags follow the order of settings(dayin, printC, port): printing is not switched
        // off, the system printer is not used, and the port is LPT1.
        printer.setSettings({false, false, QStringLiteral("LPT1")});
        // The hook records each job's path and the bytes the file held at that moment, then
        // returns systemAnswer. systemPrinterProblemsAreShown sets that answer to an error text
        // and expects it to be shown as given.
        printer.setSystemPrint([this](const QString &path) {
            systemJobs << path;
            systemBytes << readAll(path);
            return systemAnswer;
        });
    }
    void setPorts(const QList<QPair<QString, QString>> &ports)
    {
        // Each call rewrites the whole ini file, so ports from an earlier call are gone. The file
        // starts with a comment line, and every line ends in CR LF.
        QByteArray ini = "; test shop\r\n[ports]\r\n";
        for (const auto &p : ports)
            ini += p.first.toUtf8() + '=' + p.second.toUtf8() + "\r\n";
        writeFile(dir + QStringLiteral("zazuvi.ini"), ini);
    }
    void settings(bool dayin, bool printC, const QString &port = QStringLiteral("LPT1"))
    {
        printer.setSettings({dayin, printC, port});
    }
    QByteArray printed() const { return readAll(lp); }

    QTemporaryDir tmp;
    QString dir;
    QString lp;
    QStringList shown;
    QStringList systemJobs;
    QList<QByteArray> systemBytes;
    QString systemAnswer;
    // This member is declared after tmp and shown, so it is built after them and destroyed before
    // them. Its message sink appends to shown, which the tests compare against the expected texts.
    TillPrinter printer{tmp.path() + QLatin1Char('/'), [this](const QString &t) { shown << t; }};
};

// Reads from a pty master until want bytes arrived or a second passed.
QByteArray readMaster(int fd, qsizetype want)
{
    QByteArray got;
    while (got.size() < want) {
        pollfd p{fd, POLLIN, 0};
        // Each wait for more bytes lasts at most one second. A timeout, a poll error or a read of
        // zero or less returns what has arrived so far, so a short answer shows up as a failed
        // comparison rather than a hang.
        if (::poll(&p, 1, 1000) <= 0)
            break;
        char buf[256];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0)
            break;
        got.append(buf, n);
    }
    return got;
}

} // namespace

class TestDevices : public QObject {
    Q_OBJECT
private slots:
    void printFileCopiesLines_data();
    void printFileCopiesLines();
    void portErrors_data();
    void portErrors();
    void printFileWithoutFile();
    void portThatNeverAnswers();
    void printerOffNoticeOnce();
    void printCRoutesToSystemPrinter();
    void systemPrinterProblemsAreShown();
    void cupsWithoutDestination();
    void openDrawerOnPort();
    void reprint();
    void reprintWithoutReceipt();
    void poleDisplayOnPty();
    void poleDisplayOnPlainFile();
    void poleDisplayWithoutPort();
};

void TestDevices::printFileCopiesLines_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("port");

    // Across the rows, LF becomes CR LF and a missing final line end is added. Empty lines and a
    // lone CR inside a line are kept, and an empty file prints nothing.
    QTest::newRow("CR LF lines") << QByteArray("a\r\nb\r\n") << QByteArray("a\r\nb\r\n");
    QTest::newRow("LF lines, no final end") << QByteArray("a\nb") << QByteArray("a\r\nb\r\n");
    QTest::newRow("empty lines kept") << QByteArray("a\r\n\r\nb\r\n") << QByteArray("a\r\n\r\nb\r\n");
    // A NUL and bytes above 0x7f reach the port unchanged, so the file is copied byte for byte and
    // is not decoded as text.
    QTest::newRow("raw bytes") << bytes("\x1bp\x00<\xff\r\n\xd0\xa1\xb5\xea\r\n")
                               << bytes("\x1bp\x00<\xff\r\n\xd0\xa1\xb5\xea\r\n");
    QTest::newRow("lone CR stays inside a line") << QByteArray("a\rb\n") << QByteArray("a\rb\r\n");
    QTest::newRow("empty file") << QByteArray() << QByteArray();
}

void TestDevices::printFileCopiesLines()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, port);
    Shop shop;
    // The source file has a non-ASCII name, so the path has to survive encoding on its way to the
    // file system.
    const QString src = shop.dir + QStringLiteral("日统计.txt");
    writeFile(src, file);
    QVERIFY(shop.printer.PrintFile(src));
    QCOMPARE(shop.printed(), port);
    // A print that succeeds shows no message at all.
    QCOMPARE(shop.shown, QStringList());
}

void TestDevices::portErrors_data()
{
    QTest::addColumn<QString>("device");  // "" = no [ports] entry: the default device
    QTest::addColumn<QString>("printtype");

    // The rows cover a device whose parent folder is missing, a device that is a folder, an empty
    // port name and a port name with no [ports] entry.
    QTest::newRow("device file missing") << QStringLiteral("missing/lp0") << QStringLiteral("LPT1");
    QTest::newRow("device is a folder") << QStringLiteral(".") << QStringLiteral("LPT1");
    QTest::newRow("no port chosen") << QString() << QString();
    QTest::newRow("unknown port name") << QString() << QStringLiteral("LPT9");
}

void TestDevices::portErrors()
{
    QFETCH(QString, device);
    QFETCH(QString, printtype);
    Shop shop;
    shop.setPorts({{QStringLiteral("LPT1"), shop.dir + device}});
    shop.settings(false, false, printtype);
    const QString src = shop.dir + QStringLiteral("output.txt");
    writeFile(src, "x\r\n");

    // PrintFile and openDrawer both fail, and each one shows the not-connected text, so two
    // identical messages are expected.
    QVERIFY(!shop.printer.PrintFile(src));
    QVERIFY(!shop.printer.openDrawer());
    QCOMPARE(shop.shown, QStringList({TillPrinter::notConnectedText(), TillPrinter::notConnectedText()}));
    // Nothing was created in place of the missing device.
    QVERIFY(!QFileInfo::exists(shop.dir + QStringLiteral("missing")));
    QCOMPARE(shop.printed(), QByteArray());
}

// A port nobody reads: without a reader the open fails at once; with a reader that never
// reads, the write gives up at the deadline. Either way the printer message, no freeze.
void TestDevices::portThatNeverAnswers()
{
    Shop shop;
    const QString fifo = shop.dir + QStringLiteral("lpfifo");
    // The FIFO has no reader yet. On such a FIFO, a blocking open for writing waits for a reader,
    // so the 2-second check below passes only if the printer does not wait there.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    shop.setPorts({{QStringLiteral("LPT1"), fifo}});
    const QString src = shop.dir + QStringLiteral("output.txt");
    writeFile(src, "receipt line\r\n");

    QElapsedTimer t;
    t.start();
    QVERIFY(!shop.printer.PrintFile(src));
    QVERIFY(!shop.printer.openDrawer());
    QCOMPARE(shop.shown, QStringList({TillPrinter::notConnectedText(), TillPrinter::notConnectedText()}));
    QVERIFY2(t.elapsed() < 2000, qPrintable(QString::number(t.elapsed())));

    // A reader that takes nothing: the pipe is full before the receipt comes.
    const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(reader >= 0);
    // The filler's non-blocking open for writing succeeds only because a reader now exists.
    const int filler = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
    QVERIFY(filler >= 0);
    const QByteArray block(4096, 'x');
    // Whole blocks are written until one no longer fits, then single bytes until even one byte is
    // refused. This leaves the pipe full.
    while (::write(filler, block.constData(), size_t(block.size())) > 0) {
    }
    while (::write(filler, "x", 1) > 0) {
    }
    // The last refusal must be EAGAIN, meaning the pipe is full; any other error would mean the
    // setup itself failed.
    QCOMPARE(errno, EAGAIN);
    shop.shown.clear();
    t.restart();
    // This time the open succeeds, but every write would block, so the printer has to give up by
    // its own deadline.
    QVERIFY(!shop.printer.PrintFile(src));
    const qint64 waited = t.elapsed();
    QCOMPARE(shop.shown, QStringList{TillPrinter::notConnectedText()});
    // The default bound: a few seconds, not forever.
    QVERIFY2(waited >= TillPrinter::DefaultPortTimeoutMs - 100 && waited < 3 * TillPrinter::DefaultPortTimeoutMs,
             qPrintable(QString::number(waited)));
    ::close(filler);
    ::close(reader);
}

void TestDevices::printFileWithoutFile()
{
    Shop shop;
    const QString src = shop.dir + QStringLiteral("日统计.txt");
    // When the source file is missing, exactly one message is shown, it names the file, and
    // nothing reaches the port.
    QVERIFY(!shop.printer.PrintFile(src));
    QCOMPARE(shop.shown.size(), 1);
    QVERIFY2(shop.shown.first().contains(QStringLiteral("日统计.txt")), qPrintable(shop.shown.first()));
    QCOMPARE(shop.printed(), QByteArray());
}

void TestDevices::printerOffNoticeOnce()
{
    Shop shop;
    shop.settings(true, false);
    const QString out = shop.dir + QStringLiteral("output.txt");
    writeFile(out, "receipt\r\n");

    QVERIFY(!shop.printer.printerOffNoticeShown());
    // The first refusal sets the notice flag. After that, PrintFile, printCFile and reprint also
    // refuse, but none of them adds another message or starts a system job.
    QVERIFY(!shop.printer.printReceiptFile(out));
    QVERIFY(shop.printer.printerOffNoticeShown());
    QVERIFY(!shop.printer.PrintFile(out));
    QVERIFY(!shop.printer.printCFile(out));
    shop.printer.reprint();
    QCOMPARE(shop.shown, QStringList({TillPrinter::printerOffText()}));
    QCOMPARE(shop.printed(), QByteArray());
    QVERIFY(shop.systemJobs.isEmpty());

    // The drawer on the port does not ask whether printing is switched off.
    QVERIFY(shop.printer.openDrawer());
    // The drawer bytes go to the port even while printing is switched off.
    QCOMPARE(shop.printed(), Escpos::DrawerPulse);

    // A new run (a new printer object) shows the notice again.
    TillPrinter next(shop.dir, [&](const QString &t) { shop.shown << t; });
    next.setSettings({true, false, QStringLiteral("LPT1")});
    QVERIFY(!next.PrintFile(out));
    QCOMPARE(shop.shown.size(), 2);
}

void TestDevices::printCRoutesToSystemPrinter()
{
    Shop shop;
    shop.settings(false, true, QString());  // USB setting: no port chosen
    const QString out = shop.dir + QStringLiteral("output.txt");
    const QString summary = shop.dir + QStringLiteral("日统计.txt");
    writeFile(out, "receipt\r\n");
    writeFile(summary, "summary\r\n");

    // With printC set, the receipt, the summary and the drawer all go through the system hook with
    // absolute paths. The drawer becomes the file open.txt, which holds the pulse, as the third
    // job at index 2.
    QVERIFY(shop.printer.printReceiptFile(out));
    QVERIFY(shop.printer.PrintFile(summary));  // the daily summary path
    QVERIFY(shop.printer.openDrawer());
    const QString open = QDir(shop.dir).absoluteFilePath(QStringLiteral("open.txt"));
    QCOMPARE(shop.systemJobs, QStringList({QDir(shop.dir).absoluteFilePath(QStringLiteral("output.txt")),
                                           QDir(shop.dir).absoluteFilePath(QStringLiteral("日统计.txt")), open}));
    QCOMPARE(shop.systemBytes.value(2), Escpos::DrawerPulse);
    QCOMPARE(shop.shown, QStringList());
    QCOMPARE(shop.printed(), QByteArray());

    // Printing switched off holds for the system printer and its drawer as well.
    shop.settings(true, true, QString());
    // The drawer is refused, the switched-off notice is shown once, and the job count stays at
    // three.
    QVERIFY(!shop.printer.openDrawer());
    QCOMPARE(shop.shown, QStringList({TillPrinter::printerOffText()}));
    QCOMPARE(shop.systemJobs.size(), 3);
}

void TestDevices::systemPrinterProblemsAreShown()
{
    Shop shop;
    shop.settings(false, true);
    shop.systemAnswer = QStringLiteral("打印失败：no such printer");
    const QString out = shop.dir + QStringLiteral("output.txt");
    writeFile(out, "receipt\r\n");
    // printCFile returns false and shows the hook's answer unchanged.
    QVERIFY(!shop.printer.printCFile(out));
    QCOMPARE(shop.shown, QStringList({shop.systemAnswer}));

    shop.shown.clear();
    // A missing file gives one message, and the hook is never called, so the job list still holds
    // one entry.
    QVERIFY(!shop.printer.printCFile(shop.dir + QStringLiteral("none.txt")));
    QCOMPARE(shop.shown.size(), 1);
    QCOMPARE(shop.systemJobs.size(), 1);
}

void TestDevices::cupsWithoutDestination()
{
    // No scheduler to ask and no destination named in the environment or in lpoptions.
    QTemporaryDir home;
    // HOME is saved so that it can be set back at the end. The temporary home holds no lpoptions
    // file.
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    // CUPS_SERVER points to a socket path that does not exist inside the empty home, so no
    // scheduler can answer.
    qputenv("CUPS_SERVER", QDir(home.path()).absoluteFilePath(QStringLiteral("no-cupsd.sock")).toLocal8Bit());
    qunsetenv("LPDEST");
    qunsetenv("PRINTER");
    const QString file = home.path() + QStringLiteral("/output.txt");
    writeFile(file, "x\r\n");

    // With no destination anywhere, the answer must contain the fixed phrase checked below.
    const QString none = TillPrinter::cupsPrintRaw(file);
    QVERIFY2(none.contains(QStringLiteral("默认打印机")), qPrintable(none));

    // A destination that cannot be reached: the job fails with CUPS' own reason.
    qputenv("PRINTER", "receipt");
    // Now that a destination is named, the failure must begin with the fixed error prefix.
    const QString failed = TillPrinter::cupsPrintRaw(file);
    QVERIFY2(failed.startsWith(QStringLiteral("打印失败：")), qPrintable(failed));

    // PRINTER and CUPS_SERVER are unset rather than set back to earlier values; only HOME is
    // restored.
    qunsetenv("PRINTER");
    qunsetenv("CUPS_SERVER");
    qputenv("HOME", oldHome);
}

void TestDevices::openDrawerOnPort()
{
    Shop shop;
    QVERIFY(shop.printer.openDrawer());
    // The drawer bytes are written as they are. PrintFile would have added CR LF to each line, but
    // nothing is appended here.
    QCOMPARE(shop.printed(), bytes("\x1b\x70\x00\x3c\xff"));  // no line end
    QCOMPARE(shop.shown, QStringList());
}

void TestDevices::reprint()
{
    Shop shop;
    const QString out = shop.dir + QStringLiteral("output.txt");
    // The receipt contains a NUL, so the reprint has to copy raw bytes.
    const QByteArray receipt = bytes("\x1bp\x00<\xff\r\nline\r\n");
    writeFile(out, receipt);
    // reprint sends output.txt to the port unchanged and shows reprintedText once.
    shop.printer.reprint();
    QCOMPARE(shop.printed(), receipt);
    QCOMPARE(shop.shown, QStringList({TillPrinter::reprintedText()}));

    // A failed print is not reported as printed.
    shop.shown.clear();
    // LPT1 now points to a device that does not exist. reprint shows only the not-connected text
    // and never the reprinted text.
    shop.setPorts({{QStringLiteral("LPT1"), shop.dir + QStringLiteral("gone")}});
    shop.printer.reprint();
    QCOMPARE(shop.shown, QStringList({TillPrinter::notConnectedText()}));

    // Through the system printer.
    shop.shown.clear();
    shop.settings(false, true);
    shop.printer.reprint();
    // The earlier reprints used the port, so the hook has exactly one entry: the same receipt
    // bytes.
    QCOMPARE(shop.systemBytes, QList<QByteArray>({receipt}));
    QCOMPARE(shop.shown, QStringList({TillPrinter::reprintedText()}));
}

void TestDevices::reprintWithoutReceipt()
{
    Shop shop;
    // output.txt is never written, so both the port route and the system route show
    // noLastReceiptText, and neither sends anything.
    shop.printer.reprint();
    shop.settings(false, true);
    shop.printer.reprint();
    QCOMPARE(shop.shown, QStringList({TillPrinter::noLastReceiptText(), TillPrinter::noLastReceiptText()}));
    QCOMPARE(shop.printed(), QByteArray());
    QVERIFY(shop.systemJobs.isEmpty());
}

void TestDevices::poleDisplayOnPty()
{
    int master = -1, slave = -1;
    QVERIFY(::openpty(&master, &slave, nullptr, nullptr, nullptr) == 0);
    // The slave's device path is the name the display opens through the COM2 entry in [ports].
    const QString tty = QString::fromLocal8Bit(::ttyname(slave));

    Shop shop;
    shop.setPorts({{QStringLiteral("COM2"), tty}});
    PoleDisplay display(shop.dir);
    QVERIFY(!display.isOpen());
    // com_init looks up COM2, opens the slave and sets it to 2400 baud.
    QVERIFY(display.com_init(2, 2400));
    QVERIFY(display.isOpen());

    termios tio{};
    QCOMPARE(::tcgetattr(slave, &tio), 0);
    // The slave must end up raw at 2400 baud in both directions: 8 data bits, no parity, one stop
    // bit, no hardware flow control, and no canonical mode or echo.
    QCOMPARE(::cfgetospeed(&tio), speed_t(B2400));
    QCOMPARE(::cfgetispeed(&tio), speed_t(B2400));
    QCOMPARE(tio.c_cflag & CSIZE, tcflag_t(CS8));
    QCOMPARE(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), tcflag_t(0));
    QCOMPARE(tio.c_oflag & OPOST, tcflag_t(0));  // CR must not become CR LF
    QCOMPARE(tio.c_lflag & (ICANON | ECHO), tcflag_t(0));

    display.showTotal(QStringLiteral("12.50"));
    display.showTendered(QStringLiteral("20"));
    display.showChange(QStringLiteral("7.50"));
    display.clear();
    display.show(QStringLiteral("0.00"));
    // The expected stream is built from the literal byte strings below and compared exactly
    // against what the master receives.
    const QByteArray want = QByteArray("\x1bs2\x1bQA12.50\r"
                                       "\x1bs3\x1bQA20\r"
                                       "\x1bs4\x1bQA7.50\r"
                                       "\x0c\x1bQA0.00\r");
    QCOMPARE(readMaster(master, want.size()), want);

    display.com_send(QByteArray("\x1bQA1\r"));
    QCOMPARE(readMaster(master, 5), QByteArray("\x1bQA1\r"));

    // com_rest closes the display's descriptor. The test still holds slave open, so the master
    // sees no hangup, and poll returns 0 only if nothing was written.
    display.com_rest();
    QVERIFY(!display.isOpen());
    display.show(QStringLiteral("9.99"));  // closed: nothing goes out
    pollfd p{master, POLLIN, 0};
    QCOMPARE(::poll(&p, 1, 100), 0);
    ::close(slave);
    ::close(master);
}

void TestDevices::poleDisplayOnPlainFile()
{
    Shop shop;
    const QString capture = shop.dir + QStringLiteral("display.bin");
    writeFile(capture, {});
    // The key is in lower case, yet com_init(1, ...) must still find it.
    shop.setPorts({{QStringLiteral("com1"), capture}});
    {
        PoleDisplay display(shop.dir);
        QVERIFY(display.com_init(1, 2400));
        display.showTotal(QStringLiteral("3.00"));
        display.clear();
    }  // closed by the destructor
    // The bytes can only be checked after the destructor has closed the file.
    QCOMPARE(readAll(capture), QByteArray("\x1bs2\x1bQA3.00\r\x0c"));
}

void TestDevices::poleDisplayWithoutPort()
{
    Shop shop;
    shop.setPorts({{QStringLiteral("COM1"), shop.dir + QStringLiteral("no-such-tty")}});
    PoleDisplay display(shop.dir);
    // The device is missing, so com_init fails and the display stays closed. Later calls send
    // nothing.
    QVERIFY(!display.com_init(1, 2400));
    QVERIFY(!display.isOpen());
    display.showTotal(QStringLiteral("1.00"));  // harmless while closed
    display.com_rest();
    // A failed open must not create the device file.
    QVERIFY(!QFileInfo::exists(shop.dir + QStringLiteral("no-such-tty")));

    const QString capture = shop.dir + QStringLiteral("display.bin");
    writeFile(capture, {});
    shop.setPorts({{QStringLiteral("COM1"), capture}});
    // The capture file exists, yet an unsupported speed still makes com_init fail.
    QVERIFY(!display.com_init(1, 1234));  // not a line speed
    QVERIFY(!display.com_init(4, 2400));  // COM4 is not a display port
}

QTEST_GUILESS_MAIN(TestDevices)
#include "tst_devices.moc"
