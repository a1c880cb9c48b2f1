#pragma once
// Keyboard habits of the goods pages and dialogs: Enter moves to the next field (a
// scanner ends every code with Return, so Return must never press a button by itself),
// and numeric fields take only digits and ".".

#include <QList>

class QLineEdit;
class QWidget;

namespace FieldKeys {
// Return or Enter in any of the fields moves the focus to the next one in tab order.
void enterMovesOn(const QList<QWidget *> &fields);
// Only digits and "." can be typed (text set by the program is kept as it is).
void digitsAndDot(QLineEdit *edit);
// No push button below root is default or auto-default.
void noDefaultButtons(QWidget *root);
}
