/*
 * Edits the rules by which scale labels are read. ScaleRuleDialog shows one Rule's fields and
 * rebuilds a Rule from them on every change, showing either a sample code or the problem
 * ScaleCodes::validate reports; it will not close on OK while there is a problem. ScaleRulesBox
 * holds m_rules as loaded from the store and mirrors them row for row in the grid. After each add,
 * edit, delete, move or toggle it writes through ScaleCodes and refills the grid, reselecting by
 * rule id. Editing goes through the replaceable editor function, and describe explains a code by
 * trying the goods lookup before the rules.
 */
#include "settings/scalerules.h"

#include "goods.h"
#include "msgbox.h"
#include "store.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

using ScaleCodes::Rule;

namespace {

// Positions counted by the dialog are 1-based, so callers give a minimum of 1 for positions and
// lengths.
QSpinBox *spin(QWidget *parent, int min, int max)
{
    auto *s = new QSpinBox(parent);
    s->setRange(min, max);
    s->setFixedWidth(60);
    return s;
}

// The trailing stretch keeps the widgets packed to the left of the row.
QHBoxLayout *row(std::initializer_list<QWidget *> widgets)
{
    auto *r = new QHBoxLayout;
    for (QWidget *w : widgets)
        r->addWidget(w);
    r->addStretch(1);
    return r;
}

// Position 8 with length 5 gives "8-12位"; a length of 0 marks a field the rule does not use and
// shows a dash.
QString span(int pos, int len)
{
    return len > 0 ? QStringLiteral("%1-%2位").arg(pos).arg(pos + len - 1) : QStringLiteral("—");
}

// A code the rule reads: goods number 42, amount 12.34, weight 1.5 (as far as the
// fields hold them), zeros elsewhere, and the check digit.
QString sampleCode(const Rule &r)
{
    // Starts as all zeros at the full length, then lays the prefix over the leading characters.
    QString code(r.totalLen, QLatin1Char('0'));
    code.replace(0, r.prefix.size(), r.prefix);
    // pos is 1-based, hence pos - 1. The value is zero padded and then cut to its last len digits,
    // so 42 in a 1-digit field becomes "2" and in a 4-digit field "0042".
    auto put = [&](int pos, int len, qint64 value) {
        const QString digits = QString::number(value).rightJustified(len, QLatin1Char('0')).right(len);
        code.replace(pos - 1, len, digits);
    };
    put(r.goodsPos, r.goodsLen, 42);
    if (r.hasAmount()) {
        // 1234 is 12.34 at two decimals, rescaled to amountDec: with 0 decimals it is divided
        // twice to 12, with 3 it becomes 12340.
        qint64 v = 1234;
        for (int d = r.amountDec; d < 2; ++d)
            v /= 10;
        for (int d = 2; d < r.amountDec; ++d)
            v *= 10;
        put(r.amountPos, r.amountLen, v);
    }
    if (r.hasWeight()) {
        // 15 is 1.5 at one decimal; with 3 decimals it becomes 1500.
        qint64 v = 15;
        for (int d = 1; d < r.weightDec; ++d)
            v *= 10;
        // 1.5 has no whole-number form, so with no decimals 2 is written.
        if (r.weightDec == 0)
            v = 2;
        put(r.weightPos, r.weightLen, v);
    }
    // Runs after every field is placed because the digit is computed over all characters before
    // the last; it then replaces the last character, including any field digit placed there.
    if (r.checkDigit)
        code.replace(r.totalLen - 1, 1, QString::number(ScaleCodes::checkDigitFor(code.left(r.totalLen - 1))));
    return code;
}

} // namespace

// ---------------------------------------------------------------- the rule's fields

