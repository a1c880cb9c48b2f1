// The spreadsheet export: the records written byte by byte, the limits of the format
// (16-bit rows, text records cut at a character boundary), a failed export that leaves
// the previous file alone, and the goods and member lists exported from their pages and
// by reportsh, read back with an independent reader (xlrd under Debian's python3).

#include "access.h"
#include "datagrid.h"
#include "export/ds2excel.h"
#include "export/exportcommand.h"
#include "export/listexport.h"
#include "goods/goodslistpage.h"
#include "members/memberpage.h"
#include "models.h"
#include "msgbox.h"
#include "testshop.h"
#include "textfile.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSaveFile>
#include <QTableView>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>
#include <functional>
#include <unistd.h>

using namespace Qt::StringLiterals;
using Excel::CellKind;

namespace {

// One record of the export file: its 16-bit number and its payload. row(), column() and format()
// read the first three little-endian 16-bit words of the payload. They only apply to cell records,
// which is why the loops below skip the first and the last record.
struct Rec {
    quint16 number = 0;
    QByteArray data;
    int row() const { return qFromLittleEndian<quint16>(data.constData()); }
    int column() const { return qFromLittleEndian<quint16>(data.constData() + 2); }
    int format() const { return qFromLittleEndian<quint16>(data.constData() + 4); }
};

// Splits a file into its records; fails the test on a record that overruns the file.
QList<Rec> records(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray b = f.readAll();
    QList<Rec> out;
    qsizetype pos = 0;
    while (pos + 4 <= b.size()) {
        Rec r;
        r.number = qFromLittleEndian<quint16>(b.constData() + pos);
        const int len = qFromLittleEndian<quint16>(b.constData() + pos + 2);
        if (pos + 4 + len > b.size()) {
            qWarning("record 0x%04x at %lld overruns the file", r.number, qlonglong(pos));
            return {};
        }
        r.data = b.mid(pos + 4, len);
        out << r;
        pos += 4 + len;
    }
    if (pos != b.size())
        return {};
    return out;
}

QByteArray le16(int v)
{
    char b[2];
    qToLittleEndian<quint16>(quint16(v), b);
    return QByteArray(b, 2);
}

// The six bytes every cell record starts with: row, column, and a format that is always 0, as
// goodsPage checks.
QByteArray head(int row, int column)
{
    return le16(row) + le16(column) + le16(0);
}

QByteArray le32(quint32 v)
{
    char b[4];
    qToLittleEndian<quint32>(v, b);
    return QByteArray(b, 4);
}

QByteArray leDouble(double v)
{
    char b[8];
    qToLittleEndian<double>(v, b);
    return QByteArray(b, 8);
}

// The cells as xlrd reads them: cells[row][column] = [ctype, value].
struct Sheet {
    int nrows = -1, ncols = -1;
    QJsonArray cells;
    QString error;
    int type(int r, int c) const { return cells.at(r).toArray().at(c).toArray().at(0).toInt(); }
    QJsonValue value(int r, int c) const { return cells.at(r).toArray().at(c).toArray().at(1); }
    QString text(int r, int c) const { return value(r, c).toString(); }
};
// xlrd's cell types
enum { Empty = 0, Text = 1, Number = 2, Blank = 6 };

// Runs the Python script with the file as argv[1]. xlrd decodes the texts as GB18030. A timeout or
// a nonzero exit leaves nrows at −1 and puts the script's stderr in error.
Sheet xlrd(const QString &file)
{
    // Blank cells are only reported with formatting_info.
    static const char *const script = R"(
import json, sys, xlrd
bk = xlrd.open_workbook(sys.argv[1], encoding_override='gb18030', formatting_info=True)
sh = bk.sheet_by_index(0)
print(json.dumps({'nrows': sh.nrows, 'ncols': sh.ncols,
                  'cells': [[[c.ctype, c.value] for c in sh.row(r)] for r in range(sh.nrows)]}))
)";
    Sheet s;
    QProcess p;
    // The interpreter path is fixed; initTestCase checks that it exists before any test runs.
    p.start(u"/usr/bin/python3"_s, {u"-c"_s, QString::fromLatin1(script), file});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        s.error = QString::fromUtf8(p.readAllStandardError());
        return s;
    }
    const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    // A missing key also gives −1, so bad JSON is not taken for a valid sheet.
    s.nrows = o.value(u"nrows"_s).toInt(-1);
    s.ncols = o.value(u"ncols"_s).toInt(-1);
    s.cells = o.value(u"cells"_s).toArray();
    return s;
}

