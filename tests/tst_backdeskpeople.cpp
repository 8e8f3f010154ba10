/*
 * Drives the back-office people pages through the real main window with keystrokes, then checks
 * both the widgets and the rows in the test store. Each test builds a fresh TestStore and a Desk,
 * which opens the operator page (SellerRow) or the salesperson page (SalesRow) from the third
 * group of the button bar. Operator tests cover adding with a typed and confirmed password,
 * refusals the store reports, promotion to administrator and the rule that the last administrator
 * stays. Salesperson tests cover month totals for the month of a given date, and adding, editing
 * and deleting through the page.
 */
#include "backdesk/shell/mainform.h"
#include "backdesk/shell/people.h"
#include "common/moneytext.h"
#include "common/password.h"
#include "common/signin.h"
#include "store/store.h"
#include "support/testsupport.h"
#include "support/typing.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QToolBox>

using backdesk::TmainForm;

namespace {

// A shown, active main window opened on one people page, with helpers that find controls by object
// name and act on them as the keyboard would.
struct Desk {
    // The fresh store's seller table holds exactly one row, 'admin', as storeRefusalsAreReported
    // counts, and the window is built for that account.
    TmainForm w{QStringLiteral("admin")};
    // The fixed day defaults to 15 March 2024, and the month totals page starts from that day's
    // month, shown as 2024-03 in monthChangeRecomputesOnlyTheMonthColumn.
    explicit Desk(int row, QDate today = QDate(2024, 3, 15))
    {
        w.setFixedToday(today);
        w.show();
        QApplication::setActiveWindow(&w);
        // Key clicks reach focused widgets only in an active window, so qFatal stops the whole run
        // here rather than let later steps fail obscurely.
        if (!QTest::qWaitForWindowActive(&w))
            qFatal("main window not active");
        auto *bar = w.findChild<QToolBox *>(QStringLiteral("ButtonsBar"));
        // Index 2 of the button bar holds the list of people pages; the row picks the page and
        // Return opens it, as a user would.
        bar->setCurrentIndex(2);
        auto *list = qobject_cast<QListWidget *>(bar->widget(2));
        list->setFocus();
        list->setCurrentRow(row);
        QTest::keyClick(list, Qt::Key_Return);
    }
    template <class T>
    T *get(const char *name)
    {
        T *c = w.findChild<T *>(QString::fromLatin1(name));
        // An unknown name aborts the run, so a renamed control shows up at once instead of as a
        // null pointer crash.
        if (!c)
            qFatal("no control %s", name);
        return c;
    }
    void press(const char *name)
    {
        auto *b = get<QAbstractButton>(name);
        b->setFocus();
        // Space on a focused button clicks it, so the press goes through the same key handling as
        // a user's.
        QTest::keyClick(b, Qt::Key_Space);
    }
    void type(const char *name, const QString &text)
    {
        auto *e = get<QLineEdit>(name);
        e->setFocus();
        // Typing appends to what the box already holds; callers use it only on boxes that are
        // empty or freshly opened for adding.
        typeText(e, text);
    }
    // Moves the grid to a row with the keys, as from the keyboard.
    void goToRow(const char *grid, int row)
    {
        auto *g = get<QTableView>(grid);
        g->setFocus();
        // Ctrl+Home puts the current index on the first row; each Down then moves one row, so row
        // 0 needs no Down and row 2 needs two.
        QTest::keyClick(g, Qt::Key_Home, Qt::ControlModifier);
        for (int i = 0; i < row; ++i)
            QTest::keyClick(g, Qt::Key_Down);
    }
    QString cell(const char *grid, int row, int column)
    {
        auto *g = get<QTableView>(grid);
        // Reads the display text the model gives, which is the formatted money string rather than
        // the stored integer.
        return g->model()->index(row, column).data().toString();
    }
};

// Rows of the people list: 0 opens the operator page, 1 the salesperson page.
enum { SellerRow = 0, SalesRow = 1 };

QString storedPass(const TestStore &s, const QString &name)
{
    QSqlQuery q(s.db());
    q.prepare(QStringLiteral("select pass from seller where seller=:n"));
    q.bindValue(QStringLiteral(":n"), name);
    // A failed query or a missing seller gives the sentinel text, so a missing account is told
    // apart from a stored empty password.
    if (!q.exec() || !q.next())
        return QStringLiteral("<no row>");
    return q.value(0).toString();
}

}  // namespace

