#pragma once
// Held sales ("挂单"): each held sale in a file of its own named after its number, and
// the index "hlist.xml" listing them in the order of holding, both in the program
// folder so they survive a restart of the till.

#include "saleline.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

class Store;

struct HeldEntry {
    QString no;    // the held sale's number (its file name without ".txt")
    QString date;  // "yyyy-mm-dd hh:nn"
    QString sum;   // totalMoneyEdit when held
    QString by;    // the cashier

    // An entry whose number is not one the till writes: never used as a file name.
    bool damaged() const;
};

// Tills sharing a program folder take turns: every change of the index and the held-sale
// files happens under the lock file "hlist.xml.lock", and the index is replaced whole.
class HeldSales {
public:
    // folder: the program folder; a trailing separator is optional.
    explicit HeldSales(const QString &folder);

    // Only the eleven digits of an order number name a held-sale file.
    static bool validNumber(const QString &no);

    QString indexPath() const;
    QString lockPath() const;
    QString filePath(const QString &no) const;  // empty for an invalid number

    // How long a change waits for another till's turn.
    void setLockTimeout(int ms) { m_lockTimeoutMs = ms; }

    // Checks (and may rewrite) the lines of a held sale before they are recalled:
    // empty when they may be recalled, else why not.
    using Check = std::function<QString(SaleLines *lines)>;
    void setCheck(Check check) { m_check = std::move(check); }
    // The till's check: every quantity and amount within the bounds of typed numbers,
    // every goods item still in the store, looked up again by its id as a scan would.
    static QString checkLines(Store &store, SaleLines *lines);

    // Writes the sale's file and appends its entry to the index (created when missing).
    // The number is that of `now`, or of the next second no held sale uses yet. Returns
    // the number; empty with *error when nothing could be held (no file is left behind).
    QString hold(const SaleLines &lines, const QString &sum, const QString &cashier, const QDateTime &now,
                 QString *error);

    // The index, newest first. A damaged index gives the entries read before the damage
    // with *ok false; a missing one gives none with *ok true.
    QList<HeldEntry> entries(bool *ok = nullptr) const;

    enum class Recall { Ok, Missing, Unreadable, Damaged, Busy };
    // Reads the held sale's lines; changes nothing.
    Recall read(const QString &no, SaleLines *lines, QString *why = nullptr) const;
    // Recall: reads and checks the lines, then removes the entry and the file, in one
    // turn so that two tills never take the same sale. A missing file's entries are
    // removed; an unreadable or damaged file is kept for inspection (*why says why).
    Recall take(const QString &no, SaleLines *lines, QString *why = nullptr);
    // Removes every index entry of that number and its file (an invalid number's
    // entries only: no file is touched).
    bool remove(const QString &no, QString *error = nullptr);

    // The held-sale file format.
    static QByteArray encode(const SaleLines &lines);
    static bool decode(const QByteArray &bytes, SaleLines *lines);

    inline static const QString MissingFile = QStringLiteral("此挂单的文件已不存在，无法取单，已将其从挂单列表中删除");
    inline static const QString UnreadableFile = QStringLiteral("此挂单的文件无法读取，未能取单");
    inline static const QString DamagedFile = QStringLiteral("此挂单的文件内容有误，未能取单，文件已保留：");
    inline static const QString DamagedEntry = QStringLiteral("此挂单记录已损坏，无法取单");
    inline static const QString BusyText = QStringLiteral("挂单列表正被另一台收银机使用，请稍后再试");

private:
    struct Index {
        QString rootName;
        QList<HeldEntry> items;  // in file order, oldest first
    };
    // exists=false for a missing file; false on a damaged one (items: those read so far).
    bool loadIndex(Index *index, bool *exists, QString *error) const;
    bool saveIndex(const Index &index, QString *error) const;
    bool removeLocked(const QString &no, QString *error);

    QString m_folder;
    int m_lockTimeoutMs = 5000;
    Check m_check;
};