// A data set made in the test.
class FakeData : public ExportDataSet {
public:
    // A data set whose columns, kinds and rows are set by each test. row must be set before any
    // row is read. failAt names the row whose read fails; −1 never matches a row index.
    QStringList labels;
    QList<CellKind> kinds;
    std::function<QVariantList(int)> row;
    int rows = 0;
    int failAt = -1;

    int fieldCount() const override { return int(labels.size()); }
    QString fieldLabel(int f) const override { return labels.value(f); }
    CellKind fieldKind(int f) const override { return kinds.value(f); }
    int rowCount() const override { return rows; }
    bool readRow(int r, QVariantList *values, QString *error) override
    {
        // The failure carries a fixed message, so failedExportKeepsPreviousFile can check that the
        // writer passes it on unchanged.
        if (r == failAt) {
            *error = u"磁盘读错误"_s;
            return false;
        }
        *values = row(r);
        return true;
    }
};

QByteArray readAll(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Records what the message boxes would have shown.
struct Script {
    QStringList shown;
    Script()
    {
        Msg::setScript([this](const QString &kind, const QString &text) {
            shown << kind + u":"_s + text;
            return true;
        });
    }
    ~Script() { Msg::clearScript(); }
};

// The save dialog answers with this file (empty: cancelled).
struct Chooser {
    explicit Chooser(const QString &file)
    {
        ExportCommand::setFileChooser([file](QWidget *) { return file; });
    }
    ~Chooser() { ExportCommand::setFileChooser({}); }
};

Access fullUser() { return Access(u"店长"_s, RightsLevel::Full); }

// Returns −1 when reportsh does not finish within 120 seconds or does not exit normally; otherwise
// it returns reportsh's exit code. Stderr is only collected when err is given.
int runReportsh(const QStringList &args, QString *err = nullptr)
{
    QProcess p;
    p.start(QDir(qEnvironmentVariable("ZAZUVI_BIN")).filePath(u"reportsh"_s), args);
    if (!p.waitForFinished(120000))
        return -1;
    if (err)
        *err = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Three goods in two classes (one retired), two members.
void fillShop(TestShop &shop)
{
    shop.exec(u"insert into class (class_name) values ('饮料'), ('零食')"_s);
    // Goods ids follow insertion order, 1 to 4. 旧货 has hide −1 and is the retired one the exports
    // leave out. remark NULL and remark '' tell an empty cell apart from an empty text. 可口可乐's
    // stock of 3 is the only one under the low-stock limit.
    shop.exec(u"insert into goods (barcode, goods_no, name, costprice, price, price2, guige, amount, unit, class_name, "
              "in_date, sold, ifaddup, ifdis, hide, remark) values "
              "('6901', 'A1', '可口可乐', 1.5, 2.5, 2.3, '500ml', 3, '瓶', '饮料', '2016-03-05 09:00:00', 7, -1, -1, 0, NULL),"
              "('6902', 'A2', '薯片', 3, 4.5, NULL, NULL, 20, '袋', '零食', '2016-03-06 10:00:00', 0, 0, 0, 0, '新品'),"
              "('6903', 'A3', '雪碧', 1.2, 2, 2, NULL, 50, '瓶', '饮料', '2016-03-07 11:00:00', 1, -1, 0, 0, ''),"
              "('6904', 'A4', '旧货', 1, 1, 1, NULL, 0, '个', '饮料', NULL, 0, -1, -1, -1, NULL)"_s);
    // M001 has a NULL remark and M002 a text remark, and lunar 0 and −1 give the encoded-integer
    // checks in memberPage values to compare.
    shop.exec(u"insert into member (card_id, name, tel, lunar, discount, addup, exchange, buy_times, status, fromdate, "
              "enddate, remark) values "
              "('M001', '张三', '13800000001', 0, 95, 120.5, 20, 3, -1, '2016-01-01', '2020-12-31', NULL),"
              "('M002', '李四', '13800000002', -1, 100, 8, 0, 1, 0, '2016-02-01', '2020-12-31', '老客户')"_s);
}

}  // namespace

class TestExport : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Fails at the start of the run instead of in every test that reads a file back.
        QVERIFY2(QFile::exists(u"/usr/bin/python3"_s), "Debian's python3 with python3-xlrd is needed");
    }

    void cellKinds_data();
    void cellKinds();
    void recordsByteByByte();
    void textCutAtCharacterBoundary_data();
    void textCutAtCharacterBoundary();
    void longTextReadBack();
    void rowLimit();
    void failedExportKeepsPreviousFile();
    void goodsPage();
    void goodsPageHeldEdits();
    void goodsPageFailures();
    void memberPage();
    void reportshExport_data();
    void reportshExport();
};

