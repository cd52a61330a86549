#pragma once

#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

namespace wj::test {

// A formula of the payroll language as the tests make it: a tree of their own,
// rendered to the text the product checks, and computed by formulaFigure() on
// exact fractions, apart from the product's evaluator and its decimals.
struct FormulaNode
{
    enum class Kind
    {
        Number,     // text: the literal as written ("21.75")
        Text,       // text: the literal without quotes
        NumberItem, // text: the item's name
        TextItem,
        Department, // 部门 <op> "text"
        Category,   // 人员类别 <op> "text"
        Negate,
        Add, // numbers, or two texts joined
        Subtract,
        Multiply,
        Divide,
        Compare, // op: = <> < > <= >=
        And,
        Or,
        Call, // text: the function's name in lower case
    };
    Kind kind = Kind::Number;
    QString text;
    QString op;
    std::vector<FormulaNode> args;

    static FormulaNode number(const QString& literal) { return {Kind::Number, literal, {}, {}}; }
    static FormulaNode textLiteral(const QString& t) { return {Kind::Text, t, {}, {}}; }
    static FormulaNode item(const QString& name, bool isText = false)
    {
        return {isText ? Kind::TextItem : Kind::NumberItem, name, {}, {}};
    }
    static FormulaNode binary(Kind kind, FormulaNode a, FormulaNode b, const QString& op = {})
    {
        FormulaNode n{kind, {}, op, {}};
        n.args.push_back(std::move(a));
        n.args.push_back(std::move(b));
        return n;
    }
    static FormulaNode call(const QString& name, std::vector<FormulaNode> args)
    {
        return {Kind::Call, name, {}, std::move(args)};
    }
};

// The text of the formula: every operation in parentheses, so that the
// product's parser gives the tree back.
QString render(const FormulaNode& formula);

// A formula text of the tables (items named in `textItems` are texts):
// the language's grammar and precedence, nothing when it is not such a text.
std::optional<FormulaNode> parseFormula(QStringView text, const QSet<QString>& textItems);

// One payroll row as a formula reads it: values by item name (Null, an
// integer or an exact decimal text), the department's and the person
// category's names (null: the row has none).
struct ReferenceRow
{
    QString person;
    QString department;
    QString category;
    QHash<QString, QVariant> values;
};

// What a row stores in a number item of 2 decimals, 18 long: the figure
// ("1000.00"), or that the row refuses the formula, or that its value
// depends on a root or an exponential that is not exact (or a value too large
// to hold), where only the ways' agreement can be asked.
struct ReferenceFigure
{
    enum class Kind
    {
        Stored,
        Refused,
        Inexact
    };
    Kind kind = Kind::Stored;
    QString figure; // Stored: 2 decimals, no separators
    QString why;    // Refused, Inexact

    // "1000.00", "refused (division by zero)", "inexact (sqr)".
    QString shown() const;
    bool operator==(const ReferenceFigure& o) const { return kind == o.kind && figure == o.figure; }
};

// A decimal text ("9.16327453640886e+14", "-12.345") as an item of 2
// decimals stores it: rounded half away from zero.
QString storedFigure(QStringView decimalText);

// The formula's figure for the row; `today` gives day(), month() and year().
ReferenceFigure formulaFigure(const FormulaNode& formula, const ReferenceRow& row, const QDate& today);

} // namespace wj::test
