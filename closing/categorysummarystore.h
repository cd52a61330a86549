#pragma once

#include "payroll/calcengine.h"
#include "platform/core/result.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::closing {

// A category the summary may add up: '001' to '997'.
struct SummaryCategory
{
    QString number;
    QString name;
    bool ticked = false; // bHZGrade: chosen in the last confirmed summary
    bool withholdsTax = false;
};

// An item of the account's list, as the summary walks it.
struct SummaryItem
{
    int id = 0;
    QString name;
    bool number = true;
    int decimals = 2;
    int prop = 2; // 0 addition, 1 deduction
};

// The ticked categories and the month the summary reads.
struct SummarySelection
{
    QStringList categories; // ticked, in list order
    QStringList taxed;      // those of them that withhold tax
    int month = 0;
};

// The summary's groups of the month's active rows, compared to find a person
// number with two names, a person in two departments, a bank account of two people.
struct SummaryGroups
{
    qint64 numbers = 0;     // cPsn_Num
    qint64 names = 0;       // cPsn_Num, cPsn_Name
    qint64 departments = 0; // cPsn_Num, cPsn_Name, cDept_Num
    qint64 accounts = 0;    // i_id, cAccount of the persons with a bank
    qint64 accountPersons = 0; // cPsn_Num, i_id, cAccount
};

// The '998' account row a summary writes.
struct SummaryAccount
{
    QString currency;
    int personLength = 0;
    QDate start;
    int lastMonth = 0;
    int lastYear = 0;
};

// The SQL of the category summary into '998'. Every value bound; the ticked
// categories a bound list; columns from the item list's ids or the catalog,
// checked. The rows are written set-wise, a statement per table.
//
// On SQLite hasData reads the selection's rows once and sums them per person
// here; groups and sumRows of the same store answer from that read, kept
// through the questions, so the rebuild writes without reading the month again
// unless keepReadIfUnchanged finds the file changed since.
class CategorySummaryStore
{
public:
    explicit CategorySummaryStore(db::SuiteDatabase& db);
    ~CategorySummaryStore();
    CategorySummaryStore(const CategorySummaryStore&) = delete;
    CategorySummaryStore& operator=(const CategorySummaryStore&) = delete;

    static QString summaryCategory() { return QStringLiteral("998"); }

    // '001' to '997' in number order.
    Result<QList<SummaryCategory>> categories();
    // Whether '998' holds payroll rows of the month.
    Result<bool> hasMonthRows(int month);
    // The month after '998''s last closed month; none without a '998' row.
    Result<std::optional<int>> summaryOpenMonth();
    // The distinct currency and person-number length of the categories.
    Result<QList<std::pair<QString, int>>> currencies(const QStringList& categories);
    // The account's item list in id order.
    Result<QList<SummaryItem>> items();
    // Whether a number item's sum over the selection is neither 0 nor Null.
    Result<bool> hasData(const SummarySelection& s, const QList<SummaryItem>& items);
    Result<SummaryGroups> groups(const SummarySelection& s);
    // First in the rebuild's transaction: the read hasData kept is dropped when
    // a row of the file may have changed since (another connection's commit,
    // a write of this one), and sumRows then reads the rows in the transaction.
    void keepReadIfUnchanged();

    Status storeTick(const QString& category, bool ticked);
    // '998''s formulas replaced: the additions (0), the deductions (1) when
    // not empty and the net pay (2); none when write is false.
    Status replaceFormulas(const QString& additions, const QString& deductions, bool write);

    Status writeAccount(const SummaryAccount& account);
    // '998''s settings, departments, items, persons, and its payroll and
    // summary rows of the month; other months' rows stay.
    Status deleteOld(int month);
    Status copyDepartments();
    // Every item but the small change, numbered 1, 2, … in id order.
    Status writeItems();
    // One person per number and name: the row of the lowest category.
    Status copyPersons(const SummarySelection& s);
    // One row per number and name: fixed and text columns of the first row
    // (lowest category), number items summed, the withheld tax of the taxed
    // categories taken out of the deductions and put back into the net pay
    // with the small change. Answers how many rows it wrote.
    Result<qint64> sumRows(const SummarySelection& s, const QList<SummaryItem>& items);
    // For the rest of the transaction, PostgreSQL runs the statements without
    // compiling them first.
    Status withoutJit();
    // After sumRows on SQLite: each number item's largest and smallest value
    // as written, as the rows read back; an item whose values would not read
    // back exactly is left out.
    const payroll::CalcEngine::ItemExtremes& writtenExtremes() const { return m_extremes; }

private:
    struct MonthRead;
    // The selection's active rows read once and summed per person in exact
    // units; with the groups (and the persons' banks) when asked.
    Result<std::unique_ptr<MonthRead>> readMonth(const SummarySelection& s, const QList<SummaryItem>& items,
                                                 bool withGroups);
    // The kept read when it is of this selection and items, else a new one kept.
    Result<MonthRead*> keptRead(const SummarySelection& s, const QList<SummaryItem>& items, bool withGroups);
    // SQLite: what changes when a row of the file may have changed.
    QVariantList changeStamp();

    // groups as counts in one statement: the rows grouped once, the bank groups apart.
    Result<SummaryGroups> groupsInStatement(const SummarySelection& s);
    // sumRows as one INSERT … SELECT: the rows sorted once, the first marked, then grouped.
    Result<qint64> sumInStatement(const SummarySelection& s, const QList<SummaryItem>& items);
    // sumRows from the month's read as a bulk insert.
    Result<qint64> sumInProgram(const SummarySelection& s, const QList<SummaryItem>& items);

    db::SuiteDatabase& m_db;
    std::unique_ptr<MonthRead> m_read;
    payroll::CalcEngine::ItemExtremes m_extremes;
};

} // namespace wj::closing
