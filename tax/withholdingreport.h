#pragma once

#include "platform/money/decimal.h"
#include "shell/authlist.h"
#include "tax/taxmonth.h"
#include "tax/withholdingrows.h"
#include "tax/withholdingstore.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

namespace wj::tax {

class TaxStore;

// What a report column holds; the totals row and the cell formats go by it.
enum class ReportField
{
    Person,
    Name,
    Month,
    Article,
    MoneyName,
    IncomeWB,
    RateWB,
    Income,
    Outlay,
    Taxable,
    Rate,
    Quick,
    Tax,
    TaxWB,
    EndTaxNum,
    DateTax,
    Remark
};

struct ReportColumn
{
    ReportField field;
    QString header;
    int width = 0; // twips
    bool rightAligned = false;
};

// The open category and month the report works on.
struct ReportContext
{
    QString grade;
    QString currencyText; // gGrade.cMoney
    QString localCurName; // gcLocalCurName
    bool rateMultiply = false;
    int accYear = 0;
    int month = 0;
    int period = 0;
    bool withholds = false;   // gGrade.bMinus_tax
    bool smallChange = false; // gGrade.bInteger
    // The operator's departments, taken when the window opened.
    shell::AuthList rights = shell::AuthList::all();
};

struct ReportMessage
{
    enum class Icon
    {
        Information,
        Error
    };
    Icon icon = Icon::Information;
    QString text;
    QString title;
};

// One run of Sds_Calc / Sds_CalcWB.
struct CalcRequest
{
    bool checkOnly = false;
    std::optional<QString> dept;
    std::optional<money::Decimal> rate;
    // The rate dialog shown modally before a foreign-currency build; not while
    // the filter dialog is open.
    std::function<void()> askRate;
    bool filterOpen = false;
};

struct CalcResult
{
    // What Sds_Calc answers: true only when a filter or the taxable-only option found nothing.
    bool result = false;
    enum class Grid
    {
        Show, // the rows below, with their totals row
        Keep, // the grid as it was
        Reset // the header row alone
    };
    Grid grid = Grid::Show;
    ReportRows rows;
    std::optional<ReportMessage> message;
    bool disableLocate = false;      // 定位 and 过滤 of the local window
    bool clearCount = false;         // with Keep: the count label emptied
    bool built = false;              // rows were computed and stored
    std::optional<QString> deptName; // shown under 部门名称： after a department filter
};

// Where the locate found the person: rows of the grid, 1-based like the grid's data rows.
struct LocateOutcome
{
    QList<int> rows;
    std::optional<ReportMessage> message; // the dialog stays open
};

// The withholding report of one currency: which rows it shows, how it builds and
// stores them, and the texts of its cells. The windows only fill their grid from it.
class WithholdingReport
{
public:
    WithholdingReport(WithholdingStore& store, TaxStore& taxStore, ReportContext context, bool foreign);

    bool isForeign() const { return m_foreign; }
    const ReportContext& context() const { return m_context; }
    WithholdingStore& store() { return m_store; }
    // 代扣税's length and decimals, read when the report is made.
    const WithholdingItem& item() const { return m_item; }

    CalcResult calc(const TaxReportParams& params, const CalcRequest& request);
    // The rate table's recompute: the month's rows deleted, then a new build.
    CalcResult recompute(const TaxReportParams& params, const CalcRequest& request);
    // The column choice: every row of the month the operator may see, in the report's order.
    ReportRows monthRows();

    // The standard columns and then the chosen optional ones ("0".."2" in the text).
    QList<ReportColumn> columns(const QString& titleStr) const;
    // A data row's raw values, column by column (amounts as Decimal).
    QVariantList values(const WithholdingRow& row, const QList<ReportColumn>& columns) const;
    // How a raw value of a column is shown.
    QString format(ReportField field, const QVariant& value) const;
    // The totals row's texts, by column.
    QStringList totals(const ReportRows& rows, const QList<ReportColumn>& columns) const;

    // Person locate, over the persons of the grid's data rows (totals row excluded).
    LocateOutcome locateByNumber(const QString& number, const QStringList& gridNumbers);
    LocateOutcome locateByName(const QString& name, const QStringList& gridNumbers,
                               const QStringList& gridNames);

    // The in-cell date rule: a parsed date as "yyyy-MM-dd"; empty text: the fallback
    // date; nothing when the text cannot be read.
    static std::optional<QDate> typedDate(const QString& text, const QDate& fallback,
                                          const std::function<QDate(const QString&)>& parseDate);

private:
    CalcResult build(const TaxReportParams& params, const CalcRequest& request);
    StoredRowsQuery query(const CalcRequest& request) const;

    WithholdingStore& m_store;
    TaxStore& m_taxStore;
    ReportContext m_context;
    bool m_foreign = false;
    WithholdingItem m_item;
};

// The filter dialog's rate list: "0", then each bracket's rate and " %".
QStringList rateEntries(const QList<money::Decimal>& rates);
// The rate of an entry: its text before the blank.
money::Decimal rateOfEntry(const QString& entry);
// The column choice's text from the ticked positions 0..2.
QString titleStrOf(const QList<int>& ticked);

inline const QString kReportTitle = QStringLiteral("个人所得税");
inline const QString kNoMatchText = QStringLiteral("没有符合条件的记录");
inline const QString kNoMatchTitle = QStringLiteral("数据过滤提示信息");
inline const QString kNoPayrollText = QStringLiteral("当前没有工资数据");
inline const QString kOverflowText = QStringLiteral("数据溢出！请修改 '代扣税' 项的长度。");
inline const QString kOverflowTitle = QStringLiteral("所得税");
inline const QString kNoDataText = QStringLiteral("所得税无数据！");
inline const QString kNamesakesText = QStringLiteral("有其他姓名相同的人员，是否继续查找？");
inline const QString kBadDateText =
    QStringLiteral("日期格式有误，应按' 年/月/日 '，或' 年-月-日 '格式输入！");
inline const QString kPreparerText = QStringLiteral("制单人名与当前操作员名不一致，将使用当前操作员。");

} // namespace wj::tax