ScaleRuleDialog::ScaleRuleDialog(const Rule &rule, QWidget *parent) : QDialog(parent), m_id(rule.id), m_priority(rule.priority)
{
    // An id of 0 marks a rule not yet stored. m_id and m_priority have no fields here and are
    // carried through unchanged into rule().
    setWindowTitle(rule.id ? QStringLiteral("修改电子秤条码规则") : QStringLiteral("新增电子秤条码规则"));
    auto *form = new QFormLayout;
    nameEdit = new QLineEdit(rule.name, this);
    nameEdit->setMaxLength(30);
    enabledChk = new QCheckBox(QStringLiteral("启用"), this);
    enabledChk->setChecked(rule.enabled);
    form->addRow(QStringLiteral("规则名称："), row({nameEdit, enabledChk}));

    lengthBox = new QComboBox(this);
    lengthBox->addItems({QStringLiteral("13"), QStringLiteral("18")});
    // Only 13 and 18 are offered; any other length leaves the box on its first item, so the dialog
    // shows 13.
    lengthBox->setCurrentText(QString::number(rule.totalLen));
    prefixEdit = new QLineEdit(rule.prefix, this);
    // The prefix may only be digits, at most six of them, or empty.
    prefixEdit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), this));
    prefixEdit->setFixedWidth(80);
    form->addRow(QStringLiteral("条码位数："), row({lengthBox, new QLabel(QStringLiteral("前缀："), this), prefixEdit}));

    goodsPos = spin(this, 1, 18);
    goodsLen = spin(this, 1, 13);
    goodsPos->setValue(rule.goodsPos);
    goodsLen->setValue(rule.goodsLen);
    form->addRow(QStringLiteral("货号："), row({new QLabel(QStringLiteral("从第"), this), goodsPos,
                                              new QLabel(QStringLiteral("位起，长"), this), goodsLen}));

    amountChk = new QCheckBox(QStringLiteral("金额："), this);
    amountChk->setChecked(rule.hasAmount());
    amountPos = spin(this, 1, 18);
    amountLen = spin(this, 1, 9);
    amountDec = spin(this, 0, 4);
    // A rule without an amount field still gets a starting layout, position 8 and length 5, ready
    // for when the box is checked.
    amountPos->setValue(rule.hasAmount() ? rule.amountPos : 8);
    amountLen->setValue(rule.hasAmount() ? rule.amountLen : 5);
    amountDec->setValue(rule.amountDec);
    form->addRow(amountChk, row({new QLabel(QStringLiteral("从第"), this), amountPos,
                                 new QLabel(QStringLiteral("位起，长"), this), amountLen,
                                 new QLabel(QStringLiteral("小数"), this), amountDec}));

    weightChk = new QCheckBox(QStringLiteral("重量："), this);
    weightChk->setChecked(rule.hasWeight());
    weightPos = spin(this, 1, 18);
    weightLen = spin(this, 1, 9);
    weightDec = spin(this, 0, 4);
    weightPos->setValue(rule.hasWeight() ? rule.weightPos : 8);
    weightLen->setValue(rule.hasWeight() ? rule.weightLen : 5);
    weightDec->setValue(rule.weightDec);
    unitBox = new QComboBox(this);
    unitBox->addItems({QStringLiteral("kg"), QStringLiteral("斤"), QStringLiteral("g")});
    // A unit not in the list leaves the box on "kg".
    unitBox->setCurrentText(rule.weightUnit);
    form->addRow(weightChk, row({new QLabel(QStringLiteral("从第"), this), weightPos,
                                 new QLabel(QStringLiteral("位起，长"), this), weightLen,
                                 new QLabel(QStringLiteral("小数"), this), weightDec,
                                 new QLabel(QStringLiteral("单位"), this), unitBox}));

    checkChk = new QCheckBox(QStringLiteral("最后一位是校验位（EAN-13），须校验正确"), this);
    checkChk->setChecked(rule.checkDigit);
    form->addRow(QString(), checkChk);
    exampleLbl = new QLabel(this);
    exampleLbl->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(QStringLiteral("示例："), exampleLbl);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &ScaleRuleDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ScaleRuleDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    // Every input, the name included, reruns updateExample so the example or the problem always
    // matches the fields.
    for (QSpinBox *s : {goodsPos, goodsLen, amountPos, amountLen, amountDec, weightPos, weightLen, weightDec})
        connect(s, &QSpinBox::valueChanged, this, &ScaleRuleDialog::updateExample);
    for (QCheckBox *c : {amountChk, weightChk, checkChk})
        connect(c, &QCheckBox::toggled, this, &ScaleRuleDialog::updateExample);
    for (QComboBox *b : {lengthBox, unitBox})
        connect(b, &QComboBox::currentIndexChanged, this, &ScaleRuleDialog::updateExample);
    connect(prefixEdit, &QLineEdit::textChanged, this, &ScaleRuleDialog::updateExample);
    connect(nameEdit, &QLineEdit::textChanged, this, &ScaleRuleDialog::updateExample);
    // Sets the enabled states and the first example before the dialog is shown.
    updateExample();
}

