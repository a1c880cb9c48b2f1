/*
 * Builds and drives the back-office main window: a banner with logo and badge, a navigation tree,
 * and a vertical splitter with a page stack above a help pane. Choosing an item goes through run,
 * which checks rights and loads the item's help. It then either calls the item's dialog or shows
 * its page, building each page once and caching it under its sheet name. The tree's selection then
 * follows the page on show, and a PageShowHandler page is told each time it appears. A timer hands
 * freed heap memory back every two seconds.
 */
#include "mainform.h"

#include "badge.h"
#include "clock.h"
#include "desktop.h"
#include "msgbox.h"
#include "shopstore.h"
#include "store.h"

#include <QEvent>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <malloc.h>

namespace {

// Stored on every tree item; section headers carry -1, so itemChosen ignores them.
constexpr int ItemRole = Qt::UserRole + 1;  // index into navigationItems(), -1 for a section

// The rules select widgets by object name, so renaming Panel1 or bsSkinButtonsBar1 drops their
// styling.
const char *const StyleSheet = R"(
QFrame#Panel1 { background: #1f5fa8; }
QTreeWidget#bsSkinButtonsBar1 { background: #eef3f9; border: none; border-right: 1px solid #c5d3e3; font-size: 11pt; }
QTreeWidget#bsSkinButtonsBar1::item { height: 30px; }
QTreeWidget#bsSkinButtonsBar1::item:selected { background: #3d8ad8; color: white; }
)";

// The picture built into the window: shown until (or instead of) a star badge.
QPixmap builtInBadge()
{
    // Same 110 × 22 size as xinimg, which is fixed to it.
    QPixmap pm(110, 22);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0xff, 0xff, 0xff, 0xc0));
    p.drawRoundedRect(QRectF(0.5, 0.5, 109, 21), 4, 4);
    p.drawText(pm.rect(), Qt::AlignCenter, QStringLiteral("店铺星级"));
    return pm;
}

QPixmap bannerBackground()
{
    // Drawn at 400 × 50 and stretched by Image2's scaled contents to the full banner width.
    QPixmap pm(400, 50);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 400, 0);
    g.setColorAt(0, QColor(0x1f, 0x5f, 0xa8));
    g.setColorAt(1, QColor(0x5a, 0x9b, 0xdc));
    p.fillRect(pm.rect(), g);
    return pm;
}

QPixmap logo()
{
    QPixmap pm(170, 50);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0xff, 0xb3, 0x00));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(8, 9, 32, 32));
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(20);
    p.setFont(f);
    p.drawText(QRectF(8, 9, 32, 32), Qt::AlignCenter, QStringLiteral("Z"));
    f.setPixelSize(18);
    p.setFont(f);
    p.drawText(QRectF(48, 0, 122, 50), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Zazuvi便捷版"));
    return pm;
}

} // namespace

TmainForm::TmainForm(Store &store, const Access &access, const QString &programDir, const QString &assetDir,
                     QWidget *parent)
    : QMainWindow(parent), m_store(store), m_access(access), m_dir(programDir), m_assets(assetDir)
{
    setObjectName(QStringLiteral("mainForm"));
    setStyleSheet(QString::fromUtf8(StyleSheet));

    auto *central = new QWidget(this);
    auto *outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // Each build step creates widgets the next lines use. Panel1, bsSkinButtonsBar1 and Splitter1
    // must exist before they are added, and loadHelp, showFirstPage and updateBadge need the
    // browsers and xinimg made here.
    buildBanner();
    outer->addWidget(Panel1);
    auto *body = new QHBoxLayout;
    body->setSpacing(0);
    outer->addLayout(body, 1);
    buildNavigation();
    body->addWidget(bsSkinButtonsBar1);
    buildPages();
    body->addWidget(Splitter1, 1);
    setCentralWidget(central);
    setFixedSize(1129, 720);

    // The help pane starts hidden; items that have a pane show it for good.
    buttomPanel->hide();
    loadHelp(QStringLiteral("help/M.htm"));
    showFirstPage();

    setWindowTitle(QStringLiteral("  店铺ID：") + ShopStore::shopIdentifier(m_store));
    updateBadge();

    // Hand freed memory back to the system now and then; the window stays open all day.
    auto *trim = new QTimer(this);
    trim->setObjectName(QStringLiteral("Timer1"));
    // malloc_trim comes from glibc; 0 keeps no extra padding at the top of the heap.
    connect(trim, &QTimer::timeout, this, [] { malloc_trim(0); });
    trim->start(2000);

    // Focus starts in the tree, so the keyboard can choose items at once.
    bsSkinButtonsBar1->setFocus();
}

