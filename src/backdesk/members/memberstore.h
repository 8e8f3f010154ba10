#pragma once

#include "store/sql.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

// The member register of the back office: the list with its search, the
// totals, single entry and batches of numbered cards. Every function throws
// StoreError when the store refuses.
namespace backdesk::members {

// The register's columns in the order the member list shows them.
enum Column {
    CardId, Name, Addup, Tel, Discount, BuyTimes, Exchange, Mtype, Status,
    Fromdate, Enddate, Birthday, Lunar, Addr, Email, Remark, ColumnCount
};
// The store's name of a column; the only names that ever go into a statement.
QString columnName(int column);
QString columnCaption(int column);
// Display width of the list column in characters.
int columnWidthChars(int column);

// The search keeps one exact filter on the list.
struct Filter {
    enum Field { None, ByCard, ByTel, ByName };
    Field field = None;
    QString value;
};
// The filter a search text leaves: the card number if a member has it, else
// the telephone, else the name (which may match nothing). Empty text: none.
Filter searchFilter(const QSqlDatabase &db, const QString &text);

// One member as the list holds it: values in Column order, as stored
// (dates as yyyy-MM-dd text, yes/no as 0/1, Null where the store has Null).
struct MemberRow {
    qint64 rowid = 0;
    QVariantList values;
};
QList<MemberRow> listMembers(const QSqlDatabase &db, const Filter &filter = {});
// The row ids of that list, in its order: the grid reads its rows by them.
QList<qint64> listMemberIds(const QSqlDatabase &db, const Filter &filter = {});
// Those members, each row its rowid first, then the columns in Column order.
QList<QVariantList> readMembers(const QSqlDatabase &db, const QList<qint64> &ids);
MemberRow memberByRowid(const QSqlDatabase &db, qint64 rowid);

// Adds a member with the given columns (the rest take the store's defaults);
// returns its row id.
qint64 insertMember(const QSqlDatabase &db, const QMap<int, QVariant> &values);
// Writes only the given columns, so that points the counter adds meanwhile
// are not overwritten.
void updateMember(const QSqlDatabase &db, qint64 rowid, const QMap<int, QVariant> &values);
void deleteMember(const QSqlDatabase &db, qint64 rowid);

// Totals over the whole register, whatever the list shows.
struct Totals {
    double addup = 0;
    qint64 buyTimes = 0;
    qint64 exchange = 0;
};
Totals totals(const QSqlDatabase &db);
// The points total as its footer shows it: single precision, no decimals.
QString addupTotalText(double addup);

// Inverts the active flag of every member.
void toggleAllStatus(const QSqlDatabase &db);

bool cardExists(const QSqlDatabase &db, const QString &card);
// Distinct non-empty member types in the store's order.
QStringList memberTypes(const QSqlDatabase &db);

// "5月8日": plain numbers as typed in the month and day boxes.
QString birthdayText(const QString &month, const QString &day);
// A discount box read as a whole number, 100 when it is not one.
int discountOrFull(const QString &text);

// One member typed on the single entry page.
struct NewMember {
    QString card;
    QString name, tel, birthday, addr, email, remark, mtype;
    bool lunar = false;
    bool status = true;
    int discount = 100;
    QDate fromdate;
    QDate enddate;
};
void addMember(const QSqlDatabase &db, const NewMember &m);

// The prefix followed by n with at least `width` digits (zero-padded; a
// longer number is written whole).
QString batchCardNumber(const QString &prefix, qint64 n, int width);
// The example shown beside the batch settings for a draw r from 1 to 10.
QString exampleCardText(const QString &prefix, int length, int r);

struct Batch {
    QString prefix;
    qint64 first = 0;
    qint64 last = 0;
    int length = 5;  // whole card number, prefix included
    int discount = 100;
    QDate enddate;
    QString remark;
    QString mtype;
    bool status = false;
    QDate today;
};
struct BatchResult {
    int made = 0;
    QString duplicate;  // the registered number that stopped the batch
};
// Makes the cards first..last (none when first is not below last) in one
// transaction. A number already registered stops the batch; the cards made
// before it are kept. A card the store refuses is reported to `failed` and
// the batch goes on.
BatchResult makeBatch(const QSqlDatabase &db, const Batch &batch,
                      const std::function<void(const QString &card)> &failed = {});

// The Chinese text for a refusal of the store while saving a member.
QString refusalText(const StoreError &e);

}  // namespace backdesk::members