class TestBackdeskPeople : public QObject {
    Q_OBJECT
private slots:
    void addedOperatorSignsInWithTheTypedPassword()
    {
        TestStore s;
        Desk d(SellerRow);
        QVERIFY(!d.get<QLineEdit>("sellerEdit")->isEnabled());
        // bsSkinSpeedButton2 starts adding: the name box becomes editable, takes focus and its
        // label turns into a prompt.
        d.press("bsSkinSpeedButton2");
        QVERIFY(d.get<QLineEdit>("sellerEdit")->isEnabled());
        QCOMPARE(QApplication::focusWidget(), d.get<QLineEdit>("sellerEdit"));
        QCOMPARE(d.get<QLabel>("sellerinputLbl")->text(), QStringLiteral("请输入用户名："));
        typeText(QApplication::focusWidget(), QStringLiteral("小王"));
        // Return moves focus from the name to the first password box, then to the confirmation
        // box; Return there saves, so the save message follows with no button press.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        typeText(QApplication::focusWidget(), QStringLiteral("Xw-2024"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        typeText(QApplication::focusWidget(), QStringLiteral("Xw-2024"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

        QCOMPARE(s.msgs.last(), QStringLiteral("修改保存成功。"));
        const QString stored = storedPass(s, QStringLiteral("小王"));
        // The stored value is not the typed text; CheckPassword and signin compare against it
        // instead.
        QVERIFY(!stored.contains(QStringLiteral("Xw-2024")));
        // The counter's sign-in takes the password as typed, and only that.
        QVERIFY(signin::accounts(s.db(), false).contains(QStringLiteral("小王")));
        QVERIFY(signin::check(s.db(), QStringLiteral("小王"), QStringLiteral("Xw-2024"), false));
        // The check is case-sensitive: only the exact typed text passes.
        QVERIFY(!signin::check(s.db(), QStringLiteral("小王"), QStringLiteral("xw-2024"), false));
        // A cashier's right password does not open the back office.
        QVERIFY(!signin::check(s.db(), QStringLiteral("小王"), QStringLiteral("Xw-2024"), true));
        // A new operator's admin column is 0, which matches the failed back-office check above.
        QCOMPARE(s.scalar(QStringLiteral("select admin from seller where seller='小王'")).toInt(), 0);
        // The new account is the chosen row, browsing again.
        QCOMPARE(d.get<QLineEdit>("sellerEdit")->text(), QStringLiteral("小王"));
        QVERIFY(!d.get<QLineEdit>("sellerEdit")->isEnabled());
        QCOMPARE(d.get<QLabel>("sellerinputLbl")->text(), QStringLiteral("用户名："));
    }

    void differingPasswordsStoreNothing()
    {
        TestStore s;
        Desk d(SellerRow);
        d.press("bsSkinSpeedButton2");
        d.type("sellerEdit", QStringLiteral("cash2"));
        d.type("passEdit", QStringLiteral("1111"));
        d.type("pass2Edit", QStringLiteral("1112"));
        d.press("bsSkinSpeedButton1");
        QCOMPARE(s.msgs.last(), QStringLiteral("密码不一致，请重新输入。"));
        // A mismatch clears both password boxes but keeps the typed name and the add mode.
        QVERIFY(d.get<QLineEdit>("passEdit")->text().isEmpty());
        QVERIFY(d.get<QLineEdit>("pass2Edit")->text().isEmpty());
        QCOMPARE(storedPass(s, QStringLiteral("cash2")), QStringLiteral("<no row>"));
        // Still adding: typing them again stores the account.
        QVERIFY(d.get<QLineEdit>("sellerEdit")->isEnabled());
        d.type("passEdit", QStringLiteral("1111"));
        d.type("pass2Edit", QStringLiteral("1111"));
        d.press("bsSkinSpeedButton1");
        QVERIFY(CheckPassword(QStringLiteral("1111"), storedPass(s, QStringLiteral("cash2"))));
    }

