/*
 * Encodes a text as a Code 128 code set B symbol with zint and turns the rectangles of zint's
 * vector output into bar positions and widths in modules. The bars are sorted left to right, and
 * failures come back as text in BarcodeBars.error rather than as exceptions.
 */
#include "barcode.h"

#include <zint.h>

#include <algorithm>
#include <memory>

bool fitsCode128B(const QString &text)
{
    // Empty text is refused, and so is any character outside space to '~', so the Latin-1
    // conversion below loses nothing.
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    return true;
}

BarcodeBars code128B(const QString &text)
{
    BarcodeBars out;
    if (!fitsCode128B(text)) {
        out.error = QStringLiteral("条码只能包含字母、数字和英文符号");
        return out;
    }
    // The deleter frees the symbol on every return path below.
    std::unique_ptr<zint_symbol, decltype(&ZBarcode_Delete)> sym(ZBarcode_Create(), &ZBarcode_Delete);
    if (!sym) {
        out.error = QStringLiteral("out of memory");
        return out;
    }
    sym->symbology = BARCODE_CODE128B;
    sym->show_hrt = 0;
    sym->output_options |= BARCODE_NO_QUIET_ZONES;
    const QByteArray data = text.toLatin1();
    const int rc = ZBarcode_Encode(sym.get(), reinterpret_cast<const unsigned char *>(data.constData()), int(data.size()));
    if (rc >= ZINT_ERROR) {
        out.error = QString::fromLatin1(sym->errtxt);
        return out;
    }
    // The vector form is built unrotated; a missing or zero-width vector is also treated as a
    // failure.
    if (ZBarcode_Buffer_Vector(sym.get(), 0) >= ZINT_ERROR || !sym->vector || sym->vector->width <= 0) {
        out.error = QString::fromLatin1(sym->errtxt);
        return out;
    }
    // The vector form is in zint's own units; bring it back to modules.
    const int width = sym->width;
    // For example, a vector 136 units wide over 68 modules gives 2 units per module, so a
    // rectangle at x 10 becomes a bar at module 5.
    const qreal perModule = qreal(sym->vector->width) / width;
    for (const zint_vector_rect *r = sym->vector->rectangles; r; r = r->next)
        if (r->colour <= 0 || r->colour == 7)  // foreground or black
            out.bars.append({r->x / perModule, r->width / perModule});
    // Sorted by x so callers can rely on left-to-right order whatever order zint listed the
    // rectangles in.
    std::sort(out.bars.begin(), out.bars.end(), [](const BarcodeBars::Bar &a, const BarcodeBars::Bar &b) { return a.x < b.x; });
    out.modules = width;
    // An empty bar list counts as an error, so isValid() is false for it.
    if (out.bars.isEmpty())
        out.error = QStringLiteral("no bars");
    return out;
}
