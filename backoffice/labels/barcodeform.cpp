/*
 * Runs the label-printing dialog. A text from barEdit with its count from iEdit, or a numbered
 * series from the advanced tab, is checked and appended to the stored queue through LabelQueue,
 * then drawn into StringGrid at the cell given by the shared label counter. The event filter moves
 * Return between fields and times the keys typed into iEdit, so a code scanned while a count is
 * expected becomes the next code rather than a number. The grid and the counter are rebuilt from
 * the store on opening and after clearing, and the preview reads the queue afresh from the store.
 */
#include "barcodeform.h"

#include "goods/fieldkeys.h"
#include "labels/labelqueue.h"
#include "msgbox.h"
#include "pages.h"
#include "reportpreview.h"
#include "store.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Number of labels queued, which is also the grid index of the next label. It is static so it
// outlasts one dialog; only loadQueue and clearBtnClick reset it.
int s_labelCounter = 0;

// Typed letters become capitals, as the label texts are goods numbers and codes.
class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    // Every input is accepted after upper-casing, so this validator never refuses a key; length is
    // limited only by setMaxLength.
    State validate(QString &input, int &) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

// A person's keys come at least this far apart; a scanner's come much faster.
constexpr qint64 kScannerKeyMs = 30;
// A fast run shorter than this still counts as a typed count; for example, "12" typed quickly
// gives a count of 12.
constexpr int kScanMinLength = 4;

bool isEnter(const QKeyEvent *k)
{
    return k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
}

}  // namespace

int TbarcodeForm::labelCounter()
{
    return s_labelCounter;
}

