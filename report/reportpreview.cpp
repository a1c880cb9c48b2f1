#include "reportpreview.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QStandardPaths>
#include <QToolBar>

ReportPreview::ReportPreview(const PreparedReport &report, const QString &title, QWidget *parent)
    : m_report(report), m_printer(QPrinter::HighResolution), m_dialog(&m_printer, parent)
{
    m_printer.setPageLayout(report.pageLayout());
    m_printer.setDocName(title);
    m_dialog.setWindowTitle(title);
    m_dialog.setWindowState(Qt::WindowMaximized);
    QObject::connect(&m_dialog, &QPrintPreviewDialog::paintRequested, &m_dialog,
                     [this](QPrinter *pr) { m_report.render(pr); });
    if (auto *bar = m_dialog.findChild<QToolBar *>()) {
        bar->addSeparator();
        QAction *pdf = bar->addAction(QCoreApplication::translate("ReportPreview", "保存为PDF"));
        pdf->setObjectName(QStringLiteral("savePdfAction"));
        pdf->setShortcut(QKeySequence::Save);
        QObject::connect(pdf, &QAction::triggered, &m_dialog, [this] { saveAsPdf(); });
    }
}

void ReportPreview::saveAsPdf()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QString name = QFileDialog::getSaveFileName(&m_dialog, QCoreApplication::translate("ReportPreview", "保存为PDF"),
                                                dir + QLatin1Char('/') + m_dialog.windowTitle() + QStringLiteral(".pdf"),
                                                QCoreApplication::translate("ReportPreview", "PDF 文件 (*.pdf)"));
    if (name.isEmpty())
        return;
    if (!name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        name += QStringLiteral(".pdf");
    QString error;
    if (!saveAsPdf(name, &error))
        QMessageBox::warning(&m_dialog, QCoreApplication::translate("ReportPreview", "提示"),
                             QCoreApplication::translate("ReportPreview", "无法保存文件：") + error);
}
