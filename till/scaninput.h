#pragma once
// Telling a scanned code from cash typed at the counter. A scanner types a code and
// Return within a few milliseconds a key; a cashier needs a tenth of a second or more.
// A run of keys that came that fast into the tendered amount, and that no cash can
// mean, is a goods code that arrived in the wrong field.

#include "money.h"

#include <QString>

namespace ScanInput {

// Keys closer together than this (and the Return after them) came from a scanner.
constexpr qint64 ScanGapMs = 50;

// How sure a fast run of keys ending in Return is a code.
enum class Kind {
    Cash,      // a tender: a point, or an amount cash can be
    MaybeCode, // digits only, within what the field holds, more than 100 times the amount due:
               // a code when the store knows it, else cash
    Code,      // letters, or more digits than any tender has (past 7 integer digits)
};
Kind classify(const QString &run, Money due);

// A tender far beyond the amount due (more than 100 times it, and 1000 or more):
// asked about before it is taken.
bool implausibleTender(Money tendered, Money due);
QString implausibleTenderQuestion(const QString &tenderedText);

}  // namespace ScanInput
