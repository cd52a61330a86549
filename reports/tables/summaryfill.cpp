/*
 * Fills the department and person-category summaries from the work table of a run. load() must
 * come first: it matches the table's column rows to the build's columns and sorts their work-table
 * numbers into summed and text ones. A fill then starts from an empty table, asks the store for
 * one row's figures at a time through a SummaryScope, and ends with a total queried on its own.
 * The first failing query ends the fill with its error.
 */
#include "reports/tables/summaryfill.h"

#include "platform/core/log.h"
#include "reports/manager/gridtext.h"
#include "reports/manager/wjbrun.h"
#include "reports/tables/sheetstore.h"
#include "shell/grade.h"
#include "shell/gridtreehelpers.h"
#include "shell/lookups.h"
#include "shell/texthelpers.h"

#include <algorithm>
#include <cmath>

namespace wj::reports {

using namespace Qt::Literals::StringLiterals;

std::optional<SummaryKind> summaryKindOf(int tableId)
{
    if (tableId == 4)
        return SummaryKind::Department;
    if (tableId == 5)
        return SummaryKind::PersonCategory;
    return std::nullopt;
}

QStringList SummaryTable::captions() const
{
    QStringList out{kind == SummaryKind::Department ? u"部 门"_s : u"类 别"_s, u"人数"_s};
    for (const SummaryColumn& c : columns)
        out << c.title;
    return out;
}

QString SummaryTable::text(int row, int col) const
{
    if (row < 0 || row >= rows.size())
        return {};
    const SummaryRow& r = rows[row];
    if (col == 0)
        return r.name == u"0"_s ? QString() : r.name;
    if (col == 1)
        return gridValueText(r.persons, 0, true);
    // Name and count take grid columns 0 and 1, so grid column 4 is entry 2 of the column list.
    const int k = col - 2;
    if (k < 0 || k >= columns.size())
        return {};
    const QVariant v = r.values.value(k);
    if (columns[k].number)
        return gridValueText(v, columns[k].decimals);
    // Texts go in as the cell writer takes them: "0" is not written.
    const QString text = shell::NullToStr(v);
    return text == u"0"_s ? QString() : text;
}

// Unlike text(), this gives what the row holds without formatting: names with their indentation, a
// zero as zero. A column past the end gives Null, since QList::value returns a default for an
// index out of range.
QVariant SummaryTable::value(int row, int col) const
{
    if (row < 0 || row >= rows.size())
        return {};
    const SummaryRow& r = rows[row];
    if (col == 0)
        return r.name;
    if (col == 1)
        return r.persons;
    return r.values.value(col - 2);
}

SummaryFill::SummaryFill(SummaryEnv env, TableWindowRequest request)
    : m_env(std::move(env))
    , m_request(std::move(request))
    , m_kind(summaryKindOf(m_request.id).value_or(SummaryKind::Department))
{
}

Status SummaryFill::load()
{
    const Result<QList<WjbColumn>> rows = SheetStore(*m_env.db).columns(m_env.category, m_request.id,
                                                                         m_request.FieldItem);
    if (!rows.ok())
        return rows.error();
    m_definitions = *rows;
    m_columns.clear();
    m_sumColumns.clear();
    m_textColumns.clear();

    // The shown rows are the build's columns less those of items the operator
    // may not see, in the same key order: each finds its work-table column by
    // walking the build's columns, so that a repeated caption finds its own.
    const QList<BuildColumn> built = m_env.run ? m_env.run->facts.columns : QList<BuildColumn>();
    // j only moves forward: with build captions A, B, A and rows A, A, the first row takes 0 and
    // the second skips B and takes 2.
    qsizetype j = 0;
    for (const WjbColumn& row : m_definitions) {
        while (j < built.size() && built[j].title != row.title)
            ++j;
        // A caption that is not found runs through the rest of the build, so this row and the ones
        // after it are not shown. Without a run the list is empty and the loop ends here, before
        // the run's rights are read below.
        if (j >= built.size())
            break;
        const int work = int(j++);
        const BuildColumn& b = built[work];
        // Empty columns are shown unless a rights entry says otherwise; other kinds need an entry
        // in use that allows them. With several entries for a column the last one decides.
        bool allowed = b.kind == ColumnKind::Empty;
        for (const ColAuthEntry& e : m_env.run->rights.entries())
            if (e.InUse && e.ColNum == work)
                allowed = e.Allowed;
        if (!allowed)
            continue;
        SummaryColumn c;
        c.key = row.key;
        c.title = row.title;
        c.work = work;
        c.number = b.kind == ColumnKind::Number;
        if (row.expression.isNull()) {
            c.decimals = 0;
        } else {
            const shell::ItemInfo info = shell::GetItemInfo(*m_env.db, row.expression.toString());
            c.decimals = info.iDecimal;
            c.type = info.iStyle == 0 ? 7 : 10;
        }
        c.widthChars = std::max(shell::AnsiLen(row.title), row.width) + 2;
        (c.number ? m_sumColumns : m_textColumns) << c.work;
        m_columns << c;
    }
    return {};
}

// A step outside 0 to 4 is taken as the nearest of them. Steps 1 and 2 use two and four
// ideographic spaces; 3 and 4 use 8 and 12 plain spaces followed by two ideographic ones.
QString SummaryFill::indented(const QString& name, int step)
{
    static const QString kWide = QString(2, QChar(0x3000));
    switch (std::clamp(step, 0, 4)) {
    case 0:
        return name;
    case 1:
        return kWide + name;
    case 2:
        return kWide + kWide + name;
    case 3:
        return QString(8, u' ') + kWide + name;
    default:
        return QString(12, u' ') + kWide + name;
    }
}

QString SummaryFill::dateText(int month) const
{
    // A period text of 202403 gives 2024 and 03; without a calendar the two labels stand alone.
    const QString period = m_env.calendar ? m_env.calendar->periodText(month) : QString();
    return period.left(4) + u" 年 "_s + period.right(2) + u" 月"_s;
}

SummaryTable SummaryFill::emptyTable(int month) const
{
    SummaryTable t;
    t.kind = m_kind;
    t.lblDate = dateText(month);
    t.lblTable = m_request.name;
    t.columns = m_columns;
    return t;
}

// Covers what is chosen on this workstation for this table, within the rights; callers narrow it
// by prefix for a row or by minLevel for the total.
SummaryScope SummaryFill::deptScope(int month) const
{
    SummaryScope s;
    s.month = month;
    s.chosen = ChosenDepts{m_env.category, m_request.id, m_env.machine};
    s.depts = m_request.FieldDept;
    return s;
}

Status SummaryFill::fillSums(SummaryRow& row, const SummaryScope& scope)
{
    row.values = QVariantList(m_columns.size());
    // Without a summed column a row shows its name alone.
    if (m_sumColumns.isEmpty())
        return {};
    const Result<SummarySums> sums =
        m_env.store->sums(m_env.run->gcWjbTempTable, scope, m_sumColumns, m_textColumns);
    if (!sums.ok())
        return sums.error();
    row.persons = shell::NullToZero(sums->persons);
    // The store returns sums and texts in the order load() listed them, which is the order of
    // m_columns, so one counter per kind is enough: number, text, number take sum 0, text 0, sum
    // 1.
    int s = 0;
    int t = 0;
    for (qsizetype k = 0; k < m_columns.size(); ++k) {
        if (m_columns[k].number)
            row.values[k] = shell::NullToZero(sums->sums.value(s++));
        else if (sums->hasTextRow)
            row.values[k] = shell::NullToStr(sums->texts.value(t++));
    }
    return {};
}

// Asked of the store instead of added up from the rows, because department rows can overlap: if A
// has 10 persons, 4 of them in B below it, the rows show 10 and 4 but the total is 10. The total
// is appended here, so the other rows must already be in the table.
Status SummaryFill::addTotal(SummaryTable& table, const SummaryScope& scope)
{
    SummaryRow total;
    total.name = m_kind == SummaryKind::Department ? kDeptTotalText : kGradeTotalText;
    total.total = true;
    total.values = QVariantList(m_columns.size());
    if (!m_sumColumns.isEmpty()) {
        const Result<SummarySums> sums = m_env.store->sums(m_env.run->gcWjbTempTable, scope, m_sumColumns, {});
        if (!sums.ok())
            return sums.error();
        // The total leaves its cells empty where no row matched.
        total.persons = sums->persons;
        int s = 0;
        for (qsizetype k = 0; k < m_columns.size(); ++k)
            if (m_columns[k].number)
                total.values[k] = sums->sums.value(s++);
    }
    table.rows << total;
    return {};
}

Result<SummaryTable> SummaryFill::FillDeptRows(int month, const QList<int>& levels, const Progress& progress)
{
    SummaryTable table = emptyTable(month);
    const QList<shell::SelDept>& chosen = m_request.departments.gSelDepts;
    const int count = int(chosen.size());
    for (int i = 0; i < count; ++i) {
        const shell::SelDept& d = chosen[i];
        if (levels.isEmpty() || levels.contains(d.level)) {
            SummaryRow row;
            row.name = indented(d.name, d.level - 1);
            row.code = d.code;
            SummaryScope scope = deptScope(month);
            scope.prefix = d.code;
            if (Status filled = fillSums(row, scope); !filled.ok())
                return filled.error();
            table.rows << row;
        }
        if (progress)
            progress((i + 1) * (100 / count));
    }
    SummaryScope scope = deptScope(month);
    // The first listed level is the lower bound, so with levels 2 and 3 the chosen departments of
    // level 1 do not add their own figures to the total. An empty list gives 0, which sums() takes
    // as no bound.
    scope.minLevel = levels.value(0, 0);
    if (Status added = addTotal(table, scope); !added.ok())
        return added.error();
    return table;
}

Result<SummaryTable> SummaryFill::FillDeptLevels(int month, const QList<int>& levels, const Progress& progress)
{
    if (levels.isEmpty())
        return FillDeptRows(month, levels, progress);
    SummaryTable table = emptyTable(month);
    if (Status walked = addLevelRows(table, 0, {}, levels, month, progress); !walked.ok())
        return walked.error();
    SummaryScope scope = deptScope(month);
    scope.minLevel = levels.first();
    if (Status added = addTotal(table, scope); !added.ok())
        return added.error();
    return table;
}

// Lists the chosen departments of the first level under prefix, and after each one recurses with
// the remaining levels and its code as prefix. levels must not be empty, as takeFirst() needs an
// element. It is passed by value, so removing a level here leaves the caller's list whole for its
// next department.
Status SummaryFill::addLevelRows(SummaryTable& table, int depth, const QString& prefix, QList<int> levels, int month,
                                 const Progress& progress)
{
    const int level = levels.takeFirst();
    const Result<QList<SummaryDept>> depts = m_env.store->chosenAtLevel(
        {m_env.category, m_request.id, m_env.machine}, level, prefix, m_request.FieldDept);
    if (!depts.ok())
        return depts.error();
    const qsizetype count = depts->size();
    for (qsizetype i = 0; i < count; ++i) {
        const SummaryDept& d = (*depts)[i];
        SummaryRow row;
        // Indented by depth in the walk, not by level: with levels 2 and 3, level 2 stands at the
        // margin.
        row.name = indented(d.name, depth);
        row.code = d.code;
        SummaryScope scope = deptScope(month);
        scope.prefix = d.code;
        if (Status filled = fillSums(row, scope); !filled.ok())
            return filled;
        table.rows << row;
        if (!levels.isEmpty())
            if (Status deeper = addLevelRows(table, depth + 1, d.code, levels, month, progress); !deeper.ok())
                return deeper;
        if (progress)
            progress(std::min(100, int(std::lround(double(i + 1) * 100.0 / double(count)))));
    }
    return {};
}

Result<SummaryTable> SummaryFill::FillGradeRows(int month, const Progress& progress)
{
    SummaryTable table = emptyTable(month);
    const Result<QList<SummaryGrade>> grades = m_env.store->personCategories();
    if (!grades.ok())
        return grades.error();
    const qsizetype count = grades->size();
    for (qsizetype i = 0; i < count; ++i) {
        const SummaryGrade& g = (*grades)[i];
        SummaryRow row;
        row.name = g.name;
        row.code = QString::number(g.id);
        // No chosen departments are set, so a category is summed over every department the rights
        // allow.
        SummaryScope scope;
        scope.month = month;
        scope.grade = g.id;
        scope.depts = m_request.FieldDept;
        if (Status filled = fillSums(row, scope); !filled.ok())
            return filled.error();
        table.rows << row;
        if (progress)
            progress(std::min(100, int(std::lround(double(i + 1) * 100.0 / double(count)))));
    }
    // Without a grade the total also takes in work rows whose category is not in the list above.
    SummaryScope scope;
    scope.month = month;
    scope.depts = m_request.FieldDept;
    if (Status added = addTotal(table, scope); !added.ok())
        return added.error();
    return table;
}

} // namespace wj::reports