// The name is trimmed. An unchecked amount or weight is stored with position and length 0,
// whatever the spin boxes still hold; the decimals and unit are copied either way.
Rule ScaleRuleDialog::rule() const
{
    Rule r;
    r.id = m_id;
    r.priority = m_priority;
    r.name = nameEdit->text().trimmed();
    r.enabled = enabledChk->isChecked();
    r.totalLen = lengthBox->currentText().toInt();
    r.prefix = prefixEdit->text();
    r.goodsPos = goodsPos->value();
    r.goodsLen = goodsLen->value();
    r.amountPos = amountChk->isChecked() ? amountPos->value() : 0;
    r.amountLen = amountChk->isChecked() ? amountLen->value() : 0;
    r.amountDec = amountDec->value();
    r.weightPos = weightChk->isChecked() ? weightPos->value() : 0;
    r.weightLen = weightChk->isChecked() ? weightLen->value() : 0;
    r.weightDec = weightDec->value();
    r.weightUnit = unitBox->currentText();
    r.checkDigit = checkChk->isChecked();
    return r;
}

void ScaleRuleDialog::updateExample()
{
    // The amount and weight inputs are usable only while their box is checked; their values stay
    // in place when unchecked.
    for (QWidget *w : {static_cast<QWidget *>(amountPos), static_cast<QWidget *>(amountLen),
                       static_cast<QWidget *>(amountDec)})
        w->setEnabled(amountChk->isChecked());
    for (QWidget *w : {static_cast<QWidget *>(weightPos), static_cast<QWidget *>(weightLen),
                       static_cast<QWidget *>(weightDec), static_cast<QWidget *>(unitBox)})
        w->setEnabled(weightChk->isChecked());
    // Validates the same Rule that OK would return, so the label and accept agree except for an
    // empty name.
    Rule r = rule();
    if (r.name.isEmpty())
        r.name = QStringLiteral("?");  // the example does not wait for a name
    const QString problem = ScaleCodes::validate(r);
    exampleLbl->setText(problem.isEmpty() ? sampleCode(r) : problem);
    // Red marks a problem; an empty style sheet returns the label to the default look.
    exampleLbl->setStyleSheet(problem.isEmpty() ? QString() : QStringLiteral("color: #b00000;"));
}

// Overrides OK: with a problem the message is shown and the dialog stays open. Cancel still closes
// through reject.
void ScaleRuleDialog::accept()
{
    const QString problem = ScaleCodes::validate(rule());
    if (!problem.isEmpty()) {
        Msg::info(this, problem);
        return;
    }
    QDialog::accept();
}

// ---------------------------------------------------------------- the section

ScaleRulesBox::ScaleRulesBox(Store &store, QWidget *parent) : QGroupBox(ScaleCodes::Caption, parent), m_store(store)
{
    setObjectName(QStringLiteral("scaleRulesBox"));
    // The default editor runs the dialog modally and copies its fields back only on Accepted, so a
    // cancelled edit leaves the rule untouched.
    editor = [](Rule *rule, QWidget *parent) {
        ScaleRuleDialog dlg(*rule, parent);
        if (dlg.exec() != QDialog::Accepted)
            return false;
        *rule = dlg.rule();
        return true;
    };

    // Seven columns, one per header label; rows are created in fill.
    grid = new QTableWidget(0, 7, this);
    grid->setObjectName(QStringLiteral("scaleRuleGrid"));
    grid->setHorizontalHeaderLabels({QStringLiteral("启用"), QStringLiteral("名称"), QStringLiteral("位数/前缀"),
                                     QStringLiteral("货号"), QStringLiteral("金额"), QStringLiteral("重量"),
                                     QStringLiteral("校验")});
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Rules are changed only through the dialog and the buttons, never in the cells.
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setMinimumHeight(110);

    presetBox = new QComboBox(this);
    presetBox->setObjectName(QStringLiteral("scalePresetBox"));
    // addClick reads presets() by the index of this box, so both rely on presets() giving the same
    // order each time.
    for (const Rule &r : ScaleCodes::presets())
        presetBox->addItem(r.name);
    auto button = [this](const QString &text, const char *name) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    addBtn = button(QStringLiteral("新增"), "scaleAddBtn");
    editBtn = button(QStringLiteral("修改"), "scaleEditBtn");
    deleteBtn = button(QStringLiteral("删除"), "scaleDeleteBtn");
    upBtn = button(QStringLiteral("上移"), "scaleUpBtn");
    downBtn = button(QStringLiteral("下移"), "scaleDownBtn");
    toggleBtn = button(QStringLiteral("启用/停用"), "scaleToggleBtn");

    testEdit = new QLineEdit(this);
    testEdit->setObjectName(QStringLiteral("scaleTestEdit"));
    testEdit->setPlaceholderText(QStringLiteral("输入或扫描电子秤条码，回车"));
    testEdit->setMaxLength(40);
    testResult = new QLabel(this);
    testResult->setObjectName(QStringLiteral("scaleTestResult"));
    testResult->setWordWrap(true);
    testResult->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(grid);
    layout->addLayout(row({presetBox, addBtn, editBtn, deleteBtn, upBtn, downBtn, toggleBtn}));
    layout->addLayout(row({new QLabel(QStringLiteral("测试条码："), this), testEdit}));
    layout->addWidget(testResult);

    connect(addBtn, &QPushButton::clicked, this, &ScaleRulesBox::addClick);
    connect(editBtn, &QPushButton::clicked, this, &ScaleRulesBox::editClick);
    // The double-click has already made that row current, so editClick edits the clicked rule.
    connect(grid, &QTableWidget::cellDoubleClicked, this, &ScaleRulesBox::editClick);
    connect(deleteBtn, &QPushButton::clicked, this, &ScaleRulesBox::deleteClick);
    connect(upBtn, &QPushButton::clicked, this, [this] { moveClick(-1); });
    connect(downBtn, &QPushButton::clicked, this, [this] { moveClick(1); });
    connect(toggleBtn, &QPushButton::clicked, this, &ScaleRulesBox::toggleClick);
    // A scanner ends with Return; the code is read and stays selected for the next one.
    connect(testEdit, &QLineEdit::returnPressed, this, &ScaleRulesBox::testCode);
    // Loads and shows the stored rules at once.
    reload();
}