TbarcodeForm::TbarcodeForm(Store &store, QWidget *parent) : QDialog(parent), m_store(store)
{
    setObjectName(QStringLiteral("barcodeForm"));
    setWindowTitle(QStringLiteral("条码打印"));

    PageControl1 = new QTabWidget(this);
    auto *normal = new QWidget(PageControl1);
    barEdit = new QLineEdit(normal);
    barEdit->setObjectName(QStringLiteral("barEdit"));
    barEdit->setValidator(new UpperCaseValidator(barEdit));
    barEdit->setMaxLength(20);  // barcode.goods_no is VARCHAR(20)
    iEdit = new QLineEdit(normal);
    iEdit->setObjectName(QStringLiteral("iEdit"));
    // Four characters cap a typed count at 9999. Extra digits from a scanner are dropped here but
    // still recorded in m_iKeys.
    iEdit->setMaxLength(4);
    iEdit->setFixedWidth(60);
    inputBtn = new QPushButton(QStringLiteral("增加条码"), normal);
    inputBtn->setObjectName(QStringLiteral("inputBtn"));
    auto *nl = new QGridLayout(normal);
    nl->addWidget(new QLabel(QStringLiteral("增加货号/编码："), normal), 0, 0);
    nl->addWidget(barEdit, 0, 1);
    nl->addWidget(new QLabel(QStringLiteral("×"), normal), 0, 2);
    nl->addWidget(new QLabel(QStringLiteral("增加个数："), normal), 0, 3);
    nl->addWidget(iEdit, 0, 4);
    nl->addWidget(inputBtn, 1, 4);
    PageControl1->addTab(normal, QStringLiteral("普通"));

    auto *advanced = new QWidget(PageControl1);
    Edit1 = new QLineEdit(advanced);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setValidator(new UpperCaseValidator(Edit1));
    // The series prefix is at most two upper-cased characters, and it counts against the total
    // length chosen in ComboBox1.
    Edit1->setMaxLength(2);
    Edit2 = new QLineEdit(QStringLiteral("1"), advanced);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit3 = new QLineEdit(QStringLiteral("90"), advanced);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    for (QLineEdit *e : {Edit2, Edit3}) {
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), e));
        e->setMaxLength(9);
    }
    ComboBox1 = new QComboBox(advanced);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    // Total text length for a series; 5 is preselected.
    ComboBox1->addItems({QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6")});
    ComboBox1->setCurrentText(QStringLiteral("5"));
    batchBtn = new QPushButton(QStringLiteral("批量增加条码"), advanced);
    batchBtn->setObjectName(QStringLiteral("batchBtn"));
    auto *al = new QGridLayout(advanced);
    al->addWidget(new QLabel(QStringLiteral("前缀："), advanced), 0, 0);
    al->addWidget(Edit1, 0, 1);
    al->addWidget(new QLabel(QStringLiteral("起始编号："), advanced), 0, 2);
    al->addWidget(Edit2, 0, 3);
    al->addWidget(new QLabel(QStringLiteral("结束编号："), advanced), 0, 4);
    al->addWidget(Edit3, 0, 5);
    al->addWidget(new QLabel(QStringLiteral("条码位数："), advanced), 1, 0);
    al->addWidget(ComboBox1, 1, 1);
    al->addWidget(batchBtn, 1, 5);
    PageControl1->addTab(advanced, QStringLiteral("高级"));

    clearBtn = new QPushButton(QStringLiteral("清空表格"), this);
    clearBtn->setObjectName(QStringLiteral("clearBtn"));
    previewBtn = new QPushButton(QStringLiteral("打印预览"), this);
    previewBtn->setObjectName(QStringLiteral("previewBtn"));

    // Only the first 90 labels get a cell; later ones are queued and printed but not drawn. The
    // size is fixed to 80 px per column and 28 px per row plus the frame, so no scroll bar is ever
    // needed.
    StringGrid = new QTableWidget(LabelQueue::kGridRows, LabelQueue::kGridColumns, this);
    StringGrid->setObjectName(QStringLiteral("StringGrid"));
    StringGrid->horizontalHeader()->hide();
    StringGrid->verticalHeader()->hide();
    StringGrid->horizontalHeader()->setDefaultSectionSize(80);
    StringGrid->verticalHeader()->setDefaultSectionSize(28);
    StringGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid->setFixedSize(LabelQueue::kGridColumns * 80 + 2 * StringGrid->frameWidth(),
                             LabelQueue::kGridRows * 28 + 2 * StringGrid->frameWidth());

    auto *top = new QHBoxLayout;
    top->addWidget(PageControl1, 1);
    auto *side = new QVBoxLayout;
    side->addWidget(clearBtn);
    side->addWidget(previewBtn);
    side->addStretch();
    top->addLayout(side);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(StringGrid, 0, Qt::AlignHCenter);
    setFixedSize(506, 516);

    // A scanner's Return must never press a button by itself.
    FieldKeys::noDefaultButtons(this);
    for (QWidget *w : std::initializer_list<QWidget *>{barEdit, iEdit, Edit1, Edit2, Edit3, ComboBox1})
        w->installEventFilter(this);
    // Once iEdit is emptied, by the user or by the code, the key record starts over. The next keys
    // are again presumed to be a scanner burst until a slow key or Backspace says otherwise.
    connect(iEdit, &QLineEdit::textChanged, this, [this](const QString &t) {
        if (t.isEmpty()) {
            m_iKeys.clear();
            m_iBurst = true;
        }
    });
    connect(inputBtn, &QPushButton::clicked, this, &TbarcodeForm::inputBtnClick);
    connect(batchBtn, &QPushButton::clicked, this, &TbarcodeForm::batchBtnClick);
    connect(clearBtn, &QPushButton::clicked, this, &TbarcodeForm::clearBtnClick);
    connect(previewBtn, &QPushButton::clicked, this, &TbarcodeForm::previewBtnClick);

    loadQueue();
    barEdit->setFocus();
}

bool TbarcodeForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto *k = static_cast<QKeyEvent *>(event);
    // Return in barEdit moves on to the count instead of queueing. It is swallowed even when
    // barEdit is blank, so nothing else reacts to it.
    if (watched == barEdit && isEnter(k)) {
        if (!barEdit->text().trimmed().isEmpty()) {
            iEdit->setFocus();
            iEdit->selectAll();
        }
        return true;
    }
    if (watched == iEdit) {
        if (isEnter(k)) {
            iEditReturn();
            return true;
        }
        const qint64 now = m_iFirstKey.isValid() ? m_iFirstKey.elapsed() : 0;
        if (k->key() == Qt::Key_Backspace) {
            m_iBurst = false;  // a person corrects
            m_iKeys.chop(1);
            return false;
        }
        const QString t = k->text();
        // Only keys that produce one printable character are recorded; editing and navigation keys
        // pass through and leave the record as it is.
        if (t.size() == 1 && t.at(0).isPrint()) {
            if (m_iKeys.isEmpty()) {
                m_iFirstKey.start();
                m_iLastKeyMs = 0;
            } else if (now - m_iLastKeyMs > kScannerKeyMs) {
                m_iBurst = false;
            }
            // Kept as time since the first key, with the first key at 0, so the next key's gap can
            // be measured.
            m_iLastKeyMs = m_iKeys.isEmpty() ? 0 : now;
            m_iKeys += t;
            // Only digits go into the count; a scanned letter is kept in m_iKeys.
            return !t.at(0).isDigit();
        }
        return false;
    }
    // Return walks through prefix, start, end and length and then runs the series, so the advanced
    // tab can be filled from the keyboard alone.
    if (isEnter(k)) {
        if (watched == Edit1 || watched == Edit2)
            static_cast<QWidget *>(watched)->nextInFocusChain()->setFocus();
        else if (watched == Edit3)
            ComboBox1->setFocus();
        else if (watched == ComboBox1)
            batchBtnClick();
        else
            return QDialog::eventFilter(watched, event);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TbarcodeForm::iEditReturn()
{
    // A scan means at least four keys, with no slow gap and no Backspace. "12" typed slowly
    // followed by Return queues the barEdit text 12 times.
    const bool scanned = m_iBurst && m_iKeys.size() >= kScanMinLength;
    if (!scanned) {
        // On success inputBtnClick empties barEdit and focus returns there for the next code; on
        // refusal it has already placed the focus.
        inputBtnClick();
        if (barEdit->text().isEmpty())
            barEdit->setFocus();
        return;
    }
    // The next code was scanned before a count was typed: the code waiting in barEdit
    // goes in once, and the scanned one takes its place, waiting for its count.
    const QString next = m_iKeys.toUpper();
    iEdit->clear();
    if (!barEdit->text().trimmed().isEmpty())
        inputBtnClick();
    if (!barEdit->text().isEmpty())
        return;  // refused; the message said why and the field keeps its text
    barEdit->setText(next);
    iEdit->setFocus();
}

void TbarcodeForm::loadQueue()
{
    QStringList texts;
    QString error;
    for (int r = 0; r < StringGrid->rowCount(); ++r)
        for (int c = 0; c < StringGrid->columnCount(); ++c)
            delete StringGrid->takeItem(r, c);
    if (!LabelQueue::load(m_store, &texts, &error)) {
        Msg::error(this, error);
        s_labelCounter = 0;
        return;
    }
    for (int k = 0; k < texts.size(); ++k)
        showInCell(k, texts.at(k));
    s_labelCounter = int(texts.size());
}

void TbarcodeForm::showInCell(int k, const QString &text)
{
    // Labels fill across a row first; k = 13 lands in row 2, column 1.
    const int row = k / LabelQueue::kGridColumns, col = k % LabelQueue::kGridColumns;
    if (row >= StringGrid->rowCount())
        return;  // queued and printed, only not shown
    StringGrid->setItem(row, col, new QTableWidgetItem(text));
}

void TbarcodeForm::addTexts(const QStringList &texts)
{
    if (texts.isEmpty())
        return;
    QString error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // On failure neither the grid nor the counter moves, which keeps them in step with the store,
    // where the whole append is undone.
    const bool ok = LabelQueue::append(m_store, texts, &error);
    QApplication::restoreOverrideCursor();
    if (!ok) {
        Msg::error(this, error);
        return;
    }
    // The counter advances for every label, even past the 90 visible cells.
    for (const QString &t : texts)
        showInCell(s_labelCounter++, t);
}

void TbarcodeForm::inputBtnClick()
{
    const QString text = barEdit->text().trimmed();
    const QString why = LabelQueue::refusal(text);
    if (!why.isEmpty()) {
        Msg::info(this, why);
        barEdit->setFocus();
        return;
    }
    // An empty count means one label. A count of 0, or text that toInt cannot read, gives 0 and is
    // refused.
    if (iEdit->text().isEmpty())
        iEdit->setText(QStringLiteral("1"));
    const int count = iEdit->text().toInt();
    if (count <= 0) {
        Msg::info(this, LabelQueue::badCountText());
        iEdit->setFocus();
        iEdit->selectAll();
        return;
    }
    // QStringList(count, text) repeats the text, so a count of 3 queues three identical labels.
    addTexts(QStringList(count, text));
    barEdit->clear();
    iEdit->clear();
}

void TbarcodeForm::batchBtnClick()
{
    QStringList texts;
    QString error;
    if (!LabelQueue::series(Edit1->text(), Edit2->text(), Edit3->text(), ComboBox1->currentText(), &texts, &error)) {
        Msg::info(this, error);
        return;
    }
    // Texts in a series share the prefix and differ only in digits, so checking the first decides
    // for all. An empty series adds nothing and shows no message.
    if (!texts.isEmpty()) {
        const QString why = LabelQueue::refusal(texts.first());
        if (!why.isEmpty()) {
            Msg::info(this, why);
            Edit1->setFocus();
            return;
        }
    }
    addTexts(texts);
}

void TbarcodeForm::clearBtnClick()
{
    QString error;
    if (!LabelQueue::clear(m_store, &error)) {
        Msg::error(this, error);
        return;
    }
    // loadQueue rebuilds the grid from the now empty table; the counter is then forced to 0
    // whatever loadQueue read.
    loadQueue();
    s_labelCounter = 0;
}

bool TbarcodeForm::prepareSheet(PreparedReport *out, QString *error)
{
    QStringList texts;
    // Built from the stored queue rather than the grid, so labels beyond the visible cells are
    // printed too.
    if (!LabelQueue::load(m_store, &texts, error))
        return false;
    *out = LabelQueue::sheet(texts).prepare();
    return true;
}

void TbarcodeForm::previewBtnClick()
{
    PreparedReport prepared;
    QString error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = prepareSheet(&prepared, &error);
    QApplication::restoreOverrideCursor();
    if (!ok) {
        Msg::error(this, error);
        return;
    }
    ReportPreviewDialog dialog(prepared, QStringLiteral("标签打印"), this);
    dialog.setObjectName(QStringLiteral("reportPreview"));
    dialog.exec();
}

void openBarcodeLabels(const PageContext &ctx, QWidget *parent)
{
    // The dialog is modal and lives only for this call; the queue and the label counter outlast
    // it.
    TbarcodeForm form(ctx.store, parent);
    form.exec();
}
