/*
 * Builds the back office's main window: a green banner, a toolbox navigation bar described by
 * kItems, and a tab widget with hidden tabs holding one page per kSheets entry. The help browser
 * sits beneath the tab widget in a vertical splitter. Choosing a navigation item by click or Enter
 * reads the kItems index stored on it and calls that entry's member slot. Most slots switch the
 * visible page by object name and load a matching help file into the panel. Pages come from
 * createWorkPage or fall back to a title placeholder. A two-second timer trims the working set,
 * and closing asks whether to back up first.
 */
#include "backdesk/shell/mainform.h"

#include "backdesk/members/msgform.h"
#include "backdesk/shell/aboutform.h"
#include "backdesk/shell/backupjobs.h"
#include "backdesk/shell/workpage.h"
#include "common/appdir.h"
#include "common/messages.h"
#include "platform/memorytrim.h"
#include "store/journal.h"
#include "store/store.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBox>
#include <QVBoxLayout>

namespace backdesk {

namespace {

// Used both as the window title and as the large text the banner paints.
const QString kTitle = QStringLiteral("禾青药店收银系统");

// One item of the navigation bar and where it leads.
struct NavItem {
    // Position in kSections; picks the toolbox list the item is added to.
    int section;
    const char16_t *text;
    // Called on this window when the item is chosen.
    void (TmainForm::*handler)();
    // A standard style icon, rescaled by navIcon to the list's 32 by 32 icon size.
    QStyle::StandardPixmap icon;
};

// Each entry becomes one toolbox page in this order, and NavItem::section values refer to these
// positions.
const QStringList kSections = {
    QStringLiteral("药品管理"), QStringLiteral("会员管理"), QStringLiteral("用户管理"),
    QStringLiteral("统计查询"), QStringLiteral("系统设置"), QStringLiteral("帮助文档"),
};

// Items are appended to their section's list in table order, so this order is the on-screen order
// within each section; each entry's index here is what its list item carries back on a click.
const NavItem kItems[] = {
    {0, u"药品录入", &TmainForm::bsSkinButtonsBar1Sections0Items0Click, QStyle::SP_FileDialogNewFolder},
    {0, u"药品浏览", &TmainForm::bsSkinButtonsBar1Sections0Items1Click, QStyle::SP_FileDialogDetailedView},
    {0, u"药品查询", &TmainForm::ButtonsBarSections0Items2Click, QStyle::SP_FileDialogContentsView},
    {0, u"库存异动", &TmainForm::ButtonsBarSections0Items3Click, QStyle::SP_BrowserReload},
    {0, u"近效期药品", &TmainForm::expiryItemClick, QStyle::SP_MessageBoxWarning},
    {1, u"会员管理", &TmainForm::bsSkinButtonsBar1Sections1Items0Click, QStyle::SP_DirHomeIcon},
    {1, u"积分兑换", &TmainForm::bsSkinButtonsBar1Sections1Items1Click, QStyle::SP_DialogApplyButton},
    {1, u"短信群发", &TmainForm::ButtonsBarSections1Items2Click, QStyle::SP_MessageBoxInformation},
    {2, u"收银员帐号", &TmainForm::bsSkinButtonsBar1Sections2Items0Click, QStyle::SP_DialogYesButton},
    {2, u"销售人员", &TmainForm::ButtonsBarSections2Items1Click, QStyle::SP_DirLinkIcon},
    {3, u"日汇总", &TmainForm::bsSkinButtonsBar1Sections3Items0Click, QStyle::SP_FileDialogInfoView},
    {3, u"月汇总", &TmainForm::bsSkinButtonsBar1Sections3Items1Click, QStyle::SP_FileDialogListView},
    {3, u"年统计", &TmainForm::bsSkinButtonsBar1Sections3Items2Click, QStyle::SP_FileDialogToParent},
    {3, u"库存统计", &TmainForm::bsSkinButtonsBar1Sections3Items3Click, QStyle::SP_DriveHDIcon},
    {3, u"操作日志", &TmainForm::journalItemClick, QStyle::SP_FileDialogDetailedView},
    {4, u"后台设置", &TmainForm::bsSkinButtonsBar1Sections4Items0Click, QStyle::SP_ComputerIcon},
    {4, u"收银台设置", &TmainForm::bsSkinButtonsBar1Sections4Items1Click, QStyle::SP_DesktopIcon},
    {5, u"帮助文档", &TmainForm::bsSkinButtonsBar1Sections5Items0Click, QStyle::SP_DialogHelpButton},
    {5, u"关于软件", &TmainForm::ButtonsBarSections6Items0Click, QStyle::SP_MessageBoxQuestion},
};

// The work pages in the page control, with the title a page shows until it
// is plugged in.
const std::pair<const char16_t *, const char16_t *> kSheets[] = {
    {u"browersheet", u"帮助文档"},  {u"GoodsInsheet", u"药品录入"}, {u"Goodsbrwsheet", u"药品浏览"},
    {u"goodsquerysheet", u"药品查询"}, {u"yidongSheet", u"库存异动"}, {u"memberSheet", u"会员管理"},
    {u"jifensheet", u"积分兑换"},     {u"sellerSheet", u"收银员帐号"}, {u"SalesSheet", u"销售人员"},
    {u"ritongjisheet", u"日汇总"},    {u"yuetongjiSheet", u"月汇总"}, {u"niantongjiSheet", u"年统计"},
    {u"kucunSheet", u"库存统计"},     {u"settingSheet", u"后台设置"}, {u"cashsetSheet", u"收银台设置"},
    {u"expirySheet", u"近效期药品"},  {u"journalSheet", u"操作日志"},
};

// Enter on an item chooses it, like a click.
class NavList : public QListWidget {
public:
    using QListWidget::QListWidget;

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        // Emitting itemClicked reuses the handler connected in buildNavigation; Enter with no
        // current item falls through to the normal key handling.
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && currentItem()) {
            emit itemClicked(currentItem());
            return;
        }
        QListWidget::keyPressEvent(e);
    }
};