int ScaleRulesBox::currentIndex() const
{
    const int r = grid->currentRow();
    // Guards against a grid row that m_rules does not hold; -1 means no rule is chosen.
    return r >= 0 && r < m_rules.size() ? r : -1;
}

void ScaleRulesBox::reload()
{
    const int i = currentIndex();
    // Keeps the chosen rule chosen across the reload, by id rather than by row.
    fill(i >= 0 ? m_rules.at(i).id : 0);
}

void ScaleRulesBox::fill(qint64 selectId)
{
    bool ok = false;
    // On a failed load the error is shown, but the grid is still rebuilt from whatever list came
    // back.
    m_rules = ScaleCodes::load(m_store, false, &ok);
    if (!ok)
        Msg::error(this, m_store.lastError());
    // setRowCount drops surplus rows and setItem replaces existing items, so the grid ends with
    // exactly one row per rule.
    grid->setRowCount(int(m_rules.size()));
    // Falls back to the first row when no rule carries selectId, and to no selection when there
    // are no rules.
    int select = m_rules.isEmpty() ? -1 : 0;
    for (int i = 0; i < m_rules.size(); ++i) {
        const Rule &r = m_rules.at(i);
        const QStringList cells{
            r.enabled ? QStringLiteral("是") : QStringLiteral("否"),
            r.name,
            QString::number(r.totalLen) + QStringLiteral("位/") + r.prefix,
            span(r.goodsPos, r.goodsLen),
            r.hasAmount() ? span(r.amountPos, r.amountLen) + QStringLiteral("，%1位小数").arg(r.amountDec)
                          : QStringLiteral("—"),
            r.hasWeight() ? span(r.weightPos, r.weightLen) + QStringLiteral("，%1位小数，").arg(r.weightDec) + r.weightUnit
                          : QStringLiteral("—"),
            r.checkDigit ? QStringLiteral("校验") : QStringLiteral("不校验")};
        for (int c = 0; c < cells.size(); ++c)
            grid->setItem(i, c, new QTableWidgetItem(cells.at(c)));
        if (r.id == selectId)
            select = i;
    }
    if (select >= 0)
        grid->setCurrentCell(select, 1);
}

bool ScaleRulesBox::store(Rule *rule)
{
    QString error;
    // On failure the error is shown and the grid is left as it was.
    if (!ScaleCodes::save(m_store, rule, &error)) {
        Msg::error(this, error);
        return false;
    }
    // Selects by rule->id as it stands once save returns.
    fill(rule->id);
    return true;
}

void ScaleRulesBox::addClick()
{
    const QList<Rule> presets = ScaleCodes::presets();
    // An empty preset box gives index -1, which max turns into 0; value() gives a default Rule for
    // an index outside the list.
    Rule r = presets.value(std::max(0, presetBox->currentIndex()));
    // A new rule is tried after those the shop already has.
    r.priority = m_rules.isEmpty() ? 1 : m_rules.last().priority + 1;
    if (editor(&r, this))
        store(&r);
}

