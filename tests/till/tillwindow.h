#pragma once
// The till window in a shop folder of its own, for tests that drive it with keys: a
// printer port and a pole display that are plain files, a till INI, an SMS gateway
// that only records, and a barcode lookup that is offline unless a test gives one.

#include "clock.h"
#include "fakegateway.h"
#include "mainform.h"
#include "quickentry.h"
#include "startup.h"
#include "testshop.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Activates a window as a window manager would, and waits until it stays active:
// the offscreen platform may still deliver an older window's activation.
inline bool activate(QWidget *w)
{
    const QPointer<QWidget> guard(w);
    for (int i = 0; i < 5 && guard; ++i) {
        if (QApplication::activeWindow() != guard)
            guard->activateWindow();
        if (QTest::qWaitForWindowActive(guard)) {
            QTest::qWait(5);
            if (guard && QApplication::activeWindow() == guard)
                return true;
        }
    }
    return false;
}

struct Till {
    TestShop shop;
    FakeGateway *gateway = nullptr;
    int smsInitResult = 0;
    QStringList systemPrints;
    // What the unknown-code path asks; offline so that no test reaches a network.
    QuickEntry::Lookup lookup{[] { return false; }, {}};
    int beeps = 0;
    std::unique_ptr<TmainForm> form;

    explicit Till(const QByteArray &ini = "[cash]\r\ndayin=0\r\n", bool receiptExists = true)
    {
        writeFile(shop.file(QStringLiteral("zazuvi.ini")),
                  "[ports]\nLPT1=" + QFile::encodeName(lptFile()) + "\nCOM1=" + QFile::encodeName(poleFile()) + "\n");
        writeFile(lptFile(), {});
        writeFile(poleFile(), {});
        writeFile(shop.file(QStringLiteral("checkout.ini")), ini);
        if (receiptExists)
            writeFile(receiptFile(), "old receipt\r\n");
    }
    ~Till() { form.reset(); }

    QString lptFile() const { return shop.file(QStringLiteral("lpt1.prn")); }
    QString poleFile() const { return shop.file(QStringLiteral("pole.out")); }
    QString receiptFile() const { return shop.file(QStringLiteral("output.txt")); }

    bool start()
    {
        QString error;
        const ShopSettings s = TillStartup::readShopSettings(shop.store(), &error);
        TillServices services;
        auto g = std::make_unique<FakeGateway>();
        g->initResult = smsInitResult;
        gateway = g.get();
        services.smsGateway = std::move(g);
        services.systemPrint = [this](const QString &path) {
            systemPrints << path;
            return QString();
        };
        services.barcodeLookup = lookup;
        services.beep = [this] { ++beeps; };
        form = std::make_unique<TmainForm>(shop.store(), QStringLiteral("收银员"), s, std::move(services));
        form->show();
        return QTest::qWaitForWindowActive(form.get(), 15000);
    }

    // Once a dialog has closed the window is active again, as under a window manager.
    QWidget *focus() const
    {
        if (form && !QApplication::activeModalWidget() && QApplication::activeWindow() != form.get())
            (void)activate(form.get());
        return QApplication::focusWidget();
    }
    // Keys go where the focus is, as on the real keyboard.
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QTest::keyClick(focus() ? focus() : form.get(), k, m);
    }
    void type(const QString &text) { QTest::keyClicks(focus() ? focus() : form.get(), text); }
    // A person's pace, slower than any scanner, also before the key that follows.
    void typeByHand(const QString &text)
    {
        QTest::keyClicks(focus() ? focus() : form.get(), text, Qt::NoModifier, 80);
        QTest::qWait(80);
    }
    // A scanner: the code, then Return.
    void scan(const QString &code)
    {
        type(code);
        key(Qt::Key_Return);
    }
    int orders() { return shop.scalar(QStringLiteral("select count(*) from orderlist")).toInt(); }
    const SaleLines &lines() const { return form->saleLines(); }
};

// A barcode scanner as the window sees one: every key of `keys` ("\r" is Return) goes
// to the window that holds the keyboard focus at that moment, one key per turn of the
// event loop, nothing waited for between codes. A box that opens in between gets the
// keys that arrive while it is up, and keys for a window a box blocks are lost, as with
// a real scanner.
class Scanner : public QObject {
public:
    explicit Scanner(const QString &keys)
    {
        for (QChar c : keys)
            m_keys << c;
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { next(); });
        m_timer.start(0);
    }
    static QString codes(const QStringList &list) { return list.join(QLatin1Char('\r')) + QLatin1Char('\r'); }
    bool done() const { return m_next >= m_keys.size(); }
    // Runs the event loop until every key went out and was handled.
    bool finish(int timeoutMs = 15000)
    {
        if (!QTest::qWaitFor([this] { return done(); }, timeoutMs))
            return false;
        QTest::qWait(20);
        return true;
    }

private:
    void next()
    {
        if (done()) {
            m_timer.stop();
            return;
        }
        QWindow *w = QGuiApplication::focusWindow();
        if (!w)
            return;  // between two windows: the key waits, as it would in the scanner's cable
        const QChar c = m_keys.at(m_next++);
        int key = Qt::Key_unknown;
        QString text(c);
        if (c == QLatin1Char('\r'))
            key = Qt::Key_Return;
        else if (c.isDigit())
            key = Qt::Key_0 + c.digitValue();
        else if (c.isLetter() && c.unicode() < 0x80)
            key = Qt::Key_A + (c.toUpper().unicode() - 'A');
        else if (c.unicode() < 0x80)
            key = c.unicode();
        QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
        QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
    }

    QList<QChar> m_keys;
    qsizetype m_next = 0;
    QTimer m_timer;
};

// Acts on the next modal window once it is up: records its class and closes it.
class ModalCatcher : public QObject {
public:
    QString seen;
    std::function<void(QWidget *)> inspect;
    explicit ModalCatcher(int timeoutMs = 5000)
    {
        auto *t = new QTimer(this);
        t->setInterval(20);
        QObject::connect(t, &QTimer::timeout, this, [this, t] {
            if (QWidget *w = QApplication::activeModalWidget()) {
                seen = QString::fromLatin1(w->metaObject()->className());
                if (inspect)
                    inspect(w);
                w->close();
                t->stop();
            }
        });
        t->start();
        QTimer::singleShot(timeoutMs, t, &QTimer::stop);
    }
};
