#pragma once
// "电子秤条码" on the settings page: the rules by which the till reads the labels of the
// shop's scales — listed in the order the till tries them, added from a preset, edited,
// moved, switched on and off and deleted — and a test field that shows how a typed or
// scanned code reads before the shop relies on it.

#include "scalecodes.h"

#include <QDialog>
#include <QGroupBox>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class Store;

// One rule's fields. Accepting checks the rule and says what is wrong instead of closing.
class ScaleRuleDialog : public QDialog {
    Q_OBJECT
public:
    explicit ScaleRuleDialog(const ScaleCodes::Rule &rule, QWidget *parent = nullptr);
    ScaleCodes::Rule rule() const;
    void accept() override;

    QLineEdit *nameEdit = nullptr;
    QCheckBox *enabledChk = nullptr;
    QComboBox *lengthBox = nullptr;
    QLineEdit *prefixEdit = nullptr;
    QSpinBox *goodsPos = nullptr, *goodsLen = nullptr;
    QCheckBox *amountChk = nullptr;
    QSpinBox *amountPos = nullptr, *amountLen = nullptr, *amountDec = nullptr;
    QCheckBox *weightChk = nullptr;
    QSpinBox *weightPos = nullptr, *weightLen = nullptr, *weightDec = nullptr;
    QComboBox *unitBox = nullptr;
    QCheckBox *checkChk = nullptr;
    QLabel *exampleLbl = nullptr;  // a sample code of the rule, as it would be printed

private:
    void updateExample();
    qint64 m_id = 0;
    int m_priority = 1;
};

class ScaleRulesBox : public QGroupBox {
    Q_OBJECT
public:
    explicit ScaleRulesBox(Store &store, QWidget *parent = nullptr);

    // Opens the rule's fields; true when they were confirmed (the rule then holds them).
    // Tests put their own in.
    std::function<bool(ScaleCodes::Rule *rule, QWidget *parent)> editor;

    void reload();
    void addClick();      // a new rule from the chosen preset
    void editClick();
    void deleteClick();
    void moveClick(int step);  // -1 up, +1 down
    void toggleClick();   // switch the current rule on or off
    void testCode();      // reads testEdit into testResult

    // How a code reads in this store, in words: what the till would do with it.
    static QString describe(Store &store, const QString &code);

    const QList<ScaleCodes::Rule> &rules() const { return m_rules; }
    int currentIndex() const;

    QTableWidget *grid = nullptr;
    QComboBox *presetBox = nullptr;
    QPushButton *addBtn = nullptr, *editBtn = nullptr, *deleteBtn = nullptr;
    QPushButton *upBtn = nullptr, *downBtn = nullptr, *toggleBtn = nullptr;
    QLineEdit *testEdit = nullptr;
    QLabel *testResult = nullptr;

private:
    void fill(qint64 selectId);
    bool store(ScaleCodes::Rule *rule);
    Store &m_store;
    QList<ScaleCodes::Rule> m_rules;
};
