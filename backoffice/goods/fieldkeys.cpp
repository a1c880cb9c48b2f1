/*
 * Installs event filters that change key handling. EnterMovesOn turns an unmodified Return or
 * Enter into a move to the next focusable, enabled, visible widget in the focus chain, and
 * swallows the key. DigitsAndDot swallows printable key presses that hold anything but ASCII
 * digits and dots. Each filter is parented to its widget, so it goes when the widget does.
 */
#include "fieldkeys.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace FieldKeys {

namespace {
class EnterMovesOn : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto *w = qobject_cast<QWidget *>(watched);
        if (!w)
            return false;
        // Leaving the field is what runs its checks (barcode lookup, quantity).
        if (QWidget *next = w->nextInFocusChain()) {
            // Skips widgets without Tab focus and those disabled or hidden; coming back round to w
            // leaves the focus on w.
            while (next != w && (!(next->focusPolicy() & Qt::TabFocus) || !next->isEnabled() || !next->isVisible()))
                next = next->nextInFocusChain();
            next->setFocus(Qt::TabFocusReason);
        }
        // Swallowed even when no other widget takes the focus, so the key never reaches a default
        // button.
        return true;
    }
};

class DigitsAndDot : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        // Combinations with Ctrl, Alt or Meta pass unfiltered, e.g. Ctrl+C and Ctrl+V.
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
        const QString t = key->text();
        if (t.isEmpty() || !t.at(0).isPrint())
            return false;  // backspace, arrows, Return
        for (QChar c : t)
            if (!(c.isDigit() && c.unicode() < 128) && c != QLatin1Char('.'))
                return true;
        return false;
    }
};
}  // namespace

void enterMovesOn(const QList<QWidget *> &fields)
{
    for (QWidget *f : fields) {
        if (!f)
            continue;
        f->installEventFilter(new EnterMovesOn(f));
    }
}

void digitsAndDot(QLineEdit *edit)
{
    edit->installEventFilter(new DigitsAndDot(edit));
}

void noDefaultButtons(QWidget *root)
{
    for (QPushButton *b : root->findChildren<QPushButton *>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
}

}  // namespace FieldKeys
