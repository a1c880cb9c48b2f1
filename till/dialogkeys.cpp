/*
 * Two small event-filter objects give line edits their key habits. Each is parented to its line
 * edit, so it is deleted together with it. limitInput pairs the key filter with a validator that
 * also holds pasted text to the allowed characters. noDefaultButtons and isEnter support the
 * dialogs' own Return handling.
 */
#include "dialogkeys.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace {

class InputLimiter : public QObject {
public:
    InputLimiter(QLineEdit *edit, const QString &allowed, int maxLength)
        : QObject(edit)
        , m_edit(edit)
        , m_allowed(allowed)
        , m_max(maxLength)
    {
    }

protected:
    // Returning true drops the key. Shortcuts with Ctrl, Alt or Meta pass, and so do keys with no
    // printable text, such as Backspace and the arrows. The length check leaves out the selected
    // text, which the typed text replaces. For example, with a limit of 2 and "12" fully selected,
    // typing "5" gives 2-2+1=1, so the key passes.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_edit || event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
        const QString typed = key->text();
        if (typed.isEmpty() || !typed.at(0).isPrint())
            return false;
        for (QChar c : typed)
            if (!m_allowed.contains(c))
                return true;
        if (m_max > 0 && m_edit->text().size() - m_edit->selectedText().size() + typed.size() > m_max)
            return true;
        return false;
    }

private:
    QLineEdit *m_edit;
    QString m_allowed;
    int m_max;
};

class FocusSelector : public QObject {
public:
    explicit FocusSelector(QLineEdit *edit) : QObject(edit), m_edit(edit) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A popup menu closing gives the focus back; it does not arrive anew.
        if (watched == m_edit && event->type() == QEvent::FocusIn
            && static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
            m_edit->selectAll();
        return false;
    }

private:
    QLineEdit *m_edit;
};

} // namespace

namespace DialogKeys {

void selectOnFocus(QLineEdit *edit)
{
    edit->installEventFilter(new FocusSelector(edit));
}

void limitInput(QLineEdit *edit, const QString &allowed, int maxLength)
{
    edit->installEventFilter(new InputLimiter(edit, allowed, maxLength));
    // Pasted text is held to the same characters.
    const QString cls = QStringLiteral("[") + QRegularExpression::escape(allowed) + QStringLiteral("]*");
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(cls), edit));
}

// Covers only the buttons that exist at the time of the call; buttons created later keep Qt's
// defaults.
void noDefaultButtons(QWidget *root)
{
    for (QPushButton *b : root->findChildren<QPushButton *>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
}

bool isEnter(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

} // namespace DialogKeys
