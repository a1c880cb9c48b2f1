/*
 * Stacks one page widget per page of the shared PageSource inside a scroll area host, sizing each
 * from the source's page layout at the current zoom. Each page widget asks the source to paint its
 * page only in its own paint event. The toolbar actions, the page spin box and the vertical scroll
 * bar all lead into showPage or updateCurrentFromScroll, which keep m_current and the spin box in
 * step and emit currentPageChanged. Page setup swaps the source through the relayout callback,
 * which rebuilds the page widgets. Printing and PDF export hand the whole source to its own render
 * and writePdf.
 */
#include "reportpreview.h"

#include <QAction>
#include <QApplication>
#include <QPageSetupDialog>
#include <QCoreApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardPaths>
#include <QToolBar>
#include <QVBoxLayout>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace {
// Also the margin around the stack, so page i's top is kGap + i * (page height + kGap), which
// showPage and updateCurrentFromScroll rely on.
constexpr int kGap = 12;  // pixels between pages
QString t(const char *s)
{
    return QCoreApplication::translate("ReportPreviewDialog", s);
}
}  // namespace

// One page: white paper with the report painted inside its margins when it is shown.
class ReportPageWidget : public QWidget {
public:
    ReportPageWidget(ReportPreviewDialog *dialog, int index, QWidget *parent)
        : QWidget(parent), m_dialog(dialog), m_index(index)
    {
        // paintEvent fills its whole rect white, so Qt can skip erasing the background first.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.setPen(QColor(160, 160, 160));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        const QPageLayout layout = m_dialog->m_source->pageLayout();
        const QRectF full = layout.fullRect(QPageLayout::Millimeter);
        const QRectF inner = layout.paintRect(QPageLayout::Millimeter);
        // For example, an A4 page 210 mm wide shown 794 px wide gives k ≈ 3.78, so a 10 mm margin
        // lands about 38 px in.
        const qreal k = width() / full.width();  // pixels per millimetre
        m_dialog->m_source->paintPage(p, m_index, QRectF(inner.left() * k, inner.top() * k, inner.width() * k, inner.height() * k));
        // Counts every paint, repaints included; paintedPages reads it.
        ++m_dialog->m_painted;
    }

private:
    ReportPreviewDialog *m_dialog;
    int m_index;
};

// m_report is copied before m_source is set, so the aliasing pointer built below points at the
// dialog's own copy.
ReportPreviewDialog::ReportPreviewDialog(const PreparedReport &report, const QString &title, QWidget *parent)
    : QDialog(parent), m_report(report)
{
    // Shares the member's lifetime; nothing to free.
    m_source = std::shared_ptr<const PageSource>(std::shared_ptr<const PageSource>(), &m_report);
    setWindowTitle(title);
    build();
}

// m_report stays a default PreparedReport, so report() is empty for these pages.
ReportPreviewDialog::ReportPreviewDialog(std::shared_ptr<const PageSource> pages, const QString &title, QWidget *parent)
    : QDialog(parent), m_source(std::move(pages))
{
    setWindowTitle(title);
    build();
}

