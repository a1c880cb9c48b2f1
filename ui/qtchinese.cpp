/*
 * Loads the qtbase Chinese (China) translation from Qt's translations directory and installs it,
 * so Qt's built-in texts appear in Chinese.
 */
#include "qtchinese.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace QtChinese {

bool install(QCoreApplication *app)
{
    auto *qtbase = new QTranslator(app);
    if (!qtbase->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // Deleted here because nothing installs it, though app would free it eventually.
        delete qtbase;
        return false;
    }
    return QCoreApplication::installTranslator(qtbase);
}

}  // namespace QtChinese
