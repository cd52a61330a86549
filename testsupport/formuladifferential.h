#pragma once

#include "payroll/changewindowdata.h"
#include "shell/grade.h"
#include "shell/loginstate.h"
#include "testsupport/formulareference.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>
#include <random>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::test {

// Formulas of the payroll language made at random from a seed, as trees the
// reference computes (formulareference.h): arithmetic, int, abs, round with
// and without places, sqr, exp, iff, comparisons, and/or, val, len, str,
// substr, trim, lower, upper, text +, day/month/year, 部门 and 人员类别,
// nested a few levels, over the items of FormulaMonth. Each is a number
// formula the checker accepts. What exact arithmetic must get right comes
// often: quotients multiplied back and subtracted or compared, chains of
// divisions, digit texts of 15 to 19 digits through val(), the widest amounts.
class FormulaGenerator
{
public:
    explicit FormulaGenerator(quint32 seed);
    FormulaNode next();
    // The text that goes into 结果: a leading number in parentheses, since the
    // data replace judges a leading literal's decimals against the item's.
    static QString written(const FormulaNode& formula);

private:
    FormulaNode number(int depth);
    FormulaNode text(int depth);
    FormulaNode condition(int depth);
    // Something a quotient is taken of, often an amount or a long digit text.
    FormulaNode operand(int depth);
    FormulaNode divisor();
    FormulaNode longDigits();
    int pick(int n);
    bool chance(int percent);

    std::mt19937 m_random;
};

// A month of category 001 (March 2024, February closed) for formulas
// computed every way: persons with whole and two-decimal amounts, negatives,
// zero, empty cells, amounts near the widest an 18-long item holds, digit
// texts of up to 19 digits (ID and card numbers) and the amounts clerks
// divide (1000 by 30 days, 4500 by 21.75 …), and the number item 结果
// (18 long, 2 decimals) that every formula goes into. The same database
// serves 计算 and both ways of 数据替换 in turn.
class FormulaMonth
{
public:
    // Builds the month into an empty database.
    explicit FormulaMonth(db::SuiteDatabase& db);
    ~FormulaMonth();
    QString error() const { return m_error; }

    // One run's result: what each active person holds in 结果 afterwards
    // ("P01=1000.00", "-" for Null, person-number order), or that it refused.
    struct Outcome
    {
        bool refused = false;
        QString message;
        QStringList stored;
    };
    // The formula as the category's formula of 结果, by the month's calculation.
    Outcome calculated(const QString& formula);
    // 结果 set to the formula for every person by 数据替换, as the clerk does.
    Outcome replaced(const QString& formula);
    // 结果 set to the formula by 数据替换 one row at a time (rowbyrowreplace.h).
    Outcome replacedRowByRow(const QString& formula);
    // Every way (计算, 数据替换 set-based and row by row) from a cleared 结果
    // against the reference's figures: each way stores the reference's figure
    // on every row, or refuses where a row refuses; where a row's value is not
    // exact the ways agree with each other. Nothing when they do; else the
    // formula, the rows, the reference's figure and each way's.
    std::optional<QString> differenceFromReference(const FormulaNode& formula);
    // What the reference expected of the formula compared last.
    ReferenceFigure::Kind lastExpected() const { return m_lastExpected; }
    // The month's rows as the reference reads them, in person-number order.
    const QList<ReferenceRow>& rows() const { return m_rows; }
    QSet<QString> textItems() const;

    // An item of every active row set to one value (Null for an invalid one):
    // an integer or an exact decimal text, as the reference reads it too.
    bool setEveryRow(const QString& item, const QVariant& value);
    // An item of one person set as another program writes it: bound as it
    // comes, on SQLite past the kit's rounding of amounts.
    bool setRow(const QString& person, const QString& item, const QVariant& value);
    int itemId(const QString& name) const;
    // The open change window's data and login, as 数据替换 is given them.
    const payroll::ChangeWindowData& data() const { return *m_data; }
    const shell::Grade& grade() const { return m_grade; }
    const shell::LoginContext& login() const { return m_login; }

private:
    bool clearResult();
    QStringList storedResults();
    // SQLite keeps an amount as a double, read in its 15-digit form: of a
    // figure of more digits that is what its column holds (PostgreSQL's
    // numeric holds the figure itself).
    QString heldOnSqlite(const QString& figure) const;
    // The first person the evaluator refuses the formula for, and why.
    QString firstRefusedRow(const QString& formula);

    db::SuiteDatabase& m_db;
    QString m_error;
    QHash<QString, int> m_items;
    shell::Grade m_grade;
    shell::LoginContext m_login;
    std::unique_ptr<payroll::ChangeWindowData> m_data;
    ReferenceFigure::Kind m_lastExpected = ReferenceFigure::Kind::Stored;
    QList<ReferenceRow> m_rows;
};

} // namespace wj::test
