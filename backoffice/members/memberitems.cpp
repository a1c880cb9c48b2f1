// The navigation items of the members area.

#include "jfform.h"
#include "memberaddpage.h"
#include "memberpage.h"
#include "pages.h"

// Each factory returns a new page parented to parent and sharing the context's store.
QWidget *memberAddPage(const PageContext &ctx, QWidget *parent)
{
    return new MemberAddPage(ctx.store, parent);
}

QWidget *memberListPage(const PageContext &ctx, QWidget *parent)
{
    return new MemberPage(ctx.store, parent);
}

// The dialog lives on the stack, and exec blocks until it closes.
void openPointsExchange(const PageContext &ctx, QWidget *parent)
{
    TjfForm form(ctx.store, parent);
    form.exec();
}
