#pragma once

#include "payroll/changewindowdata.h"
#include "shell/grade.h"
#include "shell/loginstate.h"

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

// Formulas of the payroll language made at random from a seed: arithmetic,
// int, abs, round with and without places, sqr, exp, iff, comparisons,
// and/or, val, len, str, substr, trim, lower, upper, text +, day/month/year,
// 部门 and 人员类别, nested a few levels, over the items of FormulaMonth.
// Each is a number formula the checker accepts; quotients multiplied back by
// their divisor come often, as clerks write a day's pay times the days.
class FormulaGenerator
{
public:
    explicit FormulaGenerator(quint32 seed);
    QString next();

private:
    QString number(int depth);
    QString text(int depth);
    QString condition(int depth);
    int pick(int n);
    bool chance(int percent);

    std::mt19937 m_random;
};

// A month of category 001 (March 2024, February closed) for formulas
// computed both ways: persons with whole and two-decimal amounts, negatives,
// zero, empty cells, long digit texts and the amounts the quotients of the
// issue divide (1000 by 30 days, 4500 by 21.75 …), and the number item 结果
// (18 long, 2 decimals) that every formula goes into. The same database
// serves 计算 and 数据替换 in turn.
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
    // Both ways from a cleared 结果: the first row where they store
    // different figures, or where one refuses and the other stores, named
    // with the formula; nothing when they agree.
    std::optional<QString> difference(const QString& formula);
    // Whether both ways refused the formula difference() compared last.
    bool lastRefused() const { return m_lastRefused; }

    // An item of every active row set to one value (Null for an invalid one).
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
    // The first person the evaluator refuses the formula for, and why.
    QString firstRefusedRow(const QString& formula);

    db::SuiteDatabase& m_db;
    QString m_error;
    QHash<QString, int> m_items;
    shell::Grade m_grade;
    shell::LoginContext m_login;
    std::unique_ptr<payroll::ChangeWindowData> m_data;
    bool m_lastRefused = false;
};

} // namespace wj::test
