#include "exportcommand.h"

#include "export/ds2excel.h"
#include "msgbox.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace ExportCommand {

namespace {
FileChooser &chooser()
{
    static FileChooser f;
    return f;
}

// The folder of the last export in this run, so a second export starts where the first went.
QString &lastFolder()
{
    static QString folder = QDir::homePath();
    return folder;
}
}  // namespace

void setFileChooser(FileChooser f)
{
    chooser() = std::move(f);
}

QString doneText()
{
    return QStringLiteral("数据已成功导出");
}

QString chooseFile(QWidget *parent)
{
    QString file = chooser() ? chooser()(parent)
                             : QFileDialog::getSaveFileName(parent, QStringLiteral("导出Excel"), lastFolder(),
                                                            QStringLiteral("Excel电子表格 (*.xls)"));
    if (file.isEmpty())
        return {};
    // The default extension, as the filter promises; a folder's dot does not count.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".xls");
    lastFolder() = QFileInfo(file).absolutePath();
    return file;
}

bool run(QWidget *parent, ExportDataSet &data)
{
    const QString file = chooseFile(parent);
    if (file.isEmpty())
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TDS2Excel writer(data);
    const bool ok = writer.Save2File(file, true);
    QApplication::restoreOverrideCursor();
    if (!ok) {
        Msg::error(parent, QStringLiteral("数据导出失败：%1\n%2").arg(QDir::toNativeSeparators(file), writer.errorString()));
        return false;
    }
    Msg::info(parent, doneText());
    return true;
}

}  // namespace ExportCommand