void TestExport::cellKinds_data()
{
    QTest::addColumn<QString>("declared");
    QTest::addColumn<CellKind>("kind");
    // The declared type is matched without regard to case; an empty type, as for a computed
    // column, falls back to text.
    QTest::newRow("SMALLINT") << u"SMALLINT"_s << CellKind::Whole;
    QTest::newRow("smallint") << u"smallint"_s << CellKind::Whole;
    QTest::newRow("INT") << u"INT"_s << CellKind::Whole;
    // A 64-bit id does not fit the whole-number cell: text.
    QTest::newRow("INTEGER") << u"INTEGER"_s << CellKind::Text;
    QTest::newRow("BIGINT") << u"BIGINT"_s << CellKind::Text;
    QTest::newRow("FLOAT") << u"FLOAT"_s << CellKind::Float;
    QTest::newRow("DECIMAL(10,2)") << u"DECIMAL(10,2)"_s << CellKind::Float;
    QTest::newRow("VARCHAR(20)") << u"VARCHAR(20)"_s << CellKind::Text;
    QTest::newRow("TEXT") << u"TEXT"_s << CellKind::Text;
    QTest::newRow("DATETIME") << u"DATETIME"_s << CellKind::Text;
    QTest::newRow("expression") << QString() << CellKind::Text;
}

void TestExport::cellKinds()
{
    QFETCH(QString, declared);
    QFETCH(CellKind, kind);
    QCOMPARE(Excel::cellKindOf(declared), kind);
}

// Four columns of mixed kinds and four rows that feed each column values of other kinds. This pins
// which record each value becomes and its exact bytes.
void TestExport::recordsByteByByte()
{
    QTemporaryDir dir;
    FakeData d;
    d.labels = {u"名称"_s, u"ifdis"_s, u"price"_s, u"goods_id"_s};
    d.kinds = {CellKind::Text, CellKind::Whole, CellKind::Float, CellKind::Text};
    const QList<QVariantList> rows{
        {u"可乐"_s, -1LL, 2.5, 123456789012LL},
        {QVariant(), 0LL, QVariant(), u""_s},
        // Beyond the encoded integer's 30 bits; text in number columns stays text.
        {u"x"_s, qlonglong(1) << 40, u"abc"_s, QVariant()},
        {u"y"_s, u"n/a"_s, 7LL, 1.5},
    };
    d.rows = int(rows.size());
    d.row = [&](int r) { return rows.at(r); };
    const QString file = dir.filePath(u"a.xls"_s);
    TDS2Excel writer(d);
    QVERIFY2(writer.Save2File(file, true), qPrintable(writer.errorString()));

    const QList<Rec> recs = records(file);
    // Beginning, n × (m + 1) cells, end.
    QCOMPARE(recs.size(), 1 + 4 * 5 + 1);
    QCOMPARE(recs.first().number, quint16(0x0809));
    QCOMPARE(recs.first().data, le16(0) + le16(0x10) + le16(0) + le16(0));
    QCOMPARE(recs.last().number, quint16(0x000A));
    QVERIFY(recs.last().data.isEmpty());

    const auto label = [](int r, int c, const QByteArray &bytes) {
        // A text record is the cell head, a 16-bit byte count and the GB18030 bytes.
        return qMakePair(quint16(0x0204), QByteArray(head(r, c) + le16(int(bytes.size())) + bytes));
    };
    const QList<QPair<quint16, QByteArray>> expected{
        label(0, 0, toAnsi(u"名称"_s)), label(0, 1, "ifdis"), label(0, 2, "price"), label(0, 3, "goods_id"),
        label(1, 0, toAnsi(u"可乐"_s)),
        {0x027E, head(1, 1) + le32(quint32(-1 * 4 + 2))},
        {0x0203, head(1, 2) + leDouble(2.5)},
        label(1, 3, "123456789012"),
        {0x0201, head(2, 0)},
        {0x027E, head(2, 1) + le32(2)},
        {0x0201, head(2, 2)},
        label(2, 3, ""),  // an empty text is not NULL
        label(3, 0, "x"),
        {0x0203, head(3, 1) + leDouble(double(qlonglong(1) << 40))},
        label(3, 2, "abc"),
        {0x0201, head(3, 3)},
        label(4, 0, "y"),
        label(4, 1, "n/a"),
        {0x0203, head(4, 2) + leDouble(7)},
        label(4, 3, "1.5"),
    };
    // Records follow row by row and, within a row, left to right; recs.at(i + 1) skips the
    // beginning record.
    for (int i = 0; i < expected.size(); ++i) {
        const Rec &r = recs.at(i + 1);
        QCOMPARE(r.number, expected.at(i).first);
        QCOMPARE(r.data, expected.at(i).second);
    }

    // An independent reader agrees on the texts and numbers.
    const Sheet s = xlrd(file);
    QVERIFY2(s.error.isEmpty(), qPrintable(s.error));
    QCOMPARE(s.nrows, 5);
    QCOMPARE(s.ncols, 4);
    QCOMPARE(s.text(0, 0), u"名称"_s);
    QCOMPARE(s.text(1, 0), u"可乐"_s);
    QCOMPARE(s.value(1, 1).toDouble(), -1.0);
    QCOMPARE(s.value(1, 2).toDouble(), 2.5);
    // xlrd sees a NULL as Blank and an empty string as Text, matching the two different records
    // written above.
    QCOMPARE(s.type(2, 0), int(Blank));
    QCOMPARE(s.type(2, 3), int(Text));
    QCOMPARE(s.value(3, 1).toDouble(), double(qlonglong(1) << 40));
}

