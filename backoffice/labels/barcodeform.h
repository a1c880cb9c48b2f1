#pragma once
// "条码打印": the label queue as a 6 x 15 grid, texts added one at a time ("普通") or as a
// numbered series ("高级"), cleared, and printed as label sheets through the preview.

#include <QDialog>
#include <QElapsedTimer>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTabWidget;
class Store;

class TbarcodeForm : public QDialog {
    Q_OBJECT
public:
    explicit TbarcodeForm(Store &store, QWidget *parent = nullptr);

    // The label counter: the cell the next label goes into (label k sits in column
    // k mod 6 of row k div 6). Kept for the whole run of the program.
    static int labelCounter();

    void inputBtnClick();   // "增加条码"
    void batchBtnClick();   // "批量增加条码"
    void clearBtnClick();   // "清空表格"
    void previewBtnClick(); // "打印预览"
    // The label sheet of the queue as the preview shows it; false with *error when the
    // queue cannot be read.
    bool prepareSheet(class PreparedReport *out, QString *error);

    QTabWidget *PageControl1 = nullptr;
    QLineEdit *barEdit = nullptr;
    QLineEdit *iEdit = nullptr;
    QPushButton *inputBtn = nullptr;
    QLineEdit *Edit1 = nullptr;
    QLineEdit *Edit2 = nullptr;
    QLineEdit *Edit3 = nullptr;
    QComboBox *ComboBox1 = nullptr;
    QPushButton *batchBtn = nullptr;
    QPushButton *clearBtn = nullptr;
    QPushButton *previewBtn = nullptr;
    QTableWidget *StringGrid = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void loadQueue();
    void addTexts(const QStringList &texts);
    void showInCell(int k, const QString &text);
    void iEditReturn();

    Store &m_store;
    // Keys typed into iEdit since it was last empty, to tell a scanned code from a count.
    QString m_iKeys;
    QElapsedTimer m_iFirstKey;
    qint64 m_iLastKeyMs = 0;
    bool m_iBurst = true;
};
