#pragma once
// The SMS send record dxinfo.txt of the program folder, shared by the till's notices and
// the back office's SMS console: GB18030 text, CR LF line ends, the newest entry first.
// Every write goes through here, so two programs writing at once never lose an entry.

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace SmsRecord {

QString fileName();  // "dxinfo.txt"
QString separator(); // 36 hyphens, the last line of every entry

// The till's notice to the owner: time, text, status, the one number.
QStringList noticeEntry(const QDateTime &when, const QString &text, const QString &status,
                        const QString &number);
// A send of the SMS console: time, account, text, status, accepted and refused numbers
// (one a line; LF or CR LF inside the texts).
QStringList consoleEntry(const QDateTime &when, const QString &account, const QString &text,
                         const QString &status, const QString &accepted, const QString &refused);

// Puts the entry in front of the record; the old bytes stay as they were. The file is
// replaced whole, or left untouched on failure (a record that cannot be read is never
// overwritten).
bool prepend(const QString &path, const QStringList &entry, QString *error = nullptr);
// The whole record as text. A missing file is an empty record.
bool read(const QString &path, QString *text, QString *error = nullptr);
// Empties the record.
bool clear(const QString &path, QString *error = nullptr);

}
