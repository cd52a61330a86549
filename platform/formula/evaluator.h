#pragma once

#include "platform/formula/formula.h"
#include "platform/formula/number.h"

#include <QDate>
#include <QHash>
#include <QVariant>
#include <functional>
#include <optional>
#include <variant>

namespace wj::formula {

// What a formula sees of one payroll row.
struct PayrollRow
{
    // By item id, as read from the payroll data; a missing or Null value counts as 0
    // for a number item and as "" for a text item.
    QHash<int, QVariant> items;
    // 人员类别 and 部门 compare by the category's id and the department's code that
    // the check found for the name.
    std::optional<int> personCategoryId;
    QString departmentCode; // null: the row has no department
    // Who the row is: LSSJ finds the same person in another account year by both.
    QString personNumber;
    QString personName;
};

class Value
{
public:
    Value() = default;
    static Value number(Number v) { return Value(Data(std::move(v))); }
    static Value text(QString v) { return Value(Data(std::move(v))); }
    static Value boolean(bool v) { return Value(Data(v)); }

    ValueType type() const
    {
        return m_data.index() == 0   ? ValueType::Number
               : m_data.index() == 1 ? ValueType::Text
                                     : ValueType::Boolean;
    }
    const Number& number() const { return std::get<Number>(m_data); }
    const QString& text() const { return std::get<QString>(m_data); }
    bool boolean() const { return std::get<bool>(m_data); }

private:
    using Data = std::variant<Number, QString, bool>;
    explicit Value(Data d)
        : m_data(std::move(d))
    {}
    Data m_data;
};

struct Evaluation
{
    std::optional<Value> value; // empty after an error
    FormulaError error;

    explicit operator bool() const { return value.has_value(); }
};

// One LSSJ call: account, year and category as written (leading zeros kept).
struct HistoryQuery
{
    QString account;
    QString year;
    QString category;
    int firstMonth = 0;
    int lastMonth = 0;
    QString item;
};

// Where LSSJ reads payroll data of another account year.
class HistorySource
{
public:
    virtual ~HistorySource() = default;
    // The item's total over the months for the row's person; an error (its kind
    // and the item's name) when the call cannot be answered.
    virtual std::optional<Currency> sum(const HistoryQuery& query, const PayrollRow& row, FormulaError* error) = 0;
};

// The formula's value for one row. Numbers are exact where + − × ÷ keep them
// so (formula::Number), never binary floating point; nothing is rounded until
// the caller stores the result (numbers::stored).
// `today` gives day(), month() and year(). Without a history source LSSJ fails
// as not available.
Evaluation evaluate(const Formula& formula, const PayrollRow& row, const QDate& today = QDate::currentDate(),
                    HistorySource* history = nullptr);

// One row as compiled formulas read it: values by slot, laid out once by the
// caller. A Null number is 0 and a Null text "" in its slot.
struct SlotRow
{
    const Decimal* numbers = nullptr;
    const QString* texts = nullptr; // may stay null when no formula reads a text item
    std::optional<int> personCategoryId;
    bool hasDepartment = false;
    QStringView departmentCode;
};

// A checked formula bound to the slots of a row layout, for the month's
// calculation: evaluating it parses nothing and finds no value by name or id.
class CompiledFormula
{
public:
    CompiledFormula() = default;
    // slotOf gives the slot of an item id, or -1 when the layout has none.
    // Nothing, with the reason, for an invalid formula, an item without a slot
    // or a call of LSSJ (another account year is no part of a month's row).
    static std::optional<CompiledFormula> compile(const Formula& formula, const std::function<int(int)>& slotOf,
                                                  FormulaError* error = nullptr);

    const Formula& formula() const { return m_formula; }
    ValueType type() const { return m_formula.type(); }
    Evaluation evaluate(const SlotRow& row, const QDate& today) const;

private:
    // A number formula flattened into steps over a stack of 128-bit
    // fractions: the month's calculation runs millions of them, where walking
    // the tree with its values of any type costs more than the arithmetic.
    // Empty when the formula uses anything else (texts, dates, sqr, exp); the
    // tree serves those, every value past 128 bits and every failure, so that
    // values and errors are the evaluator's.
    struct Step
    {
        int op = 0;
        int arg = 0; // a node, a slot or the step to go on at
    };
    bool flatten(int node, int depth);
    bool runSteps(const SlotRow& row, detail::Fraction& out) const;

    Formula m_formula;
    std::vector<detail::Fraction> m_constants; // the literals, by step argument
    std::vector<int> m_slotOfNode; // -1 for nodes that read no item
    std::vector<Step> m_steps;
    int m_depth = 0;
};

} // namespace wj::formula
