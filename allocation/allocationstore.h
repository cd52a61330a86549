#pragma once

#include "allocation/fttypetable.h"
#include "platform/core/result.h"
#include "platform/money/decimal.h"
#include "shell/authlist.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace wj::db {
class SuiteDatabase;
class SuiteRecordset;
} // namespace wj::db

namespace wj::allocation {

// A payroll item of a type's composition or of a voucher's rows.
struct AllocationItem
{
    int id = 0;
    QString name;
    int decimals = 2;
};

// One composition row as WA_FetchKMsets answers it.
struct CompositionSubject
{
    int typeId = 0;
    QString department;
    int personGrade = 0;
    int item = 0;
    QString debit;
    QString credit;
};

// One composition row of a type with the names of its department, person
// category and item, as the composition grid loads it.
struct CompositionRow
{
    int personGrade = 0;
    QString personGradeName;
    int item = 0;
    QString itemName;
    QString debit;
    QString credit;
    QString department;
    QString departmentName;
};

// Which month rows the results query reads (WA_FTResults): by department from
// the summary or by person from the payroll data, of the departments the
// category remembers or, given a link id, of those of one voucher's rows.
struct ResultQuery
{
    QString grade;
    int year = 0;
    int month = 0;
    int style = 0; // 0 departments, 1 persons
    QString linkId;
    // Only these item columns are read, FG_<id> or F_<id>.
    QList<AllocationItem> items;
    shell::AuthList departments = shell::AuthList::all();
};

// One row of the results: ids, names and the item values in the query's item
// order (nothing for Null).
struct ResultRow
{
    QString department;
    int personGrade = 0;
    QString departmentName;
    QString personGradeName;
    QString person;
    QString personName;
    QList<std::optional<money::Decimal>> values;
};

// One stored allocation row of a voucher (WA_WjFT) with its names.
struct VoucherRow
{
    QString department;
    int personGrade = 0;
    QString person;
    QString departmentName;
    QString personGradeName;
    QString personName;
    std::optional<int> item;
    std::optional<money::Decimal> base;
    std::optional<money::Decimal> rate;
    std::optional<money::Decimal> amount;
    QString debit;
    QString credit;
};

// A live voucher of a month as its rows were made: its type, to persons or to
// departments, with a group per item or not, at which ratio, and the month's
// generation it was made at (none when made before that was recorded).
struct BookedLink
{
    QString link;
    int typeId = 0;
    bool toPersons = false;
    bool detail = false;
    money::Decimal ratio; // percent
    std::optional<qint64> generation;
    // The digest of the type's composition over the voucher's departments as
    // 制单 found it (voucherComposition); nothing for a voucher made before
    // it was kept.
    std::optional<QString> composition;
};

// What the allocation dialog remembers of a category (the "LX", "BM", "Opt" and "MX" rows).
struct RememberedChoice
{
    QList<int> types;
    QStringList departments;
    int style = 0; // 0 "OptDep", 1 "OptPsn"
    bool detail = false;
};

// The allocation subsystem's SQL: types, compositions, remembered choices,
// the month's results, the currency and the allocation rows' marks. Every
// value is bound; item columns only through the checked identifier functions.
class AllocationStore
{
public:
    explicit AllocationStore(db::SuiteDatabase& db)
        : m_db(db)
    {}

    db::SuiteDatabase& database() { return m_db; }

    // The category's types in list order (iJTOrder, then id); a Null merge flag reads 0.
    Result<QList<FtType>> types(const QString& grade);
    // The texts of the category's WA_FTInfo rows that begin with the prefix, in stored order.
    Result<QStringList> rememberedRows(const QString& grade, const QString& prefix);
    // Replaces the dialog's rows in one transaction: every "LX", "Opt" and "MX"
    // row, and the "BM" rows of the departments the operator may see; the
    // month-end's rows and other operators' departments stay.
    Status saveChoice(const QString& grade, const RememberedChoice& choice, const shell::AuthList& visible);
    // Writes every type's merge flag, in one transaction.
    Status saveMergeFlags(const QString& grade, const QList<FtType>& types);