void TestExport::textCutAtCharacterBoundary_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxBytes");
    QTest::addColumn<QString>("kept");
    // 'a' is one byte, 中 two, 𠀀 (outside the BMP) four.
    const QString t = u"a中𠀀b"_s;
    QTest::newRow("fits") << t << 8 << t;
    QTest::newRow("last byte cut") << t << 7 << u"a中𠀀"_s;
    QTest::newRow("inside the four-byte character") << t << 6 << u"a中"_s;
    QTest::newRow("one byte into it") << t << 4 << u"a中"_s;
    QTest::newRow("inside the two-byte character") << t << 2 << u"a"_s;
    QTest::newRow("nothing fits") << u"中"_s << 1 << QString();
}

void TestExport::textCutAtCharacterBoundary()
{
    QFETCH(QString, text);
    QFETCH(int, maxBytes);
    QFETCH(QString, kept);
    QStringEncoder enc("GB18030");
    const QByteArray bytes = Excel::textBytes(enc, text, maxBytes);
    // The kept bytes must fit the limit and be exactly the encoding of the kept text, so no half
    // of a character remains.
    QVERIFY(bytes.size() <= maxBytes);
    QCOMPARE(fromAnsi(bytes), kept);
    QCOMPARE(bytes, toAnsi(kept));
}

void TestExport::longTextReadBack()
{
    // 40 000 Chinese characters are 80 000 bytes: more than a record holds.
    QTemporaryDir dir;
    FakeData d;
    d.labels = {u"remark"_s, u"n"_s};
    d.kinds = {CellKind::Text, CellKind::Whole};
    const QString longText = u"a"_s + QString(40000, QChar(u'中'));
    d.rows = 1;
    d.row = [&](int) { return QVariantList{longText, 5LL}; };
    const QString file = dir.filePath(u"long.xls"_s);
    TDS2Excel writer(d);
    QVERIFY(writer.Save2File(file, true));
    const QList<Rec> recs = records(file);
    // Beginning, the two head labels, the two cells, and end; index 3 is the long text in row 1,
    // column 0.
    QCOMPARE(recs.size(), 1 + 4 + 1);
    const Rec &cell = recs.at(3);
    QCOMPARE(cell.number, quint16(0x0204));
    // The 16-bit length caps a record at 0xFFFF bytes. Take away 8 bytes of head and byte count,
    // and 1 byte for 'a'; that leaves 65526 bytes, which is 32763 two-byte characters.
    QCOMPARE(cell.data.size(), 0xFFFF);  // 1 + 2 × 32763 bytes of text fill the record to its last byte
    const Sheet s = xlrd(file);
    QVERIFY2(s.error.isEmpty(), qPrintable(s.error));
    QCOMPARE(s.text(1, 0), longText.left(1 + (0xFFFF - 8 - 1) / 2));
    QCOMPARE(s.value(1, 1).toDouble(), 5.0);  // the next cell is intact
}

