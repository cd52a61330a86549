#pragma once

// The allocation benchmarks' year: 100,000 (or 10,000) persons over twelve
// months, 60 items, 300 departments and three person categories; type 1
// (福利费, 14 %) over 10 items composed for every department and person
// category, every department remembered, a tenth of them made already; March
// calculated and summed. Its statistics are what the product's own steps
// gathered: each case puts them in its form before it runs.
#include "allocation/allocationrun.h"
#include "allocation/schema.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/transaction.h"
#include "bench/vouchedmonth.h"
#include "testsupport/benchmonth.h"
#include "testsupport/payrollmonthbuilder.h"

#include <functional>

namespace wj::bench {

using namespace Qt::Literals::StringLiterals;


constexpr int kBuiltMonth = 3;
constexpr int kDepartments = 300;
constexpr int kTypeItems = 10;
constexpr int kFirstScreenRows = 40;

inline QString compose(db::SuiteDatabase& db, const test::PayrollMonthBuilder& b)
{
    QList<db::TableDef> tables = allocation::allocationTypeTables();
    tables << allocation::allocationRowsTable();
    for (const db::TableDef& t : tables)
        if (!db.createTable(t))
            return db.lastError();
    return db::withTransaction(db, [&]() -> Status {
               if (auto r = db.execute(u"INSERT INTO WA_FTName (cWjGradeNum, iJT_id, cJT_Name, iJT_Prop, iJTOrder) "
                                       "VALUES ('001', 1, '福利费', 14, 1)"_s);
                   !r)
                   return r;
               for (int d = 1; d <= kDepartments; ++d) {
                   const QString dept = QString::number(d).rightJustified(2, u'0');
                   if (auto r = db.execute(u"INSERT INTO WA_FTInfo (cWjGradeNum, cFTInfo) VALUES ('001', ?)"_s,
                                           {QString(u"BM"_s + dept)});
                       !r)
                       return r;
                   for (int grade = 1; grade <= 3; ++grade)
                       for (int i = 1; i <= kTypeItems; ++i)
                           if (auto r = db.execute(
                                   u"INSERT INTO WA_WjSUMCOMCFG (cWjGradeNum, iJT_id, cDepCode, iPsnGrd_id, "
                                   "iWjItem_id, cDebit, cCreditSide) VALUES ('001', 1, ?, ?, ?, ?, '221102')"_s,
                                   {dept, grade, b.itemId(u"项目"_s + QString::number(i)),
                                    grade == 1 ? u"660201"_s : u"500101"_s});
                               !r)
                               return r;
               }
               // A tenth of the departments already made into vouchers.
               return db.execute(u"INSERT INTO WA_WjFT (cWjGradeNum, cPZid, cDept_Num, iPsnGrd_id, iJT_id, iYear, "
                                 "iMonth, iAccMonth, yWj_sum, iRate, yJT_money) SELECT '001', '1', cDepCode, 1, 1, "
                                 "2024, 3, 3, 1, 0.14, 0.14 FROM Department WHERE length(cDepCode) = 2 AND "
                                 "cDepCode < '31'"_s);
           })
        .error()
        .text();
}

// more: what a benchmark adds to the year before its month is calculated and summed.
inline test::BenchMonth& year(db::Backend backend, int persons,
                              const std::function<QString(db::SuiteDatabase&)>& more = {})
{
    return test::benchMonth(backend, persons, [persons, more](test::PayrollMonthBuilder& b) -> QString {
        test::numberedDepartments(b, kDepartments)
            .personCategory(1, u"管理人员"_s)
            .personCategory(2, u"工人"_s)
            .personCategory(3, u"销售人员"_s)
            .numbers(60)
            .persons(persons);
        if (!b.ok())
            return b.error();
        db::SuiteDatabase& db = b.database();
        if (const QString copied = test::copyToTheYear(db, kBuiltMonth); !copied.isEmpty())
            return copied;
        if (const QString composed = compose(db, b); !composed.isEmpty())
            return composed;
        if (more)
            if (const QString added = more(db); !added.isEmpty())
                return added;
        return vouchMonth(db, u"001"_s, kBuiltMonth, 2024);
    });
}

inline allocation::RunContext context()
{
    allocation::RunContext c;
    c.grade = u"001"_s;
    c.year = 2024;
    c.businessMonth = kBuiltMonth;
    c.money = u"人民币 RMB"_s;
    c.localCurrency = u"人民币"_s;
    return c;
}

inline allocation::AllocationRequest request()
{
    allocation::AllocationRequest r;
    r.typeId = 1;
    r.month = kBuiltMonth;
    r.style = 1;
    r.ratio = money::Decimal::fromInt(14);
    r.detail = true;
    return r;
}


} // namespace wj::bench
