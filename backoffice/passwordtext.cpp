/*
 * Rejects a password holding any character above U+00FF by returning the message to show,
 * otherwise returns empty.
 */
#include "passwordtext.h"

namespace PasswordText {

QString wideCharactersText()
{
    return QStringLiteral("密码只能使用英文字母、数字和符号，不能含有汉字或全角字符，请重新输入。");
}

QString problem(const QString &password)
{
    for (const QChar c : password)
        if (c.unicode() > 0xff)
            return wideCharactersText();
    return {};
}

}
