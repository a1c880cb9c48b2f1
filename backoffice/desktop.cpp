/*
 * Sends openpage() through a replaceable opener held in a function-local static, and uses
 * QDesktopServices while none is set.
 */
#include "desktop.h"

#include "ini.h"

#include <QDesktopServices>

namespace {
Desktop::Opener &opener()
{
    static Desktop::Opener o;
    return o;
}
}

bool openpage(const QUrl &url)
{
    if (opener())
        return opener()(url);
    return QDesktopServices::openUrl(url);
}

namespace Desktop {

void setOpener(Opener o)
{
    opener() = std::move(o);
}

QUrl makerPage()
{
    return QUrl(ZazuviIni::loadDefault().service(QStringLiteral("website"), QStringLiteral("https://www.zazuvi.example/")));
}

}