// The spin box and labels must exist before makePageWidgets sets their range and text; setZoom(1)
// runs last to lay the pages out and scroll to page 0.
void ReportPreviewDialog::build()
{
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new QToolBar(this);
    layout->addWidget(bar);

    // Each action is connected with the dialog as context, and an empty key sequence leaves the
    // action without a shortcut.
    auto add = [&](const QString &text, const QString &name, const QKeySequence &key, auto fn) {
        QAction *a = bar->addAction(text);
        a->setObjectName(name);
        if (!key.isEmpty())
            a->setShortcut(key);
        connect(a, &QAction::triggered, this, fn);
        return a;
    };
    add(t("打印"), QStringLiteral("printAction"), QKeySequence::Print, [this] { print(); });
    add(t("保存为PDF"), QStringLiteral("savePdfAction"), QKeySequence::Save, [this] { saveAsPdf(); });
    m_pageSetupAction = add(t("页面设置"), QStringLiteral("pageSetupAction"), QKeySequence(), [this] { pageSetup(); });
    // Stays disabled until setRelayout supplies a callback.
    m_pageSetupAction->setEnabled(false);
    bar->addSeparator();
    add(t("首页"), QStringLiteral("firstAction"), QKeySequence(Qt::CTRL | Qt::Key_Home), [this] { showPage(0); });
    // showPage clamps, so on the first page this stays on the first page.
    add(t("上一页"), QStringLiteral("previousAction"), QKeySequence(Qt::Key_PageUp), [this] { showPage(m_current - 1); });
    m_pageSpin = new QSpinBox(bar);
    m_pageSpin->setObjectName(QStringLiteral("pageSpin"));
    // max(1, ...) keeps a valid range when there are no pages.
    m_pageSpin->setRange(1, std::max(1, pageCount()));
    // valueChanged fires only when editing ends, so typing 12 does not first jump to page 1.
    m_pageSpin->setKeyboardTracking(false);
    bar->addWidget(m_pageSpin);
    m_pageOf = new QLabel(t("/ %1 页").arg(pageCount()), bar);
    bar->addWidget(m_pageOf);
    // The spin box counts from 1, showPage from 0.
    connect(m_pageSpin, &QSpinBox::valueChanged, this, [this](int v) { showPage(v - 1); });
    add(t("下一页"), QStringLiteral("nextAction"), QKeySequence(Qt::Key_PageDown), [this] { showPage(m_current + 1); });
    add(t("末页"), QStringLiteral("lastAction"), QKeySequence(Qt::CTRL | Qt::Key_End), [this] { showPage(pageCount() - 1); });
    bar->addSeparator();
    // setZoom clamps to 0.1–8.0; five zoom-ins from 1.0 reach about 3.05.
    add(t("放大"), QStringLiteral("zoomInAction"), QKeySequence::ZoomIn, [this] { setZoom(m_zoom * 1.25); });
    add(t("缩小"), QStringLiteral("zoomOutAction"), QKeySequence::ZoomOut, [this] { setZoom(m_zoom / 1.25); });
    add(t("适合宽度"), QStringLiteral("fitWidthAction"), QKeySequence(), [this] { fitWidth(); });
    add(t("整页"), QStringLiteral("fitPageAction"), QKeySequence(), [this] { fitPage(); });
    m_zoomLabel = new QLabel(bar);
    bar->addWidget(m_zoomLabel);
    bar->addSeparator();
    add(t("关闭"), QStringLiteral("closeAction"), QKeySequence(), [this] { reject(); });

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("pagesView"));
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setAlignment(Qt::AlignHCenter);
    m_pagesHost = new QWidget(m_scroll);
    makePageWidgets();
    m_scroll->setWidget(m_pagesHost);
    layout->addWidget(m_scroll, 1);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { updateCurrentFromScroll(); });

    // Takes 90% of the primary screen's available size, with a fixed size when there is no screen.
    if (QScreen *s = QGuiApplication::primaryScreen())
        resize(s->availableSize() * 0.9);
    else
        resize(1000, 800);
    setZoom(1);
}

ReportPreviewDialog::~ReportPreviewDialog() = default;

// Deleting the old widgets first lets setSource rebuild after a relayout. New children of an
// already visible host need show(); relayoutPages sets their geometry.
void ReportPreviewDialog::makePageWidgets()
{
    qDeleteAll(m_pages);
    m_pages.clear();
    for (int i = 0; i < pageCount(); ++i) {
        m_pages << new ReportPageWidget(this, i, m_pagesHost);
        m_pages.last()->show();
    }
    // Blocked so a range change that clamps the value does not call showPage.
    const QSignalBlocker block(m_pageSpin);
    m_pageSpin->setRange(1, std::max(1, pageCount()));
    m_pageOf->setText(t("/ %1 页").arg(pageCount()));
}

// An empty callback disables page setup again.
void ReportPreviewDialog::setRelayout(Relayout relayout)
{
    m_relayout = std::move(relayout);
    m_pageSetupAction->setEnabled(bool(m_relayout));
}

void ReportPreviewDialog::setSource(std::shared_ptr<const PageSource> source)
{
    // report() follows the new pages only when they are a PreparedReport; otherwise it is reset to
    // empty.
    if (const auto *prepared = dynamic_cast<const PreparedReport *>(source.get()))
        m_report = *prepared;
    else
        m_report = PreparedReport();
    m_source = std::move(source);
    makePageWidgets();
    // Forces showPage(0) below to emit currentPageChanged even if the view was already on page 0.
    m_current = -1;
    relayoutPages();
    showPage(0);
}

bool ReportPreviewDialog::applyPageLayout(const QPageLayout &layout)
{
    if (!m_relayout)
        return false;
    std::shared_ptr<const PageSource> pages = m_relayout(layout);
    // A null result keeps the current pages and returns false.
    if (!pages)
        return false;
    setSource(std::move(pages));
    return true;
}

void ReportPreviewDialog::pageSetup()
{
    if (!m_relayout)
        return;
    // The printer only carries the current layout into the page setup dialog and the chosen one
    // out of it.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(m_source->pageLayout());
    QPageSetupDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The wait cursor covers the relayout callback and the rebuild of every page widget.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    applyPageLayout(printer.pageLayout());
    QApplication::restoreOverrideCursor();
}

QSize ReportPreviewDialog::pageSizePx() const
{
    const QRectF full = m_source->pageLayout().fullRect(QPageLayout::Millimeter);
    // At 96 dpi and zoom 1 an A4 page (210 × 297 mm) gives 3.78 px/mm, that is 794 × 1123 px.
    const qreal pxPerMm = logicalDpiX() / 25.4 * m_zoom;
    return QSize(int(std::lround(full.width() * pxPerMm)), int(std::lround(full.height() * pxPerMm)));
}