void TestExport::rowLimit()
{
    QTemporaryDir dir;
    FakeData d;
    d.labels = {u"n"_s};
    d.kinds = {CellKind::Whole};
    d.row = [](int r) { return QVariantList{qlonglong(r)}; };
    const QString file = dir.filePath(u"rows.xls"_s);

    // The head row and 65 535 data rows use every row number.
    d.rows = 65535;
    TDS2Excel writer(d);
    QVERIFY(writer.Save2File(file, true));
    const QList<Rec> recs = records(file);
    QCOMPARE(recs.size(), 1 + 65536 + 1);
    QCOMPARE(recs.at(recs.size() - 2).row(), 65535);
    // The last data row holds r = 65534, encoded as 65534 × 4 + 2.
    QCOMPARE(recs.at(recs.size() - 2).data.mid(6), le32(quint32(65534 * 4 + 2)));

    // One more would wrap round to row 0: refused, and the file written before stays.
    const QByteArray before = readAll(file);
    // With 65536 data rows the last one would need row 65536, which does not fit in 16 bits, so
    // the writer must refuse before touching the file.
    d.rows = 65536;
    QVERIFY(!writer.Save2File(file, true));
    QCOMPARE(writer.errorString(), TDS2Excel::tooManyRowsText(65536));
    QVERIFY(writer.errorString().contains(u"65535"_s));
    QCOMPARE(readAll(file), before);
}

void TestExport::failedExportKeepsPreviousFile()
{
    QTemporaryDir dir;
    FakeData d;
    d.labels = {u"name"_s};
    d.kinds = {CellKind::Text};
    d.rows = 100000 / 2;  // beyond one write of the buffer
    d.row = [](int r) { return QVariantList{u"商品%1"_s.arg(r)}; };
    const QString file = dir.filePath(u"old.xls"_s);
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("the previous export");
    }

    // A row that cannot be read half-way: nothing replaces the old file, nothing is left behind.
    d.failAt = 40000;
    TDS2Excel writer(d);
    QVERIFY(!writer.Save2File(file, true));
    QCOMPARE(writer.errorString(), u"磁盘读错误"_s);
    QCOMPARE(readAll(file), QByteArray("the previous export"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"old.xls"_s});

    // A folder that does not exist: the system's reason.
    d.failAt = -1;
    QVERIFY(!writer.Save2File(dir.filePath(u"missing/new.xls"_s), true));
    QVERIFY2(writer.errorString().contains(u"No such file"_s, Qt::CaseInsensitive), qPrintable(writer.errorString()));

    // Only for a non-root user: root is not stopped by permission bits, and the replace would then
    // succeed.
    if (geteuid() != 0) {
        // A read-only file is not replaced behind the owner's back.
        QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner));
        QVERIFY(!writer.Save2File(file, true));
        QVERIFY(!writer.errorString().isEmpty());
        QCOMPARE(readAll(file), QByteArray("the previous export"));
    }

    // Once the rights are restored the same writer succeeds: beginning, one head label, one cell
    // per row, and end.
    QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QVERIFY(writer.Save2File(file, true));
    const QList<Rec> recs = records(file);
    QCOMPARE(recs.size(), 1 + 1 + d.rows + 1);
}

