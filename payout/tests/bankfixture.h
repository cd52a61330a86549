/*
 * Sets up a database with one payroll month and gives the bank payout tests short helpers to fill
 * it. SetUp() builds category, departments, items and tables first, because payee(), saveLayout()
 * and saveMethod() write into them. A test then adds payees, saves a layout and calls build(),
 * which makes a BankList over the shared store and leaves its result in outcome. The assertions
 * inside the helpers end only the helper when they fail, so the test body goes on after the
 * failure is recorded.
 */
#pragma once

#include "payout/bankfile.h"
#include "payout/banklist.h"
#include "payout/bankstore.h"
#include "payout/schema.h"
#include "platform/db/identifiers.h"
#include "platform/db/suitedatabase.h"
#include "platform/text/gbktext.h"
#include "setup/schema.h"
#include "testsupport/dbfixture.h"
#include "testsupport/monthmarks.h"
#include "testsupport/payrollmonthbuilder.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace wj::payout::test {

using namespace Qt::Literals::StringLiterals;

// A layout column: a constant when it names no table.
inline BankColumn bankColumn(const QString& name, int type, int length, int dot, const QString& content,
                             const QString& table = {}, const QString& record = {})
{
    BankColumn c;
    c.name = name;
    c.type = type;
    c.length = length;
    c.dot = dot;
    c.content = content;
    // A column without a table carries its content as fixed text, so single follows from table and
    // callers can't set the two at odds.
    c.single = table.isEmpty();
    c.table = table;
    c.record = record;
    return c;
}