TmainForm::~TmainForm() = default;

void TmainForm::buildBanner()
{
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(50);
    // Image2 fills the banner; the logo and the badge sit on it.
    Image2 = new QLabel(Panel1);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setPixmap(bannerBackground());
    Image2->setScaledContents(true);
    // Image2 is outside the layout, placed by hand across the full 1129 px width. Being created
    // before the logo and badge, it lies beneath them.
    Image2->setGeometry(0, 0, 1129, 50);
    // Left clicks on this picture and on the logo are handled in eventFilter.
    Image2->installEventFilter(this);
    auto *layout = new QHBoxLayout(Panel1);
    layout->setContentsMargins(6, 0, 14, 0);
    Image1 = new QLabel(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(logo());
    Image1->setCursor(Qt::PointingHandCursor);
    Image1->setToolTip(QStringLiteral("首页"));
    Image1->installEventFilter(this);
    layout->addWidget(Image1);
    layout->addStretch(1);
    xinimg = new QLabel(Panel1);
    xinimg->setObjectName(QStringLiteral("xinimg"));
    xinimg->setFixedSize(110, 22);
    xinimg->setPixmap(builtInBadge());
    layout->addWidget(xinimg);
}

void TmainForm::buildNavigation()
{
    bsSkinButtonsBar1 = new QTreeWidget(this);
    bsSkinButtonsBar1->setObjectName(QStringLiteral("bsSkinButtonsBar1"));
    bsSkinButtonsBar1->setFixedWidth(180);
    bsSkinButtonsBar1->setHeaderHidden(true);
    bsSkinButtonsBar1->setRootIsDecorated(false);
    bsSkinButtonsBar1->setIndentation(14);
    bsSkinButtonsBar1->setItemsExpandable(false);
    bsSkinButtonsBar1->setExpandsOnDoubleClick(false);
    QHash<QString, QTreeWidgetItem *> sections;
    for (const QString &s : navigationSections()) {
        auto *top = new QTreeWidgetItem(bsSkinButtonsBar1, {s});
        // Headers are enabled but not selectable, so they can never be the highlighted item.
        top->setData(0, ItemRole, -1);
        top->setFlags(Qt::ItemIsEnabled);
        QFont f = top->font(0);
        f.setBold(true);
        top->setFont(0, f);
        sections.insert(s, top);
    }
    const QList<NavItem> &items = navigationItems();
    for (int i = 0; i < items.size(); ++i) {
        // Each item goes under the section of its name, and the row keeps the item's index into
        // navigationItems().
        auto *child = new QTreeWidgetItem(sections.value(items.at(i).section), {items.at(i).caption});
        child->setData(0, ItemRole, i);
        // Maps a page's sheet name to its item's caption for selectCurrentItem; if two items share
        // a sheet, the later caption wins.
        if (!items.at(i).sheet.isEmpty())
            m_sheetItem.insert(items.at(i).sheet, items.at(i).caption);
    }
    // With items not expandable, expanding all keeps every section open for good.
    bsSkinButtonsBar1->expandAll();
    // A click or Return/Space on an item chooses it.
    connect(bsSkinButtonsBar1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { itemChosen(item); });
    connect(bsSkinButtonsBar1, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *item) { itemChosen(item); });
    bsSkinButtonsBar1->installEventFilter(this);
}