    // The distinct items of the type's composition in the category, by id, with
    // their names and decimals (an item missing from the item list has no name).
    Result<QList<AllocationItem>> typeItems(const QString& grade, int typeId);
    // The category's composition rows of one type (WA_FetchKMsets).
    Result<QList<CompositionSubject>> compositionSubjects(const QString& grade, int typeId);
    // The composition rows of one type in key order, with their names.
    Result<QList<CompositionRow>> composition(const QString& grade, int typeId);

    // The month's rows of the results query, in department, person category and
    // person order; each goes to the callback as it is read.
    Status readResults(const ResultQuery& query, const std::function<void(const ResultRow&)>& row);

    // Source-document mode: the items of a voucher's rows, whether it has rows
    // without an item (made without item detail) and the rows themselves.
    Result<QList<AllocationItem>> voucherItems(const QString& linkId);
    Result<bool> voucherWithoutItems(const QString& linkId);
    // The items such rows stand for: those recorded when the voucher was made,
    // or for a voucher made before they were recorded, those of its type's
    // composition as it stands.
    Result<QList<AllocationItem>> itemlessRowItems(const QString& linkId);
    Status readVoucherRows(const QString& linkId, const shell::AuthList& departments,
                           const std::function<void(const VoucherRow&)>& row);

    // The live vouchers of the category's month (rows under a link), of one
    // type when given, in link order. How a voucher made before that was recorded was made is
    // read off its rows: person numbers only to persons, item ids only by item.
    Result<QList<BookedLink>> bookedLinks(const QString& grade, int year, int month, std::optional<int> typeId);

    // Departments with live allocation rows (cRedFlag Null) of the type and month.
    Result<QSet<QString>> madeDepartments(const QString& grade, int typeId, int year, int month);
    // FTRowsExist: live rows of the category, month and type.
    Result<bool> liveRowsExist(const QString& grade, int month, int typeId);
    // The digest of what the type's composition (its departments' person
    // categories, items and subjects) holds for the departments a voucher
    // books: kept when the voucher is made, compared when it is checked.
    Result<QString> voucherComposition(const QString& grade, int typeId, const QString& link);
    // The same digest of the type's whole composition, which a grid keeps as
    // it is read.
    Result<QString> typeComposition(const QString& grade, int typeId);
    // Both read in one statement, inside a booking: the type's whole
    // composition, to compare with the one its grid was read at, and the
    // voucher's part of it, to record; so that what is recorded is what the
    // figures were computed with.
    struct BookedComposition
    {
        QString type;
        QString voucher;
    };
    Result<BookedComposition> bookedComposition(const QString& grade, int typeId, const QString& link);
    // Live rows of the category and month of the year, of any type.
    Result<bool> monthHasVouchers(const QString& grade, int year, int month);

    // The rate of the category's month (WA_currency), nothing when there is none.
    Result<std::optional<money::Decimal>> categoryRate(const QString& grade, int month);
    // The rate a foreign category's amounts convert at in a month: its own
    // (categoryRate), else the suite's monthly rate of its currency (a
    // category whose options were never saved has none of its own); nothing
    // when neither has one. 工资分摊 and the check of its vouchers both ask
    // here, so that what is compared converts as what was shown.
    Result<std::optional<money::Decimal>> monthRate(const QString& grade, int month, const QString& currencyName);
    // Whether local amounts are the foreign ones times the rate (bcal); nothing
    // when the currency has no row.
    Result<std::optional<bool>> currencyMultiplies(const QString& currencyName);

    // The departments (cDepCode, cDepName, iDepGrade) the operator may see, in
    // code order; a failed read is a closed row set.
    db::SuiteRecordset departments(const shell::AuthList& visible);

    // Whether another system controls the subject (iotherused not Null and not 0).
    Result<bool> isControlledSubject(const QString& code);

private:
    db::SuiteDatabase& m_db;
};

} // namespace wj::allocation
