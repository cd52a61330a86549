#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <utility>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::test {

// Builds a payroll category and one month's rows in a few lines:
//
//   PayrollMonthBuilder b(db);
//   b.category("001").month(2024, 3).lastClosed(2024, 2)
//    .department("01", "办公室").personCategory(1, "工人")
//    .number("基本工资", 2).text("备注")
//    .person("0001", "张三", "01", 1, {{"基本工资", 1234.5}})
//    .stopped("0002", "李四", "01", 1);
//
// Every call writes at once; ok()/error() tell whether all went in. The
// category lists the six fixed items (the flags decide which of 4, 5, 6 a
// window shows) and then its own items in the order they were added.
class PayrollMonthBuilder
{
public:
    using Values = QList<std::pair<QString, QVariant>>;

    // Creates the payroll, category, department and tax tables in an empty database.
    explicit PayrollMonthBuilder(db::SuiteDatabase& db);

    bool ok() const { return m_ok; }
    QString error() const { return m_error; }
    db::SuiteDatabase& database() { return m_db; }

    PayrollMonthBuilder& category(const QString& number, const QString& name = {});
    PayrollMonthBuilder& withholdsTax(bool on = true);
    PayrollMonthBuilder& carriesSmallChange(bool on = true);
    // The category's last closed month.
    PayrollMonthBuilder& lastClosed(int year, int month);
    // The month (and accounting year) of the rows that follow.
    PayrollMonthBuilder& month(int year, int month);

    PayrollMonthBuilder& department(const QString& code, const QString& name);
    PayrollMonthBuilder& personCategory(int id, const QString& name);
    // An account-wide item with its columns, listed by the category.
    PayrollMonthBuilder& number(const QString& name, int decimals = 2, int length = 10);
    PayrollMonthBuilder& text(const QString& name, int length = 20);
    int itemId(const QString& name) const { return m_items.value(name); }
    QString category() const { return m_category; }
    int currentMonth() const { return m_month; }
    int year() const { return m_year; }

    // A person of the file with an active row of the month.
    PayrollMonthBuilder& person(const QString& num, const QString& name, const QString& dept, int grade,
                                const Values& values = {});
    // Rows that the month's payroll leaves out.
    PayrollMonthBuilder& stopped(const QString& num, const QString& name, const QString& dept, int grade);
    PayrollMonthBuilder& transferred(const QString& num, const QString& name, const QString& dept, int grade);
    // A row whose pay-stopped flag is Null.
    PayrollMonthBuilder& nullFlag(const QString& num, const QString& name, const QString& dept, int grade);
    // A month row without a person-file entry.
    PayrollMonthBuilder& rowWithoutPerson(const QString& num, const QString& name, const QString& dept, int grade);
    // A second person-file entry for a person who has one (another department or category).
    PayrollMonthBuilder& duplicateEntry(const QString& num, const QString& name, const QString& dept, int grade);

    // n persons "000001"… named "员工1"…, spread over the departments and person
    // categories given so far, every number item holding a value; in one
    // transaction with multi-row inserts (100,000 × 60 items for benchmarks).
    PayrollMonthBuilder& persons(int n);
    // n number items "项目1"… with 2 decimals.
    PayrollMonthBuilder& numbers(int n);

    // Months after the current one up to lastMonth, each a copy of the current
    // month's rows (flags, departments and person categories alike) with every
    // number item raised by the month's count in percent; set-based, in one
    // transaction. A year of 100,000 persons costs eleven statements.
    PayrollMonthBuilder& copyMonths(int lastMonth);
    // The summary rows (WA_WjHZB) of months first … last, made by the payroll's summing.
    PayrollMonthBuilder& sumMonths(int first, int last);

private:
    bool run(const QString& sql, const QVariantList& params = {});
    PayrollMonthBuilder& row(const QString& num, const QString& name, const QString& dept, int grade,
                             const QVariant& stoppedFlag, int transferredFlag, const Values& values, bool withPerson);
    void addPerson(const QString& num, const QString& name, const QString& dept, int grade);
    void writeAccountRow();
    int addItem(const QString& name, int style, int length, int decimals);

    db::SuiteDatabase& m_db;
    bool m_ok = true;
    QString m_error;
    QString m_category = QStringLiteral("001");
    bool m_tax = false;
    bool m_smallChange = false;
    int m_lastYear = 0;
    int m_lastMonth = 0;
    int m_year = 2024;
    int m_month = 1;
    int m_order = 0;
    QHash<QString, int> m_items;
    QList<int> m_numberIds;
    QStringList m_departments;
    QList<int> m_grades;
};

} // namespace wj::test
