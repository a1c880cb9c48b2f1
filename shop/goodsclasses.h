#pragma once
// The goods classes (table class), offered wherever goods get a class.

#include <QString>
#include <QStringList>

class Store;

namespace GoodsClasses {
// class_name of every class row, in table order. On a store error the list is empty and
// *error holds the store's message.
QStringList names(Store &store, QString *error = nullptr);
}
