/*
 * Keeps held sales on disk: each sale is a JSON file named by its order number, listed in the XML
 * index hlist.xml with its date, sum and cashier. hold, take and remove each take a Turn, a lock
 * file beside the index, before touching the index or the files, and removeLocked expects that
 * lock to be held already; entries and read take no lock. hold writes the sale file first and the
 * index second, and deletes the file if the index cannot be saved. read decodes a file and passes
 * its lines through m_check before handing them out.
 */
#include "heldsales.h"

#include "goods.h"
#include "money.h"
#include "orderno.h"
#include "store.h"

#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>

namespace {

const QString kFormat = QStringLiteral("zazuvi-held-sale");

// QSaveFile writes to a temporary file and replaces the target only on commit, so a failed write
// leaves the old file as it was.
bool writeWhole(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

// One till's turn at the index and the files. A lock left by a till that was killed is
// taken over once its process is gone.
class Turn {
public:
    Turn(const QString &path, int timeoutMs)
        : m_lock(path)
    {
        // A lock older than 30000 ms counts as stale, and tryLock waits up to timeoutMs. The lock
        // is released when the Turn is destroyed at the end of the caller's scope.
        m_lock.setStaleLockTime(30000);
        m_ok = m_lock.tryLock(timeoutMs);
    }
    bool ok() const { return m_ok; }

private:
    QLockFile m_lock;
    bool m_ok = false;
};

} // namespace

bool HeldEntry::damaged() const
{
    return !HeldSales::validNumber(no);
}

HeldSales::HeldSales(const QString &folder)
    : m_folder(folder)
{
    // The trailing slash lets every path be folder plus name; an empty folder stays empty, which
    // makes the paths relative.
    if (!m_folder.isEmpty() && !m_folder.endsWith(QLatin1Char('/')))
        m_folder += QLatin1Char('/');
}

bool HeldSales::validNumber(const QString &no)
{
    // Exactly 11 characters, each an ASCII digit from 0 to 9.
    if (no.size() != 11)
        return false;
    for (QChar c : no)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

QString HeldSales::indexPath() const
{
    return m_folder + QStringLiteral("hlist.xml");
}

QString HeldSales::lockPath() const
{
    return m_folder + QStringLiteral("hlist.xml.lock");
}

QString HeldSales::filePath(const QString &no) const
{
    // Any other number gets an empty path, which removeLocked tests before deleting.
    return validNumber(no) ? m_folder + no + QStringLiteral(".txt") : QString();
}

QString HeldSales::checkLines(Store &store, SaleLines *lines)
{
    // The first problem ends the check and comes back as a message; lines before it have already
    // been refreshed.
    for (SaleLine &line : *lines) {
        const QString what = QStringLiteral("商品") + line[SaleLine::Name] + QStringLiteral("：");
        double q = 0;
        if (Bounds::quantity(line[SaleLine::Qty], &q) != Bounds::Read::Ok)
            return what + QStringLiteral("数量") + line[SaleLine::Qty] + QStringLiteral("无效");
        if (Bounds::money(line[SaleLine::Amount], nullptr) != Bounds::Read::Ok)
            return what + QStringLiteral("金额") + line[SaleLine::Amount] + QStringLiteral("无效");
        if (!line.labelAmount.isEmpty() && Bounds::money(line.labelAmount, nullptr) != Bounds::Read::Ok)
            return what + QStringLiteral("金额") + line.labelAmount + QStringLiteral("无效");
        bool ok = false;
        const qlonglong id = line[SaleLine::GoodsId].trimmed().toLongLong(&ok);
        if (!ok)
            return what + QStringLiteral("商品编号无效");
        const Rows rows = store.select(QStringLiteral("select * from goods where goods_id=:id"),
                                       {{QStringLiteral("id"), id}}, &ok);
        // A failed query returns the store's own error rather than a line message.
        if (!ok)
            return store.lastError();
        if (rows.isEmpty())
            return what + QStringLiteral("商品已不存在（编号") + QString::number(id) + QStringLiteral("）");
        // What the store says of the goods, as a scan would; the held quantity, rate and
        // amount stay, and the recount prices the line from them.
        const GoodsRecord g = GoodsRecord::fromRow(rows, 0);
        // A member price of 0 or less means none, so only a positive one is bounded.
        if (!Bounds::moneyInRange(g.price) || !Bounds::moneyInRange(std::max(g.price2, 0.0)))
            return what + Bounds::moneyOutOfRangeText();
        line.caption = g.barcode;
        line[SaleLine::Name] = g.name;
        line[SaleLine::Price] = formatMoney(g.price);
        line[SaleLine::MemberPrice] = g.price2 > 0 ? formatMoney(g.price2) : QString();
        line[SaleLine::UnitCost] = g.costprice;
        // The cost amount is recomputed from the held quantity and the current cost price: 3 at
        // 2.50 gives 7.5 before formatting.
        line[SaleLine::CostAmount] = formatMoney(q * StrToFloatEx(g.costprice));
        line[SaleLine::IfDis] = g.ifdis;
        line[SaleLine::IfAddup] = g.ifaddup;
        line[SaleLine::GoodsId] = g.goodsId;
    }
    return {};
}

QByteArray HeldSales::encode(const SaleLines &lines)
{
    QJsonArray rows;
    for (const SaleLine &line : lines) {
        QJsonArray texts;
        for (const QString &t : line.sub)
            texts.append(t);
        QJsonObject row{{QStringLiteral("barcode"), line.caption}, {QStringLiteral("texts"), texts}};
        // weighed and labelAmount are written only when set; decode reads their absence as false
        // and empty.
        if (line.weighed)
            row.insert(QStringLiteral("weighed"), true);
        if (!line.labelAmount.isEmpty())
            row.insert(QStringLiteral("labelAmount"), line.labelAmount);
        rows.append(row);
    }
    // version is written, but decode checks only format.
    const QJsonObject doc{{QStringLiteral("format"), kFormat}, {QStringLiteral("version"), 1},
                          {QStringLiteral("lines"), rows}};
    return QJsonDocument(doc).toJson(QJsonDocument::Indented);
}

bool HeldSales::decode(const QByteArray &bytes, SaleLines *lines)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject o = doc.object();
    if (o.value(QStringLiteral("format")).toString() != kFormat || !o.value(QStringLiteral("lines")).isArray())
        return false;
    SaleLines out;
    for (const QJsonValue &v : o.value(QStringLiteral("lines")).toArray()) {
        const QJsonObject row = v.toObject();
        const QJsonValue caption = row.value(QStringLiteral("barcode"));
        const QJsonArray texts = row.value(QStringLiteral("texts")).toArray();
        // One bad row rejects the whole file, and *lines is written only after every row has been
        // read, so a failure leaves it untouched.
        if (!caption.isString() || texts.size() != SaleLine::SubCount)
            return false;
        SaleLine line;
        line.caption = caption.toString();
        line.weighed = row.value(QStringLiteral("weighed")).toBool();
        line.labelAmount = row.value(QStringLiteral("labelAmount")).toString();
        for (int i = 0; i < SaleLine::SubCount; ++i) {
            if (!texts.at(i).isString())
                return false;
            line.sub[i] = texts.at(i).toString();
        }
        out.append(line);
    }
    if (lines)
        *lines = out;
    return true;
}

bool HeldSales::loadIndex(Index *index, bool *exists, QString *error) const
{
    // A missing file is a successful, empty index with exists false and the root name hlist.
    index->rootName = QStringLiteral("hlist");
    index->items.clear();
    QFile f(indexPath());
    *exists = f.exists();
    if (!*exists)
        return true;
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    const QByteArray bytes = f.readAll();
    if (bytes.trimmed().isEmpty())
        return true;  // an empty file made by hand stands for an empty list
    QXmlStreamReader xml(bytes);
    int depth = 0;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (depth == 1) {
                // The root name is kept so saveIndex writes the same one back.
                index->rootName = xml.name().toString();
            } else if (depth == 2) {
                // Every child of the document element is a held sale, whatever its name.
                const QXmlStreamAttributes a = xml.attributes();
                index->items.append({a.value(QStringLiteral("no")).toString(), a.value(QStringLiteral("date")).toString(),
                                     a.value(QStringLiteral("sum")).toString(), a.value(QStringLiteral("by")).toString()});
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    // On a parse error the entries read before it stay in index->items.
    if (xml.hasError()) {
        if (error)
            *error = xml.errorString();
        return false;
    }
    return true;
}

bool HeldSales::saveIndex(const Index &index, QString *error) const
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(index.rootName.isEmpty() ? QStringLiteral("hlist") : index.rootName);
    for (const HeldEntry &e : index.items) {
        // Children are always written as item, whatever names the file had.
        xml.writeStartElement(QStringLiteral("item"));
        xml.writeAttribute(QStringLiteral("no"), e.no);
        xml.writeAttribute(QStringLiteral("date"), e.date);
        xml.writeAttribute(QStringLiteral("sum"), e.sum);
        xml.writeAttribute(QStringLiteral("by"), e.by);
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return writeWhole(indexPath(), bytes, error);
}

QString HeldSales::hold(const SaleLines &lines, const QString &sum, const QString &cashier, const QDateTime &now,
                        QString *error)
{
    // Without the lock nothing is written and the error is BusyText.
    const Turn turn(lockPath(), m_lockTimeoutMs);
    if (!turn.ok()) {
        if (error)
            *error = BusyText;
        return {};
    }
    Index index;
    bool exists = false;
    QString why;
    if (!loadIndex(&index, &exists, &why)) {
        // Rewriting a damaged index would drop the sales it still lists.
        if (error)
            *error = QStringLiteral("挂单列表 hlist.xml 无法读取，未能挂单：") + why;
        return {};
    }
    // A number in use (a file, or an entry of the index) moves on to the next second,
    // so a second hold within one second does not overwrite the first.
    const QString no = allocateOrderNumber(now, [&](const QString &candidate) {
        if (QFileInfo::exists(filePath(candidate)))
            return true;
        for (const HeldEntry &e : index.items)
            if (e.no == candidate)
                return true;
        return false;
    });
    // The sale file goes first; if it fails, the index is untouched.
    if (!writeWhole(filePath(no), encode(lines), &why)) {
        if (error)
            *error = QStringLiteral("挂单文件无法写入，未能挂单：") + why;
        return {};
    }
    index.items.append({no, now.toString(QStringLiteral("yyyy-MM-dd HH:mm")), sum, cashier});
    if (!saveIndex(index, &why)) {
        // The index could not take the new entry, so the file just written is deleted to keep the
        // two in step.
        QFile::remove(filePath(no));
        if (error)
            *error = QStringLiteral("挂单列表 hlist.xml 无法写入，未能挂单：") + why;
        return {};
    }
    // An empty return means failure, with the reason in error.
    return no;
}

QList<HeldEntry> HeldSales::entries(bool *ok) const
{
    Index index;
    bool exists = false;
    // No lock is taken for reading; a damaged index gives ok false but still lists what was read.
    const bool good = loadIndex(&index, &exists, nullptr);
    if (ok)
        *ok = good;
    QList<HeldEntry> out;
    // Walking backwards puts the last entry appended, the newest hold, first.
    for (qsizetype i = index.items.size() - 1; i >= 0; --i)
        out.append(index.items.at(i));
    return out;
}

HeldSales::Recall HeldSales::read(const QString &no, SaleLines *lines, QString *why) const
{
    // Checks run in order: a valid number, the file present, the file decoded, then m_check on the
    // lines; *lines is set only on Ok.
    if (!validNumber(no)) {
        if (why)
            *why = DamagedEntry;
        return Recall::Damaged;
    }
    QFile f(filePath(no));
    if (!f.exists()) {
        if (why)
            *why = MissingFile;
        return Recall::Missing;
    }
    SaleLines read;
    if (!f.open(QIODevice::ReadOnly) || !decode(f.readAll(), &read)) {
        if (why)
            *why = UnreadableFile;
        return Recall::Unreadable;
    }
    if (m_check) {
        const QString problem = m_check(&read);
        if (!problem.isEmpty()) {
            if (why)
                *why = DamagedFile + problem;
            return Recall::Damaged;
        }
    }
    if (lines)
        *lines = read;
    return Recall::Ok;
}

HeldSales::Recall HeldSales::take(const QString &no, SaleLines *lines, QString *why)
{
    const Turn turn(lockPath(), m_lockTimeoutMs);
    if (!turn.ok()) {
        if (why)
            *why = BusyText;
        return Recall::Busy;
    }
    // read runs under the same lock as the removal. Removal errors are not passed on, and the
    // recall result stands.
    const Recall r = read(no, lines, why);
    // Another till may have taken it a moment ago: its entry goes as well.
    if (r == Recall::Ok || r == Recall::Missing)
        removeLocked(no, nullptr);
    return r;
}

bool HeldSales::remove(const QString &no, QString *error)
{
    const Turn turn(lockPath(), m_lockTimeoutMs);
    if (!turn.ok()) {
        if (error)
            *error = BusyText;
        return false;
    }
    return removeLocked(no, error);
}

bool HeldSales::removeLocked(const QString &no, QString *error)
{
    Index index;
    bool exists = false;
    QString why;
    bool ok = loadIndex(&index, &exists, &why);
    // The index is rewritten only when an entry was actually removed. An unreadable index is left
    // alone, yet the file is still deleted below.
    if (ok && exists) {
        const qsizetype before = index.items.size();
        index.items.removeIf([&](const HeldEntry &e) { return e.no == no; });
        if (index.items.size() != before)
            ok = saveIndex(index, &why);
    }
    const QString file = filePath(no);
    // A file that is already gone counts as removed.
    if (!file.isEmpty() && QFileInfo::exists(file) && !QFile::remove(file)) {
        ok = false;
        why = QStringLiteral("无法删除 ") + file;
    }
    // When both steps fail, the file removal's message is the one reported.
    if (!ok && error)
        *error = why;
    return ok;
}