// The banner's two pictures: the shop's mark and the product name.
class BannerPicture : public QWidget {
public:
    BannerPicture(bool mark, QWidget *parent) : QWidget(parent), m_mark(mark)
    {
        // The height of 74 matches the banner's fixed height; the mark is square, and the title
        // picture is 360 wide.
        setFixedSize(mark ? 74 : 360, 74);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (m_mark) {
            p.setBrush(QColor(0xff, 0xff, 0xff));
            p.setPen(Qt::NoPen);
            // A white circle 56 across, centred in the 74-pixel square (9 + 28 = 37), carries a
            // cross of two 12-wide bars in the banner's green, both also centred on 37.
            p.drawEllipse(QRectF(9, 9, 56, 56));
            p.setBrush(QColor(0x2e, 0x8b, 0x57));
            p.drawRect(QRectF(31, 18, 12, 38));
            p.drawRect(QRectF(18, 31, 38, 12));
            return;
        }
        QFont f = font();
        f.setPixelSize(30);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        // The title's baseline area ends 18 pixels above the bottom, leaving room for the smaller
        // subtitle drawn 4 pixels above the bottom.
        p.drawText(rect().adjusted(8, 0, 0, -18), Qt::AlignLeft | Qt::AlignBottom, kTitle);
        f.setPixelSize(13);
        f.setBold(false);
        p.setFont(f);
        p.drawText(rect().adjusted(10, 0, 0, -4), Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("后台管理"));
    }

private:
    bool m_mark;
};

// The style's icons come in different sizes and none is drawn larger than
// it comes: each is scaled to the bar's size so that all look alike.
QIcon navIcon(const QIcon &icon, const QSize &size)
{
    const QPixmap pm = icon.pixmap(size);
    // An icon that already delivers exactly the requested size is used unchanged.
    if (pm.size() == size)
        return icon;
    // Example: a 16 by 16 icon asked for 64 by 64 still gives 16 by 16, is scaled up to 32 by 32,
    // and is drawn at offset 0,0. A result narrower than the square is centred on the transparent
    // background.
    const QPixmap scaled = icon.pixmap(size * 2).scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPixmap square(size);
    square.fill(Qt::transparent);
    QPainter p(&square);
    p.drawPixmap((size.width() - scaled.width()) / 2, (size.height() - scaled.height()) / 2, scaled);
    return QIcon(square);
}

// A help page that is not installed leaves the browser empty.
void loadPage(QTextBrowser *browser, const QString &page)
{
    // The page is a path relative to the program's folder, such as "help/M.htm".
    const QString path = programDir() + page;
    if (QFileInfo::exists(path))
        browser->setSource(QUrl::fromLocalFile(path));
    else
        browser->clear();
}

}  // namespace

