#pragma once

#include "platform/core/result.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>

namespace wj::db {
class SuiteDatabase;
}

namespace wj::reports {

// A payroll item of the account-wide list, as the builds use it.
struct CatalogItem
{
    int id = 0;
    QString name;
    int style = 1; // 0 number, 1 text
    int length = 20;
    int decimals = 100;
};

// The account's payroll items, read once per build by the module's one name
// rule (GetItemInfo's: the exact name), with the items of one category marked.
class ItemCatalog
{
public:
    ItemCatalog() = default;
    static Result<ItemCatalog> read(db::SuiteDatabase& db, const QString& category);

    void add(const CatalogItem& item, bool inCategory);
    const CatalogItem* byName(const QString& name) const;
    const CatalogItem* byId(int id) const;
    bool inCategory(int id) const { return m_category.contains(id); }
    QList<int> categoryItems() const;

private:
    QHash<QString, int> m_byName;
    QHash<int, CatalogItem> m_byId;
    QSet<int> m_category;
};

// The words a column expression may use besides payroll item names.
enum class FixedWord
{
    None, // a payroll item
    PsnNum,    // 人员编号
    PsnName,   // 姓名
    Dept,      // 部门
    PsnGrade,  // 人员类别
    PsnAmount, // 人数
    Date,      // 日期
};
FixedWord fixedWordOf(const QString& term);

// One term of a column expression: an item (its id) or a fixed word, added or
// subtracted.
struct ExpressionTerm
{
    QString word;
    int itemId = 0;
    FixedWord fixed = FixedWord::None;
    int sign = 1;

    friend bool operator==(const ExpressionTerm&, const ExpressionTerm&) = default;
};

// A term looked up (DetailTermSql, SummaryTermSql): whether the layout knows it,
// its style (0 number, 1 text) and its SQL, an item column from db::ident or a
// text of the fixed-word table.
struct TermSql
{
    bool found = false;
    int style = 1;
    QString sql;
    int itemId = 0;
    FixedWord fixed = FixedWord::None;
};
TermSql DetailTermSql(const ItemCatalog& items, const QString& term);
TermSql SummaryTermSql(const ItemCatalog& items, const QString& term);

// What a column of the work table becomes.
enum class ColumnKind
{
    Empty,  // no expression: a text column left Null
    Number, // numeric(18,6), the terms added and subtracted
    Text,   // a text item or a fixed word, alone
    Date,   // 日期: the year and month of each row, filled after the rows
};

// A column expression translated: an expression is its plus terms joined by
// "+", then its minus terms each after a "-" (split at the first "-"; no blank
// is removed around a term). The first term decides the column; every later
// term must be a number item after a number first term. An empty plus part
// ("-奖金") fails.
struct Translation
{
    bool ok = false;
    ColumnKind kind = ColumnKind::Empty;
    QString sql; // the select expression; empty for a date column
    QList<ExpressionTerm> terms;
};
Translation TranslateDetailExpression(const ItemCatalog& items, const QString& expression);
Translation TranslateSummaryExpression(const ItemCatalog& items, const QString& expression);

// The table editor's checks: the trimmed text translates.
bool CheckDetailExpression(const ItemCatalog& items, const QString& expression);
bool CheckSummaryExpression(const ItemCatalog& items, const QString& expression);

// Null, or blank once trimmed: the column stays empty.
bool IsEmptyExpression(const QVariant& expression);

} // namespace wj::reports
