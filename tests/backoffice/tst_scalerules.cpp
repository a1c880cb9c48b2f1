// "电子秤条码" on the settings page: rules added from presets, edited, moved, switched
// and deleted in the store, the rule dialog's checks, and the test field reading a
// scanned label the way the till will.
#include "access.h"
#include "msgbox.h"
#include "pages.h"
#include "settings/scalerules.h"
#include "settings/settingspage.h"
#include "testshop.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>

using namespace Qt::StringLiterals;
using ScaleCodes::Rule;

namespace {

// Appends the check digit that ScaleCodes::checkDigitFor computes for the digits, so each test row
// stays a valid label whatever the digit rule is: twelve digits in, a thirteen-character code out.
QString label(const QString &digits)
{
    return digits + QString::number(ScaleCodes::checkDigitFor(digits));
}

// Gives the box's rule names in their shown order, so one comparison checks both which rules exist
// and where each one sits.
QStringList names(const ScaleRulesBox &box)
{
    QStringList out;
    for (const Rule &r : box.rules())
        out << r.name;
    return out;
}

} // namespace

class TestScaleRules : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // Any question a message box asks is answered yes unless a test sets its own script, and
        // cleanup clears the script so no answer carries into the next test.
        Msg::setScript([](const QString &, const QString &) { return true; });
    }
    void cleanup() { Msg::clearScript(); }

    void listAddEditMoveSwitchDelete()
    {
        TestShop shop;
        const Access access(u"店长"_s, RightsLevel::Full);
        // A fresh shop has exactly one rule, and it is switched on; column 0 of the grid shows
        // whether a rule is on.
        SettingsPage page(PageContext{shop.store(), access, shop.path(), nullptr, u"系统设置"_s});
        ScaleRulesBox &box = *page.scaleRules;
        QCOMPARE(names(box), QStringList{u"13位金额码"_s});
        QCOMPARE(box.grid->item(0, 0)->text(), u"是"_s);

        // Added from the chosen preset, after the rules the shop has.
        Rule offered;
        // The editor hook takes the dialog's place. It records the rule the box offers, renames
        // it, and returns true so the box keeps the edit.
        box.editor = [&](Rule *r, QWidget *) {
            offered = *r;
            r->name = u"水果秤"_s;
            return true;
        };
        // Preset 2 is expected to be an 18-character rule that holds both an amount and a weight,
        // and the recorded copy shows the new rule was seeded from it.
        box.presetBox->setCurrentIndex(2);
        box.addBtn->click();
        QCOMPARE(offered.totalLen, 18);
        QVERIFY(offered.hasAmount() && offered.hasWeight());
        QCOMPARE(names(box), (QStringList{u"13位金额码"_s, u"水果秤"_s}));
        QCOMPARE(box.currentIndex(), 1);

        // Moving the current rule up swaps the two rules, and loading with false returns every
        // rule in the same new order, so the move is stored and not only shown.
        box.upBtn->click();
        QCOMPARE(names(box), (QStringList{u"水果秤"_s, u"13位金额码"_s}));
        QCOMPARE(names(box), [&] {
            QStringList n;
            for (const Rule &r : ScaleCodes::load(shop.store(), false))
                n << r.name;
            return n;
        }());

        box.toggleBtn->click();  // the current rule is 水果秤
        // Loading with true returns only the rules that are switched on. After 水果秤 is switched
        // off, one of the two remains, and its row, now first, shows 否.
        QCOMPARE(ScaleCodes::load(shop.store(), true).size(), 1);
        QCOMPARE(box.grid->item(0, 0)->text(), u"否"_s);

        // Editing keeps the rule's place; a cancelled edit changes nothing.
        box.editor = [](Rule *r, QWidget *) {
            r->prefix = u"21"_s;
            return true;
        };
        // Edit works on the current rule at index 0. The new prefix is kept, and the unchanged
        // name shows the rule stayed in its place.
        box.editBtn->click();
        QCOMPARE(box.rules().at(0).prefix, u"21"_s);
        QCOMPARE(box.rules().at(0).name, u"水果秤"_s);
        box.editor = [](Rule *r, QWidget *) {
            r->prefix = u"29"_s;
            return false;
        };
        // When the editor returns false, its change is thrown away even though it wrote prefix 29
        // into the rule.
        box.editBtn->click();
        QCOMPARE(box.rules().at(0).prefix, u"21"_s);

        // Deleting asks first; No keeps the rule.
        Msg::setScript([](const QString &, const QString &) { return false; });
        // With the script answering no, the delete button leaves both rules in place.
        box.deleteBtn->click();
        QCOMPARE(box.rules().size(), 2);
        Msg::setScript([](const QString &, const QString &) { return true; });
        box.deleteBtn->click();
        QCOMPARE(names(box), QStringList{u"13位金额码"_s});
        // A yes removes the current rule from the box and from the scale_rule table alike.
        QCOMPARE(shop.scalar(u"select count(*) from scale_rule"_s).toInt(), 1);
    }

    // The dialog gives back what its fields say and refuses a rule that cannot work.
    void ruleDialog()
    {
        // Opened on the first preset, the dialog shows a 13-character example that the same rule
        // can read, and it gives back the preset unchanged.
        ScaleRuleDialog dlg(ScaleCodes::presets().at(0));
        QCOMPARE(dlg.exampleLbl->text().size(), 13);
        QVERIFY(ScaleCodes::read(dlg.rule(), dlg.exampleLbl->text()).has_value());
        Rule expected = ScaleCodes::presets().at(0);
        QCOMPARE(dlg.rule(), expected);

        dlg.weightChk->setChecked(true);  // at the amount's place
        QVERIFY(dlg.exampleLbl->text().contains(u"重叠"_s));
        // Accept refuses the overlapping rule: the result stays Rejected, and the message shown
        // names the same overlap.
        dlg.accept();
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QVERIFY(Msg::takeShown().first().contains(u"重叠"_s));

        // Dropping the amount and moving the weight to position 8 removes the overlap. The unit
        // chosen in the combo ends up in weightUnit, and accept now succeeds.
        dlg.amountChk->setChecked(false);
        dlg.weightPos->setValue(8);
        dlg.unitBox->setCurrentText(u"斤"_s);
        const Rule r = dlg.rule();
        QVERIFY(!r.hasAmount() && r.hasWeight());
        QCOMPARE(r.weightUnit, u"斤"_s);
        dlg.accept();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
    }

    void testField_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("shows");
        // In the first row the label splits into 21, goods number 00042 and amount 12.34; at a
        // unit price of 10.00 that amount gives the quantity 1.234kg.
        QTest::newRow("label") << label(u"210004201234"_s)
                               << u"规则“13位金额码”　货号：00042　商品：苹果　数量：1.234kg　单价：10.00　金额：12.34"_s;
        QTest::newRow("unknown goods number") << label(u"210009901234"_s)
                                              << u"规则“13位金额码”：电子秤条码：货号 00099 不存在"_s;
        // The first row's digits with a final 0: this row expects the code to be refused, so no
        // rule may read it.
        QTest::newRow("wrong check digit") << u"2100042012340"_s << u"没有启用的规则能读取此条码（请核对位数、前缀和校验位）"_s;
        // A 13-digit code that is a goods' own barcode is sold as that goods and is not read by
        // any rule.
        QTest::newRow("a goods' own barcode") << u"6901234567892"_s
                                              << u"此条码就是商品“可乐”的条码或货号，收银台按该商品出售，不按电子秤规则读取"_s;
    }
    void testField()
    {
        QFETCH(QString, code);
        QFETCH(QString, shows);
        TestShop shop;
        // 苹果 gets goods number 42 and unit price 10, which the first row's label relies on. The
        // update after it sets the kg unit shown with the quantity.
        shop.addGoods(u"6900001"_s, u"苹果"_s, 10, 0, 10, 0, u"42"_s);
        shop.addGoods(u"6901234567892"_s, u"可乐"_s, 3);
        shop.exec(u"update goods set unit='kg' where name='苹果'"_s);
        ScaleRulesBox box(shop.store());
        box.show();
        box.testEdit->setFocus();
        // Typed keys followed by Return are how a scan reaches the field.
        QTest::keyClicks(box.testEdit, code);
        QTest::keyClick(box.testEdit, Qt::Key_Return);
        QCOMPARE(box.testResult->text(), shows);
        QCOMPARE(box.testEdit->selectedText(), code);  // the next scan replaces it
    }
};

QTEST_MAIN(TestScaleRules)
#include "tst_scalerules.moc"
