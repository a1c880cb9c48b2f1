#pragma once
// "关于软件": the product, the kinds of shop it suits, its version.

#include "pages.h"

#include <QDialog>

class TaboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TaboutForm(QWidget *parent = nullptr);
    static QString version() { return QStringLiteral("V4.1"); }
};

void openAbout(const PageContext &ctx, QWidget *parent);
