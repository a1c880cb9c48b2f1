#pragma once
// Starting the launcher with the desktop session: an XDG autostart entry
// (~/.config/autostart/launcher.desktop, or under $XDG_CONFIG_HOME).

#include <QString>

namespace Autostart {

QString entryFile();
// The entry's text: Exec starts the given launcher (quoted), carrying ZAZUVI_HOME when
// zazuviHome is not empty.
QString entryText(const QString &launcher, const QString &zazuviHome);
// Quotes one argument of an Exec line (quoting and string escapes of desktop entries).
QString execArgument(const QString &arg);

// Writes the entry for the launcher beside the running program (on) or removes it (off).
bool apply(bool on, QString *error = nullptr);
// Same, for a given launcher and data folder.
bool apply(bool on, const QString &launcher, const QString &zazuviHome, QString *error = nullptr);
bool isInstalled();

}  // namespace Autostart
