/*
 * Fills the signature sheet and the pay slips from a work table built for one month. load must run
 * first: its column rows go into the build, and a row's position among them is the n of C_n. fill
 * builds when needed, takeColumns narrows the definitions to what the operator may see, and
 * rowsRequest turns the result into a query for the store. The builder and takeColumns work on the
 * same run in m_env.
 */
#include "reports/tables/payrollsheet.h"

#include "platform/core/log.h"
#include "reports/manager/worktable.h"
#include "shell/grade.h"
#include "shell/lookups.h"
#include "shell/notifier.h"
#include "shell/texthelpers.h"

#include <cmath>

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;

PayrollSheet::PayrollSheet(SheetEnv env, SheetKind kind, TableWindowRequest request)
    : m_env(std::move(env))
    , m_kind(kind)
    , m_request(std::move(request))
{
}

// The three lists keep one entry per column row, in the same order as m_definitions, because
// takeColumns reads them by one index. The store has already logged a failed read, so the error is
// only passed on.
Status PayrollSheet::load()
{
    const Result<QList<WjbColumn>> columns = m_env.store->columns(m_env.category, m_request.id, m_request.FieldItem);
    if (!columns.ok())
        return columns.error();
    m_definitions = *columns;
    m_types.clear();
    m_decimals.clear();
    m_captionDecimals.clear();
    for (const WjbColumn& c : m_definitions) {
        m_captionDecimals << shell::GetItemDecimal(*m_env.db, c.title);
        if (c.expression.isNull()) {
            m_types << 10;
            m_decimals << 0;
            continue;
        }
        const shell::ItemInfo info = shell::GetItemInfo(*m_env.db, c.expression.toString());
        m_types << (info.iStyle == 0 ? 7 : 10);
        m_decimals << info.iDecimal;
    }
    return {};
}

QList<SheetEntry> PayrollSheet::entries() const
{
    SheetEntry all;
    all.name = u"全部"_s;
    all.all = true;
    for (const shell::SelDept& d : m_request.departments.gSelDepts)
        all.codes << d.code;
    QList<SheetEntry> out{all};
    for (const shell::SelDept& d : m_request.departments.gSelDepts)
        out << entryOf(d);
    return out;
}

SheetEntry PayrollSheet::entryOf(const shell::SelDept& department)
{
    return {department.name, department.code, {department.code}, false};
}

// Only the first four and last two characters of the period text count, so 200503 gives 2005 年 03
// 月. Without a calendar just the labels remain.
QString PayrollSheet::dateText(int month) const
{
    const QString period = m_env.calendar ? m_env.calendar->periodText(month) : QString();
    return period.left(4) + u" 年 "_s + period.right(2) + u" 月"_s;
}

QString PayrollSheet::personCountText(qsizetype count)
{
    // The count as the number-to-text conversion wrote it: a blank where a sign would go.
    return count == 0 ? u"人数：0"_s : u"人数： "_s + QString::number(count);
}

Status PayrollSheet::build(int month, const std::function<void(int)>& progress)
{
    BuildRequest request;
    request.kind = m_kind == SheetKind::SignatureSheet ? BuildKind::Detail : BuildKind::ByPersons;
    request.columns = m_definitions;
    request.months = {month};
    request.persons = m_request.persons;
    request.items = m_request.FieldItem;
    request.departments = m_request.FieldDept;
    request.progress = progress;
    WorkTableBuilder builder(*m_env.db, *m_env.run, {m_env.category, m_env.accYear}, m_env.notifier);
    return builder.build(request);
}

void PayrollSheet::takeColumns()
{
    // The build leaves a column the operator may not see Null; it is not shown either.
    const WjbRun& run = *m_env.run;
    m_columns.clear();
    for (qsizetype k = 0; k < m_definitions.size() && k < run.facts.columns.size(); ++k) {
        const BuildColumn& built = run.facts.columns[k];
        const WjbColumn& row = m_definitions[k];
        // An Empty column shows by default, any other kind only when a rights entry in use allows
        // it. An entry for the column overrides the default, and the last such entry wins.
        bool allowed = built.kind == ColumnKind::Empty;
        for (const ColAuthEntry& e : run.rights.entries())
            if (e.InUse && e.ColNum == k)
                allowed = e.Allowed;
        if (!allowed)
            continue;
        SheetColumn c;
        // k counts all definitions, not the shown ones: with C_1 hidden, C_0 and C_2 carry work 0
        // and 2.
        c.work = int(k);
        c.key = row.key;
        c.title = row.title;
        c.hasExpression = !row.expression.isNull();
        c.colWidth = row.colWidth;
        c.number = built.kind == ColumnKind::Number;
        c.type = m_types.value(k, 10);
        c.decimals = m_decimals.value(k, 0);
        c.captionDecimals = m_captionDecimals.value(k, 2);
        m_columns << c;
    }
}

