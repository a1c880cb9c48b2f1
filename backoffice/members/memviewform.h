/*
 * Declares the purchase history dialog; its constructor takes one member's card, name, type and
 * points and loads that card's rows straight away.
 */
#pragma once
// "会员购买记录": the purchases of one member, newest first.

#include <QDialog>

class DataGrid;
class QLabel;
class QueryModel;
class Store;

class TmemviewForm : public QDialog {
    Q_OBJECT
public:
    TmemviewForm(Store &store, const QString &cardId, const QString &name, const QString &mtype, double addup,
                 QWidget *parent = nullptr);
    ~TmemviewForm() override;

    QLabel *headerLbl = nullptr;
    DataGrid *grid = nullptr;
    QueryModel *model = nullptr;
};
