// backoffice: the manager's program. Started by the launcher with the user name and the password.
#include "access.h"
#include "mainform.h"
#include "msgbox.h"
#include "paths.h"
#include "qtchinese.h"
#include "shopstore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStyleFactory>
#include <QTimer>
#include <QWindow>

#include <cstdio>

namespace {

// "VmRSS 41.2 MiB, VmHWM 52.0 MiB" of this process.
QByteArray memoryText()
{
    QFile f(QStringLiteral("/proc/self/status"));
    QByteArray out;
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:") || line.startsWith("VmHWM:")) {
            if (!out.isEmpty())
                out += ", ";
            out += line.left(5) + ' '
                   + QByteArray::number(line.mid(6).trimmed().split(' ').first().toDouble() / 1024, 'f', 1) + " MiB";
        }
    return out;
}

// For the memory benchmark: ZAZUVI_BENCH_OPEN=caption opens that navigation item once the
// window is shown, then reports on stderr how long that took and the process's memory,
// again 3 s later (after the working-set trim), and quits.
void benchOpen(TmainForm &window, const QString &caption)
{
    auto *poll = new QTimer(&window);
    QObject::connect(poll, &QTimer::timeout, &window, [&window, caption, poll] {
        if (!window.windowHandle() || !window.windowHandle()->isExposed())
            return;
        poll->stop();
        QElapsedTimer t;
        t.start();
        if (!window.navigate(caption)) {
            fprintf(stderr, "zazuvi-bench: no item %s\n", qPrintable(caption));
            qApp->exit(2);
            return;
        }
        window.repaint();
        fprintf(stderr, "zazuvi-bench: %s open in %lld ms; %s\n", qPrintable(caption),
                static_cast<long long>(t.elapsed()), memoryText().constData());
        QTimer::singleShot(3000, qApp, [] {
            fprintf(stderr, "zazuvi-bench: 3 s later %s\n", memoryText().constData());
            QCoreApplication::quit();
        });
    });
    poll->start(1);
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("backoffice"));
    QApplication::setApplicationDisplayName(QStringLiteral("Zazuvi便捷版"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QtChinese::install(&app);

    QString error;
    // The first start on a store from an earlier version builds its missing indexes.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto store = ShopStore::openForBackOffice(&error);
    QApplication::restoreOverrideCursor();
    if (!store) {
        Msg::info(nullptr, error);
        return 1;
    }
    const BackofficeLogin::Result login = BackofficeLogin::check(*store, QApplication::arguments().mid(1));
    if (login.outcome != BackofficeLogin::Outcome::Ok) {
        if (!login.message.isEmpty())
            Msg::info(nullptr, login.message);
        return login.outcome == BackofficeLogin::Outcome::StoreError ? 1 : 0;
    }
    TmainForm window(*store, login.access, programDir(), executableDir());
    window.show();
    if (qEnvironmentVariableIsSet("ZAZUVI_BENCH_OPEN"))
        benchOpen(window, qEnvironmentVariable("ZAZUVI_BENCH_OPEN"));
    return app.exec();
}
