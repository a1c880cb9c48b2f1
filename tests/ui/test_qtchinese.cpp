// Qt's standard buttons speak Chinese like the rest of every box.
#include "qtchinese.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QtTest>

class TestQtChinese : public QObject {
    Q_OBJECT
private slots:
    void standardButtons()
    {
        // install loads Qt's own Chinese translation into the application and returns false when
        // it cannot, failing with the message given here.
        QVERIFY2(QtChinese::install(qApp), "qtbase_zh_CN is not installed");
        QMessageBox box(QMessageBox::Information, QStringLiteral("提示"), QStringLiteral("x"),
                        QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
        QCOMPARE(box.button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));
        // Yes is only required not to read in English, not to have an exact text.
        QVERIFY(!box.button(QMessageBox::Yes)->text().contains(QStringLiteral("Yes")));
    }
};

QTEST_MAIN(TestQtChinese)
#include "test_qtchinese.moc"