void ScaleRulesBox::editClick()
{
    const int i = currentIndex();
    if (i < 0)
        return;
    // The editor works on a copy; nothing is stored unless it is confirmed.
    Rule r = m_rules.at(i);
    if (editor(&r, this))
        store(&r);
}

void ScaleRulesBox::deleteClick()
{
    const int i = currentIndex();
    if (i < 0)
        return;
    // The final false is passed as the default answer of the question.
    if (!Msg::question(this, QStringLiteral("确定删除电子秤条码规则“") + m_rules.at(i).name + QStringLiteral("”吗？"),
                       false))
        return;
    QString error;
    if (!ScaleCodes::remove(m_store, m_rules.at(i).id, &error))
        Msg::error(this, error);
    // m_rules still holds the list from before the deletion, so the rule after the deleted one is
    // chosen next, else the one before, else none. The list is refilled even when removal failed.
    fill(i + 1 < m_rules.size() ? m_rules.at(i + 1).id : (i > 0 ? m_rules.at(i - 1).id : 0));
}

void ScaleRulesBox::moveClick(int step)
{
    const int i = currentIndex();
    const int j = i + step;
    if (i < 0 || j < 0 || j >= m_rules.size())
        return;
    // The whole order is written at once: for rows A, B, C, moving row 1 up writes B, A, C and
    // selects A, now at row 0.
    QList<qint64> ids;
    for (const Rule &r : m_rules)
        ids.append(r.id);
    ids.swapItemsAt(i, j);
    QString error;
    if (!ScaleCodes::reorder(m_store, ids, &error))
        Msg::error(this, error);
    // Refilled from the store even when reorder fails, so the grid shows the order actually
    // stored.
    fill(ids.at(j));
}

void ScaleRulesBox::toggleClick()
{
    const int i = currentIndex();
    if (i < 0)
        return;
    Rule r = m_rules.at(i);
    r.enabled = !r.enabled;
    // Saved at once, with no dialog.
    store(&r);
}

void ScaleRulesBox::testCode()
{
    testResult->setText(describe(m_store, testEdit->text()));
    // Keeps the text selected so the next scan replaces it.
    testEdit->selectAll();
}

QString ScaleRulesBox::describe(Store &store, const QString &typed)
{
    const QString code = typed.trimmed();
    if (code.isEmpty())
        return QStringLiteral("请输入或扫描条码");
    // The till looks a code up as it is first; only what it does not find is a label.
    QString error;
    // A non-empty error means the lookup itself failed, not that nothing was found.
    const std::optional<GoodsRecord> goods = findGoods(store, code, &error);
    if (!error.isEmpty())
        return error;
    if (goods)
        return QStringLiteral("此条码就是商品“") + goods->name
               + QStringLiteral("”的条码或货号，收银台按该商品出售，不按电子秤规则读取");

    // Only codes that are not goods numbers or goods barcodes reach the rules.
    const ScaleCodes::Match m = ScaleCodes::resolve(store, code);
    switch (m.outcome) {
    case ScaleCodes::Match::NoRule:
        return QStringLiteral("没有启用的规则能读取此条码（请核对位数、前缀和校验位）");
    case ScaleCodes::Match::UnknownGoods:
    case ScaleCodes::Match::Refused:
        return QStringLiteral("规则“") + m.rule.name + QStringLiteral("”：") + m.message;
    case ScaleCodes::Match::StoreError:
        return m.message;
    case ScaleCodes::Match::Found:
        break;
    }
    const double price = m.goods.value(0, QStringLiteral("price")).toDouble();
    const QString unit = m.goods.value(0, QStringLiteral("unit")).toString();
    // Uses the amount on the label when the rule held one; otherwise quantity times the goods
    // price, multiplied in long double: 1.5 at a price of 12 gives 18.
    const QString amount = m.amount ? m.amount->toText()
                                    : formatMoney(static_cast<double>(static_cast<long double>(m.quantity) * price));
    // The name, price and unit come from the first row of m.goods; the quantity is shown with
    // three decimals.
    return QStringLiteral("规则“") + m.rule.name + QStringLiteral("”　货号：") + m.reading.goodsNo
           + QStringLiteral("　商品：") + m.goods.value(0, QStringLiteral("name")).toString()
           + QStringLiteral("　数量：") + formatFixed(m.quantity, 3) + unit + QStringLiteral("　单价：")
           + formatMoney(price) + QStringLiteral("　金额：") + amount;
}
