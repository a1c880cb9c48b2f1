#pragma once
// The preview window of a prepared report or of any other pages: pages one under the
// other, painted only when they come into view (a month of orders is a few hundred
// pages), with printing, saving as PDF, zoom, page navigation and, when the caller can
// lay the pages out again, page setup. The prepared report cannot be edited here.

#include "report.h"

#include <QDialog>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QScrollArea;
class QSpinBox;
class QPrinter;

class ReportPreviewDialog : public QDialog {
    Q_OBJECT
public:
    ReportPreviewDialog(const PreparedReport &report, const QString &title, QWidget *parent = nullptr);
    ReportPreviewDialog(std::shared_ptr<const PageSource> pages, const QString &title, QWidget *parent = nullptr);
    ~ReportPreviewDialog() override;

    // The report shown; empty when the pages are not a prepared report.
    const PreparedReport &report() const { return m_report; }
    const PageSource &pages() const { return *m_source; }
    int pageCount() const { return m_source->pageCount(); }

    // Lays the pages out again for another paper, orientation or margins. With it set the
    // toolbar offers page setup.
    using Relayout = std::function<std::shared_ptr<const PageSource>(const QPageLayout &)>;
    void setRelayout(Relayout relayout);
    // Page setup's dialog, then applyPageLayout with what was chosen.
    void pageSetup();
    // Shows the pages laid out for the given layout; false without a relayout.
    bool applyPageLayout(const QPageLayout &layout);
    int currentPage() const { return m_current; }  // 0-based, the page at the top of the view
    void showPage(int index);
    qreal zoom() const { return m_zoom; }  // 1 = actual size on the screen
    void setZoom(qreal zoom);
    void fitWidth();
    void fitPage();
    // How many times a page was painted (tests and benchmarks wait for the first).
    int paintedPages() const { return m_painted; }

    // Prints on the printer chosen in the print dialog.
    void print();
    // Prints on the given printer without asking; false when nothing could be printed.
    bool print(QPrinter *printer);
    // Asks for a file name and writes the report there as PDF.
    void saveAsPdf();
    bool saveAsPdf(const QString &fileName, QString *error) { return m_source->writePdf(fileName, error); }

signals:
    void currentPageChanged(int index);

private:
    friend class ReportPageWidget;
    void build();
    void makePageWidgets();
    void setSource(std::shared_ptr<const PageSource> source);
    void relayoutPages();
    void updateCurrentFromScroll();
    QSize pageSizePx() const;

    PreparedReport m_report;
    std::shared_ptr<const PageSource> m_source;
    Relayout m_relayout;
    QAction *m_pageSetupAction = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_pagesHost = nullptr;
    QList<QWidget *> m_pages;
    QSpinBox *m_pageSpin = nullptr;
    QLabel *m_pageOf = nullptr;
    QLabel *m_zoomLabel = nullptr;
    qreal m_zoom = 1;
    int m_current = 0;
    int m_painted = 0;
};
