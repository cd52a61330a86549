#pragma once

#include "allocation/schema.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace wj::allocation::test {

// The fund accrual's tables over an allocation fixture, and what its tests
// write and read back: allocation rows of a line, the payable subjects, the
// chosen departments and the fund composition.
template<class Base> class FundFixture : public Base
{
protected:
    void SetUp() override
    {
        Base::SetUp();
        if (this->IsSkipped() || this->HasFatalFailure())
            return;
        QList<db::TableDef> tables = fundAccrualTables();
        tables << allocationTables();
        for (const db::TableDef& t : tables)
            ASSERT_TRUE(this->db().createTable(t, true)) << this->db().lastError().toStdString();
    }

    // An allocation row of a department and person category; link Null for a
    // row no voucher holds.
    void fundRow(const QVariant& link, const QString& dept, int personGrade, int typeId, int month,
                 const QString& credit = QStringLiteral("221102"))
    {
        this->exec(
            QStringLiteral("INSERT INTO WA_WjFT (cWjGradeNum, cPZid, cDept_Num, iPsnGrd_id, iJT_id, iYear, "
                           "iMonth, iAccMonth, yWj_sum, iRate, yJT_money, cD_codeName, cC_codeName, "
                           "cWjItem_id) VALUES ('001', ?, ?, ?, ?, 2024, ?, ?, 100, 14, 14, '660201', ?, 7)"),
            {link, dept, personGrade, typeId, month, month, credit});
    }
    // "link dept grade type month credit" of every allocation row, in row order.
    QStringList allocationRows()
    {
        QStringList out;
        for (const auto& r :
             this->db()
                 .rows(QStringLiteral(
                     "SELECT cPZid, cDept_Num, iPsnGrd_id, iJT_id, iMonth, cC_codeName FROM WA_WjFT "
                     "ORDER BY iId"))
                 .valueOr())
            out << QStringLiteral("%1 %2 %3 %4 %5 %6")
                       .arg(r[0].isNull() ? QStringLiteral("-") : r[0].toString(), r[1].toString(),
                            r[2].toString(), r[3].toString(), r[4].toString(), r[5].toString());
        return out;
    }
    // "grade wages welfare" of the payable subject rows ("-" for Null).
    QStringList payableRows()
    {
        QStringList out;
        for (const auto& r :
             this->db()
                 .rows(QStringLiteral("SELECT cWjGradeNum, cYFWj_code, cYFFLF_code FROM WA_FT_KM "
                                      "ORDER BY cWjGradeNum"))
                 .valueOr())
            out << QStringLiteral("%1 %2 %3")
                       .arg(r[0].toString(), r[1].isNull() ? QStringLiteral("-") : r[1].toString(),
                            r[2].isNull() ? QStringLiteral("-") : r[2].toString());
        return out;
    }
    QStringList chosenRows(const QString& grade = QStringLiteral("001"))
    {
        QStringList out;
        for (const auto& r :
             this->db()
                 .rows(QStringLiteral(
                           "SELECT cDept_Num FROM WA_FTDept WHERE cWjGradeNum = ? ORDER BY cDept_Num"),
                       {grade})
                 .valueOr())
            out << r[0].toString();
        return out;
    }
    void fundItem(int typeId, bool plus, int item, const QString& grade = QStringLiteral("001"))
    {
        this->exec(QStringLiteral("INSERT INTO WA_FT_Sum (cWjGradeNum, iJT_ID, iPlusMinus, iWjItem_id) "
                                  "VALUES (?, ?, ?, ?)"),
                   {grade, typeId, plus ? 1 : 0, item});
    }
    // "type sign item" of a category's composition rows, sorted: the rows as a set.
    QStringList fundRows(const QString& grade = QStringLiteral("001"))
    {
        QStringList out;
        for (const auto& r : this->db()
                                 .rows(QStringLiteral("SELECT iJT_ID, iPlusMinus, iWjItem_id FROM WA_FT_Sum "
                                                      "WHERE cWjGradeNum = ?"),
                                       {grade})
                                 .valueOr())
            out << QStringLiteral("%1 %2 %3")
                       .arg(r[0].toInt())
                       .arg(r[1].toInt() == 1 ? QStringLiteral("+") : QStringLiteral("-"))
                       .arg(r[2].toInt());
        out.sort();
        return out;
    }

    // The database refuses inserts into the table, with the reason. Test texts
    // only: a trigger body takes no bound values.
    void refuseInserts(const QString& table, const QString& reason)
    {
        if (this->isSqlite()) {
            this->exec(QStringLiteral(
                           "CREATE TRIGGER refuse_%1 BEFORE INSERT ON %1 BEGIN SELECT RAISE(ABORT, '%2'); "
                           "END")
                           .arg(table, reason));
            return;
        }
        this->exec(
            QStringLiteral("CREATE FUNCTION refuse_%1() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION '%2'; "
                           "END $$ LANGUAGE plpgsql")
                .arg(table.toLower(), reason));
        this->exec(
            QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE INSERT ON %1 FOR EACH ROW EXECUTE FUNCTION "
                           "refuse_%2()")
                .arg(table, table.toLower()));
    }
};

} // namespace wj::allocation::test
