/*
 * Fills an empty database with payroll test data through chained calls that share the current
 * category, month, items, departments and person categories kept in the members. Single rows go
 * through row(), bulk rows through persons(); copyMonths() and sumMonths() then work from what is
 * stored for the current category. Order matters: the month and the items have to be set before
 * the rows that use them, and the rows written before copying or summing. A failure clears m_ok
 * for good, and the bulk steps then write no more rows.
 */
#include "testsupport/payrollmonthbuilder.h"

#include "items/schema.h"
#include "payroll/changewindowdata.h"
#include "payroll/monthsummary.h"
#include "payroll/schema.h"
#include "platform/db/identifiers.h"
#include "platform/db/suitedatabase.h"
#include "platform/db/transaction.h"
#include "platform/suite/suiteschema.h"
#include "setup/schema.h"
#include "tax/schema.h"

#include <QStringList>

#include <functional>

namespace wj::test {

using namespace Qt::Literals::StringLiterals;

PayrollMonthBuilder::PayrollMonthBuilder(db::SuiteDatabase& db)
    : m_db(db)
{
    QList<db::TableDef> suite;
    for (const db::TableDef& t : suite::accountTables())
        if (t.name == u"Department"_s)
            suite << t;
    for (const auto& make : {std::function<Status()>([&] { return setup::createTables(db, suite); }),
                             std::function<Status()>([&] { return items::createItemTables(db); }),
                             std::function<Status()>([&] { return setup::createSetupTables(db); }),
                             std::function<Status()>([&] { return tax::createTaxTables(db); }),
                             std::function<Status()>([&] { return payroll::createPayrollTables(db); })}) {
        if (const Status made = make(); !made.ok()) {
            m_ok = false;
            m_error = made.error().text();
            return;
        }
    }
}

bool PayrollMonthBuilder::run(const QString& sql, const QVariantList& params)
{
    if (m_db.execute(sql, params))
        return true;
    // The first failed statement keeps its message, since later ones may only be its consequences.
    // The SQL is cut at 200 characters, as the multi-row inserts of persons() run to far more.
    if (m_ok)
        m_error = sql.left(200) + u": "_s + m_db.lastError();
    m_ok = false;
    return false;
}

// Writes both flags and the last closed month from the members each time, so the setters need no
// statements of their own. Before category() has made the row the UPDATE matches nothing, but the
// members keep the values and category() writes them.
void PayrollMonthBuilder::writeAccountRow()
{
    run(u"UPDATE WA_account SET bMinus_tax = ?, bInteger = ?, iInteger_DW = ?, iLastMonth = ?, iLastYear = ? "
        "WHERE cWjGradeNum = ?"_s,
        {m_tax ? 1 : 0, m_smallChange ? 1 : 0, m_smallChange ? 2 : 0, m_lastMonth, m_lastYear, m_category});
}

// Makes a category current, creating it if needed, and starts its item list afresh. The tax and
// small-change flags and the last closed month are not reset, so a second category takes over
// those of the first until they are set again. Items added earlier stay known by name but are not
// listed here.
PayrollMonthBuilder& PayrollMonthBuilder::category(const QString& number, const QString& name)
{
    m_category = number;
    if (!m_db.exists(u"SELECT 1 FROM WA_account WHERE cWjGradeNum = ?"_s, {number}).valueOr(false))
        run(u"INSERT INTO WA_account (cWjGradeNum, cWjGradeName, cMoney) VALUES (?, ?, '人民币 RMB')"_s,
            {number, name.isEmpty() ? u"类别"_s + number : name});
    // Every fixed item is listed: whether 4, 5 and 6 show is the category's flags' business.
    run(u"DELETE FROM WA_WjItem WHERE cWjGradeNum = ?"_s, {number});
    // After the six fixed items m_order stands at 6, so the first item that addItem() lists gets
    // iOrder 7.
    m_order = 0;
    for (int id = 1; id <= 6; ++id)
        run(u"INSERT INTO WA_WjItem (cWjGradeNum, iWjItem_id, iOrder) VALUES (?, ?, ?)"_s, {number, id, ++m_order});
    writeAccountRow();
    return *this;
}

PayrollMonthBuilder& PayrollMonthBuilder::withholdsTax(bool on)
{
    m_tax = on;
    writeAccountRow();
    return *this;
}

PayrollMonthBuilder& PayrollMonthBuilder::carriesSmallChange(bool on)
{
    m_smallChange = on;
    writeAccountRow();
    return *this;
}

PayrollMonthBuilder& PayrollMonthBuilder::lastClosed(int year, int month)
{
    m_lastYear = year;
    m_lastMonth = month;
    writeAccountRow();
    return *this;
}

PayrollMonthBuilder& PayrollMonthBuilder::month(int year, int month)
{
    m_year = year;
    m_month = month;
    return *this;
}

PayrollMonthBuilder& PayrollMonthBuilder::department(const QString& code, const QString& name)
{
    if (!m_db.exists(u"SELECT 1 FROM Department WHERE cDepCode = ?"_s, {code}).valueOr(false))
        run(u"INSERT INTO Department (cDepCode, cDepName, iDepGrade, bDepEnd) VALUES (?, ?, 1, 1)"_s, {code, name});
    run(u"INSERT INTO WA_Dept (cWjGradeNum, cDept_Num) VALUES (?, ?)"_s, {m_category, code});
    m_departments << code;
    return *this;
}

PayrollMonthBuilder& PayrollMonthBuilder::personCategory(int id, const QString& name)
{
    if (!m_db.exists(u"SELECT 1 FROM WA_grade WHERE iPsnGrd_id = ?"_s, {id}).valueOr(false))
        run(u"INSERT INTO WA_grade (iPsnGrd_id, cPsnGrd) VALUES (?, ?)"_s, {id, name});
    m_grades << id;
    return *this;
}

// Enters an item in its definition table, as a column in both the month's rows and the summary
// table, and in the category's item list. Style 0 makes an amount column with the given decimals,
// another style a text column of 20; length goes only into the definition. Returns the id, or 0
// when the definition could not be inserted.
int PayrollMonthBuilder::addItem(const QString& name, int style, int length, int decimals)
{
    if (!run(u"INSERT INTO WA_WjtblSet (cSetWjItemName, iSetWjItemStyle, iSetWjItemLenth, iDecimal, "
             "iSetWjItemProp, iWjNum) VALUES (?, ?, ?, ?, 0, 0)"_s,
             {name, style, length, decimals}))
        return 0;
    // The INSERT names no id, so the one the database gave is looked up by name; names therefore
    // have to be unique. The column names below are built from this id.
    const int id = m_db.scalar(u"SELECT iWjItem_id FROM WA_WjtblSet WHERE cSetWjItemName = ?"_s, {name}).valueOr().toInt();
    const db::ColumnDef data = style == 0 ? db::ColumnDef::amount(db::ident::itemColumn(id), decimals)
                                          : db::ColumnDef::text(db::ident::itemColumn(id), 20);
    const db::ColumnDef group = style == 0 ? db::ColumnDef::amount(db::ident::itemGroupColumn(id), decimals)
                                           : db::ColumnDef::text(db::ident::itemGroupColumn(id), 20);
    if (!m_db.addColumn(u"WA_WjData"_s, data) || !m_db.addColumn(u"WA_WjHZB"_s, group)) {
        m_ok = false;
        m_error = m_db.lastError();
    }
    run(u"INSERT INTO WA_WjItem (cWjGradeNum, iWjItem_id, iOrder) VALUES (?, ?, ?)"_s, {m_category, id, ++m_order});
    m_items.insert(name, id);
    if (style == 0)
        m_numberIds << id;
    return id;
}

PayrollMonthBuilder& PayrollMonthBuilder::number(const QString& name, int decimals, int length)
{
    addItem(name, 0, length, decimals);
    return *this;
}

PayrollMonthBuilder& PayrollMonthBuilder::text(const QString& name, int length)
{
    addItem(name, 1, length, 0);
    return *this;
}

PayrollMonthBuilder& PayrollMonthBuilder::numbers(int n)
{
    for (int i = 1; i <= n; ++i)
        number(u"项目"_s + QString::number(i));
    return *this;
}

void PayrollMonthBuilder::addPerson(const QString& num, const QString& name, const QString& dept, int grade)
{
    run(u"INSERT INTO WA_psn (cWjGradeNum, cPsn_Num, cPsn_Name, cDept_num, iPsnGrd_id) VALUES (?, ?, ?, ?, ?)"_s,
        {m_category, num, name, dept, grade});
}

// Common path of the single-row calls. Columns, placeholders and parameters grow in step, one of
// each per value, so that the positional binding stays right. Items left out of values are not
// named in the INSERT and get the column's default. stoppedFlag is a QVariant so that nullFlag()
// can pass a Null.
PayrollMonthBuilder& PayrollMonthBuilder::row(const QString& num, const QString& name, const QString& dept, int grade,
                                              const QVariant& stoppedFlag, int transferredFlag, const Values& values,
                                              bool withPerson)
{
    if (withPerson)
        addPerson(num, name, dept, grade);
    QString columns = u"cWjGradeNum, cPsn_Num, cPsn_Name, cDept_Num, iPsnGrd_id, iYear, iMonth, iAccMonth, bTFBZ, "
                      "bDCBZ"_s;
    QString marks = u"?, ?, ?, ?, ?, ?, ?, ?, ?, ?"_s;
    QVariantList params{m_category, num, name, dept, grade, m_year, m_month, m_month, stoppedFlag, transferredFlag};
    for (const auto& [item, value] : values) {
        const int id = m_items.value(item);
        // QHash::value gives 0 for a name that was never added. The month's row is then not
        // written, though with withPerson the person's entry has already been attempted.
        if (id == 0) {
            m_ok = false;
            m_error = u"no item "_s + item;
            return *this;
        }
        columns += u", "_s + db::ident::itemColumn(id);
        marks += u", ?"_s;
        params << value;
    }
    run(u"INSERT INTO WA_WjData ("_s + columns + u") VALUES ("_s + marks + u')', params);
    return *this;
}

PayrollMonthBuilder& PayrollMonthBuilder::person(const QString& num, const QString& name, const QString& dept,
                                                 int grade, const Values& values)
{
    return row(num, name, dept, grade, 0, 0, values, true);
}

PayrollMonthBuilder& PayrollMonthBuilder::stopped(const QString& num, const QString& name, const QString& dept,
                                                  int grade)
{
    return row(num, name, dept, grade, 1, 0, {}, true);
}

PayrollMonthBuilder& PayrollMonthBuilder::transferred(const QString& num, const QString& name, const QString& dept,
                                                      int grade)
{
    return row(num, name, dept, grade, 0, 1, {}, true);
}

PayrollMonthBuilder& PayrollMonthBuilder::nullFlag(const QString& num, const QString& name, const QString& dept,
                                                   int grade)
{
    return row(num, name, dept, grade, QVariant(QMetaType(QMetaType::Int)), 0, {}, true);
}

PayrollMonthBuilder& PayrollMonthBuilder::rowWithoutPerson(const QString& num, const QString& name,
                                                           const QString& dept, int grade)
{
    return row(num, name, dept, grade, 0, 0, {}, false);
}

PayrollMonthBuilder& PayrollMonthBuilder::duplicateEntry(const QString& num, const QString& name, const QString& dept,
                                                         int grade)
{
    addPerson(num, name, dept, grade);
    return *this;
}

PayrollMonthBuilder& PayrollMonthBuilder::persons(int n)
{
    if (m_departments.isEmpty())
        department(u"01"_s, u"综合部"_s);
    if (m_grades.isEmpty())
        personCategory(1, u"职员"_s);
    db::Transaction tx(m_db);
    if (!tx.active()) {
        m_ok = false;
        m_error = tx.beginError().detail;
        return *this;
    }
    // Rows per statement: about a thousand bound values; SQLite parses a
    // statement's unnamed placeholders in time that grows with their square.
    const int perStatement = std::max(1, 1000 / (10 + static_cast<int>(m_numberIds.size())));
    QString dataColumns = u"cWjGradeNum, cPsn_Num, cPsn_Name, cDept_Num, iPsnGrd_id, iYear, iMonth, iAccMonth, "
                          "bTFBZ, bDCBZ"_s;
    for (int id : m_numberIds)
        dataColumns += u", "_s + db::ident::itemColumn(id);
    // The two flags are literal zeros, which leaves eight bound values per row plus one for each
    // number item; their order has to match what the loop appends to data.
    const QString dataMarks = u"(?, ?, ?, ?, ?, ?, ?, ?, 0, 0"_s + u", ?"_s.repeated(m_numberIds.size()) + u')';
    // With 60 number items perStatement is 1000 / 70 = 14, so 30 persons go in as 1–14, 15–28 and
    // 29–30. With n at 0 no insert runs.
    for (int first = 1; first <= n && m_ok; first += perStatement) {
        const int last = std::min(n, first + perStatement - 1);
        QStringList psnMarks;
        QStringList rowMarks;
        QVariantList psn;
        QVariantList data;
        for (int i = first; i <= last; ++i) {
            const QString num = QString::number(i).rightJustified(6, u'0');
            const QString name = u"员工"_s + QString::number(i);
            // Person 1 takes index 1, so with two departments odd numbers fall in the second and
            // even ones in the first. Person categories are picked by the same i: with two of
            // each, only two pairings occur.
            const QString dept = m_departments[i % m_departments.size()];
            const int grade = m_grades[i % m_grades.size()];
            psnMarks << u"(?, ?, ?, ?, ?)"_s;
            psn << m_category << num << name << dept << grade;
            rowMarks << dataMarks;
            // The number items then get repeatable values from 0 to 9999.9: person 1 has 3.7 in
            // the first and (37 + 11) / 10 = 4.8 in the second. The remainder is taken on integers
            // before the division by 10.0.
            data << m_category << num << name << dept << grade << m_year << m_month << m_month;
            for (qsizetype k = 0; k < m_numberIds.size(); ++k)
                data << (i * 37 + k * 11) % 100000 / 10.0;
        }
        run(u"INSERT INTO WA_psn (cWjGradeNum, cPsn_Num, cPsn_Name, cDept_num, iPsnGrd_id) VALUES "_s
                + psnMarks.join(u", "_s),
            psn);
        run(u"INSERT INTO WA_WjData ("_s + dataColumns + u") VALUES "_s + rowMarks.join(u", "_s), data);
    }
    if (!m_ok)
        return *this;
    if (const Status committed = tx.commit(); !committed.ok()) {
        m_ok = false;
        m_error = committed.error().detail;
    }
    return *this;
}

// Each month is one INSERT … SELECT from the current month, not from the copy before it, so the
// raises do not compound: from month 3, 1000.00 becomes 1010.00 in month 4 and 1020.00 in month 5.
// When lastMonth is not after the current month nothing is copied.
PayrollMonthBuilder& PayrollMonthBuilder::copyMonths(int lastMonth)
{
    if (!m_ok)
        return *this;
    QString fixed = u"cWjGradeNum, cPsn_Num, cPsn_Name, cDept_Num, iPsnGrd_id, iYear, iMonth, iAccMonth, bTFBZ, bDCBZ"_s;
    QStringList numbers;
    QStringList texts;
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it)
        (m_numberIds.contains(*it) ? numbers : texts) << db::ident::itemColumn(*it);
    // The fixed items are not in m_items, so their columns are added here and raised like the
    // other numbers.
    for (int id = 1; id <= 6; ++id)
        numbers << db::ident::itemColumn(id);
    const Status copied = db::withTransaction(m_db, [&]() -> Status {
        for (int month = m_month + 1; month <= lastMonth; ++month) {
            QString columns = fixed;
            QString select = u"cWjGradeNum, cPsn_Num, cPsn_Name, cDept_Num, iPsnGrd_id, iYear, ?, ?, bTFBZ, bDCBZ"_s;
            // Binding is by position: the two month marks come first in the SELECT, then a factor
            // per number column, then the two values of the WHERE clause. Text columns bind
            // nothing.
            QVariantList params{month, month};
            for (const QString& c : texts) {
                columns += u", "_s + c;
                select += u", "_s + c;
            }
            for (const QString& c : numbers) {
                columns += u", "_s + c;
                select += u", "_s + m_db.dialect().roundAmount(c + u" * ?"_s, 2);
                params << 1.0 + (month - m_month) / 100.0;
            }
            params << m_category << m_month;
            if (const db::ExecResult r = m_db.execute(u"INSERT INTO WA_WjData ("_s + columns + u") SELECT "_s + select
                                                          + u" FROM WA_WjData WHERE cWjGradeNum = ? AND iMonth = ?"_s,
                                                      params);
                !r)
                return r;
        }
        return {};
    });
    if (!copied.ok()) {
        m_ok = false;
        m_error = copied.error().text();
    }
    return *this;
}

