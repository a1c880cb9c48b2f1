#pragma once
// Bars of a Code 128 symbol in code set B, as zint encodes it: positions and widths in
// modules (narrowest bar = 1), without quiet zones, so a caller can stretch the symbol
// over any width.

#include <QList>
#include <QString>

struct BarcodeBars {
    struct Bar {
        qreal x = 0;      // modules from the left edge of the symbol
        qreal width = 0;  // modules
    };
    QList<Bar> bars;
    qreal modules = 0;  // width of the whole symbol
    QString error;      // why the text has no symbol; empty when bars were made

    bool isValid() const { return error.isEmpty() && !bars.isEmpty(); }
};

// Code set B holds the printable ASCII characters (space to '~') only.
bool fitsCode128B(const QString &text);
BarcodeBars code128B(const QString &text);
