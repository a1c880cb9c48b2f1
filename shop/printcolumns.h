#pragma once
// Printer columns. A receipt printer gives every character that goes out as more than
// one GB18030 byte (every Chinese character) two columns, and every other one column.
// Whatever the suite lays out for a printer counts widths here, never in characters.

#include <QString>

namespace PrintColumns {

// The columns the character takes on the printer: 2 when GB18030 gives it more than one
// byte, 1 for ASCII (0 for U+FEFF, which never reaches the printer).
int columns(char32_t c);
// The columns of a whole text (a surrogate pair is one character).
int width(const QString &text);
// The longest start of text that fits in the given columns; never splits a character.
QString left(const QString &text, int columns);
// Blanks appended (padRight) or put before (padLeft) up to at least the given columns,
// like "%-9s" and "%7s" counting columns; a wider text is kept whole.
QString padRight(const QString &text, int columns);
QString padLeft(const QString &text, int columns);
// Text preceded by (columns - its width) div 2 blanks; none when it is wider.
QString centred(const QString &text, int columns);

} // namespace PrintColumns