PayrollMonthBuilder& PayrollMonthBuilder::sumMonths(int first, int last)
{
    // Each month is summed as it was while open: the summing refuses a closed
    // month. The category's last closed month is put back afterwards.
    const int lastMonth = m_lastMonth;
    const int lastYear = m_lastYear;
    for (int month = first; month <= last && m_ok; ++month) {
        // The account row and the context have to tell the same last closed month. For month 3
        // both say month 2 of m_year; for month 1 they say month 0.
        m_lastMonth = month - 1;
        m_lastYear = m_year;
        writeAccountRow();
        payroll::ChangeWindowContext context;
        context.category = m_category;
        context.month = month;
        context.accYear = m_year;
        context.lastMonth = m_lastMonth;
        context.lastYear = m_lastYear;
        payroll::ChangeWindowData data(m_db, context);
        if (const Status opened = data.OpenWindowData(); !opened.ok()) {
            m_ok = false;
            m_error = opened.error().text();
            break;
        }
        payroll::MonthSummary sum(m_db, context, nullptr);
        if (sum.DoSum(data.items()) != payroll::MonthSummary::Outcome::Summed) {
            m_ok = false;
            m_error = u"month "_s + QString::number(month) + u" not summed: "_s + sum.error();
        }
    }
    // Reached after a failure as well, so the category gets its own last closed month back either
    // way.
    m_lastMonth = lastMonth;
    m_lastYear = lastYear;
    writeAccountRow();
    return *this;
}

} // namespace wj::test
