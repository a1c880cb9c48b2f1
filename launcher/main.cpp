/*
 * Starts the GUI application with the Fusion style and QtChinese installed, then shows the login
 * window, which gets the program directory and the legacy upgrade callback; exits with 1 when no
 * window is made.
 */
#include "legacyupgrade.h"
#include "loginform.h"
#include "paths.h"
#include "qtchinese.h"

#include <QApplication>
#include <QStyleFactory>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zazuvi"));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QtChinese::install(&app);

    auto form = createLoginWindow(programDir(), &legacy::upgradeLegacyStore);
    if (!form)
        return 1;
    form->show();
    return app.exec();
}