TmainForm::TmainForm(const QString &operatorName, QWidget *parent) : QMainWindow(parent), m_operator(operatorName)
{
    setObjectName(QStringLiteral("mainForm"));
    resize(1016, 700);
    // Set before any page is built, so journal entries recorded from here on name this program and
    // the signed-in operator.
    journal::setActor(journal::kBackdeskProgram, operatorName);

    auto *central = new QWidget(this);
    auto *outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(buildBanner());

    auto *body = new QHBoxLayout;
    body->setContentsMargins(4, 4, 4, 4);
    body->addWidget(buildNavigation());

    auto *split = new QSplitter(Qt::Vertical, central);
    split->setObjectName(QStringLiteral("Splitter1"));
    split->setHandleWidth(2);
    split->setChildrenCollapsible(false);
    m_pages = new QTabWidget(split);
    m_pages->setObjectName(QStringLiteral("pages"));
    m_pages->setDocumentMode(true);
    // Every sheet is created up front in kSheets order; sheet() finds them later by object name.
    for (const auto &[sheetName, title] : kSheets)
        addSheet(QString::fromUtf16(sheetName), QString::fromUtf16(title));

    m_help = new QTextBrowser(split);
    m_help->setObjectName(QStringLiteral("helpbrowser"));
    m_help->setOpenExternalLinks(true);
    m_help->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_help->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_help->setMinimumHeight(40);
    // Each new source in the help panel reapplies its narrow document margin.
    connect(m_help, &QTextBrowser::sourceChanged, this, &TmainForm::helpbrowserDocumentComplete);
    split->addWidget(m_pages);
    split->addWidget(m_help);
    // When the window grows, the pages take all the extra height and the help panel keeps its
    // size.
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 0);
    // 700 is the height given to resize, 74 the banner, 79 the help panel and 2 the handle, so the
    // pages start 545 pixels high.
    split->setSizes({700 - 74 - 79 - 2, 79});
    body->addWidget(split, 1);
    outer->addLayout(body, 1);
    setCentralWidget(central);

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    // Every 2000 ms the timer calls Timer1Timer.
    m_timer->setInterval(2000);
    connect(m_timer, &QTimer::timeout, this, &TmainForm::Timer1Timer);
    m_timer->start();

    // Runs last because it uses m_pages, m_help and m_viewer; m_viewer exists only after addSheet
    // has built browersheet.
    FormCreate();
}

TmainForm::~TmainForm() = default;

QWidget *TmainForm::buildBanner()
{
    auto *banner = new QWidget(this);
    banner->setObjectName(QStringLiteral("bannerPanel"));
    banner->setFixedHeight(74);
    banner->setAutoFillBackground(true);
    QPalette pal = banner->palette();
    pal.setColor(QPalette::Window, QColor(0x2e, 0x8b, 0x57));
    banner->setPalette(pal);
    auto *row = new QHBoxLayout(banner);
    row->setContentsMargins(12, 0, 12, 0);
    row->addWidget(new BannerPicture(true, banner));
    row->addWidget(new BannerPicture(false, banner));
    row->addStretch(1);
    return banner;
}

QToolBox *TmainForm::buildNavigation()
{
    m_bar = new QToolBox(this);
    m_bar->setObjectName(QStringLiteral("ButtonsBar"));
    m_bar->setFixedWidth(150);
    // Kept so the item loop below can reach each section's list by its number.
    QList<NavList *> lists;
    for (int s = 0; s < kSections.size(); ++s) {
        auto *list = new NavList(m_bar);
        list->setObjectName(QStringLiteral("ButtonsBarSection%1").arg(s));
        list->setViewMode(QListView::IconMode);
        list->setFlow(QListView::TopToBottom);
        list->setMovement(QListView::Static);
        list->setWrapping(false);
        list->setIconSize(QSize(32, 32));
        list->setGridSize(QSize(130, 64));
        list->setSpacing(2);
        m_bar->addItem(list, kSections.at(s));
        lists.append(list);
        // Reads the kItems index stored under Qt::UserRole and calls that entry's member function
        // through its pointer on this window.
        connect(list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
            const int index = item->data(Qt::UserRole).toInt();
            (this->*kItems[index].handler)();
        });
    }
    for (int i = 0; i < int(std::size(kItems)); ++i) {
        const NavItem &nav = kItems[i];
        // Giving the list as parent adds the item to that section's list.
        auto *item = new QListWidgetItem(navIcon(style()->standardIcon(nav.icon), lists.at(nav.section)->iconSize()),
                                         QString::fromUtf16(nav.text), lists.at(nav.section));
        item->setToolTip(QString::fromUtf16(nav.text));
        item->setData(Qt::UserRole, i);
        item->setTextAlignment(Qt::AlignHCenter);
    }
    m_bar->setCurrentIndex(0);
    return m_bar;
}

