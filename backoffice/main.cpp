// backoffice: the manager's program. Started by the launcher with the user name and the password.
#include "access.h"
#include "mainform.h"
#include "msgbox.h"
#include "paths.h"
#include "qtchinese.h"
#include "shopstore.h"

#include <QApplication>
#include <QStyleFactory>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("backoffice"));
    QApplication::setApplicationDisplayName(QStringLiteral("Zazuvi便捷版"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QtChinese::install(&app);

    QString error;
    const auto store = ShopStore::openForBackOffice(&error);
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
    return app.exec();
}
