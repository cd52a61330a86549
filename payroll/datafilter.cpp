/*
 * Turns the typed filter rows into one SQL condition with placeholders and the values to bind to
 * them. BuildDataFilter walks the rows once: person fields become terms on fixed columns, while
 * other fields are looked up as items and handed to shell::BuildCondSql. Each term and its values
 * are appended in the same step, so values stay in placeholder order.
 */
#include "payroll/datafilter.h"

#include "platform/db/condition.h"
#include "platform/db/identifiers.h"

namespace wj::payroll {

using namespace Qt::Literals::StringLiterals;

namespace {

// A prefix pattern whose own characters match themselves.
QString prefixPattern(const QString& value)
{
    return db::likeLiteral(value) + u'%';
}

QString likeTerm(const QString& column, const QString& op)
{
    // Any operator but <> becomes LIKE, so callers must let only = and <> through first.
    return column + (op == u"<>" ? u" NOT LIKE ? ESCAPE '\\'"_s : u" LIKE ? ESCAPE '\\'"_s);
}

} // namespace

QStringList filterOperators(bool numberItem)
{
    if (numberItem)
        return {u"="_s, u">"_s, u"<"_s, u">="_s, u"<="_s, u"<>"_s};
    return {u"="_s, u"<>"_s};
}

shell::CondSql BuildDataFilter(const QList<FilterRow>& rows, const QList<DepartmentRow>& departments,
                               const QList<ChangeItem>& items, const db::Dialect& dialect)
{
    shell::CondSql out;
    for (const FilterRow& row : rows) {
        if (!row.complete())
            continue;
        // Refuses the whole filter, even when the row's field would match nothing below.
        if (row.value.contains(u'\'') || row.value.contains(u'|'))
            return {{}, {}, u" 条件值包含非法字符 ! "_s};
        const bool personField = row.field == u"部门" || row.field == u"人员类别" || row.field == u"人员姓名";
        if (personField && !filterOperators(false).contains(row.op))
            continue;
        QString term;
        QVariantList params;
        if (row.field == u"部门") {
            // The first department of that name supplies the code; with code 01 the pattern 01%
            // also takes 0101.
            const auto dept = std::find_if(departments.begin(), departments.end(),
                                           [&](const DepartmentRow& d) { return d.name == row.value; });
            if (dept == departments.end())
                continue;
            term = likeTerm(u"WA_WjData.cDept_Num"_s, row.op);
            params << prefixPattern(dept->code);
        } else if (row.field == u"人员类别") {
            term = u"WA_grade.cPsnGrd "_s + row.op + u" ?"_s;
            params << row.value;
        } else if (row.field == u"人员姓名") {
            term = likeTerm(u"WA_WjData.cPsn_Name"_s, row.op);
            params << prefixPattern(row.value);
        } else {
            const auto item = std::find_if(items.begin(), items.end(),
                                           [&](const ChangeItem& i) { return i.name == row.field; });
            if (item == items.end())
                continue;
            const shell::CondSql cond =
                shell::BuildCondSql(dialect, u"WA_WjData."_s + db::ident::itemColumn(item->id),
                                    item->isNumber() ? 0 : 1, row.op, row.value);
            if (!cond.error.isEmpty())
                return {{}, {}, cond.error};
            // The brackets keep an item's condition one term when it is joined to its neighbours.
            term = u'(' + cond.sql + u')';
            params = cond.params;
        }
        // Tests the SQL built so far, not the row's position: if row one is skipped, row two's
        // connector is dropped and no condition starts with AND or OR.
        if (!out.sql.isEmpty())
            out.sql += row.orConnector ? u" OR "_s : u" AND "_s;
        out.sql += term;
        out.params << params;
    }
    return out;
}

} // namespace wj::payroll