void ReportPreviewDialog::relayoutPages()
{
    const QSize s = pageSizePx();
    int y = kGap;
    for (QWidget *w : m_pages) {
        w->setGeometry(kGap, y, s.width(), s.height());
        y += s.height() + kGap;
    }
    // With 1123 px pages the host is n × 1135 + 12 px high: page 0 at y 12, page 1 at 1147.
    m_pagesHost->resize(s.width() + 2 * kGap, y);
    m_zoomLabel->setText(QStringLiteral(" %1% ").arg(int(std::lround(m_zoom * 100))));
}

void ReportPreviewDialog::setZoom(qreal zoom)
{
    // Resizing the host can move the scroll bar and let updateCurrentFromScroll change m_current,
    // so the page is saved first and scrolled back to after.
    const int keep = m_current;
    m_zoom = std::clamp(zoom, 0.1, 8.0);
    relayoutPages();
    showPage(keep);
}

void ReportPreviewDialog::fitWidth()
{
    const QRectF full = m_source->pageLayout().fullRect(QPageLayout::Millimeter);
    const qreal avail = m_scroll->viewport()->width() - 2 * kGap;
    // Zoom is the available width over the page width at zoom 1: a 1000 px viewport leaves 976 px,
    // and A4 at 96 dpi is 794 px, so about 1.23.
    setZoom(avail / (full.width() * logicalDpiX() / 25.4));
}

void ReportPreviewDialog::fitPage()
{
    const QRectF full = m_source->pageLayout().fullRect(QPageLayout::Millimeter);
    const qreal k = logicalDpiX() / 25.4;
    const qreal zw = (m_scroll->viewport()->width() - 2 * kGap) / (full.width() * k);
    const qreal zh = (m_scroll->viewport()->height() - 2 * kGap) / (full.height() * k);
    // The smaller factor makes the whole page fit in both directions.
    setZoom(std::min(zw, zh));
}

void ReportPreviewDialog::showPage(int index)
{
    if (m_pages.isEmpty())
        return;
    index = std::clamp(index, 0, int(m_pages.size()) - 1);
    // Subtracting kGap puts the gap above the page at the top of the view; page 0 scrolls to 0.
    m_scroll->verticalScrollBar()->setValue(m_pages.at(index)->y() - kGap);
    if (m_current != index) {
        m_current = index;
        emit currentPageChanged(index);
    }
    const QSignalBlocker block(m_pageSpin);
    // Blocked so the spin box's valueChanged does not call showPage again.
    m_pageSpin->setValue(index + 1);
}

void ReportPreviewDialog::updateCurrentFromScroll()
{
    const int top = m_scroll->verticalScrollBar()->value() + kGap;
    const int step = pageSizePx().height() + kGap;
    // Inverts relayoutPages: scroll value 1135 gives top 1147 and, with 1135 px steps, page 1. The
    // step > 0 check covers a zero-height page.
    const int index = step > 0 ? std::clamp(top / step, 0, std::max(0, int(m_pages.size()) - 1)) : 0;
    if (index != m_current) {
        m_current = index;
        const QSignalBlocker block(m_pageSpin);
        m_pageSpin->setValue(index + 1);
        emit currentPageChanged(index);
    }
}

bool ReportPreviewDialog::print(QPrinter *printer)
{
    return m_source->render(printer);
}

void ReportPreviewDialog::print()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(m_source->pageLayout());
    printer.setDocName(windowTitle());
    QPrintDialog dialog(&printer, this);
    dialog.setMinMax(1, std::max(1, pageCount()));
    if (dialog.exec() != QDialog::Accepted)
        return;
    // fromPage 0 means no range was chosen; the dialog's pages count from 1, the source's from 0.
    const bool range = printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0;
    const bool ok = range ? m_source->render(&printer, printer.fromPage() - 1, printer.toPage() - 1) : print(&printer);
    if (!ok)
        QMessageBox::warning(this, t("提示"), t("打印失败"));
}

void ReportPreviewDialog::saveAsPdf()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Suggests the window title as file name in the user's documents folder.
    QString name = QFileDialog::getSaveFileName(this, t("保存为PDF"), dir + QLatin1Char('/') + windowTitle() + QStringLiteral(".pdf"),
                                                t("PDF 文件 (*.pdf)"));
    if (name.isEmpty())
        return;
    // The case-insensitive check keeps a typed ".PDF" instead of adding a second extension.
    if (!name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        name += QStringLiteral(".pdf");
    QString error;
    if (!saveAsPdf(name, &error))
        QMessageBox::warning(this, t("提示"), t("无法保存文件：") + error);
}