void TestExport::goodsPage()
{
    TestShop shop;
    fillShop(shop);
    QWidget window;
    const Access access = fullUser();
    GoodsListPage page(PageContext{shop.store(), access, shop.path(), &window, u"商品浏览"_s}, &window);
    // Restricting the list to 饮料 hides the retired 旧货, so two goods remain. Sorting by price and
    // putting the cursor on row 1 then lets the test check that the export leaves order and cursor
    // alone.
    page.pageShown();
    // The drinks only, sorted by price, the cursor on the second row.
    page.typeCbx->setCurrentText(u"饮料"_s);
    page.applyFilter();
    page.goodstbl->sort(GoodsListModel::Price, Qt::AscendingOrder);
    QCOMPARE(page.goodstbl->rowCount(), 2);
    page.goodsDBGrid->setCurrentRow(1);
    const qint64 current = page.goodstbl->goodsId(1);

    const QString file = shop.file(u"商品.xls"_s);
    Script script;
    // The name is given without an extension, and the file is expected with .xls added.
    Chooser chooser(shop.file(u"商品"_s));  // the extension is added
    QTest::mouseClick(page.excelBtn, Qt::LeftButton);
    QCOMPARE(script.shown, QStringList{u"info:数据已成功导出"_s});
    QCOMPARE(page.goodsDBGrid->currentRow(), 1);
    QCOMPARE(page.goodstbl->goodsId(1), current);

    const Sheet s = xlrd(file);
    QVERIFY2(s.error.isEmpty(), qPrintable(s.error));
    const QStringList fields{u"goods_id"_s, u"barcode"_s, u"goods_no"_s, u"name"_s, u"costprice"_s, u"price"_s,
                             u"price2"_s, u"guige"_s, u"amount"_s, u"unit"_s, u"class_name"_s, u"in_date"_s,
                             u"sold"_s, u"ifaddup"_s, u"ifdis"_s, u"hide"_s, u"remark"_s};
    QCOMPARE(s.ncols, fields.size());
    QCOMPARE(s.nrows, 2 + 1);
    for (int c = 0; c < fields.size(); ++c) {
        QCOMPARE(s.type(0, c), int(Text));
        QCOMPARE(s.text(0, c), fields.at(c));
    }
    // Only the drinks that are not retired, in the list's order: 雪碧 (2.00) before 可口可乐 (2.50).
    const int name = 3, goodsId = 0, amount = 8, price = 5, guige = 7, ifdis = 14, remark = 16, inDate = 11;
    QCOMPARE(s.text(1, name), u"雪碧"_s);
    QCOMPARE(s.text(2, name), u"可口可乐"_s);
    QCOMPARE(s.type(2, goodsId), int(Text));
    // goods_id is INTEGER, so it is exported as text, as the INTEGER row in cellKinds expects.
    QCOMPARE(s.text(2, goodsId), u"1"_s);
    QCOMPARE(s.type(2, amount), int(Number));
    QCOMPARE(s.value(2, amount).toDouble(), 3.0);
    QCOMPARE(s.value(2, price).toDouble(), 2.5);
    QCOMPARE(s.text(2, guige), u"500ml"_s);
    QCOMPARE(s.text(2, inDate), u"2016-03-05 09:00:00"_s);
    QCOMPARE(s.value(2, ifdis).toDouble(), -1.0);
    QCOMPARE(s.value(1, ifdis).toDouble(), 0.0);
    QCOMPARE(s.type(2, remark), int(Blank));  // NULL
    QCOMPARE(s.type(1, remark), int(Text));   // an empty text
    QCOMPARE(s.type(1, guige), int(Blank));

    // What xlrd cannot tell apart: whole numbers in encoded-integer records, prices and
    // stock in floating-point records, whatever their value.
    const QList<Rec> recs = records(file);
    // 17 columns × (2 goods + the head row), plus the beginning and end records.
    QCOMPARE(recs.size(), 1 + fields.size() * 3 + 1);
    for (const Rec &r : recs.mid(1, recs.size() - 2)) {
        if (r.row() == 0)
            continue;
        const QString field = fields.at(r.column());
        // Flags are written as encoded integers. Prices and stock are written as floating point
        // even when the value is whole, like the stock of 3. goods_id is written as text.
        if (field == u"ifdis"_s || field == u"ifaddup"_s || field == u"hide"_s)
            QCOMPARE(r.number, quint16(0x027E));
        else if (field == u"amount"_s || field == u"price"_s || field == u"sold"_s || field == u"costprice"_s
                 || field == u"price2"_s)
            QCOMPARE(r.number, quint16(0x0203));
        else if (field == u"goods_id"_s)
            QCOMPARE(r.number, quint16(0x0204));
        QCOMPARE(r.format(), 0);
    }
    // The menu entry does the same; cancelling the dialog does nothing.
    script.shown.clear();
    // The file is removed first, so its absence after the cancelled dialog shows that nothing was
    // written.
    QFile::remove(file);
    {
        Chooser cancel{QString()};
        page.excelAct->trigger();
    }
    QVERIFY(script.shown.isEmpty());
    QVERIFY(!QFile::exists(file));
}

