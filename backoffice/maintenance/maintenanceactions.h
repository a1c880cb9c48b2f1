#pragma once
// The maintenance buttons of the settings page: manual backup, restore, the
// initialisation box and "收银台随Windows启动". The page owns the buttons and connects
// them here; everything else (file dialogs, questions, messages, busy cursor) happens
// in this object, so the page stays a layout.

#include <QGroupBox>
#include <QObject>
#include <functional>

class QCheckBox;
class QPushButton;
class Store;

// "数据初始化": six boxes, top to bottom in the order of Maintenance::clearBoxes(), and
// "开始数据初始化". Hidden until the button of the same name shows it.
class InitBox : public QGroupBox {
    Q_OBJECT
public:
    explicit InitBox(QWidget *parent = nullptr);
    unsigned chosen() const;
    void setChosen(unsigned flags);
    QList<QCheckBox *> boxes;
    QPushButton *startBtn = nullptr;
};

class MaintenanceActions : public QObject {
    Q_OBJECT
public:
    // Chooses a file for saving (backup) or opening (restore); empty when cancelled.
    using FileChooser = std::function<QString(QWidget *parent, const QString &title, const QString &folder)>;

    MaintenanceActions(Store &store, const QString &programDir, QWidget *page);

    // Test seams: by default the save and open dialogs of the system.
    void setSaveChooser(FileChooser f) { m_save = std::move(f); }
    void setOpenChooser(FileChooser f) { m_open = std::move(f); }

    void backup();            // "手工备份数据库"
    void restore();           // "从备份中恢复数据库"
    void toggleInitBox();     // "数据初始化"
    void initialise();        // "开始数据初始化"
    // runchk (and fukucunChk, which shares the handler): the autostart entry follows runchk.
    void autorunClicked(bool runchkTicked);

    InitBox *initBox() const { return m_initBox; }

signals:
    // An operation ended: the page shows the store's values again.
    void refreshPage();

private:
    Store &m_store;
    QString m_programDir;
    QWidget *m_page;
    InitBox *m_initBox;
    FileChooser m_save;
    FileChooser m_open;
};