void TmainForm::buildPages()
{
    Splitter1 = new QSplitter(Qt::Vertical, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setChildrenCollapsible(false);
    pages = new QStackedWidget(Splitter1);
    pages->setObjectName(QStringLiteral("pages"));

    // The start page is registered in m_pages like any built page, so currentSheet and page() find
    // it.
    browersheet = new QWidget;
    browersheet->setObjectName(QStringLiteral("browersheet"));
    auto *bl = new QVBoxLayout(browersheet);
    bl->setContentsMargins(0, 0, 0, 0);
    browserTabs = new QTabWidget(browersheet);
    WebBrowser = new QTextBrowser;
    WebBrowser->setObjectName(QStringLiteral("WebBrowser"));
    // The browser does not follow links itself; linkClicked decides where each one goes.
    WebBrowser->setOpenLinks(false);
    // The start page never shows a context menu; the help pane keeps its own.
    WebBrowser->setContextMenuPolicy(Qt::NoContextMenu);
    WebBrowser->viewport()->setContextMenuPolicy(Qt::NoContextMenu);
    connect(WebBrowser, &QTextBrowser::anchorClicked, this, [this](const QUrl &u) { linkClicked(WebBrowser, u); });
    browserTabs->addTab(WebBrowser, QStringLiteral("首页"));
    bl->addWidget(browserTabs);
    pages->addWidget(browersheet);
    m_pages.insert(browersheet->objectName(), browersheet);

    buttomPanel = new QWidget(Splitter1);
    buttomPanel->setObjectName(QStringLiteral("buttomPanel"));
    auto *hl = new QVBoxLayout(buttomPanel);
    hl->setContentsMargins(0, 0, 0, 0);
    helpbrowser = new QTextBrowser(buttomPanel);
    helpbrowser->setObjectName(QStringLiteral("helpbrowser"));
    helpbrowser->setOpenLinks(false);
    connect(helpbrowser, &QTextBrowser::anchorClicked, this, [this](const QUrl &u) { linkClicked(helpbrowser, u); });
    hl->addWidget(helpbrowser);
    // The help pane keeps at least 50 px and takes no share of extra height, which all goes to the
    // pages.
    buttomPanel->setMinimumHeight(50);
    Splitter1->addWidget(pages);
    Splitter1->addWidget(buttomPanel);
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);
    Splitter1->setSizes({600, 70});
}

void TmainForm::linkClicked(QTextBrowser *browser, const QUrl &url)
{
    // Pages of the program folder stay in the browser; anything else goes to the
    // user's own browser (or the desktop's program for a file). "maker:" names the
    // maker's page that zazuvi.ini sets.
    if (url.scheme() == QStringLiteral("maker")) {
        openpage(Desktop::makerPage());
        return;
    }
    // Relative links resolve against the page showing them. "a.htm" from help/M.htm opens
    // help/a.htm in the same browser, while a web link or a non-.htm file goes to openpage.
    const QUrl resolved = browser->source().resolved(url);
    if (resolved.isLocalFile() && resolved.path().endsWith(QStringLiteral(".htm"), Qt::CaseInsensitive)) {
        browser->setSource(resolved);
        return;
    }
    openpage(resolved);
}

void TmainForm::showFirstPage()
{
    WebBrowser->setSource(QUrl::fromLocalFile(m_assets + QStringLiteral("help/first.htm")));
    browserTabs->setCurrentIndex(0);
}

void TmainForm::toggleBanner()
{
    Panel1->setVisible(!Panel1->isVisible());
}

void TmainForm::loadHelp(const QString &relative)
{
    const QString file = m_assets + relative;
    // A missing file shows its escaped relative name instead of leaving the pane blank.
    if (QFile::exists(file))
        helpbrowser->setSource(QUrl::fromLocalFile(file));
    else
        helpbrowser->setHtml(QStringLiteral("<p>找不到帮助页面 %1</p>").arg(relative.toHtmlEscaped()));
}

void TmainForm::showHelpPane()
{
    buttomPanel->show();
}

bool TmainForm::helpPaneVisible() const
{
    // isVisibleTo(this) tells whether the pane shows along with the window, so it holds even
    // before the window is visible.
    return buttomPanel->isVisibleTo(const_cast<TmainForm *>(this));
}

QUrl TmainForm::helpSource() const
{
    return helpbrowser->source();
}

QUrl TmainForm::startPageSource() const
{
    return WebBrowser->source();
}

