/*
 * Carries out the settings page's maintenance actions around the Maintenance functions: file
 * choice, confirmation, busy cursor and result messages. InitBox turns its check boxes into Clear
 * flags for initialise. Every backup, restore and completed or failed initialisation ends by
 * emitting refreshPage so the page reloads the store's values. The file choosers are replaceable
 * functions, so the dialogs can be bypassed.
 */
#include "maintenanceactions.h"

#include "autostart.h"
#include "clock.h"
#include "maintenance.h"
#include "msgbox.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString Filter = QStringLiteral("备份文件 (*.nBAK)");

QString withExtension(QString file)
{
    // The default extension, as the dialog filter promises; a folder's dot does not count.
    if (!file.isEmpty() && QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".nBAK");
    return file;
}

// Restores the normal cursor on every way out.
struct BusyCursor {
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};
}  // namespace

InitBox::InitBox(QWidget *parent) : QGroupBox(QStringLiteral("数据初始化"), parent)
{
    setObjectName(QStringLiteral("initBox"));
    auto *v = new QVBoxLayout(this);
    // Each box keeps its flag as a property, so chosen and setChosen need no separate mapping from
    // boxes to flags.
    for (const auto &[flag, caption] : Maintenance::clearBoxes()) {
        auto *c = new QCheckBox(caption, this);
        c->setProperty("clearFlag", flag);
        boxes << c;
        v->addWidget(c);
    }
    startBtn = new QPushButton(QStringLiteral("开始数据初始化"), this);
    startBtn->setObjectName(QStringLiteral("initStartBtn"));
    startBtn->setAutoDefault(false);
    v->addWidget(startBtn);
    hide();
}

unsigned InitBox::chosen() const
{
    unsigned flags = 0;
    for (const QCheckBox *c : boxes)
        if (c->isChecked())
            flags |= c->property("clearFlag").toUInt();
    return flags;
}

void InitBox::setChosen(unsigned flags)
{
    for (QCheckBox *c : boxes)
        c->setChecked(flags & c->property("clearFlag").toUInt());
}

MaintenanceActions::MaintenanceActions(Store &store, const QString &programDir, QWidget *page)
    : QObject(page), m_store(store), m_programDir(programDir), m_page(page), m_initBox(new InitBox(page))
{
    m_save = [](QWidget *parent, const QString &title, const QString &folder) {
        return withExtension(QFileDialog::getSaveFileName(parent, title, folder, Filter));
    };
    m_open = [](QWidget *parent, const QString &title, const QString &folder) {
        return QFileDialog::getOpenFileName(parent, title, folder, Filter);
    };
    connect(m_initBox->startBtn, &QPushButton::clicked, this, &MaintenanceActions::initialise);
}

void MaintenanceActions::backup()
{
    // The folder is created first so the dialog can open inside it. If creating it fails, the
    // dialog simply starts elsewhere.
    Maintenance::ensureBackupFolder(m_programDir);
    const QString file = m_save(m_page, QStringLiteral("数据库备份"), Maintenance::backupFolder(m_programDir));
    if (file.isEmpty())
        return;
    QString error;
    Maintenance::Result r;
    {
        // The inner block ends before any message box opens, so the wait cursor is already gone
        // when the user has to read and click.
        BusyCursor busy;
        r = Maintenance::backup(m_store, file, &error);
    }
    if (r == Maintenance::Result::Done)
        Msg::info(m_page, Maintenance::backupMessage(r));
    else
        Msg::error(m_page, Maintenance::backupMessage(r) + (error.isEmpty() ? QString() : QStringLiteral("\n") + error));
    emit refreshPage();
}

void MaintenanceActions::restore()
{
    // The question defaults to no, because a restore overwrites the whole store.
    if (!Msg::question(m_page, Maintenance::restoreQuestion(), false))
        return;
    Maintenance::ensureBackupFolder(m_programDir);
    const QString file = m_open(m_page, QStringLiteral("打开备份文件"), Maintenance::backupFolder(m_programDir));
    if (file.isEmpty())
        return;
    QString error;
    Maintenance::Result r;
    {
        BusyCursor busy;
        r = Maintenance::restore(m_store, file, &error);
    }
    if (r == Maintenance::Result::Done)
        Msg::info(m_page, Maintenance::restoreMessage(r));
    else
        Msg::error(m_page, Maintenance::restoreMessage(r) + (error.isEmpty() ? QString() : QStringLiteral("\n") + error));
    emit refreshPage();
}

void MaintenanceActions::toggleInitBox()
{
    m_initBox->setVisible(m_initBox->isHidden());
}

void MaintenanceActions::initialise()
{
    if (!Msg::question(m_page, Maintenance::initQuestion(), false))
        return;
    Maintenance::InitOutcome out;
    {
        // A big store takes a while to clear; the cursor says so until it is done.
        BusyCursor busy;
        out = Maintenance::initialise(m_store, m_programDir, m_initBox->chosen(), Clock::today());
    }
    switch (out.status) {
    // A failed backup leaves the store untouched, so there is nothing to refresh and the init box
    // stays open for another try.
    case Maintenance::InitOutcome::BackupFailed:
        Msg::error(m_page, Maintenance::initBackupFailedText() + QStringLiteral("\n") + out.error);
        return;
    // The page still refreshes here because the data may have changed.
    case Maintenance::InitOutcome::Failed:
        Msg::error(m_page, out.error);
        emit refreshPage();
        return;
    case Maintenance::InitOutcome::Done:
        break;
    }
    // Each cleared area gets its own message box, in clearing order, before the closing summary.
    for (const QString &m : out.messages)
        Msg::info(m_page, m);
    m_initBox->hide();
    Msg::info(m_page, Maintenance::initDoneText());
    emit refreshPage();
}

void MaintenanceActions::autorunClicked(bool runchkTicked)
{
    QString error;
    // runchk's tick alone decides whether the entry is written or removed; a failure is only
    // reported, not reverted.
    if (!Autostart::apply(runchkTicked, &error))
        Msg::error(m_page, error);
}
