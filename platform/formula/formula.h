#pragma once

#include "platform/money/currency.h"
#include "platform/money/decimal.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>
#include <memory>
#include <optional>
#include <vector>

// The payroll formula language: one grammar for checking and evaluating, so
// that what the checker accepts is exactly what the calculation computes.
//
// Text of a formula:
//   numbers      12  3.5  .5  5.  0.123456   (taken exactly as written, no exponent)
//   strings      "text" or 'text'; the delimiter is written twice inside: "say ""hi"""
//   operators    + - * / = <> < > <= >=  and  or  (and/or in any case), parentheses,
//                unary minus (and plus)
//   names        a run of ASCII letters, digits, "_" and characters GBK writes in two
//                bytes (blanks of any kind excepted), the way the module's whole-word
//                rule sees a word; an item name, 部门 or 人员类别
//   blanks       between tokens: any white space, the full-width blank included
//   limits       less than MaxFormulaBytes GBK bytes, at most MaxNesting levels deep
//   calls        a name followed by "(": abs day exp iff iif int len lower month round
//                sqr str substr trim upper val year LSSJ, in any case
// Precedence, tightest first: unary minus, * /, + -, comparisons, and, or.
namespace wj::formula {

using money::Currency;
using money::Decimal;

// A stored formula is shorter than this many GBK bytes. Longer texts are refused
// before they are read, so that nothing built from a formula can grow without bound.
inline constexpr int MaxFormulaBytes = 400;
// Levels of brackets, calls and signs one inside another; far beyond what a formula
// of MaxFormulaBytes needs, and far below what the reader's stack holds.
inline constexpr int MaxNesting = 100;
// round(x, n) takes n from 0 to this; more places than any column holds.
inline constexpr int MaxRoundPlaces = 18;

enum class ValueType
{
    Number,
    Text,
    Boolean, // comparisons and and/or; never the value of a whole formula
    Context, // 部门 / 人员类别 before they are compared with a name
};

enum class ErrorKind
{
    None,
    // checking
    Empty,
    UnexpectedCharacter,
    UnterminatedString,
    InvalidNumber, // malformed, out of range, or glued to a name ("2元")
    UnexpectedToken,
    UnexpectedEnd,
    UnknownName,
    UnknownFunction,
    WrongArgumentCount,
    TypeMismatch,
    MisplacedName,         // 部门 / 人员类别 used other than compared with a quoted name
    UnknownPersonCategory, // 人员类别 compared with a name no person category has
    TooLong,               // MaxFormulaBytes or more: no formula that long is stored or computed
    TooDeep,               // brackets, calls or signs nested beyond MaxNesting
    // evaluating
    DivisionByZero,
    InvalidArgument, // sqr of a negative number, a negative substr length, a text that is no date
    Overflow,
    NotAvailable, // the row, or LSSJ's historical data, cannot be read
};

struct FormulaError
{
    ErrorKind kind = ErrorKind::None;
    qsizetype position = -1; // index into the formula text (UTF-16 units)
    QString name;            // the offending name, function, character or number as written

    explicit operator bool() const { return kind != ErrorKind::None; }
    // For logs and test output; the module words its own messages.
    QString describe() const;
};

enum class ItemKind
{
    Number,
    Text
};

struct ItemDef
{
    int id = 0;
    QString name;
    ItemKind kind = ItemKind::Number;
    int decimals = 2;
};

struct PersonCategory
{
    int id = 0;
    QString name;
};

struct LeafDepartment
{
    QString code;
    QString name;
};

// What a formula's names mean in the open category.
class Resolver
{
public:
    virtual ~Resolver() = default;
    // Item names are matched without regard to letter case.
    virtual const ItemDef* findItem(QStringView name) const = 0;
    // The id of the person category of that name; with namesakes, the lowest id.
    virtual std::optional<int> findPersonCategory(QStringView name) const = 0;
    // The code of the leaf department of that name; with namesakes, the lowest code.
    virtual std::optional<QString> findLeafDepartment(QStringView name) const = 0;
};

// A Resolver over lists held in memory, so that items just picked in the item
// window are known before they are saved.
class FormulaContext final : public Resolver
{
public:
    FormulaContext() = default;
    FormulaContext(const QList<ItemDef>& items, const QList<PersonCategory>& categories,
                   const QList<LeafDepartment>& departments);

    const ItemDef* findItem(QStringView name) const override;
    std::optional<int> findPersonCategory(QStringView name) const override;
    std::optional<QString> findLeafDepartment(QStringView name) const override;

private:
    std::vector<ItemDef> m_items;
    QHash<QString, qsizetype> m_itemByName; // case-folded name → index
    QHash<QString, int> m_categoryByName;
    QHash<QString, QString> m_departmentByName;
};

enum class Function
{
    Abs,
    Day,
    Exp,
    Iff,
    Int,
    Len,
    Lower,
    Month,
    Round,
    Sqr,
    Str,
    Substr,
    Trim,
    Upper,
    Val,
    Year,
    Lssj
};
enum class CompareOp
{
    Eq,
    Ne,
    Lt,
    Gt,
    Le,
    Ge
};

enum class NodeKind
{
    Number,
    Text,
    Item,
    ContextName, // only while parsing: 部门 / 人员类别 waiting for its comparison
    Negate,
    Add,
    Subtract,
    Multiply,
    Divide,
    Concat, // + of two texts
    Compare,
    And,
    Or,
    DepartmentCompare, // 部门 op "name"; the department's code, or the name itself when no leaf has it
    CategoryCompare,   // 人员类别 op "name", by the category's id
    Call,
};

struct Node
{
    NodeKind kind = NodeKind::Number;
    ValueType type = ValueType::Number;
    qsizetype position = 0;     // where the construct starts in the text (the operator for binary ones)
    bool rowIndependent = true; // reads nothing of the row: no item, 部门, 人员类别 or LSSJ
    Decimal number;             // Number
    QString text;               // Number: as written; Text: the value; Item/compare: the name as written
    int id = 0;                 // Item: item id; CategoryCompare: category id
    QString code;               // DepartmentCompare: the code compared with
    bool known = true;          // DepartmentCompare: the name is a leaf department's
    CompareOp op = CompareOp::Eq;
    Function function = Function::Abs;
    std::vector<int> children;
};

// A checked formula: its tree, or the first error found.
class Formula
{
public:
    Formula() = default;
    // Parses text and checks every name, call and type against the context.
    static Formula check(const QString& text, const Resolver& context);

    bool isValid() const { return m_tree != nullptr; }
    const FormulaError& error() const { return m_error; }
    const QString& text() const { return m_text; }
    // Number or Text (Number for an invalid formula).
    ValueType type() const;

    const std::vector<Node>& nodes() const;
    int root() const;
    // The item ids the formula reads, each once, in order of first use.
    QList<int> itemsUsed() const;
    // Fully parenthesised form with names as the context spells them; parsing it again
    // gives the same tree. Empty for an invalid formula.
    QString canonical() const;

private:
    struct Tree
    {
        std::vector<Node> nodes;
        int root = -1;
    };
    QString m_text;
    FormulaError m_error;
    std::shared_ptr<const Tree> m_tree;
};

QString functionName(Function f);

} // namespace wj::formula
