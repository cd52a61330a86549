/*
 * Builds a small payroll account in a test database, so that a test can state its items,
 * categories, formulas and people in a few calls. The constructor makes the base tables, and the
 * fixture stops the test when that fails. number() and text() come first, as they return the ids
 * that the other calls take and add the columns that data() fills. Most other calls write their
 * rows and return the account itself for chaining. Failures do not interrupt a chain: they are
 * kept in m_ok and m_error, which a test reads afterwards.
 */
#include "testsupport/itemaccount.h"

#include "items/schema.h"
#include "platform/db/identifiers.h"
#include "platform/db/suiterecordset.h"
#include "platform/db/suitedatabase.h"
#include "platform/suite/suiteschema.h"
#include "reports/manager/schema.h"
#include "shell/calcstate.h"
#include "shell/grade.h"

namespace wj::test {

using namespace Qt::Literals::StringLiterals;
using namespace wj::items;
using db::ColumnDef;
using db::ColumnType;
using db::TableDef;

void ItemAccountTest::SetUp()
{
    DbTest::SetUp();
    // A skip or fatal failure inside the base SetUp() returns from that function only, so it is
    // asked for here before db() is used.
    if (IsSkipped() || HasFatalFailure())
        return;
    m_account = std::make_unique<ItemAccount>(db());
    // A fatal assertion in SetUp() keeps the test body from running, so tests start with the base
    // tables in place.
    ASSERT_TRUE(m_account->ok()) << m_account->error().toStdString();
}

ItemAccount::ItemAccount(db::SuiteDatabase& db)
    : m_db(db)
{
    // The steps stop at the first failure: the account and calculation state tables are tried only
    // after the item tables are made, and m_error names the step that failed.
    if (const Status made = createItemTables(db); !made.ok()) {
        m_error = made.error().text();
        m_ok = false;
    } else if (!db.createTable(shell::waAccountTable()) || !db.createTable(shell::calcStateTable())) {
        m_error = db.lastError();
        m_ok = false;
    }
}

// Runs one statement and records its failure. Later statements still run after a failure, so a
// chain goes on to its end with m_ok false.
bool ItemAccount::run(const QString& sql, const QVariantList& params)
{
    if (m_db.execute(sql, params))
        return true;
    // Only the first failure's text is kept here, with its SQL, since later errors are often just
    // its consequences.
    if (m_ok)
        m_error = sql + u": "_s + m_db.lastError();
    m_ok = false;
    return false;
}

// Adds a numeric item (style 0) and returns its id, or 0 when the insert fails. The id names the
// item's columns, so the row has to exist before the columns can be added.
int ItemAccount::number(const QString& name, int decimals, int prop, int length)
{
    const QString insert = u"INSERT INTO WA_WjtblSet (cSetWjItemName, iSetWjItemStyle, iSetWjItemLenth, iDecimal, "
                           "iSetWjItemProp, iWjNum) VALUES (?, 0, ?, ?, ?, 0)"_s;
    if (!run(insert, {name, length, decimals, prop}))
        return 0;
    // The id is read back by name, so each item of a test needs a name of its own.
    const int id = m_db.scalar(u"SELECT iWjItem_id FROM WA_WjtblSet WHERE cSetWjItemName = ?"_s, {name})
                       .valueOr()
                       .toInt();
    // iWjNum repeats the id, which is known only after the insert; hence the 0 written first.
    run(u"UPDATE WA_WjtblSet SET iWjNum = ? WHERE iWjItem_id = ?"_s, {id, id});
    // The item gets a column in both tables. The default of 0 means that a data() row which leaves
    // the item out holds 0, not null.
    if (!m_db.addColumn(u"WA_WjData"_s, ColumnDef::amount(db::ident::itemColumn(id), decimals).withDefault(0))
        || !m_db.addColumn(u"WA_WjHZB"_s, ColumnDef::amount(db::ident::itemGroupColumn(id), decimals).withDefault(0))) {
        m_ok = false;
        m_error = m_db.lastError();
    }
    return id;
}

// Adds a text item (style 1) of length 20 in the same steps as number(). Its columns have no
// default, so a row that leaves the item out holds null.
int ItemAccount::text(const QString& name)
{
    if (!run(u"INSERT INTO WA_WjtblSet (cSetWjItemName, iSetWjItemStyle, iSetWjItemLenth, iDecimal, iSetWjItemProp, "
             "iWjNum) VALUES (?, 1, 20, 0, 2, 0)"_s,
             {name}))
        return 0;
    const int id = m_db.scalar(u"SELECT iWjItem_id FROM WA_WjtblSet WHERE cSetWjItemName = ?"_s, {name})
                       .valueOr()
                       .toInt();
    run(u"UPDATE WA_WjtblSet SET iWjNum = ? WHERE iWjItem_id = ?"_s, {id, id});
    if (!m_db.addColumn(u"WA_WjData"_s, ColumnDef::text(db::ident::itemColumn(id), 20))
        || !m_db.addColumn(u"WA_WjHZB"_s, ColumnDef::text(db::ident::itemGroupColumn(id), 20))) {
        m_ok = false;
        m_error = m_db.lastError();
    }
    return id;
}

// Sets the category's whole item list: a second call for the same number keeps the WA_account row
// but replaces the items. The order follows the list, so {7, 5} gives item 7 order 1 and item 5
// order 2; an empty list leaves the category without items.
ItemAccount& ItemAccount::category(const QString& num, const QList<int>& itemIds)
{
    if (!m_db.exists(u"SELECT 1 FROM WA_account WHERE cWjGradeNum = ?"_s, {num}).valueOr(false))
        run(u"INSERT INTO WA_account (cWjGradeNum, cWjGradeName) VALUES (?, ?)"_s, {num, QString(u"类别"_s + num)});
    run(u"DELETE FROM WA_WjItem WHERE cWjGradeNum = ?"_s, {num});
    int order = 0;
    for (int id : itemIds)
        run(u"INSERT INTO WA_WjItem (cWjGradeNum, iWjItem_id, iOrder) VALUES (?, ?, ?)"_s, {num, id, ++order});
    return *this;
}

// Stores the text as given, without checking it, so a test can also store a formula that is wrong.
ItemAccount& ItemAccount::formula(const QString& category, int itemId, const QString& text, int order)
{
    run(u"INSERT INTO WA_Formula (cWjGradeNum, iWjItem_id, cWjItemFormula, iFormulaNum) VALUES (?, ?, ?, ?)"_s,
        {category, itemId, text, order});
    return *this;
}

ItemAccount& ItemAccount::grade(int id, const QString& name)
{
    run(u"INSERT INTO WA_grade (iPsnGrd_id, cPsnGrd) VALUES (?, ?)"_s, {id, name});
    return *this;
}

// Writes WA_psn only, in department 01; the person's monthly values need data(), and another
// department needs place().
ItemAccount& ItemAccount::person(const QString& category, const QString& num, const QString& name, int grade)
{
    run(u"INSERT INTO WA_psn (cWjGradeNum, cPsn_Num, cPsn_Name, cDept_num, iPsnGrd_id) VALUES (?, ?, ?, '01', ?)"_s,
        {category, num, name, grade});
    return *this;
}

// Adds one month's row for a person, in year 2005, department 01 and grade 1. The name is made
// from the number and does not depend on the one given to person().
ItemAccount& ItemAccount::data(const QString& category, const QString& psnNum, int month,
                               const QList<std::pair<int, QVariant>>& values)
{
    QString columns = u"cWjGradeNum, cPsn_Num, cPsn_Name, cDept_Num, iPsnGrd_id, iYear, iMonth, iAccMonth"_s;
    // Columns, marks and parameters must stay in step. The 8 fixed columns take 3 literals and 5
    // parameters; two item values make it 10 columns and 7 parameters.
    QString marks = u"?, ?, ?, '01', 1, 2005, ?, ?"_s;
    QVariantList params{category, psnNum, QString(u"某"_s + psnNum), month, month};
    for (const auto& [id, value] : values) {
        columns += u", "_s + db::ident::itemColumn(id);
        marks += u", ?"_s;
        params << value;
    }
    run(u"INSERT INTO WA_WjData ("_s + columns + u") VALUES ("_s + marks + u')', params);
    return *this;
}

// Departments are shared between categories: a code already present keeps its first name and leaf
// flag, and only the link in WA_Dept is added. That table is keyed on category and code, so each
// pair is given once.
ItemAccount& ItemAccount::department(const QString& category, const QString& code, const QString& name, bool leaf)
{
    if (!m_db.tableExists(u"Department"_s))
        for (const TableDef& t : suite::accountTables())
            if (t.name == u"Department"_s)
                m_db.createTable(t);
    m_db.createTable(TableDef(u"WA_Dept"_s)
                         .col(ColumnDef::text(u"cWjGradeNum"_s, 3).required())
                         .col(ColumnDef::text(u"cDept_Num"_s, 20).required())
                         .key({u"cWjGradeNum"_s, u"cDept_Num"_s}));
    if (!m_db.exists(u"SELECT 1 FROM Department WHERE cDepCode = ?"_s, {code}).valueOr(false))
        run(u"INSERT INTO Department (cDepCode, cDepName, bDepEnd) VALUES (?, ?, ?)"_s, {code, name, leaf ? 1 : 0});
    run(u"INSERT INTO WA_Dept (cWjGradeNum, cDept_Num) VALUES (?, ?)"_s, {category, code});
    return *this;
}

// Moves a person in both tables, in every month already written. Call it after person() and
// data(): an update that finds no row is no error, and a later data() row is again in department
// 01.
ItemAccount& ItemAccount::place(const QString& category, const QString& psnNum, const QString& dept, int grade)
{
    run(u"UPDATE WA_WjData SET cDept_Num = ?, iPsnGrd_id = ? WHERE cWjGradeNum = ? AND cPsn_Num = ?"_s,
        {dept, grade, category, psnNum});
    run(u"UPDATE WA_psn SET cDept_num = ?, iPsnGrd_id = ? WHERE cWjGradeNum = ? AND cPsn_Num = ?"_s,
        {dept, grade, category, psnNum});
    return *this;
}

// Adds a column to report 1 of the category, making the report tables first; when that fails,
// nothing is inserted.
ItemAccount& ItemAccount::reportColumn(const QString& category, const QString& title, const QString& expression)
{
    if (const Status made = reports::createReportTables(m_db); !made.ok()) {
        m_ok = false;
        m_error = made.error().text();
        return *this;
    }
    run(u"INSERT INTO WA_WjBItemTitle (cWjGradeNum, iWjBName_id, cWjItemTitle, cExpression, iWjItemWidth) "
        "VALUES (?, 1, ?, ?, 12)"_s,
        {category, title, expression});
    return *this;
}

// Makes the table itself, as the constructor does not. If the table is not there after all, the
// insert fails and run() records it; the three methods below work the same way.
ItemAccount& ItemAccount::taxItem(const QString& category, int itemId)
{
    m_db.createTable(TableDef(u"WA_SDS_p"_s)
                         .col(ColumnDef::text(u"cWjGradeNum"_s, 3))
                         .col(ColumnDef::of(u"iWjItem_id"_s, ColumnType::Int))
                         .col(ColumnDef::text(u"cSD_article"_s, 20)));
    run(u"INSERT INTO WA_SDS_p (cWjGradeNum, iWjItem_id, cSD_article) VALUES (?, ?, '工资')"_s, {category, itemId});
    return *this;
}

// Enters the item under iJT_ID 1 with iPlusMinus 1.
ItemAccount& ItemAccount::fundItem(const QString& category, int itemId)
{
    m_db.createTable(TableDef(u"WA_FT_Sum"_s)
                         .col(ColumnDef::text(u"cWjGradeNum"_s, 3))
                         .col(ColumnDef::of(u"iJT_ID"_s, ColumnType::Int))
                         .col(ColumnDef::of(u"iWjItem_id"_s, ColumnType::Int))
                         .col(ColumnDef::of(u"iPlusMinus"_s, ColumnType::Int)));
    run(u"INSERT INTO WA_FT_Sum (cWjGradeNum, iJT_ID, iWjItem_id, iPlusMinus) VALUES (?, 1, ?, 1)"_s,
        {category, itemId});
    return *this;
}

ItemAccount& ItemAccount::allocationItem(const QString& category, int itemId)
{
    m_db.createTable(TableDef(u"WA_WjSUMCOMCFG"_s)
                         .col(ColumnDef::text(u"cWjGradeNum"_s, 3))
                         .col(ColumnDef::of(u"iJT_id"_s, ColumnType::Int))
                         .col(ColumnDef::of(u"iWjItem_id"_s, ColumnType::Int)));
    run(u"INSERT INTO WA_WjSUMCOMCFG (cWjGradeNum, iJT_id, iWjItem_id) VALUES (?, 1, ?)"_s, {category, itemId});
    return *this;
}

ItemAccount& ItemAccount::bankField(const QString& category, const QString& record)
{
    m_db.createTable(TableDef(u"WA_Bank_Set"_s)
                         .col(ColumnDef::text(u"cWjGradeNum"_s, 3))
                         .col(ColumnDef::of(u"i_id"_s, ColumnType::Int))
                         .col(ColumnDef::text(u"cRecord"_s, 40)));
    run(u"INSERT INTO WA_Bank_Set (cWjGradeNum, i_id, cRecord) VALUES (?, 1, ?)"_s, {category, record});
    return *this;
}

// Reads the items back in the order of the ids given. An id without a row is left out, so the
// result can be shorter than the list and positions need not match.
QList<items::ItemRow> ItemAccount::rowsOf(const QList<int>& ids)
{
    QList<ItemRow> rows;
    for (int id : ids) {
        db::SuiteRecordset rs = m_db.openRecordset(
            u"SELECT cSetWjItemName, iSetWjItemStyle, iSetWjItemLenth, iDecimal, iSetWjItemProp FROM WA_WjtblSet "
            "WHERE iWjItem_id = ?"_s,
            {id});
        if (!rs.isOpen() || rs.Eof())
            continue;
        const int style = rs.value(1).toInt();
        // Only style 0 carries decimals, with 2 standing in for null. An item from text() has 0
        // stored in iDecimal, yet its row here has no decimals at all.
        rows.append({rs.value(0).toString(), typeOfStyle(style), rs.value(2).toInt(),
                     style == 0 ? std::optional<int>(rs.value(3).isNull() ? 2 : rs.value(3).toInt()) : std::nullopt,
                     propOfCode(rs.value(4).toInt()), id});
    }
    return rows;
}

} // namespace wj::test
