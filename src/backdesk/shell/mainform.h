#pragma once

#include <QDate>
#include <QMainWindow>

class QTabWidget;
class QTextBrowser;
class QTimer;
class QToolBox;

namespace backdesk {

// The back office's main window: banner, navigation bar, the page control
// with every work page (tabs hidden) and the help panel under it.
class TmainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TmainForm(const QString &operatorName, QWidget *parent = nullptr);
    ~TmainForm() override;

    // The administrator who signed in.
    QString operatorName() const { return m_operator; }

    // Shows a work page by its object name and loads the help panel page
    // ("help/A.htm"); an empty help page leaves the panel as it is.
    void showSheet(const QString &sheet, const QString &helpPage);
    QWidget *sheet(const QString &name) const;
    QWidget *currentSheet() const;

    // The store's content was replaced or emptied (restore, data reset): the
    // current page is shown again so that it reloads.
    void storeReplaced();

    // The date that backups are named after; today unless a test fixes it.
    QDate today() const;
    void setFixedToday(QDate day) { m_fixedToday = day; }

signals:
    void storeChanged();
    // The window was closed for good (after the closing question).
    void closed();

public slots:
    void bsSkinButtonsBar1Sections0Items0Click();
    void bsSkinButtonsBar1Sections0Items1Click();
    void ButtonsBarSections0Items2Click();
    void ButtonsBarSections0Items3Click();
    void bsSkinButtonsBar1Sections1Items0Click();
    void bsSkinButtonsBar1Sections1Items1Click();
    void ButtonsBarSections1Items2Click();
    void bsSkinButtonsBar1Sections2Items0Click();
    void ButtonsBarSections2Items1Click();
    void bsSkinButtonsBar1Sections3Items0Click();
    void bsSkinButtonsBar1Sections3Items1Click();
    void bsSkinButtonsBar1Sections3Items2Click();
    void bsSkinButtonsBar1Sections3Items3Click();
    void bsSkinButtonsBar1Sections4Items0Click();
    void bsSkinButtonsBar1Sections4Items1Click();
    void bsSkinButtonsBar1Sections5Items0Click();
    void ButtonsBarSections6Items0Click();
    void expiryItemClick();
    void journalItemClick();

    void Timer1Timer();
    void WebBrowserDocumentComplete();
    void helpbrowserDocumentComplete();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    QWidget *buildBanner();
    QToolBox *buildNavigation();
    void addSheet(const QString &sheet, const QString &title);
    void closingBackup();

    QString m_operator;
    QDate m_fixedToday;
    QToolBox *m_bar = nullptr;
    QTabWidget *m_pages = nullptr;
    QTextBrowser *m_help = nullptr;
    QTextBrowser *m_viewer = nullptr;
    QTimer *m_timer = nullptr;
};

}  // namespace backdesk