// Category 001 "工资类别一", month 3 of 2024; banks 1 工商银行 (accounts of 19)
// and 2 建设银行; departments 01 and 02; item 奖金 (a number) and 备注 (a text).
class BankTest : public wj::test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip raised in the base SetUp() returns only from that function, so it has to be
        // tested here before db() is used.
        if (IsSkipped())
            return;
        builder = std::make_unique<wj::test::PayrollMonthBuilder>(db());
        builder->category(u"001"_s, u"工资类别一"_s).month(2024, 3).lastClosed(2024, 2);
        builder->department(u"01"_s, u"总部"_s).department(u"02"_s, u"门市"_s);
        builder->number(u"奖金"_s, 2, 10).text(u"备注"_s, 20);
        ASSERT_TRUE(builder->ok()) << builder->error().toStdString();
        // The tables must exist before the inserts below and before the store reads or writes a
        // layout.
        ASSERT_TRUE(setup::ensureTables(db(), setup::settingsTables()).ok());
        ASSERT_TRUE(setup::ensureTables(db(), bankFormatTables()).ok());
        exec(u"INSERT INTO WA_BankName (i_id, cBank_Name, bAccLen, iNum_Len) VALUES (1, '工商银行', 1, 19)"_s);
        exec(u"INSERT INTO WA_BankName (i_id, cBank_Name, bAccLen, iNum_Len) VALUES (2, '建设银行', 1, 12)"_s);
        // Registers an additional person field under number 3. The list tests read it as column M3
        // of WA_psn and expect a number that isn't registered, such as M7, to be refused.
        exec(u"INSERT INTO WA_PsnMsg (iNum, cMsgName, iMsgType) VALUES (3, '身份证号', 3)"_s);
        ASSERT_TRUE(dir.isValid());
        // The rows the tests write are the month as calculated and summed.
        wj::test::markCalculatedAndSummed(db(), u"001"_s, 3);
    }

    void exec(const QString& sql, const QVariantList& params = {})
    {
        // Checks only that the statement ran. An UPDATE that matches no row passes, so a mistyped
        // person number shows up later as a missing value.
        const db::ExecResult r = db().execute(sql, params);
        ASSERT_TRUE(r.ok) << sql.toStdString() << ": " << db().lastError().toStdString();
    }

    // A person paid through a bank with net pay and bonus (Null QVariant for none).
    void payee(const QString& num, const QString& name, const QString& dept, int bank, const QString& account,
               const QVariant& net, const QVariant& bonus = {})
    {
        // The person has to be there first, since the two updates below only change rows and add
        // none.
        builder->person(num, name, dept, 1);
        ASSERT_TRUE(builder->ok()) << builder->error().toStdString();
        // Bank 0 stands for no bank and is written as a typed integer Null, not as the number 0.
        exec(u"UPDATE WA_psn SET i_id = ?, cAccount = ? WHERE cPsn_Num = ?"_s,
             {bank == 0 ? QVariant(QMetaType(QMetaType::Int)) : QVariant(bank), account, num});
        // The bonus column has no fixed name: it is built from the id the builder gave to 奖金. A
        // Null net or bonus is written as Null, which lets a test check how the list shows a
        // missing amount.
        exec(u"UPDATE WA_WjData SET F_3 = ?, "_s + db::ident::itemColumn(builder->itemId(u"奖金"_s)) +
                 u" = ? WHERE cPsn_Num = ? AND iMonth = 3"_s,
             {net, bonus, num});
    }

    static BankColumn col(const QString& name, int type, int length, int dot, const QString& content,
                          const QString& table = {}, const QString& record = {})
    {
        return bankColumn(name, type, length, dot, content, table, record);
    }

    // 人员编号 (4), 姓名 (6), 账号 (8), 金额 (10.2 of 实发合计).
    QList<BankColumn> standardColumns() const
    {
        return {col(u"人员编号"_s, 1, 4, 0, u"人员编号"_s, u"WA_psn"_s, u"cPsn_Num"_s),
                col(u"姓名"_s, 1, 6, 0, u"人员姓名"_s, u"WA_psn"_s, u"cPsn_Name"_s),
                col(u"账号"_s, 1, 8, 0, u"账号"_s, u"WA_psn"_s, u"cAccount"_s),
                col(u"金额"_s, 0, 10, 2, u"实发合计"_s, u"WA_WjData"_s, u"F_3"_s)};
    }

    static MarkerItem item(int locate, const QString& content, const QString& table = {},
                           const QString& record = {}, std::optional<int> width = {}, int side = 0,
                           std::optional<int> fill = {})
    {
        MarkerItem m;
        m.locate = locate;
        // As with single above, the flag follows from the table: an item with a source is a sum,
        // one without is literal text such as 空格[3].
        m.sum = !table.isEmpty();
        m.content = content;
        m.table = table;
        m.record = record;
        m.width = width;
        m.side = side;
        m.fillChar = fill;
        return m;
    }

    void saveLayout(const QList<BankColumn>& columns, const QList<MarkerItem>& marker = {}, int bank = 1)
    {
        // Any bank other than 1 gets the name 建设银行, so only ids 1 and 2 match the rows from
        // SetUp().
        const Status s = store.saveLayout(u"001"_s, BankName{bank, bank == 1 ? u"工商银行"_s : u"建设银行"_s, 0},
                                          columns, marker);
        ASSERT_TRUE(s.ok()) << s.error().text().toStdString();
    }

    void saveMethod(const BankMethod& m, int iBw = 0, int bank = 1)
    {
        const Status s = store.saveMethod(u"001"_s, bank, iBw, m);
        ASSERT_TRUE(s.ok()) << s.error().text().toStdString();
    }

    BankListContext context(shell::AuthList depts = shell::AuthList::all(),
                            shell::AuthList items = shell::AuthList::all()) const
    {
        return {u"001"_s, u"工资类别一"_s, 2024, 3, std::move(depts), std::move(items), 2024};
    }

    std::unique_ptr<BankList> build(BankListContext c = {})
    {
        // A context without a grade means the caller passed none, and the default month with full
        // rights is used.
        if (c.grade.isEmpty())
            c = context();
        auto list = std::make_unique<BankList>(store, std::move(c));
        // Each call overwrites outcome, so a test has to check it before it builds the next list.
        outcome = list->build();
        return list;
    }

    static QList<QStringList> texts(const BankList& list)
    {
        QList<QStringList> out;
        for (const auto& row : list.cells()) {
            QStringList r;
            for (const ListCell& c : row)
                r << c.text;
            out << r;
        }
        return out;
    }

    QString target(const QString& name) const { return dir.filePath(name); }

    static QByteArray fileBytes(const QString& path)
    {
        QFile f(path);
        // A file that can't be opened gives a marker text instead of empty bytes, so a comparison
        // with an empty file still fails.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    std::unique_ptr<wj::test::PayrollMonthBuilder> builder;
    // The lists from build() are made over this store, so they should not be used after the
    // fixture is gone.
    BankStore store{m_db};
    BankList::Outcome outcome = BankList::Outcome::Failed;
    QTemporaryDir dir;
};

} // namespace wj::payout::test
