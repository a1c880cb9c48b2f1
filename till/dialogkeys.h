#pragma once
// Keyboard habits shared by the till's dialogs: numeric fields that take only some
// characters and a limited number of typed ones (text set by the program is never cut,
// as a rate of "100" must stay whole), and push buttons that Return never presses on
// its own, because scanners and cashiers end every field with Return.

#include <QString>

class QKeyEvent;
class QLineEdit;
class QWidget;

namespace DialogKeys {

// Typed characters outside `allowed` are dropped, and typing stops at maxLength
// characters (0: no limit). Backspace, Delete, arrows and shortcuts pass.
void limitInput(QLineEdit *edit, const QString &allowed, int maxLength = 0);
inline const QString Digits = QStringLiteral("0123456789");
inline const QString DigitsDot = QStringLiteral("0123456789.");

// Whenever the focus arrives in the field its whole text is selected, so that what
// is typed replaces a default ("1", "0.00") instead of being added to it.
void selectOnFocus(QLineEdit *edit);

// No push button below `root` is default or auto-default.
void noDefaultButtons(QWidget *root);

bool isEnter(const QKeyEvent *event);

}
