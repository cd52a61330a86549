#pragma once

#include "platform/core/result.h"
#include "reports/analysis/analysistable.h"

#include <QString>

namespace wj::db {
class SuiteDatabase;
}
namespace wj::shell {
struct PrnHead;
}

namespace wj::reports {

// The growth analysis (工资增长情况): each month from January to the business
// month, this year's figures beside last year's same month, as persons,
// amount, growth and growth rate, and the same per person; a total row with
// the averages. The figures are one item, or the 工资总额 definition (plus
// items less minus items). Last year's come from that year's own database:
// whatever cannot be read there counts 0.
class GrowthAnalysis
{
public:
    static constexpr int kPrintTable = 5;
    static constexpr int kMargins = 7;
    static inline const QString kTotalName = QStringLiteral("工资总额");
    static inline const QString kAllDepts = QStringLiteral("全部");
    // What a fill says when an amount or a rate lies beyond the calculation's range.
    static inline const QString kOutOfRange = QStringLiteral("数据溢出 ! ");

    struct Env
    {
        db::SuiteDatabase* db = nullptr;
        db::SuiteDatabase* prior = nullptr; // last year's account database; absent counts 0
        QString category;
        int giMonth = 1;
        int giAccYear = 0;
    };

    explicit GrowthAnalysis(Env env);

    // BuildGrowthHeader's grid: ten columns, one fixed, no fixed row.
    void BuildGrowthHeader();
    // FillGrowthTable for the selection's item (or 工资总额) and department (or
    // 全部). A failed read of this year's summary leaves the table empty and
    // gives the database's reason; an amount or rate out of range leaves it
    // empty with kOutOfRange. Nothing is thrown.
    Status FillGrowthTable(const AnalysisSelection& sel);

    const AnalysisGrid& grid() const { return m_grid; }
    const AnalysisHeads& heads() const { return m_heads; }
    // The upper caption over the amounts: the analysed item's name.
    QString itemCaption() const { return m_itemCaption; }
    // gPrnHead as print, preview and export take it (the window's own header printed).
    void fillPrintHead(shell::PrnHead& head) const;

private:
    Status fillTable(const AnalysisSelection& sel);

    Env m_env;
    AnalysisGrid m_grid;
    AnalysisHeads m_heads;
    QString m_itemCaption = kTotalName;
};

} // namespace wj::reports
