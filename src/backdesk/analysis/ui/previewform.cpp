/*
 * Shows a built report in a print-preview dialog on an A4 portrait printer. A toolbar handles
 * zoom, paging, printing, saving and closing. The viewer redraws by rendering the stored report
 * onto the printer it is given. Paging and zoom keys go through one handler whether they reach the
 * viewer's widgets or the dialog itself. ShowReportPreview builds the report first. It then uses
 * the registered form, or a temporary one, and runs the dialog modally.
 */
#include "backdesk/analysis/ui/previewform.h"

#include "backdesk/analysis/tds2excel.h"
#include "common/appdir.h"
#include "common/messages.h"
#include "store/sql.h"

#include <QAbstractScrollArea>
#include <QButtonGroup>
#include <QEvent>
#include <QFileDialog>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPageLayout>
#include <QPageSize>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

namespace backdesk {

namespace {
// The QPointer becomes null when the registered form is destroyed, so previewForm() then returns
// null and ShowReportPreview makes a temporary form.
QPointer<TpreviewForm> g_preview;
}

void setPreviewForm(TpreviewForm *form)
{
    g_preview = form;
}

TpreviewForm *previewForm()
{
    return g_preview.data();
}

TpreviewForm::TpreviewForm(QWidget *parent)
    : QDialog(parent), m_printer(new QPrinter(QPrinter::HighResolution))
{
    setObjectName(QStringLiteral("previewForm"));
    setWindowTitle(QStringLiteral("统计报表预览-收银系统后台管理"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setWindowFlag(Qt::WindowMinimizeButtonHint);
    m_printer->setPageSize(QPageSize(QPageSize::A4));
    m_printer->setPageOrientation(QPageLayout::Portrait);
    m_printer->setFullPage(true);

    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    auto *bar = new QHBoxLayout(panel);
    bar->setContentsMargins(4, 2, 4, 2);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(panel);

    // The viewer draws on m_printer, which the dialog owns and deletes in its destructor.
    m_viewer = new QPrintPreviewWidget(m_printer, this);
    m_viewer->setObjectName(QStringLiteral("frPreview1"));
    m_viewer->setViewMode(QPrintPreviewWidget::SinglePageView);
    lay->addWidget(m_viewer, 1);
    connect(m_viewer, &QPrintPreviewWidget::paintRequested, this,
            [this](QPrinter *p) { report::render(m_built, p); });

    m_fit = addButton("frSpeedButton1", QStringLiteral("自动大小"), QStyle::SP_TitleBarNormalButton, true);
    m_actual = addButton("frSpeedButton2", QStringLiteral("100%显示"), QStyle::SP_FileDialogContentsView, true);
    m_width = addButton("frSpeedButton3", QStringLiteral("页宽"), QStyle::SP_TitleBarMaxButton, true);
    // The three zoom buttons are checkable and grouped, so only one shows as checked at a time.
    auto *zoom = new QButtonGroup(this);
    zoom->addButton(m_fit);
    zoom->addButton(m_actual);
    zoom->addButton(m_width);
    QToolButton *first = addButton("frSpeedButton4", QStringLiteral("第一页"), QStyle::SP_MediaSkipBackward, false);
    QToolButton *prev = addButton("frSpeedButton5", QStringLiteral("上一页"), QStyle::SP_MediaSeekBackward, false);
    QToolButton *next = addButton("frSpeedButton6", QStringLiteral("下一页"), QStyle::SP_MediaSeekForward, false);
    QToolButton *last = addButton("frSpeedButton7", QStringLiteral("最后页"), QStyle::SP_MediaSkipForward, false);
    QToolButton *print = addButton("frSpeedButton10", QStringLiteral("打印报表"), QStyle::SP_DialogApplyButton, false);
    QToolButton *save = addButton("frSpeedButton8", QStringLiteral("保存导出报表"), QStyle::SP_DialogSaveButton, false);
    QToolButton *close = addButton("frSpeedButton11", QStringLiteral("退出预览"), QStyle::SP_DialogCloseButton, false);
    for (QToolButton *b : {m_fit, m_actual, m_width, first, prev, next, last, print, save, close})
        bar->addWidget(b);
    bar->addStretch(1);

    connect(m_fit, &QToolButton::clicked, this, &TpreviewForm::frSpeedButton1Click);
    connect(m_actual, &QToolButton::clicked, this, &TpreviewForm::frSpeedButton2Click);
    connect(m_width, &QToolButton::clicked, this, &TpreviewForm::frSpeedButton3Click);
    connect(first, &QToolButton::clicked, this, &TpreviewForm::frSpeedButton4Click);
    connect(prev, &QToolButton::clicked, this, &TpreviewForm::frSpeedButton5Click);
    connect(next, &QToolButton::clicked, this, &TpreviewForm::frSpeedButton6Click);
    connect(last, &QToolButton::clicked, this, &TpreviewForm::frSpeedButton7Click);
    connect(print, &QToolButton::clicked, this, &TpreviewForm::frSpeedButton10Click);
    connect(close, &QToolButton::clicked, this, &TpreviewForm::frSpeedButton11Click);
    connect(save, &QToolButton::clicked, this, &TpreviewForm::frSpeedButton8Click);

    // Every key typed in the window reaches the viewer's paging and zoom keys.
    m_viewer->installEventFilter(this);
    // Only children that exist at this point get the filter.
    for (QWidget *w : m_viewer->findChildren<QWidget *>())
        w->installEventFilter(this);
    m_viewer->setFocus();

    // askSaveFile can be replaced; an empty name counts as a cancel and nothing is saved.
    askSaveFile = [this](const QString &suggested) {
        return QFileDialog::getSaveFileName(this, QStringLiteral("保存导出报表"), suggested,
                                            QStringLiteral("PDF 文件 (*.pdf);;Excel 工作表 (*.xls)"));
    };
    resize(1016, 700);
}

TpreviewForm::~TpreviewForm()
{
    delete m_viewer;  // it paints with the printer; go first
    delete m_printer;
}

QToolButton *TpreviewForm::addButton(const char *name, const QString &hint, int icon, bool checkable)
{
    auto *b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setText(hint);
    b->setIcon(style()->standardIcon(QStyle::StandardPixmap(icon)));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setCheckable(checkable);
    // Buttons take no focus, so keyboard focus stays with the viewer and its paging keys.
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRaise(true);
    return b;
}

void TpreviewForm::setReport(const report::Built &built)
{
    m_built = built;
    // The new report is rendered before the first page is selected, so the page count is up to
    // date.
    m_viewer->updatePreview();
    m_viewer->setCurrentPage(1);
    showPageTop();
}

// The viewer scrolls to a page's top only when the page changes; after a
// zoom or a new report it should show the top of the page it is on.
void TpreviewForm::showPageTop()
{
    const int cur = m_viewer->currentPage();
    if (m_viewer->pageCount() > 1) {
        // Moving to another page and back makes the viewer scroll to the top of the current page.
        // With a single page there is nothing to switch to, so the viewer's graphics view scroll
        // bars are set to their minimum instead.
        m_viewer->setCurrentPage(cur == 1 ? 2 : 1);
        m_viewer->setCurrentPage(cur);
    } else if (auto *view = m_viewer->findChild<QGraphicsView *>()) {
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->minimum());
        view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->minimum());
    }
}

void TpreviewForm::frSpeedButton1Click()
{
    m_fit->setChecked(true);
    m_viewer->fitInView();
    showPageTop();
}

void TpreviewForm::frSpeedButton2Click()
{
    m_actual->setChecked(true);
    m_viewer->setZoomMode(QPrintPreviewWidget::CustomZoom);
    m_viewer->setZoomFactor(1.0);
    showPageTop();
}

void TpreviewForm::frSpeedButton3Click()
{
    m_width->setChecked(true);
    m_viewer->fitToWidth();
    showPageTop();
}

void TpreviewForm::goToPage(int page)
{
    // The page is clamped to 1..pageCount, with at least 1. With 5 pages, page 6 becomes 5 and
    // page 0 becomes 1; with no pages, any request becomes 1.
    m_viewer->setCurrentPage(std::clamp(page, 1, std::max(1, m_viewer->pageCount())));
}

void TpreviewForm::frSpeedButton4Click()
{
    goToPage(1);
}

void TpreviewForm::frSpeedButton5Click()
{
    goToPage(m_viewer->currentPage() - 1);
}

void TpreviewForm::frSpeedButton6Click()
{
    goToPage(m_viewer->currentPage() + 1);
}

void TpreviewForm::frSpeedButton7Click()
{
    goToPage(m_viewer->pageCount());
}

void TpreviewForm::frSpeedButton10Click()
{
    QPrintDialog dlg(m_printer, this);
    dlg.setWindowTitle(QStringLiteral("打印报表"));
    // The dialog's page range is 1 to the number of built pages, with at least 1.
    dlg.setMinMax(1, std::max(1, int(m_built.pages.size())));
    if (dlg.exec() != QDialog::Accepted)
        return;
    // Full-page mode is applied again after the dialog, just before printing.
    m_printer->setFullPage(true);
    report::render(m_built, m_printer);
    // The preview is refreshed with the printer settings chosen in the dialog.
    m_viewer->updatePreview();
}

void TpreviewForm::frSpeedButton11Click()
{
    done(QDialog::Accepted);
}

void TpreviewForm::frSpeedButton8Click()
{
    // With an empty title, the suggestion is appDir() followed by "报表.pdf".
    const QString suggested = appDir() + (m_built.title.isEmpty() ? QStringLiteral("报表") : m_built.title)
                              + QStringLiteral(".pdf");
    const QString name = askSaveFile ? askSaveFile(suggested) : QString();
    if (!name.isEmpty())
        saveTo(name);
}

bool TpreviewForm::saveTo(const QString &fileName)
{
    try {
        // Only a name ending in .xls, in any case, is saved as a worksheet; every other name, with
        // or without an extension, becomes a PDF.
        if (fileName.endsWith(QStringLiteral(".xls"), Qt::CaseInsensitive))
            report::saveSheet(m_built, fileName);
        else
            report::savePdf(m_built, fileName);
    } catch (const ExportError &e) {
        // Only ExportError is caught here and shown as a warning. Other exceptions pass to the
        // caller.
        messages().warn(QStringLiteral("报表保存失败：") + e.text());
        return false;
    }
    return true;
}

bool TpreviewForm::event(QEvent *e)
{
    // Each time the window comes to the front it shows the page at 100 %.
    if (e->type() == QEvent::WindowActivate)
        frSpeedButton2Click();
    return QDialog::event(e);
}

bool TpreviewForm::eventFilter(QObject *watched, QEvent *e)
{
    // A handled key is consumed so the viewer's widget does not act on it as well.
    if (e->type() == QEvent::KeyPress && viewerKey(static_cast<QKeyEvent *>(e)))
        return true;
    return QDialog::eventFilter(watched, e);
}

void TpreviewForm::keyPressEvent(QKeyEvent *e)
{
    // Keys that reach the dialog itself get the same handling; others go to QDialog, so Escape
    // still closes it.
    if (!viewerKey(e))
        QDialog::keyPressEvent(e);
}

bool TpreviewForm::viewerKey(QKeyEvent *e)
{
    // Returns true only for the paging and zoom keys it acted on.
    switch (e->key()) {
    case Qt::Key_PageDown:
        frSpeedButton6Click();
        return true;
    case Qt::Key_PageUp:
        frSpeedButton5Click();
        return true;
    case Qt::Key_Home:
        frSpeedButton4Click();
        return true;
    case Qt::Key_End:
        frSpeedButton7Click();
        return true;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        m_viewer->zoomIn();
        return true;
    case Qt::Key_Minus:
        m_viewer->zoomOut();
        return true;
    default:
        return false;
    }
}

bool ShowReportPreview(const report::Report &r)
{
    report::Built built;
    try {
        built = report::build(r);
    } catch (const StoreError &e) {
        messages().warn(QStringLiteral("报表生成失败：") + e.storeText());
        return false;
    } catch (const std::exception &e) {
        messages().warn(QStringLiteral("报表生成失败：") + QString::fromUtf8(e.what()));
        return false;
    }
    TpreviewForm *form = previewForm();
    // A temporary form is destroyed when this returns; a registered form is reused and kept.
    std::unique_ptr<TpreviewForm> own;
    if (!form) {
        own = std::make_unique<TpreviewForm>();
        form = own.get();
    }
    form->setReport(built);
    // Maximized is added to the current state without clearing other state flags.
    form->setWindowState(form->windowState() | Qt::WindowMaximized);
    // exec blocks until the dialog closes. The result is true however it was closed, so false
    // means only that the build failed.
    form->exec();
    return true;
}

}  // namespace backdesk
