#pragma once
// The print preview of a prepared report: print, zoom, page through, page setup and
// save as PDF. The prepared report cannot be edited there. Used on the stack by the
// page that shows it (the printer outlives the dialog that paints on it).

#include "report.h"

#include <QPrintPreviewDialog>
#include <QPrinter>

class ReportPreview {
public:
    ReportPreview(const PreparedReport &report, const QString &title, QWidget *parent = nullptr);

    QPrintPreviewDialog *dialog() { return &m_dialog; }
    const PreparedReport &report() const { return m_report; }
    int exec() { return m_dialog.exec(); }
    // Asks for a file name and writes the report there as PDF.
    void saveAsPdf();
    // Writes the PDF without asking; false with *error.
    bool saveAsPdf(const QString &fileName, QString *error) { return m_report.writePdf(fileName, error); }

private:
    PreparedReport m_report;
    QPrinter m_printer;
    QPrintPreviewDialog m_dialog;
};
