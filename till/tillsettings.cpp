/*
 * Reads and writes the till PC's own settings in one section of its INI file. read fills a
 * TillSettings from an IniFile, giving each key its default, and turns the print choice into a
 * port name or into the system-printer flags. placement turns the stored window size and position
 * into a rectangle that fits the available screen area, and writePlacement stores the window's
 * state back into the same file when the till closes.
 */
#include "tillsettings.h"

#include "ini.h"
#include "paths.h"

#include <algorithm>
#include <cmath>

namespace TillIni {

QString section()
{
    return QStringLiteral("cash");
}

QString path()
{
    return programFile(QStringLiteral("checkout.ini"));
}

namespace {
// A key that is missing or does not parse as an integer gives nullopt, so placement can tell an
// unset value from a stored 0.
std::optional<int> optionalInt(const IniFile &ini, const QString &key)
{
    bool ok = false;
    const int v = ini.value(section(), key).toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}
}

void read(TillSettings &s, const IniFile &ini)
{
    const QString sec = section();
    s.dazhe = ini.value(sec, QStringLiteral("dazhe"), QStringLiteral("-"));
    s.jifen = ini.value(sec, QStringLiteral("jifen"), QStringLiteral("+"));
    s.shuliang = ini.value(sec, QStringLiteral("shuliang"), QStringLiteral("*"));
    s.dazheK = ini.value(sec, QStringLiteral("dazheK"), QStringLiteral("109"));
    s.jifenK = ini.value(sec, QStringLiteral("jifenK"), QStringLiteral("107"));
    s.shuliangK = ini.value(sec, QStringLiteral("shuliangK"), QStringLiteral("106"));
    s.dayin = ini.boolValue(sec, QStringLiteral("dayin"), true);
    s.guxian = ini.boolValue(sec, QStringLiteral("guxian"), false);
    s.beijing = ini.boolValue(sec, QStringLiteral("beijing"), false);
    s.printC = ini.boolValue(sec, QStringLiteral("printC"), false);
    s.bigtitle = ini.boolValue(sec, QStringLiteral("bigtitle"), false);
    s.com = ini.intValue(sec, QStringLiteral("com"), 0);
    // print=3 overrides the bigtitle and printC read above; values outside 0..3 leave printtype as
    // it was.
    switch (ini.intValue(sec, QStringLiteral("print"), 0)) {
    case 0: s.printtype = QStringLiteral("LPT1"); break;
    case 1: s.printtype = QStringLiteral("LPT2"); break;
    case 2: s.printtype = QStringLiteral("LPT3"); break;
    case 3:  // USB printer with a driver: the system printers, large title
        s.bigtitle = true;
        s.printC = true;
        break;
    default: break;
    }
    s.bianju = ini.intValue(sec, QStringLiteral("bianju"), 3);
    s.dx = ini.boolValue(sec, QStringLiteral("dx"), false);
    s.morethan = ini.intValue(sec, QStringLiteral("morethan"), 100);
    s.mobile = ini.value(sec, QStringLiteral("mobile"));
    s.rounding.s4r5 = ini.boolValue(sec, QStringLiteral("opt1"), false);
    s.rounding.s4r52 = ini.boolValue(sec, QStringLiteral("opt2"), false);
    s.rounding.moling = ini.boolValue(sec, QStringLiteral("opt3"), false);
    // Not in the settings dialog: a shop selling by the gram may raise it by hand.
    bool ok = false;
    const double maxqty = ini.value(sec, QStringLiteral("maxqty")).toDouble(&ok);
    // A missing, non-numeric, zero, negative or over-1e9 value falls back to the default limit.
    s.maxqty = ok && maxqty > 0 && maxqty <= 1e9 ? maxqty : Bounds::DefaultMaxQuantity;
    s.maximized = ini.boolValue(sec, QStringLiteral("maximized"), false);
    s.width = optionalInt(ini, QStringLiteral("width"));
    s.height = optionalInt(ini, QStringLiteral("Height"));
    s.top = optionalInt(ini, QStringLiteral("top1"));
    s.left = optionalInt(ini, QStringLiteral("left1"));
}

void read(TillSettings &s)
{
    read(s, IniFile::load(path()));
}

Placement placement(const TillSettings &s, const QRect &available)
{
    Placement p;
    p.maximized = s.maximized;
    const QSize screen = available.size();
    // An unset size is 80% of the area, and every size is clamped to 1..area; max(…, 1) keeps the
    // bounds ordered for an empty area. Example: a 1920×1040 area gives a 1536×832 window.
    const int w = std::clamp(s.width.value_or(int(std::lround(screen.width() * 0.8))), 1, std::max(screen.width(), 1));
    const int h =
        std::clamp(s.height.value_or(int(std::lround(screen.height() * 0.8))), 1, std::max(screen.height(), 1));
    // An unset position centres the window: (1040 - 832) / 2 = 104 below the top of the area.
    const int top = s.top.value_or((screen.height() - h) / 2 + available.top());
    const int left = s.left.value_or((screen.width() - w) / 2 + available.left());
    // The size is fixed first, so these bounds stay ordered and the whole window lands inside the
    // area: a stored left of 5000 with a 1536 window on a 1920-wide area becomes 384.
    p.geometry = QRect(std::clamp(left, available.left(), available.left() + screen.width() - w),
                       std::clamp(top, available.top(), available.top() + screen.height() - h), w, h);
    return p;
}

Placement placement(const TillSettings &s, const QSize &screen)
{
    return placement(s, QRect(QPoint(0, 0), screen));
}

bool writePlacement(const QString &file, bool maximized, const QRect &geometry, QString *error)
{
    // Loads the file first so the save starts from its current contents.
    IniFile ini = IniFile::load(file);
    const QString sec = section();
    ini.setBool(sec, QStringLiteral("maximized"), maximized);
    ini.setInt(sec, QStringLiteral("Height"), geometry.height());
    ini.setInt(sec, QStringLiteral("Width"), geometry.width());
    ini.setInt(sec, QStringLiteral("Top1"), geometry.top());
    ini.setInt(sec, QStringLiteral("Left1"), geometry.left());
    return ini.save(file, error);
}

}