int PayrollSheet::netPayColumn() const
{
    // The last column whose expression is 实发合计, as the build marks it, and only one the operator may see.
    int found = -1;
    for (const SheetColumn& c : m_columns)
        if (m_definitions.value(c.work).expression.toString() == u"实发合计"_s)
            found = c.work;
    return found;
}

// singleForm makes a difference for 全部, whose prefixes then stay unset, leaving the operator's
// rights as the only department limit. columns and sums are filled in step because the store pairs
// them by position.
SheetRowsRequest PayrollSheet::rowsRequest(const SheetEntry& entry, int month, bool hideZeroNetPay,
                                           bool singleForm) const
{
    SheetRowsRequest r;
    r.workTable = m_env.run->gcWjbTempTable;
    r.month = month;
    // The single-department form of 全部 has no code: every department within the rights.
    if (!singleForm)
        r.prefixes = entry.codes;
    else if (!entry.all)
        r.prefixes = QStringList{entry.code};
    r.departments = m_request.FieldDept;
    // Without a net-pay column the operator may see, the option hides nothing.
    r.netPayColumn = hideZeroNetPay ? netPayColumn() : -1;
    for (const SheetColumn& c : m_columns) {
        r.columns << c.work;
        r.sums << c.number;
    }
    return r;
}

SheetFill PayrollSheet::fill(const SheetEntry& entry, int month, bool hideZeroNetPay,
                             const std::function<void(int)>& progress)
{
    SheetFill out;
    out.lblDate = dateText(month);
    out.lblDept = u"部门："_s + entry.name;
    out.lblPsnAmt = personCountText(0);
    // The month is forgotten before the build, so a failed build cannot pass for a finished table:
    // the next fill builds again even with setRebuild(false). The columns are taken anew only
    // after a build, since they come from its facts and rights.
    if (m_rebuild || month != m_builtMonth) {
        m_builtMonth = 0;
        if (Status built = build(month, progress); !built.ok()) {
            // The build has said why; nothing of an older build is shown.
            m_columns.clear();
            return out;
        }
        m_builtMonth = month;
        takeColumns();
    }

    Result<std::shared_ptr<SheetRows>> rows = m_env.store->rows(rowsRequest(entry, month, hideZeroNetPay, false));
    if (!rows.ok()) {
        // SheetStore::rows passes on a failed open without logging it, so that happens here.
        logged(lcReports(), rows.error(), u"reading the rows of the sheet"_s);
        if (m_kind != SheetKind::SignatureSheet)
            return out;
        if (m_env.notifier)
            m_env.notifier->notify(kFallbackText, shell::Notifier::Icon::Warning, u"工资管理"_s);
        rows = m_env.store->rows(rowsRequest(entry, month, hideZeroNetPay, true));
        if (!rows.ok()) {
            logged(lcReports(), rows.error(), u"reading the rows of every department"_s);
            return out;
        }
    }
    out.rows = *rows;
    out.count = out.rows->count();
    out.lblPsnAmt = personCountText(out.count);
    // No total row without a number column, nor under no person.
    for (const SheetColumn& c : m_columns)
        out.hasTotals = out.hasTotals || c.number;
    out.hasTotals = out.hasTotals && out.count > 0;
    if (out.hasTotals) {
        out.totals = out.rows->totals();
        // The caption takes the first cell, whatever total stood there. The cell exists because
        // hasTotals needs a number column.
        out.totals[0] = kTotalsText;
    }
    return out;
}

// 4 bytes give 3, 5 bytes give 3.5 and so 4, and 7 bytes give 4.5, which also becomes 4. Dividing
// by 2.0 keeps the half that the rounding decides on.
int slipCellWidth(const QString& text)
{
    // nearbyint rounds halves to the even number in the default rounding mode.
    return CharsToTwips(int(std::nearbyint(shell::AnsiLen(text) / 2.0 + 1)));
}

} // namespace wj::reports