void TestExport::goodsPageHeldEdits()
{
    TestShop shop;
    fillShop(shop);
    QWidget window;
    const Access access = fullUser();
    GoodsListPage page(PageContext{shop.store(), access, shop.path(), &window, u"商品浏览"_s}, &window);
    page.pageShown();
    // In edit mode the name change is held in the model and not saved, which lets the export be
    // checked against unsaved edits.
    page.setEditMode(true);
    // rowOfGoods finds 薯片 (goods id 2) wherever the list puts it; row + 1 below skips the sheet's
    // head row.
    const int row = page.goodstbl->rowOfGoods(2);
    QVERIFY(page.goodstbl->setData(page.goodstbl->index(row, GoodsListModel::Name), u"薯片(大)"_s));
    const QString file = shop.file(u"held.xls"_s);
    Script script;
    Chooser chooser(file);
    QVERIFY(page.exportList());
    // The file shows the list as it stands; the store still has the old name until saved.
    const Sheet s = xlrd(file);
    QVERIFY2(s.error.isEmpty(), qPrintable(s.error));
    QCOMPARE(s.text(row + 1, 3), u"薯片(大)"_s);
    QCOMPARE(shop.scalar(u"select name from goods where goods_id=2"_s).toString(), u"薯片"_s);
    QVERIFY(page.goodstbl->hasPendingEdits());
}

void TestExport::goodsPageFailures()
{
    TestShop shop;
    fillShop(shop);
    QWidget window;
    const Access access = fullUser();
    GoodsListPage page(PageContext{shop.store(), access, shop.path(), &window, u"商品浏览"_s}, &window);
    page.pageShown();
    Script script;
    {
        // The folder does not exist, so the export fails with exactly one error message naming the
        // file and the system's reason, and no success message is shown.
        Chooser chooser(shop.file(u"nowhere/goods.xls"_s));
        QVERIFY(!page.exportList());
    }
    QCOMPARE(script.shown.size(), 1);
    QVERIFY2(script.shown.first().startsWith(u"error:"_s), qPrintable(script.shown.first()));
    QVERIFY(script.shown.first().contains(u"goods.xls"_s));
    QVERIFY(script.shown.first().contains(u"No such file"_s, Qt::CaseInsensitive));
    QVERIFY(!script.shown.join(u'\n').contains(ExportCommand::doneText()));

    // Without full rights the export is disabled and refused.
    const Access partial(u"王芳"_s, RightsLevel::Partial);
    GoodsListPage limited(PageContext{shop.store(), partial, shop.path(), &window, u"商品浏览"_s}, &window);
    limited.pageShown();
    QVERIFY(!limited.excelBtn->isEnabled());
    QVERIFY(!limited.excelAct->isEnabled());
    script.shown.clear();
    // This chooser stays in place to the end, so a refused export cannot be blamed on a cancelled
    // dialog.
    Chooser chooser(shop.file(u"limited.xls"_s));
    QVERIFY(!limited.exportList());
    QVERIFY(!QFile::exists(shop.file(u"limited.xls"_s)));
}

