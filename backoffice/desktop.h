#pragma once
// Opening addresses and files with the desktop's own programs (the user's browser, the
// text editor for output.txt). Tests replace the opener to see what would open.

#include <QUrl>
#include <functional>

// Opens the address in the user's browser, or a local file with its default application.
bool openpage(const QUrl &url);

namespace Desktop {
using Opener = std::function<bool(const QUrl &url)>;
void setOpener(Opener opener);  // nullptr restores QDesktopServices
// The maker's web page ([services] website of zazuvi.ini).
QUrl makerPage();
}
