#pragma once

#include "shell/authlist.h"
#include "tax/declarationsettings.h"
#include "tax/declarationstore.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace wj::tax {

// The open category and business month of a declaration, and the operator's
// rights taken when its window opened.
struct DeclarationContext
{
    QString grade;
    int month = 0; // giMonth
    shell::AuthList departments = shell::AuthList::all();
    shell::AuthList items = shell::AuthList::all();
};

// One column of the declaration after 序号: a row of the column list, or of the
// column settings' grid.
struct DeclarationColumn
{
    int rateId = 0;         // RateID, or the settings grid's 序号
    QString title;          // RateName
    QString table;          // RateTable
    QString field;          // RateField
    bool summed = false;    // RateIsSum "√"
    QString align;          // "7" right, "1" left, "4" centred
    bool filled = true;     // RateCheck "1"
    DeclarationValue value; // where its cells come from; Empty when nothing checked
};

struct DeclarationMessage
{
    enum class Icon
    {
        Information,
        Warning,
        Error
    };
    Icon icon = Icon::Information;
    QString text;
    QString title;
};

// One build: the columns, the persons' cells and the totals row's, all as texts.
struct DeclarationGrid
{
    QList<DeclarationColumn> columns;
    QList<QStringList> persons; // one text per column (序号 not among them)
    QStringList totals;         // empty when no person is listed
};

struct DeclarationBuild
{
    enum class Outcome
    {
        Shown,  // grid holds the new report
        NoData, // the month check stopped it: the window keeps its grid and disables its commands
        Refused // message says why; the window keeps its grid
    };
    Outcome outcome = Outcome::Shown;
    std::optional<DeclarationMessage> message;
    DeclarationGrid grid;
    int beginMonth = 0;
    int endMonth = 0;
};

// A row of the column settings' grid as the refill reads it.
struct ItemsGridRow
{
    QString number; // 序号
    QString name;   // 栏目
    QString isSum;  // 汇总
    QString show;   // 显示: "Y" or empty
    QString field;  // RateField
    QString align;  // RateAlign
    QString source; // RateTable "." RateField
};

// The income declaration: which persons reach the threshold over the month range,
// with the configured columns and a totals row. The window only shows its texts.
class DeclarationReport
{
public:
    DeclarationReport(DeclarationStore& store, DeclarationContext context);

    const DeclarationContext& context() const { return m_context; }

    // Sds_Calc: the month check, then the report over the stored column list.
    DeclarationBuild Sds_Calc();
    // InitHeaderPayRate: the report over the settings grid's rows marked "Y", without
    // the month check, filtered on the stored 应纳税所得额 column.
    DeclarationBuild InitHeaderPayRate(const QList<ItemsGridRow>& rows);

    // The result name of a column: RateField with the digits of RateID for an item
    // ("F_3" in row 7 gives "F_37"), RateField otherwise.
    static QString resultName(const QString& field, int rateId);
    // GetTaxableColumn: the result name of the stored row 应纳税所得额; empty without one.
    QString GetTaxableColumn();
    // Where a column's cells come from; Empty for a name that checks as nothing the
    // build offers, or an item the operator may not see.
    DeclarationValue valueOf(const QString& field, bool summed) const;
    // A cell's text: sums with two decimals and no separators, Null empty.
    static QString cellText(const QVariant& value, bool summed);

private:
    DeclarationBuild build(QList<DeclarationColumn> columns, const std::optional<DeclarationAmount>& filter,
                           bool rateInTotals);
    DeclarationColumn column(int rateId, const QString& title, const QString& table, const QString& field,
                             const QString& isSum, const QString& align, bool filled) const;

    DeclarationStore& m_store;
    DeclarationContext m_context;
};

} // namespace wj::tax
