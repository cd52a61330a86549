/*
 * Answers yes/no and lookup questions about payroll rows, persons and items, and registers these
 * answers with the shell's payroll-data registry. The stores return a Result that still carries a
 * database error; the registered functions decide what becomes of it. Each function builds its
 * store over the database passed with the question, so no connection is held between questions.
 */
#include "items/payrolldatastore.h"

#include "items/locatestore.h"
#include "platform/core/log.h"
#include "platform/db/suitedatabase.h"
#include "shell/payrolldata.h"

namespace wj::items {

using namespace Qt::Literals::StringLiterals;

Result<bool> PayrollDataStore::hasRows(const QString& category)
{
    // Asked while a transaction may be open: a missing table must not fail it.
    if (!m_db.tableExists(u"WA_WjData"_s))
        return false;
    // One row is enough to settle the question, so the query is limited to it.
    return m_db.exists(m_db.dialect().limit(u"SELECT 1 FROM WA_WjData WHERE cWjGradeNum = ?"_s, 1), {category});
}

Result<bool> PayrollDataStore::hasActiveRows(const QString& category, std::optional<int> month)
{
    // A NULL flag counts as 0 here, so a row is left out only when one of the two flags holds a
    // nonzero value.
    QString sql = u"SELECT 1 FROM WA_WjData WHERE cWjGradeNum = ? AND COALESCE(bDCBZ, 0) = 0"
                  " AND COALESCE(bTFBZ, 0) = 0"_s;
    QVariantList params{category};
    // The condition and its value are added together, because the values are bound by position:
    // the category first, then the month. Without a month, rows of any month count.
    if (month) {
        sql += u" AND iMonth = ?"_s;
        params << *month;
    }
    return m_db.exists(m_db.dialect().limit(sql, 1), params);
}

Result<bool> PayrollDataStore::hasPersons()
{
    return m_db.exists(m_db.dialect().limit(u"SELECT 1 FROM WA_Psn"_s, 1));
}

Result<std::optional<shell::ItemInfo>> ItemLookupStore::itemNamed(const QString& name)
{
    const Result<db::Rows> rows = m_db.rows(
        u"SELECT iWjItem_id, iSetWjItemStyle, iSetWjItemLenth, iDecimal FROM WA_WjtblSet WHERE cSetWjItemName = ?"_s,
        {name});
    if (!rows.ok())
        return rows.error();
    // No match is a successful answer holding an empty optional, distinct from the error returned
    // above.
    if (rows.value().isEmpty())
        return std::optional<shell::ItemInfo>{};
    // Only the first match is used. The indexes follow the order of the SELECT list, so a change
    // to the columns there must be repeated here.
    const QList<QVariant>& r = rows.value().first();
    return std::optional<shell::ItemInfo>{shell::ItemInfo{r[0].toInt(), r[1].toInt(), r[2].toInt(), r[3].toInt()}};
}

Result<bool> ItemLookupStore::hasNumberItemNamed(const QString& name)
{
    if (!m_db.tableExists(u"WA_WjtblSet"_s))
        return false;
    // Both sides are lowered by the database, so "abc" finds "ABC". Only rows with style 0 are
    // considered.
    return m_db.exists(
        u"SELECT 1 FROM WA_WjtblSet WHERE iSetWjItemStyle = 0 AND lower(cSetWjItemName) = lower(?)"_s, {name});
}

namespace {

// Turns a failed query into false and passes on the question's wording for the log, so callers
// receive a plain bool.
bool yes(const Result<bool>& answer, const QString& question)
{
    return answerOr(answer, false, lcItems(), question);
}

} // namespace

void answerPayrollDataQuestions()
{
    shell::WindowRegistry& answers = shell::payrollData();
    namespace h = shell::dataHooks;
    answers.add(h::PayrollRows, [](db::SuiteDatabase& db, const QString& category) {
        return yes(PayrollDataStore(db).hasRows(category), u"payroll rows of the category"_s);
    });
    answers.add(h::ActivePayrollRows, [](db::SuiteDatabase& db, const QString& category, std::optional<int> month) {
        return yes(PayrollDataStore(db).hasActiveRows(category, month), u"active payroll rows"_s);
    });
    answers.add(h::ItemNamed, [](db::SuiteDatabase& db, const QString& name) {
        // A failed lookup is logged with the name asked for and then answered like an unknown
        // item, so the asker receives an empty optional in both cases.
        const Result<std::optional<shell::ItemInfo>> item = ItemLookupStore(db).itemNamed(name);
        if (!item.ok())
            logged(lcItems(), item.error(), u"the item named "_s + name);
        return item.valueOr(std::nullopt);
    });
    answers.add(h::NumberItemNamed, [](db::SuiteDatabase& db, const QString& name) {
        return yes(ItemLookupStore(db).hasNumberItemNamed(name), u"number item by name"_s);
    });
    answers.add(h::AnyPerson,
                [](db::SuiteDatabase& db) { return yes(PayrollDataStore(db).hasPersons(), u"persons"_s); });
    // The four locate answers return the Result itself, so an asker can tell a failed query from
    // an empty list or a no.
    answers.add(h::LocateDepts, [](db::SuiteDatabase& db, const QString& category, const shell::DeptRights& rights) {
        return LocateStore(db).departments(category, rights);
    });
    answers.add(h::LocatePersonCategories, [](db::SuiteDatabase& db) { return LocateStore(db).personCategories(); });
    answers.add(h::LocateActiveRows, [](db::SuiteDatabase& db, const QString& category, int month) {
        return LocateStore(db).hasActiveRows(category, month);
    });
    answers.add(h::LocatePersons, [](db::SuiteDatabase& db, const QString& category, int month,
                                     const QString& deptCode, bool allPersons, const shell::DeptRights& rights) {
        return LocateStore(db).persons(category, month, deptCode, allPersons, rights);
    });
}

} // namespace wj::items
