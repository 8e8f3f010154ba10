#pragma once

#include "cash/counter/sale.h"

#include <QMainWindow>
#include <QPointer>
#include <memory>

class AutoBackupJob;
enum class AutoBackupOutcome;

struct GoodsRow;
class PoleDisplay;
class SaleListModel;
class QKeyEvent;

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;
class QTreeView;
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

    // The sale on the counter (src/cash/counter/countermainform.cpp). Code
    // that changes it through the core calls showSale() afterwards, which
    // mirrors it into the list, the totals and the member and payment fields.
    Sale &sale() { return *m_sale; }
    void showSale();
    // Adds goods as a scan does: AddGoodsLine, its stock warning, the totals.
    void addGoods(const GoodsRow &goods, bool splitUnit);
    // Puts a code into the entry field and submits it as Enter there does.
    void submitCode(const QString &code);
    // Empties the lines, totals, member and payment fields; the pole display
    // goes to zero.
    void ClearSale();
    // After a recorded or held sale: ClearSale, no member, no salesperson,
    // back to entering goods.
    void ResetCounter();

    // Handlers of the sale's controls; true when the key was used up.
    bool barcodeinputEditKeyPress(QKeyEvent *e);
    void barcodeinputEditExit();
    bool ListViewKeyDown(QKeyEvent *e);
    void ListViewDblClick();
    bool receivemoneyEditKeyPress(QKeyEvent *e);
    void realmoneyEditChange();
    void receivemoneyEditChange();
    void changeMoneyEditChange();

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
    void N3Click();              // remove the selected line
    void sSpeedButton1Click();   // member card dialog
    void DiscountBtnClick();     // whole-sale discount dialog
    void printBtnClick();        // check out and print
    void sButton1Click();        // reprint the last receipt
    void OpenCashDrawer();
    void HoldSale();             // after the question was answered Yes
    void recallHeldSale();       // held sales dialog
    void splitUnitSale();        // split-unit sale dialog
    bool RecallSale(const QString &serial);  // false: it stays held

    // Tools around the counter.
    void createBirthRemind();    // at start, after the main window
    void showBirthRemind();      // refresh and show modally
    void goodsQueryClick();      // goods finder
    void tongjiClick();          // shift takings
    void salesClick();           // salesperson entry
    void AutoBackup();
    void showBackupOutcome(AutoBackupOutcome outcome);
    void openPoleDisplay();
    void closePoleDisplay();
    // Opens, moves or closes the display as guxian and com now say.
    void applyPoleDisplay();
    void setBackgroundShown(bool shown);
    void refreshBackground();   // after a new picture was chosen

public:
    // The name column takes the width the other columns leave in the list,
    // and never less than eight Chinese characters.
    void fitNameColumn();
    // The background window while it is shown, else null.
    QWidget *backgroundForm() const;
    // The whole screen, or the normal size centred; for this run only.
    void setFullScreenWindow(bool on);
    // The start backup while it runs or after it ran, else null.
    AutoBackupJob *backupJob() const { return m_backup.get(); }
    // The customer display while it is in use, else null.
    PoleDisplay *poleDisplay() const;

protected:
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void buildControls();
    void setupSale();
    void openDiscountDialog(bool singleLine);
    void focusReceive();
    bool checkPayment();
    void printReceiptFile();

    Sale *m_sale = nullptr;  // kept by the list's model
    SaleListModel *m_saleModel = nullptr;
    // Owned here, not by a parent, so it goes before the window's controls.
    std::unique_ptr<QObject> m_saleFilter;
    QTreeView *m_list = nullptr;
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
    int m_polePort = 0;      // the port m_pole was opened on
    bool m_created = false;  // FormCreate has run
    // Last: destroyed first, waiting for a copy still running.
    std::unique_ptr<AutoBackupJob> m_backup;
};

// The clock's format.
inline const QString kClockFormat = QStringLiteral("yyyy年MM月dd日 hh:mm:ss");
inline const QString kQuitQuestion = QStringLiteral("是否确认要退出收银台？");
inline const QString kHoldQuestion = QStringLiteral("是否进行挂单操作？");