void TestExport::memberPage()
{
    TestShop shop;
    fillShop(shop);
    MemberPage page(shop.store());
    page.pageShown();
    page.memberGrid->setCurrentRow(1);
    const QString file = shop.file(u"members.xls"_s);
    Script script;
    Chooser chooser(file);
    QTest::mouseClick(page.excelBtn, Qt::LeftButton);
    QCOMPARE(script.shown, QStringList{u"info:数据已成功导出"_s});
    QCOMPARE(page.memberGrid->currentRow(), 1);

    Sheet s = xlrd(file);
    QVERIFY2(s.error.isEmpty(), qPrintable(s.error));
    const QStringList fields{u"card_id"_s, u"name"_s,      u"tel"_s,      u"birthday"_s,      u"lunar"_s,
                             u"addr"_s,    u"email"_s,     u"mtype"_s,    u"discount"_s,      u"addup"_s,
                             u"exchange"_s, u"buy_times"_s, u"status"_s,  u"fromdate"_s,      u"enddate"_s,
                             u"totalrecharge"_s, u"balance"_s, u"remark"_s, u"jfremain"_s};
    // The head row and the two members.
    QCOMPARE(s.nrows, 3);
    QCOMPARE(s.ncols, fields.size());
    for (int c = 0; c < fields.size(); ++c)
        QCOMPARE(s.text(0, c), fields.at(c));
    QCOMPARE(s.text(1, 1), u"张三"_s);
    QCOMPARE(s.value(1, fields.indexOf(u"jfremain"_s)).toDouble(), 100.5);
    QCOMPARE(s.value(1, fields.indexOf(u"addup"_s)).toDouble(), 120.5);
    // INTEGER columns are text, SMALLINT ones whole numbers.
    QCOMPARE(s.type(1, fields.indexOf(u"discount"_s)), int(Text));
    QCOMPARE(s.text(1, fields.indexOf(u"discount"_s)), u"95"_s);
    QCOMPARE(s.value(2, fields.indexOf(u"lunar"_s)).toDouble(), -1.0);
    QCOMPARE(s.type(1, fields.indexOf(u"remark"_s)), int(Blank));
    QCOMPARE(s.text(2, fields.indexOf(u"remark"_s)), u"老客户"_s);
    const QList<Rec> recs = records(file);
    QCOMPARE(recs.size(), 1 + fields.size() * 3 + 1);
    for (const Rec &r : recs.mid(1, recs.size() - 2)) {
        if (r.row() == 0)
            continue;
        const QString field = fields.at(r.column());
        if (field == u"jfremain"_s || field == u"addup"_s)
            QCOMPARE(r.number, quint16(0x0203));
        else if (field == u"lunar"_s || field == u"status"_s)
            QCOMPARE(r.number, quint16(0x027E));
    }

    // A search narrows the list, and the export follows it.
    page.memqryEdit->setText(u"李四"_s);
    page.search();
    QVERIFY(page.exportList());
    s = xlrd(file);
    QCOMPARE(s.nrows, 2);
    QCOMPARE(s.text(1, 0), u"M002"_s);
}

void TestExport::reportshExport_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("column0");  // the first column read back, head row included
    QTest::newRow("goods") << QStringList{u"goods"_s} << 0 << QStringList{u"goods_id"_s, u"1"_s, u"2"_s, u"3"_s};
    QTest::newRow("goods of a class") << QStringList{u"goods"_s, u"--class"_s, u"零食"_s} << 0
                                      << QStringList{u"goods_id"_s, u"2"_s};
    // A class with no goods still exits 0 and writes the head row alone, while the unknown class 饮
    // below exits 2.
    QTest::newRow("goods without a class") << QStringList{u"goods"_s, u"--class"_s, u"未分组"_s} << 0
                                           << QStringList{u"goods_id"_s};
    // low_warning is 5: stock 3 only.
    QTest::newRow("low stock") << QStringList{u"goods"_s, u"--low-stock"_s} << 0
                               << QStringList{u"goods_id"_s, u"1"_s};
    QTest::newRow("members") << QStringList{u"members"_s} << 0 << QStringList{u"card_id"_s, u"M001"_s, u"M002"_s};
    QTest::newRow("unknown class") << QStringList{u"goods"_s, u"--class"_s, u"饮"_s} << 2 << QStringList{};
    QTest::newRow("class of members") << QStringList{u"members"_s, u"--class"_s, u"饮料"_s} << 2 << QStringList{};
    QTest::newRow("no list") << QStringList{} << 2 << QStringList{};
    QTest::newRow("unknown list") << QStringList{u"orders"_s} << 2 << QStringList{};
    QTest::newRow("pdf") << QStringList{u"goods"_s, u"--pdf"_s, u"x.pdf"_s} << 2 << QStringList{};
}

void TestExport::reportshExport()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QStringList, column0);
    TestShop shop;
    fillShop(shop);
    const QString file = shop.file(u"out.xls"_s);
    QString err;
    // The shop folder and "export" come first and --xls with the output file comes last, so each
    // row only supplies the middle arguments.
    QCOMPARE(runReportsh(QStringList{shop.path(), u"export"_s} + args + QStringList{u"--xls"_s, file}, &err), exitCode);
    // Any failure must print a reason to stderr and must not create the output file.
    if (exitCode != 0) {
        QVERIFY(!err.isEmpty());
        QVERIFY(!QFile::exists(file));
        return;
    }
    const Sheet s = xlrd(file);
    QVERIFY2(s.error.isEmpty(), qPrintable(s.error));
    QStringList got;
    for (int r = 0; r < s.nrows; ++r)
        got << s.text(r, 0);
    QCOMPARE(got, column0);
}

QTEST_MAIN(TestExport)
#include "tst_export.moc"
