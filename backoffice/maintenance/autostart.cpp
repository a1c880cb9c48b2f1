/*
 * Writes or removes the XDG autostart entry that starts the launcher with the desktop session,
 * optionally carrying ZAZUVI_HOME on its Exec line. entryText builds the entry from execArgument's
 * quoted arguments, and apply either writes that text atomically or deletes the file. The short
 * apply fills in the launcher beside the running program and the data folder from the environment.
 */
#include "autostart.h"

#include "paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace Autostart {

QString entryFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/autostart/launcher.desktop");
}

QString execArgument(const QString &arg)
{
    // Inside double quotes these four take a backslash; then the value's own string
    // escapes double every backslash, and % is doubled for the field codes.
    QString quoted;
    // Pass one escapes the shell-significant characters inside the double quotes, e.g. a"b becomes
    // a\"b.
    for (const QChar c : arg) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
    // Doubling comes after quoting so the backslashes just added are doubled too: a"b ends as
    // "a\\"b". The newline step follows so its own backslash stays single, and a % becomes %%.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return quoted;
}

QString entryText(const QString &launcher, const QString &zazuviHome)
{
    QString exec;
    // An empty zazuviHome means no env wrapper, so the launcher falls back on its own default
    // folder.
    if (!zazuviHome.isEmpty())
        exec = QStringLiteral("env ") + execArgument(QStringLiteral("ZAZUVI_HOME=") + zazuviHome) + QLatin1Char(' ');
    exec += execArgument(launcher);
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Zazuvi\n"
                          "Name[zh_CN]=收银台\n"
                          "Exec=")
        + exec
        + QStringLiteral("\n"
                         "Terminal=false\n"
                         "X-GNOME-Autostart-enabled=true\n");
}

bool apply(bool on, const QString &launcher, const QString &zazuviHome, QString *error)
{
    const QString file = entryFile();
    if (!on) {
        // An entry that is already missing counts as removed, so switching off twice still
        // succeeds.
        if (!QFileInfo::exists(file) || QFile::remove(file))
            return true;
        if (error)
            *error = QStringLiteral("无法删除开机启动项：%1").arg(file);
        return false;
    }
    // QSaveFile writes to a temporary file and only replaces the entry on commit, so a failed
    // write leaves the previous entry intact.
    QSaveFile f(file);
    if (QDir().mkpath(QFileInfo(file).absolutePath()) && f.open(QIODevice::WriteOnly)) {
        f.write(entryText(launcher, zazuviHome).toUtf8());
        if (f.commit())
            return true;
    }
    if (error)
        *error = QStringLiteral("无法写入开机启动项：%1\n%2").arg(file, f.errorString());
    return false;
}

bool apply(bool on, QString *error)
{
    const QString home = qEnvironmentVariable("ZAZUVI_HOME");
    // The folder is made absolute here because the session starts the launcher from an unrelated
    // working directory.
    return apply(on, executableDir() + QStringLiteral("launcher"),
                 home.isEmpty() ? QString() : QDir(home).absolutePath(), error);
}

bool isInstalled()
{
    return QFileInfo::exists(entryFile());
}

}  // namespace Autostart
