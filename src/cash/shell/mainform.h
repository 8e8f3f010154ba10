#pragma once

#include <QMainWindow>
#include <QPointer>
#include <memory>

class PoleDisplay;

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;
class QTreeWidget;
class QToolButton;

// The counter's main window: the sale list, the entry field, payment and
// totals, the buttons, the status bar and the keyboard map. The window sees
// every key before the focused control does (FormKeyDown) and routes it to
// the handlers below.
class TmainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TmainForm(QWidget *parent = nullptr);
    ~TmainForm() override;

    // Status bar panels: 0 shop and address, 1 message line, 2 cashier,
    // 3 salesperson.
    QLabel *statusPanel(int panel) const;
    void setStatusText(int panel, const QString &text);

    // The key codes the configurable keys run with.
    int dazheKey() const;
    int jifenKey() const;
    int shuliangKey() const;

    // Sale lines: the selected line (-1 when none) and how many there are.
    int selectedLine() const;
    int lineCount() const;
    void selectLine(int row);

    // The salesperson credited with the sale (status panel 3); checkout
    // detaches it after recording.
    void attachSalesperson(qint64 id, const QString &name);
    void detachSalesperson();

    // Runs the keyboard map for one key press; true when the key was used
    // up and must not reach the focused control.
    bool FormKeyDown(int qtKey, Qt::KeyboardModifiers modifiers);

public slots:
    // Shell.
    void LoadIniSettings();
    void Timer1Timer();
    void Timer3Timer();
    void settingBtnClick();
    void helpBtnClick();
    void refundBtnClick();

    // The sale on the counter.
    void N1Click();              // quantity dialog for the selected line
    void N2Click();              // discount dialog for the selected line
    void sSpeedButton1Click();   // member card dialog
    void DiscountBtnClick();     // whole-sale discount dialog
    void printBtnClick();        // check out and print
    void sButton1Click();        // reprint the last receipt
    void OpenCashDrawer();
    void HoldSale();             // after the question was answered Yes
    void recallHeldSale();       // held sales dialog
    void splitUnitSale();        // split-unit sale dialog

    // Tools around the counter.
    void createBirthRemind();    // at start, after the main window
    void showBirthRemind();      // refresh and show modally
    void goodsQueryClick();      // goods finder
    void tongjiClick();          // shift takings
    void salesClick();           // salesperson entry
    void AutoBackup();
    void openPoleDisplay();
    void closePoleDisplay();
    void setBackgroundShown(bool shown);
    void refreshBackground();   // after a new picture was chosen

public:
    // The background window while it is shown, else null.
    QWidget *backgroundForm() const;
    // The whole screen, or the normal size centred; for this run only.
    void setFullScreenWindow(bool on);
    // The customer display while it is in use, else null.
    PoleDisplay *poleDisplay() const;

protected:
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void buildControls();

    QTreeWidget *m_list = nullptr;
    QMenu *m_popup = nullptr;
    QLineEdit *m_barcode = nullptr;
    QLineEdit *m_receive = nullptr;
    QLabel *m_time = nullptr;
    QLabel *m_panels[4] = {};
    QTimer *m_timer1 = nullptr;
    QTimer *m_timer3 = nullptr;
    QString m_dazheK, m_jifenK, m_shuliangK;
    bool m_resending = false;
    QPointer<QWidget> m_bg;
    std::unique_ptr<PoleDisplay> m_pole;
};

// The clock's format.
inline const QString kClockFormat = QStringLiteral("yyyy年MM月dd日 hh:mm:ss");
inline const QString kQuitQuestion = QStringLiteral("是否确认要退出收银台？");
inline const QString kHoldQuestion = QStringLiteral("是否进行挂单操作？");
