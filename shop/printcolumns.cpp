#include "printcolumns.h"

#include <algorithm>

namespace PrintColumns {

namespace {

QString blanks(int n)
{
    return QString(std::max(n, 0), QLatin1Char(' '));
}

// The character at i and how many UTF-16 units it takes (2 for a surrogate pair).
char32_t charAt(const QString &text, qsizetype i, int *units)
{
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
        *units = 2;
        return QChar::surrogateToUcs4(c, text.at(i + 1));
    }
    *units = 1;
    return c.unicode();
}

} // namespace

int columns(char32_t c)
{
    // GB18030 keeps only ASCII in one byte; every other character is two or four bytes,
    // except U+FEFF, which the encoder drops as a byte order mark.
    if (c == 0xFEFF)
        return 0;
    return c < 0x80 ? 1 : 2;
}

int width(const QString &text)
{
    int w = 0;
    int units = 1;
    for (qsizetype i = 0; i < text.size(); i += units)
        w += columns(charAt(text, i, &units));
    return w;
}

QString left(const QString &text, int cols)
{
    int w = 0;
    int units = 1;
    qsizetype i = 0;
    for (; i < text.size(); i += units) {
        const int c = columns(charAt(text, i, &units));
        if (w + c > cols)
            break;
        w += c;
    }
    return text.left(i);
}

QString padRight(const QString &text, int cols)
{
    return text + blanks(cols - width(text));
}

QString padLeft(const QString &text, int cols)
{
    return blanks(cols - width(text)) + text;
}

QString centred(const QString &text, int cols)
{
    return blanks((cols - width(text)) / 2) + text;
}

} // namespace PrintColumns