void TmainForm::updateBadge()
{
    // The built-in picture and an empty tooltip are restored first, so a failure or an unbadged
    // profit never leaves an old star showing.
    m_badgePicture.clear();
    xinimg->setPixmap(builtInBadge());
    xinimg->setToolTip(QString());
    // Profit over the month before Clock::today(); no value means the store query failed.
    const std::optional<qint64> profit = StarBadge::profit(m_store, StarBadge::lastMonth(Clock::today()));
    if (!profit) {
        Msg::error(this, m_store.lastError());
        return;
    }
    const std::optional<StarBadge::Badge> badge = StarBadge::forProfit(*profit);
    // No badge for this profit, so the built-in picture stays.
    if (!badge)
        return;
    const QPixmap pm(m_assets + badge->picture);
    if (pm.isNull()) {
        Msg::error(this, QStringLiteral("无法读取图片：") + badge->picture);
        return;
    }
    m_badgePicture = badge->picture;
    xinimg->setPixmap(pm);
    if (m_access.seesBadgeHint())
        xinimg->setToolTip(badge->hint);
}

PageContext TmainForm::contextFor(const NavItem &item)
{
    // Every page or dialog gets the shared store, access, program folder, this window and its
    // item's caption.
    return PageContext{m_store, m_access, m_dir, this, item.caption};
}

void TmainForm::itemChosen(QTreeWidgetItem *item)
{
    // Section headers and a null item give -1 and are ignored, as is any index past the list's
    // end.
    const int index = item ? item->data(0, ItemRole).toInt() : -1;
    if (index < 0 || index >= navigationItems().size())
        return;
    run(navigationItems().at(index));
}

bool TmainForm::navigate(const QString &caption)
{
    for (const NavItem &item : navigationItems()) {
        // Either the exact caption or the caption with outer spaces trimmed matches; the first
        // matching item runs.
        if (item.caption == caption || item.caption.trimmed() == caption) {
            run(item);
            return true;
        }
    }
    return false;
}

void TmainForm::run(const NavItem &item)
{
    // When rights are refused, the current page stays and the selection returns to its item.
    if (item.needsFullRights && !m_access.needFullRights(this)) {
        selectCurrentItem();
        return;
    }
    if (!item.helpPage.isEmpty())
        loadHelp(item.helpPage);
    if (item.showsHelpPane)
        showHelpPane();
    // A dialog item shows no page; afterwards the selection returns to the item of the page still
    // showing.
    if (item.dialog) {
        item.dialog(contextFor(item), this);
        selectCurrentItem();
        return;
    }
    QWidget *page = m_pages.value(item.sheet);
    if (!page) {
        // Built on first use and then kept; the sheet name set as object name is what currentSheet
        // reports.
        page = item.page(contextFor(item), pages);
        page->setObjectName(item.sheet);
        pages->addWidget(page);
        m_pages.insert(item.sheet, page);
    }
    pages->setCurrentWidget(page);
    selectCurrentItem();
    // pageShown runs on every showing, cached or new, after the selection is set.
    if (auto *handler = dynamic_cast<PageShowHandler *>(page))
        handler->pageShown();
}

void TmainForm::selectCurrentItem()
{
    // The bar's selection follows the page shown, not the item last clicked.
    const QString caption = m_sheetItem.value(currentSheet());
    // Selection signals stay blocked while the selection is rebuilt.
    const QSignalBlocker block(bsSkinButtonsBar1);
    bsSkinButtonsBar1->clearSelection();
    for (QTreeWidgetItemIterator it(bsSkinButtonsBar1); *it; ++it) {
        // Only a real item with the matching caption is selected; when the current sheet maps to
        // no caption, nothing stays selected.
        if (!caption.isEmpty() && (*it)->data(0, ItemRole).toInt() >= 0 && (*it)->text(0) == caption) {
            (*it)->setSelected(true);
            break;
        }
    }
}

QString TmainForm::currentSheet() const
{
    return pages->currentWidget() ? pages->currentWidget()->objectName() : QString();
}

QWidget *TmainForm::page(const QString &sheet) const
{
    return m_pages.value(sheet);
}

bool TmainForm::eventFilter(QObject *watched, QEvent *event)
{
    // A left-button release on the logo returns to the start page; on the banner background it
    // shows or hides the whole banner.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (watched == Image1) {
            showFirstPage();
            return true;
        }
        if (watched == Image2) {
            toggleBanner();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
