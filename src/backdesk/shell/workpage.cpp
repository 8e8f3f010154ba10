/*
 * Maps a page's object name to a function that builds that page, so the main window can ask for
 * any work page by name without knowing its class. Each entry pairs a name with make<Page>. The
 * table is built once, on the first lookup, and createWorkPage only looks a name up and calls what
 * it finds. createPreviewWindow builds the report preview and passes it to setPreviewForm.
 */
#include "backdesk/shell/workpage.h"

#include "backdesk/analysis/journalpage.h"
#include "backdesk/analysis/ui/previewform.h"
#include "backdesk/analysis/ui/statisticspages.h"
#include "backdesk/goods/expirypage.h"
#include "backdesk/goods/goodsbrowsepage.h"
#include "backdesk/goods/goodsinpage.h"
#include "backdesk/goods/goodsquerypage.h"
#include "backdesk/goods/kucunpage.h"
#include "backdesk/goods/yidongpage.h"
#include "backdesk/members/jifensheetpage.h"
#include "backdesk/members/membersheetpage.h"
#include "backdesk/shell/peoplepage.h"
#include "backdesk/shell/settingspage.h"

#include <QHash>
#include <QWidget>

// Plugging a page in: include its header and add one line to the table.

namespace backdesk {

namespace {

using Factory = QWidget *(*)(QWidget *parent);

// Each instantiation is an ordinary function with no state, so its address fits the plain Factory
// pointer type.
template <class Page>
QWidget *make(QWidget *parent)
{
    return new Page(parent);
}

const QHash<QString, Factory> &factories()
{
    // A function-local static: it is built on the first call and shared by every later call.
    static const QHash<QString, Factory> table = {
        // {QStringLiteral("sheet object name"), make<PageClass>},
        {QStringLiteral("GoodsInsheet"), make<GoodsInsheet>},
        {QStringLiteral("Goodsbrwsheet"), make<Goodsbrwsheet>},
        {QStringLiteral("goodsquerysheet"), make<goodsquerysheet>},
        {QStringLiteral("yidongSheet"), make<yidongSheet>},
        {QStringLiteral("kucunSheet"), make<kucunSheet>},
        {QStringLiteral("sellerSheet"), make<SellerPage>},
        {QStringLiteral("SalesSheet"), make<SalesPage>},
        {QStringLiteral("settingSheet"), make<SettingPage>},
        {QStringLiteral("cashsetSheet"), make<CashSetPage>},
        {QStringLiteral("ritongjisheet"), make<RitongjiPage>},
        {QStringLiteral("yuetongjiSheet"), make<YuetongjiPage>},
        {QStringLiteral("niantongjiSheet"), make<NiantongjiPage>},
        {QStringLiteral("memberSheet"), make<MemberSheet>},
        {QStringLiteral("jifensheet"), make<JifenSheet>},
        {QStringLiteral("expirySheet"), make<expirySheet>},
        {QStringLiteral("journalSheet"), make<journalSheet>},
    };
    return table;
}

}  // namespace

QWidget *createWorkPage(const QString &sheet, QWidget *parent)
{
    const Factory f = factories().value(sheet);
    // value() returns a null Factory for a name that is not in the table, so such a name yields
    // nullptr rather than a page.
    return f ? f(parent) : nullptr;
}

QWidget *createPreviewWindow(QWidget *mainWindow)
{
    // The preview is parented to the main window and passed to setPreviewForm before it is
    // returned to the caller.
    auto *form = new TpreviewForm(mainWindow);
    setPreviewForm(form);
    return form;
}

}  // namespace backdesk
