#pragma once
// What a password field accepts. Scrambled passwords keep only the low 8 bits of each
// character, so characters above U+00FF would make different passwords alike.

#include <QString>

namespace PasswordText {
// Empty when the text is fit to be a password, otherwise the message to show.
QString problem(const QString &password);
QString wideCharactersText();
}