    void storeRefusalsAreReported_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        // 'admin' already exists in a fresh store; an empty name is refused with its own message.
        QTest::newRow("duplicate") << QStringLiteral("admin") << QStringLiteral("用户名已存在，请换一个用户名。");
        QTest::newRow("empty") << QString() << QStringLiteral("请输入用户名。");
    }
    void storeRefusalsAreReported()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        TestStore s;
        Desk d(SellerRow);
        d.press("bsSkinSpeedButton2");
        d.type("sellerEdit", name);
        d.press("bsSkinSpeedButton1");
        QCOMPARE(s.msgs.last(), message);
        // The count stays at the fresh store's single account, so neither refusal added a row.
        QCOMPARE(s.scalar(QStringLiteral("select count(*) from seller")).toInt(), 1);
        QVERIFY(d.get<QLineEdit>("sellerEdit")->isEnabled());
    }

    void emptyPasswordBoxKeepsThePassword()
    {
        TestStore s;
        const QString before = storedPass(s, QStringLiteral("admin"));
        Desk d(SellerRow);
        // With the first row selected and the password box left empty, the save keeps the stored
        // hash rather than storing an empty password.
        d.press("bsSkinSpeedButton1");
        QCOMPARE(s.msgs.last(), QStringLiteral("修改保存成功。"));
        QCOMPARE(storedPass(s, QStringLiteral("admin")), before);
    }

    void promotedOperatorStaysAdministrator()
    {
        TestStore s;
        s.exec(QStringLiteral("insert into seller(seller,admin,pass) values('收银员',0,'')"));
        Desk d(SellerRow);
        // Row 1 is the inserted cashier, after admin.
        d.goToRow("wwDBGrid4", 1);
        auto *admin = d.get<QComboBox>("adminCbx");
        QCOMPARE(d.get<QLineEdit>("sellerEdit")->text(), QStringLiteral("收银员"));
        QVERIFY(admin->isEnabled());
        QCOMPARE(admin->currentText(), QStringLiteral("否"));
        admin->setFocus();
        // Down moves the box from the 否 item to the 是 item, marking the operator as administrator
        // before the save.
        QTest::keyClick(admin, Qt::Key_Down);
        d.press("bsSkinSpeedButton1");
        QCOMPARE(s.scalar(QStringLiteral("select admin from seller where seller='收银员'")).toInt(), 1);
        // Leaving the row and coming back reloads it from the store, so the checks below see
        // stored state rather than the edited box.
        d.goToRow("wwDBGrid4", 0);
        d.goToRow("wwDBGrid4", 1);
        QCOMPARE(admin->currentText(), QStringLiteral("是"));
        // The box is disabled for an administrator's row, and column 1 of the grid shows the flag
        // as a check mark.
        QVERIFY(!admin->isEnabled());
        QCOMPARE(d.get<QTableView>("wwDBGrid4")->model()->index(1, 1).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    }

    void lastAdministratorCannotBeDeleted()
    {
        TestStore s;
        // Three operators: admin and 店长 are administrators, 收银员 is not.
        s.exec(QStringLiteral("insert into seller(seller,admin,pass) values('店长',1,'')"));
        s.exec(QStringLiteral("insert into seller(seller,admin,pass) values('收银员',0,'')"));
        Desk d(SellerRow);
        d.goToRow("wwDBGrid4", 0);
        // Sets the answer the confirmation question receives.
        s.msgs.answers = {Messages::Answer::Yes};
        d.press("bsSkinSpeedButton3");
        // Deleting admin is allowed because 店长 is still an administrator; the administrator count
        // drops from two to one.
        QCOMPARE(s.msgs.last(), QStringLiteral("是否确认删除收银员：admin"));
        QCOMPARE(s.scalar(QStringLiteral("select count(*) from seller where admin=1")).toInt(), 1);

        // With admin gone, row 0 is 店长.
        d.goToRow("wwDBGrid4", 0);
        QCOMPARE(d.get<QLineEdit>("sellerEdit")->text(), QStringLiteral("店长"));
        s.msgs.clear();
        d.press("bsSkinSpeedButton3");
        // The refusal is the only message, so no confirmation question is asked before it.
        QCOMPARE(s.msgs.texts(), QStringList{QStringLiteral("系统只有一个管理员账户，不能删除！")});
        QCOMPARE(s.scalar(QStringLiteral("select count(*) from seller")).toInt(), 2);

        // No to the question keeps the operator.
        d.goToRow("wwDBGrid4", 1);
        s.msgs.answers = {Messages::Answer::No};
        d.press("bsSkinSpeedButton3");
        QCOMPARE(s.scalar(QStringLiteral("select count(*) from seller")).toInt(), 2);
        // The store refuses the last administrator's deletion by itself.
        const qint64 id = s.scalar(QStringLiteral("select rowid from seller where admin=1")).toLongLong();
        // deleteOperator enforces the rule on its own, returning LastAdministrator for the rowid
        // of the one administrator.
        QCOMPARE(backdesk::deleteOperator(s.db(), id), backdesk::DeleteResult::LastAdministrator);
    }

    void unsavedNewOperatorIsDroppedWhenAnotherRowIsChosen()
    {
        TestStore s;
        Desk d(SellerRow);
        auto *grid = d.get<QTableView>("wwDBGrid4");
        // The tester watches the grid's model for inconsistent insert and remove signals while the
        // unsaved row comes and goes.
        QAbstractItemModelTester tester(grid->model());
        d.press("bsSkinSpeedButton2");
        // Adding appends an unsaved row to the grid, giving two rows.
        QCOMPARE(grid->model()->rowCount(), 2);
        d.goToRow("wwDBGrid4", 0);
        // Moving to another row drops that row, back to the one stored account, and the page
        // returns to browsing admin.
        QCOMPARE(grid->model()->rowCount(), 1);
        QVERIFY(!d.get<QLineEdit>("sellerEdit")->isEnabled());
        QCOMPARE(d.get<QLineEdit>("sellerEdit")->text(), QStringLiteral("admin"));
    }

    void monthTotals_data()
    {
        QTest::addColumn<QDate>("month");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        // Amounts are stored in ten-thousandths of a yuan: in March, A's 1000000 and B's 500000
        // make 1500000, shown as ￥150.00, and salesperson 2 sold nothing.
        QTest::newRow("march") << QDate(2024, 3, 20) << QStringLiteral("￥150.00") << QStringLiteral("￥0.00");
        // April counts C (200000) and D (5000) for 205000, ￥20.50, and leaves out E on 1 May;
        // salesperson 2's H gives 70000, ￥7.00.
        QTest::newRow("april, first day of May excluded") << QDate(2024, 4, 2) << QStringLiteral("￥20.50")
                                                          << QStringLiteral("￥7.00");
        // December counts only F on the 31st, 30000 or ￥3.00, since G on 1 January falls in the
        // next month.
        QTest::newRow("december to the 31st") << QDate(2023, 12, 1) << QStringLiteral("￥3.00") << QStringLiteral("￥0.00");
    }
    void monthTotals()
    {
        QFETCH(QDate, month);
        QFETCH(QString, first);
        QFETCH(QString, second);
        TestStore s;
        s.exec(QStringLiteral("insert into sales(sales_id,sales_No,sales_name,amount) values(1,'01','张三',1000000)"));
        s.exec(QStringLiteral("insert into sales(sales_id,sales_No,sales_name,amount) values(2,'02','李四',20000)"));
        // Orders for salesperson 1 around month edges; B's time of 21:10 on 31 March checks that
        // the whole last day counts.
        const char *rows[][3] = {
            {"A", "2024-03-01", "1000000"}, {"B", "2024-03-31 21:10:00", "500000"}, {"C", "2024-04-01", "200000"},
            {"D", "2024-04-30", "5000"},    {"E", "2024-05-01", "999999"},          {"F", "2023-12-31", "30000"},
            {"G", "2024-01-01", "777777"},
        };
        for (const auto &r : rows)
            s.exec(QStringLiteral("insert into orderlist(order_id,date,total_money,Sales_id) values('%1','%2',%3,1)")
                       .arg(QString::fromLatin1(r[0]), QString::fromLatin1(r[1]), QString::fromLatin1(r[2])));
        s.exec(QStringLiteral("insert into orderlist(order_id,date,total_money,Sales_id) values('H','2024-04-15',70000,2)"));
        // One entry per sales row, first salesperson 1 then 2 here, each with its total for the
        // month of the given date.
        const auto list = backdesk::listSalespersons(s.db(), month);
        QCOMPARE(list.size(), 2);
        QCOMPARE(moneyYuan(list[0].monthTotal), first);
        QCOMPARE(moneyYuan(list[1].monthTotal), second);
    }

    void monthChangeRecomputesOnlyTheMonthColumn()
    {
        TestStore s;
        s.exec(QStringLiteral("insert into sales(sales_id,sales_No,sales_name,amount) values(1,'01','张三',1234500)"));
        s.exec(QStringLiteral("insert into orderlist(order_id,date,total_money,Sales_id) values('A','2024-03-05',100000,1)"));
        s.exec(QStringLiteral("insert into orderlist(order_id,date,total_money,Sales_id) values('B','2024-02-05',20000,1)"));
        Desk d(SalesRow, QDate(2024, 3, 15));
        auto *grid = d.get<QTableView>("DBGrid2");
        QAbstractItemModelTester tester(grid->model());
        // Column 3 is the month total and column 2 the stored amount: 1234500 shows as ￥123.45,
        // and March's order A of 100000 as ￥10.00.
        QCOMPARE(grid->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("本月销售额"));
        QCOMPARE(d.get<QDateEdit>("salesMonth")->text(), QStringLiteral("2024-03"));
        QCOMPARE(d.cell("DBGrid2", 0, 2), QStringLiteral("￥123.45"));
        QCOMPARE(d.cell("DBGrid2", 0, 3), QStringLiteral("￥10.00"));

        auto *month = d.get<QDateEdit>("salesMonth");
        month->setFocus();
        month->setCurrentSection(QDateTimeEdit::MonthSection);
        // Down on the month section steps back one month to February, where order B's 20000 gives
        // ￥2.00 while column 2 stays the same.
        QTest::keyClick(month, Qt::Key_Down);
        QCOMPARE(month->text(), QStringLiteral("2024-02"));
        QCOMPARE(d.cell("DBGrid2", 0, 3), QStringLiteral("￥2.00"));
        QCOMPARE(d.cell("DBGrid2", 0, 2), QStringLiteral("￥123.45"));

        // Shown again, the page is back at the current month.
        d.w.showSheet(QStringLiteral("sellerSheet"), {});
        d.w.showSheet(QStringLiteral("SalesSheet"), {});
        QCOMPARE(month->text(), QStringLiteral("2024-03"));
    }

    void salespersonAddEditDelete()
    {
        TestStore s;
        s.exec(QStringLiteral("insert into sales(sales_No,sales_name,amount) values('01','张三',50000)"));
        Desk d(SalesRow);
        // An empty number does nothing.
        d.press("bsSkinSpeedButton17");
        // No message at all is shown for the empty number.
        QVERIFY(s.msgs.shown.isEmpty());

        // bsSkinSpeedButton18 starts adding a salesperson: the label prompts for a number and
        // focus goes to the number box.
        d.press("bsSkinSpeedButton18");
        QCOMPARE(d.get<QLabel>("salesLbl")->text(), QStringLiteral("请输入代码："));
        QCOMPARE(QApplication::focusWidget(), d.get<QLineEdit>("salesNoEdit"));
        typeText(QApplication::focusWidget(), QStringLiteral("02"));
        // Return moves from number to name, and Return in the name box saves.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        typeText(QApplication::focusWidget(), QStringLiteral("李四"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(s.msgs.last(), QStringLiteral("修改保存成功。"));
        QCOMPARE(s.scalar(QStringLiteral("select count(*) from sales")).toInt(), 2);
        // A new salesperson's amount stays null rather than zero.
        QVERIFY(s.scalar(QStringLiteral("select amount from sales where sales_No='02'")).isNull());
        QVERIFY(d.get<QLineEdit>("salesNoEdit")->text().isEmpty());
        // After the save the number box is emptied and disabled until the next add or edit.
        QVERIFY(!d.get<QLineEdit>("salesNoEdit")->isEnabled());

        // Choosing a row and saving edits that row.
        d.goToRow("DBGrid2", 0);
        // Return on a grid row opens it for editing, and the label loses its prompt.
        QTest::keyClick(d.get<QTableView>("DBGrid2"), Qt::Key_Return);
        QCOMPARE(d.get<QLabel>("salesLbl")->text(), QStringLiteral("代码："));
        QCOMPARE(d.get<QLineEdit>("SalesNameEdit")->text(), QStringLiteral("张三"));
        auto *name = d.get<QLineEdit>("SalesNameEdit");
        name->setFocus();
        // Selecting all lets the typed name replace the old one; Desk::type would append to it.
        name->selectAll();
        typeText(name, QStringLiteral("张三丰"));
        d.press("bsSkinSpeedButton17");
        QCOMPARE(s.scalar(QStringLiteral("select sales_name from sales where sales_No='01'")).toString(), QStringLiteral("张三丰"));
        // Editing the name leaves the amount at 50000 and adds no row.
        QCOMPARE(s.scalar(QStringLiteral("select amount from sales where sales_No='01'")).toLongLong(), 50000);
        QCOMPARE(s.scalar(QStringLiteral("select count(*) from sales")).toInt(), 2);

        d.goToRow("DBGrid2", 1);
        s.msgs.answers = {Messages::Answer::Yes};
        // bsSkinSpeedButton19 deletes the selected row after a confirmation that names it.
        d.press("bsSkinSpeedButton19");
        QCOMPARE(s.msgs.last(), QStringLiteral("是否确认删除销售人员：李四"));
        QCOMPARE(s.joined(QStringLiteral("select sales_No from sales order by rowid")), QStringLiteral("01"));
    }
};

QTEST_MAIN(TestBackdeskPeople)
#include "tst_backdeskpeople.moc"