void TmainForm::addSheet(const QString &sheetName, const QString &title)
{
    QWidget *page = nullptr;
    // The help viewer page is built here because the window keeps m_viewer; every other sheet
    // comes from createWorkPage.
    if (sheetName == QStringLiteral("browersheet")) {
        page = new QWidget(m_pages);
        auto *lay = new QVBoxLayout(page);
        lay->setContentsMargins(0, 0, 0, 0);
        m_viewer = new QTextBrowser(page);
        m_viewer->setObjectName(QStringLiteral("WebBrowser"));
        m_viewer->setOpenExternalLinks(true);
        connect(m_viewer, &QTextBrowser::sourceChanged, this, &TmainForm::WebBrowserDocumentComplete);
        lay->addWidget(m_viewer);
    } else {
        page = createWorkPage(sheetName, m_pages);
    }
    // A null page from createWorkPage gets a placeholder showing the title.
    if (!page) {
        // Not plugged in yet: the page shows its title.
        page = new QWidget(m_pages);
        auto *lay = new QVBoxLayout(page);
        auto *label = new QLabel(title, page);
        QFont f = label->font();
        f.setPointSize(f.pointSize() + 8);
        f.setBold(true);
        label->setFont(f);
        label->setAlignment(Qt::AlignCenter);
        lay->addWidget(label);
    }
    // Set on both paths, so sheet() finds the page by this name whatever createWorkPage named it.
    page->setObjectName(sheetName);
    m_pages->addTab(page, title);
}

void TmainForm::FormCreate()
{
    setWindowTitle(kTitle);
    // With the tab bar hidden, the navigation bar is the only way to change pages.
    m_pages->tabBar()->hide();
    // The help viewer page is the start page.
    m_pages->setCurrentWidget(sheet(QStringLiteral("browersheet")));
    loadPage(m_help, QStringLiteral("help/M.htm"));
    loadPage(m_viewer, QStringLiteral("help/first.htm"));
}

QWidget *TmainForm::sheet(const QString &name) const
{
    // A linear search over the pages; an unknown name gives null, which showSheet ignores.
    for (int i = 0; i < m_pages->count(); ++i) {
        if (m_pages->widget(i)->objectName() == name)
            return m_pages->widget(i);
    }
    return nullptr;
}

QWidget *TmainForm::currentSheet() const
{
    return m_pages->currentWidget();
}

void TmainForm::showSheet(const QString &sheetName, const QString &helpPage)
{
    // An unknown sheet leaves the current page showing, but the help page is still loaded.
    if (QWidget *page = sheet(sheetName))
        m_pages->setCurrentWidget(page);
    if (!helpPage.isEmpty())
        loadPage(m_help, helpPage);
}

void TmainForm::storeReplaced()
{
    emit storeChanged();
    // Hiding and showing runs the page's show handler again.
    if (QWidget *page = m_pages->currentWidget(); page && page->isVisible()) {
        page->hide();
        page->show();
    }
}

QDate TmainForm::today() const
{
    // m_fixedToday is an invalid date unless setFixedToday was given a valid one, so the current
    // date is used by default.
    return m_fixedToday.isValid() ? m_fixedToday : QDate::currentDate();
}

void TmainForm::bsSkinButtonsBar1Sections0Items0Click() { showSheet(QStringLiteral("GoodsInsheet"), QStringLiteral("help/A.htm")); }
void TmainForm::bsSkinButtonsBar1Sections0Items1Click() { showSheet(QStringLiteral("Goodsbrwsheet"), QStringLiteral("help/B.htm")); }
void TmainForm::ButtonsBarSections0Items2Click() { showSheet(QStringLiteral("goodsquerysheet"), QStringLiteral("help/N.htm")); }
void TmainForm::ButtonsBarSections0Items3Click() { showSheet(QStringLiteral("yidongSheet"), QStringLiteral("help/p.htm")); }

