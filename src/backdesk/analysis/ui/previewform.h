#pragma once

#include "backdesk/analysis/ui/report.h"

#include <QDialog>
#include <functional>

class QPrinter;
class QPrintPreviewWidget;
class QToolButton;

namespace backdesk {

// The report preview window: the built pages in the viewer `frPreview1`,
// a toolbar to zoom, page, print, save (PDF or worksheet) and close.
class TpreviewForm : public QDialog {
    Q_OBJECT
public:
    explicit TpreviewForm(QWidget *parent = nullptr);
    ~TpreviewForm() override;

    // Shows the pages of a built report (the last one stays until the next).
    void setReport(const report::Built &built);
    const report::Built &builtReport() const { return m_built; }
    QPrintPreviewWidget *viewer() const { return m_viewer; }
    // The printer the print button prints on (A4 portrait, full page).
    QPrinter *printer() const { return m_printer; }

    // Saves by the file's suffix: ".xls" as a worksheet, anything else as
    // PDF. Shows a message and returns false when the file cannot be written.
    bool saveTo(const QString &fileName);
    // Asks where to save (a file dialog); tests put their own answer here.
    std::function<QString(const QString &suggested)> askSaveFile;

public slots:
    void frSpeedButton1Click();   // whole page
    void frSpeedButton2Click();   // 100 %
    void frSpeedButton3Click();   // page width
    void frSpeedButton4Click();   // first page
    void frSpeedButton5Click();   // previous page
    void frSpeedButton6Click();   // next page
    void frSpeedButton7Click();   // last page
    void frSpeedButton10Click();  // print
    void frSpeedButton11Click();  // close
    void frSpeedButton8Click();   // save or export

protected:
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    bool viewerKey(QKeyEvent *e);
    void goToPage(int page);
    void showPageTop();
    QToolButton *addButton(const char *name, const QString &hint, int icon, bool checkable);

    report::Built m_built;
    QPrinter *m_printer;
    QPrintPreviewWidget *m_viewer;
    QToolButton *m_fit = nullptr;
    QToolButton *m_actual = nullptr;
    QToolButton *m_width = nullptr;
};

// The preview window the back office made at its start; ShowReportPreview
// uses it. Without one it makes a window for each preview.
void setPreviewForm(TpreviewForm *form);
TpreviewForm *previewForm();

// Builds the report and shows it in the preview window, modally. When the
// report cannot be built a message tells why, nothing is shown, and the
// result is false.
bool ShowReportPreview(const report::Report &r);

}  // namespace backdesk
