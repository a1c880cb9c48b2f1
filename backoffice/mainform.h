#pragma once
// The back office's window: banner with logo and star badge, the navigation bar at the
// left, the pages to its right and the help pane under them. Pages are switched only
// from the bar (pages.h lists its items); the window asks Access before any item that
// needs full rights.

#include "access.h"
#include "pages.h"

#include <QHash>
#include <QUrl>
#include <QMainWindow>

class QFrame;
class QLabel;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class QTextBrowser;
class QTreeWidget;
class QTreeWidgetItem;
class Store;

class TmainForm : public QMainWindow {
    Q_OBJECT
public:
    // access: the user the start-up check let in. The constructor runs the window's
    // start-up steps (caption, help pane, badge).
    // assetDir: where img/ and help/ are (beside the executables; tests name the build's).
    TmainForm(Store &store, const Access &access, const QString &programDir, const QString &assetDir,
              QWidget *parent = nullptr);
    ~TmainForm() override;

    const Access &access() const { return m_access; }
    Store &store() const { return m_store; }
    QString programDir() const { return m_dir; }
    QString assetDir() const { return m_assets; }
    // The badge as last computed: its picture (empty for the built-in one) and hint.
    QString badgePicture() const { return m_badgePicture; }
    void updateBadge();

    // Chooses a navigation item as a click on it does (caption as the bar shows it,
    // a trailing space may be left out). False when there is no such item.
    bool navigate(const QString &caption);
    // Name of the page shown ("browersheet" at start).
    QString currentSheet() const;
    // The page of a sheet name once it was made; nullptr before.
    QWidget *page(const QString &sheet) const;

    void showHelpPane();
    bool helpPaneVisible() const;
    QUrl helpSource() const;
    QUrl startPageSource() const;
    // Loads help/first.htm into the start page (also a click on the logo).
    void showFirstPage();
    // A click on the banner's background picture.
    void toggleBanner();

    // Controls named as the rest of the suite knows them.
    QFrame *Panel1 = nullptr;
    QLabel *Image1 = nullptr;
    QLabel *Image2 = nullptr;
    QLabel *xinimg = nullptr;
    QTreeWidget *bsSkinButtonsBar1 = nullptr;
    QStackedWidget *pages = nullptr;
    QWidget *browersheet = nullptr;
    QTabWidget *browserTabs = nullptr;
    QTextBrowser *WebBrowser = nullptr;
    QSplitter *Splitter1 = nullptr;
    QWidget *buttomPanel = nullptr;
    QTextBrowser *helpbrowser = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildBanner();
    void buildNavigation();
    void buildPages();
    void itemChosen(QTreeWidgetItem *item);
    void run(const NavItem &item);
    void loadHelp(const QString &relative);
    void linkClicked(QTextBrowser *browser, const QUrl &url);
    void selectCurrentItem();
    PageContext contextFor(const NavItem &item);

    Store &m_store;
    Access m_access;
    QString m_dir;
    QString m_assets;
    QString m_badgePicture;
    QHash<QString, QWidget *> m_pages;  // sheet name -> page
    QHash<QString, QString> m_sheetItem; // sheet name -> item caption
};