void TmainForm::bsSkinButtonsBar1Sections1Items0Click()
{
    if (QWidget *page = sheet(QStringLiteral("memberSheet"))) {
        // The member page's inner tabs are reset to the first tab each time this item is chosen.
        if (auto *inner = page->findChild<QTabWidget *>(QStringLiteral("MemberPage")))
            inner->setCurrentIndex(0);
    }
    showSheet(QStringLiteral("memberSheet"), QStringLiteral("help/D.htm"));
}

void TmainForm::bsSkinButtonsBar1Sections1Items1Click() { showSheet(QStringLiteral("jifensheet"), QStringLiteral("help/E.htm")); }

void TmainForm::ButtonsBarSections1Items2Click()
{
    // The text-message window opens modally on the stack and is destroyed when exec returns; it is
    // not one of the pages.
    TmsgForm form(this);
    form.exec();
}

void TmainForm::bsSkinButtonsBar1Sections2Items0Click() { showSheet(QStringLiteral("sellerSheet"), QStringLiteral("help/F.htm")); }
void TmainForm::ButtonsBarSections2Items1Click() { showSheet(QStringLiteral("SalesSheet"), QStringLiteral("help/O.htm")); }
void TmainForm::bsSkinButtonsBar1Sections3Items0Click() { showSheet(QStringLiteral("ritongjisheet"), QStringLiteral("help/G.htm")); }
void TmainForm::bsSkinButtonsBar1Sections3Items1Click() { showSheet(QStringLiteral("yuetongjiSheet"), QStringLiteral("help/H.htm")); }
void TmainForm::bsSkinButtonsBar1Sections3Items2Click() { showSheet(QStringLiteral("niantongjiSheet"), QStringLiteral("help/I.htm")); }
void TmainForm::bsSkinButtonsBar1Sections3Items3Click() { showSheet(QStringLiteral("kucunSheet"), QStringLiteral("help/J.htm")); }
// With no help page given, the help panel keeps whatever it showed before.
void TmainForm::expiryItemClick() { showSheet(QStringLiteral("expirySheet"), QString()); }
void TmainForm::journalItemClick() { showSheet(QStringLiteral("journalSheet"), QString()); }
void TmainForm::bsSkinButtonsBar1Sections4Items0Click() { showSheet(QStringLiteral("settingSheet"), QStringLiteral("help/K.htm")); }
void TmainForm::bsSkinButtonsBar1Sections4Items1Click() { showSheet(QStringLiteral("cashsetSheet"), QStringLiteral("help/L.htm")); }

void TmainForm::bsSkinButtonsBar1Sections5Items0Click()
{
    showSheet(QStringLiteral("browersheet"), QStringLiteral("help/M.htm"));
    // Besides the help panel, the main viewer is pointed at the help index.
    loadPage(m_viewer, QStringLiteral("help/help_index.htm"));
}

void TmainForm::ButtonsBarSections6Items0Click()
{
    TaboutForm about(this);
    about.exec();
}

void TmainForm::Timer1Timer()
{
    platform::trimWorkingSet();
}

// The page viewer fills its page without a frame; the help panel keeps a
// narrow margin and never scrolls.
void TmainForm::WebBrowserDocumentComplete()
{
    m_viewer->setFrameShape(QFrame::NoFrame);
}

void TmainForm::helpbrowserDocumentComplete()
{
    m_help->document()->setDocumentMargin(2);
}

void TmainForm::closeEvent(QCloseEvent *event)
{
    // Cancel keeps the window open: ignore() stops the close, and the timer keeps running.
    switch (messages().askYesNoCancel(QStringLiteral("是否备份数据库？"))) {
    case Messages::Answer::Cancel:
        event->ignore();
        return;
    case Messages::Answer::Yes:
        // Whatever the backup's outcome, the window still closes afterwards.
        closingBackup();
        break;
    case Messages::Answer::No:
        break;
    }
    m_timer->stop();
    event->accept();
    // Emitted only after the close is accepted, so a cancelled close never signals.
    emit closed();
}

void TmainForm::closingBackup()
{
    // The window is hidden before the backup runs, so only the result message remains on screen.
    hide();
    // today() names the backup file, so a fixed test date decides which daily backup gets written.
    if (backdesk::closingBackup(store::db(), today()))
        messages().inform(QStringLiteral("数据库备份成功！"));
    else
        messages().warn(QStringLiteral("备份出错！"));
}

}  // namespace backdesk
