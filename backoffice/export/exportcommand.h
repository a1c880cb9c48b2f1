#pragma once
// "导出Excel" of the back office's lists: asks for a file, writes the data set, says how
// it went. The file dialog is a seam for tests.

#include <QString>
#include <functional>

class ExportDataSet;
class QWidget;

namespace ExportCommand {

// Chooses the file to write; empty when cancelled.
using FileChooser = std::function<QString(QWidget *parent)>;
// Test seam: replaces the save dialog; an empty function restores it.
void setFileChooser(FileChooser chooser);

// "数据已成功导出"
QString doneText();
// The save dialog with the filter "Excel电子表格 (*.xls)"; a name without an extension gets ".xls".
QString chooseFile(QWidget *parent);
// Asks for a file and writes the data set to it with a head row. True when exported;
// failures are shown and leave an existing file as it was.
bool run(QWidget *parent, ExportDataSet &data);

}  // namespace ExportCommand
