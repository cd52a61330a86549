/*
 * Loads a category's formulas and writes the formulas of the totals from the item rows. The totals
 * are plain sums of names: additions go into 应发合计, deductions into 扣款合计, and 实发合计 is the first
 * less the second. One function supplies the formulas when there are none and refreshes existing
 * ones, another rebuilds the two sums from the rows as they are now. Both work on the caller's
 * list and write nothing to the database.
 */
#include "items/totals.h"

#include "platform/db/suiterecordset.h"
#include "platform/db/suitedatabase.h"

namespace wj::items {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString gross = u"应发合计"_s;
const QString deductionsTotal = u"扣款合计"_s;
const QString net = u"实发合计"_s;

// Joins the names of one kind with "+", in row order and without the two names left out, which
// keeps a total from adding itself. Rows 奖金 and 津贴 give 奖金+津贴; no matching row gives an empty
// text.
QString joinedNames(const QList<ItemRow>& rows, ItemProp prop, const QString& leftOut1,
                    const QString& leftOut2, bool everyRow)
{
    QString text;
    for (const ItemRow& row : rows) {
        if (row.prop != prop || row.name == leftOut1 || row.name == leftOut2)
            continue;
        // Unless every row counts, only rows with id 0 are taken.
        if (!everyRow && row.id != 0)
            continue;
        text += (text.isEmpty() ? QString() : u"+"_s) + row.name;
    }
    return text;
}

} // namespace

// The joins drop a formula whose item is no longer in the category. The order is that of
// iFormulaNum, and callers get it as the list order.
QList<FormulaRow> loadFormulaList(db::SuiteDatabase& db, const QString& category)
{
    QList<FormulaRow> list;
    db::SuiteRecordset rs = db.openRecordset(
        u"SELECT WA_WjtblSet.cSetWjItemName, WA_Formula.cWjItemFormula FROM WA_Formula "
        "INNER JOIN WA_WjItem ON WA_Formula.iWjItem_id = WA_WjItem.iWjItem_id "
        "AND WA_Formula.cWjGradeNum = WA_WjItem.cWjGradeNum "
        "INNER JOIN WA_WjtblSet ON WA_WjItem.iWjItem_id = WA_WjtblSet.iWjItem_id "
        "WHERE WA_WjItem.cWjGradeNum = ? ORDER BY WA_Formula.iFormulaNum"_s,
        {category});
    // A query that could not be opened gives an empty list, the same as a category without
    // formulas.
    for (; rs.isOpen() && !rs.Eof(); rs.MoveNext())
        list.append({rs.value(0).toString(), rs.value(1).toString()});
    return list;
}

void DefaultTotalFormulas(QList<FormulaRow>& formulas, const QList<ItemRow>& rows, bool hasStoredFormulas,
                          bool everyRowCounts)
{
    if (!formulas.isEmpty() || hasStoredFormulas) {
        const QString additions = joinedNames(rows, ItemProp::Addition, gross, net, everyRowCounts);
        const QString deductions = joinedNames(rows, ItemProp::Deduction, deductionsTotal, QString(), everyRowCounts);
        for (qsizetype i = 1; i < formulas.size(); ++i) {
            // An empty sum does not overwrite the formula that is there.
            if (formulas[i].name == gross && !additions.isEmpty())
                formulas[i].formula = additions;
            else if (formulas[i].name == deductionsTotal && !deductions.isEmpty())
                formulas[i].formula = deductions;
        }
        return;
    }
    // Reached only with an empty list and no stored formulas. All rows count here, whatever
    // everyRowCounts says.
    formulas.append({gross, joinedNames(rows, ItemProp::Addition, gross, net, true)});
    formulas.append({deductionsTotal, joinedNames(rows, ItemProp::Deduction, deductionsTotal, QString(), true)});
    formulas.append({net, u"应发合计-扣款合计"_s});
}

void RebuildTotalFormulas(QList<FormulaRow>& formulas, const QList<ItemRow>& rows, bool withholdsTax)
{
    // -1 means that the list has no such total; its sum is then neither collected nor written, and
    // no formula is added for it.
    qsizetype a = -1;
    qsizetype b = -1;
    for (qsizetype i = 0; i < formulas.size(); ++i) {
        if (formulas[i].name == gross)
            a = i;
        else if (formulas[i].name == deductionsTotal)
            b = i;
    }
    QString additions;
    QString deductions;
    for (const ItemRow& row : rows) {
        // The system's fixed names are passed over, whatever their kind.
        if (isSystemFixedName(row.name))
            continue;
        if (row.prop == ItemProp::Addition && a >= 0) {
            additions = additions.isEmpty() ? row.name : additions + u'+' + row.name;
        } else if (row.prop == ItemProp::Deduction && b >= 0) {
            // The tax item is a deduction like the others but joins the sum only when tax is
            // withheld.
            if (row.name == u"代扣税"_s && !withholdsTax)
                continue;
            deductions = deductions.isEmpty() ? row.name : deductions + u'+' + row.name + u' ';
        }
    }
    // Written even when no row matched, so a total without items ends up with an empty formula,
    // where DefaultTotalFormulas would keep the old one.
    if (a >= 0)
        formulas[a].formula = additions;
    if (b >= 0)
        formulas[b].formula = deductions;
}

// True for the two totals whose formulas RebuildTotalFormulas overwrites; 实发合计 is not one of them.
bool isRebuiltTotal(const QString& name)
{
    return name == gross || name == deductionsTotal;
}

} // namespace wj::items
